#include "ui/ChartWidgets.h"

#include <QLocale>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <map>

namespace mirovel::ui {
namespace {

const QColor kUniqueColour(40, 100, 190);
const QColor kGroupColour(230, 130, 20);
const QColor kSelectedColour(210, 30, 30);

// A round step for an axis of values up to dMax with about nTicks ticks.
double NiceStep(double dMax, int nTicks) {
    if (dMax <= 0) return 1;
    const double raw = dMax / nTicks;
    const double p = std::pow(10.0, std::floor(std::log10(raw)));
    for (double m : {1.0, 2.0, 5.0, 10.0})
        if (raw <= m * p) return std::max(1.0, m * p);
    return std::max(1.0, 10 * p);
}

}  // namespace

CGeneMapWidget::CGeneMapWidget(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("geneMap"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
}

void CGeneMapWidget::SetGene(const QString& strName, std::uint64_t iGeneLength, std::vector<Mark> vNewMarks) {
    strGene = strName;
    iLength = iGeneLength;
    vMarks = std::move(vNewMarks);
    update();
}

void CGeneMapWidget::Clear() { SetGene(QString(), 0, {}); }

void CGeneMapWidget::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QFontMetrics fm = p.fontMetrics();
    const int lineH = fm.height();
    if (strGene.isEmpty()) {
        p.setPen(Qt::darkGray);
        p.drawText(rect(), Qt::AlignCenter, QStringLiteral("Select a probe in the table to see its gene here."));
        return;
    }
    int nUnique = 0, nGroup = 0, iLastEnd = 0;
    for (const Mark& m : vMarks) {
        (m.bGroup ? nGroup : nUnique)++;
        iLastEnd = std::max(iLastEnd, m.iStart + m.iLength - 1);
    }
    const bool bKnown = iLength > 0;
    const double dLength = bKnown ? static_cast<double>(iLength) : std::max(iLastEnd, 1);
    const QLocale locale = QLocale::c();
    QString title = strGene + QStringLiteral(": ");
    title += bKnown ? locale.toString(static_cast<qulonglong>(iLength)) + QStringLiteral(" bases")
                    : QStringLiteral("length not known (gene file not loaded)");
    title += QStringLiteral(", %1 unique and %2 group probes").arg(nUnique).arg(nGroup);
    p.setPen(Qt::black);
    QFont bold = p.font();
    bold.setBold(true);
    p.setFont(bold);
    p.drawText(10, 6 + fm.ascent(), title);
    p.setFont(font());

    // Lanes: each mark goes to the first lane whose last mark ends before it starts.
    std::vector<int> vOrder(vMarks.size());
    for (std::size_t i = 0; i < vOrder.size(); ++i) vOrder[i] = static_cast<int>(i);
    std::stable_sort(vOrder.begin(), vOrder.end(), [&](int a, int b) { return vMarks[a].iStart < vMarks[b].iStart; });
    std::vector<int> vLane(vMarks.size(), 0);
    int nUpLanes = 0, nDownLanes = 0;
    {
        std::vector<int> vUpEnds, vDownEnds;
        for (int i : vOrder) {
            const Mark& m = vMarks[static_cast<std::size_t>(i)];
            std::vector<int>& ends = m.bGroup ? vDownEnds : vUpEnds;
            std::size_t lane = 0;
            while (lane < ends.size() && ends[lane] >= m.iStart) ++lane;
            if (lane == ends.size()) ends.push_back(0);
            ends[lane] = m.iStart + m.iLength;
            vLane[static_cast<std::size_t>(i)] = static_cast<int>(lane);
        }
        nUpLanes = static_cast<int>(vUpEnds.size());
        nDownLanes = static_cast<int>(vDownEnds.size());
    }

    const int left = 16, right = width() - 16;
    const int top = 12 + lineH, bottom = height() - 2 * lineH - 12;
    const int room = std::max(bottom - top, 40);
    const int nLanes = std::max(nUpLanes + nDownLanes, 1);
    const int laneH = std::clamp((room - 12 - 2 * lineH) / nLanes, 3, 12);
    // The drawing (lanes, line, scale) sits in the middle of the room between title and legend.
    const int drawingH = 12 + nLanes * laneH + 6 + 2 * lineH;
    const int axisY = top + std::max(0, (room - drawingH) / 2) + 6 + nUpLanes * laneH;
    const auto xOf = [&](double base) { return left + (right - left) * (base - 1) / std::max(dLength - 1, 1.0); };

    // The gene and its scale.
    p.setPen(QPen(Qt::black, 2));
    p.drawLine(QPointF(xOf(1), axisY), QPointF(xOf(dLength), axisY));
    p.setPen(Qt::black);
    const double step = NiceStep(dLength, 6);
    const int tickY = axisY + 6 + nDownLanes * laneH;
    for (double b = 0; b <= dLength; b += step) {
        const double x = xOf(std::max(b, 1.0));
        p.drawLine(QPointF(x, tickY), QPointF(x, tickY + 4));
        const QString label = locale.toString(static_cast<qlonglong>(std::max(b, 1.0)));
        p.drawText(QRectF(x - 40, tickY + 4, 80, lineH), Qt::AlignHCenter | Qt::AlignTop, label);
    }
    p.setPen(QPen(Qt::lightGray, 1, Qt::DotLine));
    p.drawLine(QPointF(xOf(1), tickY), QPointF(xOf(dLength), tickY));

    // The probes; the selected one last, so it stays on top.
    const auto drawMark = [&](std::size_t i) {
        const Mark& m = vMarks[i];
        const double x0 = xOf(m.iStart), x1 = std::max(xOf(m.iStart + m.iLength - 1), x0 + 2);
        const double y = m.bGroup ? axisY + 3 + vLane[i] * laneH : axisY - 3 - (vLane[i] + 1) * laneH;
        const QColor colour = m.bSelected ? kSelectedColour : m.bGroup ? kGroupColour : kUniqueColour;
        p.setPen(colour.darker(130));
        p.setBrush(colour);
        p.drawRect(QRectF(x0, y + 1, x1 - x0, std::max(laneH - 2, 2)));
    };
    for (std::size_t i = 0; i < vMarks.size(); ++i)
        if (!vMarks[i].bSelected) drawMark(i);
    for (std::size_t i = 0; i < vMarks.size(); ++i)
        if (vMarks[i].bSelected) drawMark(i);

    // Legend.
    const int legendY = height() - lineH - 6;
    int x = left;
    for (const auto& [colour, text] : {std::pair<QColor, QString>{kUniqueColour, QStringLiteral("unique probe")},
                                      {kGroupColour, QStringLiteral("group probe")},
                                      {kSelectedColour, QStringLiteral("selected")}}) {
        p.setPen(colour.darker(130));
        p.setBrush(colour);
        p.drawRect(x, legendY + lineH / 2 - 4, 14, 8);
        p.setPen(Qt::black);
        p.drawText(x + 20, legendY + fm.ascent(), text);
        x += 20 + fm.horizontalAdvance(text) + 24;
    }
}

CHistogramWidget::CHistogramWidget(QWidget* parent) : QWidget(parent) {
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
}

void CHistogramWidget::SetData(const QString& title, const QString& unit, std::vector<int> values, int binWidth) {
    strTitle = title;
    strUnit = unit;
    iBinWidth = std::max(binWidth, 1);
    nValues = values.size();
    std::map<int, int> counts;
    for (int v : values) ++counts[static_cast<int>(std::floor(static_cast<double>(v) / iBinWidth)) * iBinWidth];
    // Every bin between the first and the last, empty ones too.
    vBins.clear();
    if (!counts.empty())
        for (int b = counts.begin()->first; b <= counts.rbegin()->first; b += iBinWidth) {
            const auto found = counts.find(b);
            vBins.emplace_back(b, found == counts.end() ? 0 : found->second);
        }
    update();
}

void CHistogramWidget::SetWindow(double low, double high, const QString& name) {
    bWindow = true;
    dLow = low;
    dHigh = high;
    strWindow = name;
    update();
}

void CHistogramWidget::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QFontMetrics fm = p.fontMetrics();
    const int lineH = fm.height();
    QFont bold = p.font();
    bold.setBold(true);
    p.setFont(bold);
    p.setPen(Qt::black);
    p.drawText(10, 6 + fm.ascent(), strTitle);
    p.setFont(font());
    const std::vector<std::pair<int, int>>& bins = vBins;
    if (bins.empty()) {
        p.setPen(Qt::darkGray);
        p.drawText(rect(), Qt::AlignCenter, QStringLiteral("No probes"));
        return;
    }
    int maxCount = 0;
    for (const auto& bin : bins) maxCount = std::max(maxCount, bin.second);
    // The x range covers the bins and the window, with half a bin of margin.
    double xMin = bins.front().first, xMax = bins.back().first + iBinWidth;
    if (bWindow) {
        xMin = std::min(xMin, std::floor(dLow) - iBinWidth);
        xMax = std::max(xMax, std::ceil(dHigh) + iBinWidth);
    }
    const int left = 12 + fm.horizontalAdvance(QString::number(maxCount)) + 6;
    const int right = width() - 14;
    const int top = 12 + 2 * lineH;
    const int bottom = height() - 2 * lineH - 10;
    if (right - left < 20 || bottom - top < 20) return;
    const auto xOf = [&](double v) { return left + (right - left) * (v - xMin) / (xMax - xMin); };
    const auto yOf = [&](double c) { return bottom - (bottom - top) * c / maxCount; };

    // The window behind the bars.
    if (bWindow) {
        const QRectF window(QPointF(xOf(dLow), top - 4), QPointF(xOf(dHigh), bottom));
        p.fillRect(window, QColor(90, 180, 90, 50));
        p.setPen(QPen(QColor(40, 130, 40), 1, Qt::DashLine));
        p.drawLine(window.topLeft(), window.bottomLeft());
        p.drawLine(window.topRight(), window.bottomRight());
        p.setPen(QColor(30, 110, 30));
        const QString text = strWindow + QStringLiteral(": %1 – %2 %3")
                                              .arg(QString::number(dLow, 'f', 1), QString::number(dHigh, 'f', 1), strUnit);
        p.drawText(QRectF(left, 8 + lineH, right - left, lineH), Qt::AlignRight | Qt::AlignVCenter, text);
    }

    // Count axis.
    const double step = NiceStep(maxCount, 4);
    for (double c = 0; c <= maxCount; c += step) {
        const double y = yOf(c);
        p.setPen(QPen(QColor(225, 225, 225), 1));
        p.drawLine(QPointF(left, y), QPointF(right, y));
        p.setPen(Qt::black);
        p.drawText(QRectF(0, y - lineH / 2.0, left - 6, lineH), Qt::AlignRight | Qt::AlignVCenter,
                   QString::number(static_cast<int>(c)));
    }

    // Bars.
    p.setPen(QColor(30, 70, 140));
    p.setBrush(QColor(70, 130, 210));
    for (const auto& [value, count] : bins) {
        if (count == 0) continue;
        const double x0 = xOf(value), x1 = xOf(value + iBinWidth);
        p.drawRect(QRectF(x0 + 1, yOf(count), std::max(x1 - x0 - 2, 1.0), bottom - yOf(count)));
    }
    p.setPen(Qt::black);
    p.drawLine(left, bottom, right, bottom);

    // Value axis: labels at multiples of a round step (a whole number of bins) that leaves room
    // for the text.
    const int labelW = fm.horizontalAdvance(QStringLiteral("000")) + 8;
    const double pxPerUnit = (right - left) / (xMax - xMin);
    int labelStep = iBinWidth;
    for (int step : {1, 2, 5, 10, 20, 25, 50, 100, 200, 500, 1000}) {
        if (step % iBinWidth != 0) continue;
        labelStep = step;
        if (step * pxPerUnit >= labelW) break;
    }
    for (double v = std::ceil(xMin / labelStep) * labelStep; v <= xMax; v += labelStep) {
        const double x = xOf(v);
        p.drawLine(QPointF(x, bottom), QPointF(x, bottom + 3));
        p.drawText(QRectF(x - 30, bottom + 3, 60, lineH), Qt::AlignHCenter | Qt::AlignTop, QString::number(v));
    }
    p.drawText(QRectF(left, bottom + 3 + lineH, right - left, lineH), Qt::AlignHCenter | Qt::AlignTop,
               strUnit + QStringLiteral(" (%1 probes)").arg(nValues));
}

}  // namespace mirovel::ui
