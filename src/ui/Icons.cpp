#include "ui/Icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace mirovel::ui {
namespace {

constexpr int kW = 16, kH = 15;

void Page(QPainter& p, int x, int y, int w, int h) {
    p.setPen(Qt::black);
    p.setBrush(Qt::white);
    QPolygon poly;
    poly << QPoint(x, y) << QPoint(x + w - 4, y) << QPoint(x + w, y + 4) << QPoint(x + w, y + h) << QPoint(x, y + h);
    p.drawPolygon(poly);
    p.drawLine(x + w - 4, y, x + w - 4, y + 4);
    p.drawLine(x + w - 4, y + 4, x + w, y + 4);
}

void DrawNew(QPainter& p) { Page(p, 3, 1, 10, 13); }

void DrawOpen(QPainter& p) {
    p.setPen(Qt::black);
    p.setBrush(QColor(230, 200, 90));
    p.drawRect(1, 4, 11, 9);
    p.drawRect(1, 3, 5, 1);
    p.setBrush(QColor(250, 225, 120));
    QPolygon flap;
    flap << QPoint(3, 7) << QPoint(15, 7) << QPoint(12, 13) << QPoint(1, 13);
    p.drawPolygon(flap);
}

void DrawSave(QPainter& p) {
    p.setPen(Qt::black);
    p.setBrush(QColor(60, 80, 160));
    p.drawRect(1, 1, 13, 13);
    p.setBrush(Qt::white);
    p.drawRect(4, 1, 7, 5);
    p.setBrush(QColor(200, 200, 200));
    p.drawRect(4, 9, 7, 5);
}

void DrawCut(QPainter& p) {
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(Qt::NoBrush);
    p.drawLine(5, 1, 9, 9);
    p.drawLine(10, 1, 6, 9);
    p.setPen(QPen(QColor(40, 40, 160), 1));
    p.drawEllipse(2, 9, 4, 4);
    p.drawEllipse(9, 9, 4, 4);
}

void DrawCopy(QPainter& p) {
    Page(p, 1, 1, 8, 9);
    Page(p, 6, 5, 8, 9);
}

void DrawPaste(QPainter& p) {
    p.setPen(Qt::black);
    p.setBrush(QColor(170, 120, 60));
    p.drawRect(1, 2, 10, 12);
    p.setBrush(QColor(200, 200, 200));
    p.drawRect(4, 1, 4, 2);
    Page(p, 6, 6, 8, 8);
}

void DrawPrint(QPainter& p) {
    p.setPen(Qt::black);
    Page(p, 4, 1, 7, 6);
    p.setBrush(QColor(190, 190, 190));
    p.drawRect(1, 7, 13, 5);
    p.setBrush(Qt::white);
    p.drawRect(4, 11, 7, 3);
    p.setPen(Qt::green);
    p.drawPoint(12, 9);
}

void DrawAbout(QPainter& p) {
    p.setPen(Qt::black);
    p.setBrush(QColor(255, 255, 200));
    p.drawEllipse(1, 0, 13, 13);
    QFont font = p.font();
    font.setPixelSize(11);
    font.setBold(true);
    p.setFont(font);
    p.setPen(QColor(0, 0, 160));
    p.drawText(QRect(1, 0, 14, 14), Qt::AlignCenter, QStringLiteral("?"));
}

void DrawDesign(QPainter& p) {
    // Two strands of a double helix with base-pair rungs.
    QPainterPath a, b;
    a.moveTo(3, 0);
    a.cubicTo(15, 4, 1, 10, 13, 14);
    b.moveTo(13, 0);
    b.cubicTo(1, 4, 15, 10, 3, 14);
    p.setPen(QColor(170, 170, 170));
    for (int y = 2; y <= 12; y += 3) p.drawLine(4, y, 12, y);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(200, 30, 30), 1.5));
    p.drawPath(a);
    p.setPen(QPen(QColor(30, 60, 200), 1.5));
    p.drawPath(b);
}

void DrawParameters(QPainter& p) {
    // Three sliders.
    p.setPen(Qt::black);
    const int knob[3] = {4, 10, 7};
    for (int i = 0; i < 3; ++i) {
        const int y = 2 + i * 5;
        p.drawLine(1, y, 14, y);
        p.setBrush(QColor(60, 140, 60));
        p.drawRect(knob[i] - 1, y - 2, 3, 4);
    }
}

// A red octagon with a white bar: stop the run.
void DrawStop(QPainter& p) {
    QPolygonF octagon;
    const double c = 7.5, r = 7.0, a = 2.9;
    octagon << QPointF(c - a, c - r) << QPointF(c + a, c - r) << QPointF(c + r, c - a) << QPointF(c + r, c + a)
            << QPointF(c + a, c + r) << QPointF(c - a, c + r) << QPointF(c - r, c + a) << QPointF(c - r, c - a);
    p.setPen(QColor(120, 0, 0));
    p.setBrush(QColor(200, 30, 30));
    p.drawPolygon(octagon);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawRect(QRectF(3.5, 6.5, 8, 2));
}

}  // namespace

QIcon ToolbarIcon(ToolIcon which) {
    QPixmap pixmap(kW, kH);
    pixmap.fill(Qt::transparent);
    {
        QPainter p(&pixmap);
        switch (which) {
            case ToolIcon::New: DrawNew(p); break;
            case ToolIcon::Open: DrawOpen(p); break;
            case ToolIcon::Save: DrawSave(p); break;
            case ToolIcon::Cut: DrawCut(p); break;
            case ToolIcon::Copy: DrawCopy(p); break;
            case ToolIcon::Paste: DrawPaste(p); break;
            case ToolIcon::Print: DrawPrint(p); break;
            case ToolIcon::About: DrawAbout(p); break;
            case ToolIcon::Design: p.setRenderHint(QPainter::Antialiasing); DrawDesign(p); break;
            case ToolIcon::Parameters: DrawParameters(p); break;
            case ToolIcon::Stop: p.setRenderHint(QPainter::Antialiasing); DrawStop(p); break;
        }
    }
    return QIcon(pixmap);
}

QIcon ApplicationIcon() {
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    {
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(235, 240, 255));
        p.drawRoundedRect(0, 0, 32, 32, 5, 5);
        p.scale(2.0, 2.0);
        p.translate(0, 0.5);
        DrawDesign(p);
    }
    return QIcon(pixmap);
}

}  // namespace mirovel::ui
