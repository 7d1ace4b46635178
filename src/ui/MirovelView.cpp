#include "ui/MirovelView.h"

#include <QPainter>

namespace mirovel::ui {

QString ProgressText(int k, int N) {
    if (k >= 0 && k < N) return QString::asprintf("Working on gene %d\n", k);
    if (k == N) return QStringLiteral("Design probes for groups");
    if (k == N + 1) return QStringLiteral("Design Complete");
    return QString();
}

CMirovelView::CMirovelView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("view"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    pal.setColor(QPalette::WindowText, Qt::black);
    setPalette(pal);
}

void CMirovelView::SetProgress(int iGene, int nGeneCount) {
    if (iGene == iCurrentGene && nGeneCount == nGenes) return;
    iCurrentGene = iGene;
    nGenes = nGeneCount;
    update();
}

void CMirovelView::paintEvent(QPaintEvent*) {
    const QString text = Text();
    if (text.isEmpty()) return;
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    // Top-left corner of the text at (10, 10); the final line feed only ends the line.
    painter.drawText(QRect(10, 10, width(), height()), Qt::AlignLeft | Qt::AlignTop, text);
}

}  // namespace mirovel::ui
