/*
 * Builds and draws the progress view's text: the progress or stopped line, the run's time line and
 * the gene-file summary, stacked from a top-left margin of 10. Each setter stores its text and
 * repaints. It also refreshes the size hint whenever the line count may change, so the layout
 * around the view can grow or shrink.
 */
#include "ui/MirovelView.h"

#include <QLocale>
#include <QPainter>

#include "doc/GeneSummary.h"

namespace mirovel::ui {

QString ProgressText(int k, int N) {
    // Example with N = 5: k from 0 to 4 names the gene, 5 is the group pass, 6 is the end; -1 or 7
    // give nothing.
    if (k >= 0 && k < N) return QString::asprintf("Working on gene %d\n", k);
    if (k == N) return QStringLiteral("Design probes for groups");
    if (k == N + 1) return QStringLiteral("Design Complete");
    return QString();
}

QString FileSummaryText(const QString& strFileName, const GeneTableSummary& s, int iProbeLength) {
    const QLocale c = QLocale::c();
    const auto n = [&](std::uint64_t v) { return c.toString(static_cast<qulonglong>(v)); };
    QString text = QStringLiteral("Gene file: %1\n").arg(strFileName);
    if (s.nGenes == 0) return text + QStringLiteral("No genes.");
    text += QStringLiteral("%1 genes, %2 bases in all\n").arg(n(s.nGenes), n(s.iTotalLength));
    // Whole medians print without a decimal: 1200.0 shows 1200, while 1200.5 shows 1200.5.
    const bool bWholeMedian = s.dMedian == static_cast<double>(static_cast<std::uint64_t>(s.dMedian));
    text += QStringLiteral("Length: shortest %1, longest %2, median %3\n")
                .arg(n(s.iShortest), n(s.iLongest), c.toString(s.dMedian, 'f', bWholeMedian ? 0 : 1));
    // Written even when no gene is too short; only a count of exactly one takes the singular.
    text += QStringLiteral("%1 %2 of at most %3 bases (shorter than the probe length plus one): %4 never get a probe")
                .arg(n(s.nTooShort))
                .arg(s.nTooShort == 1 ? QStringLiteral("gene") : QStringLiteral("genes"))
                .arg(iProbeLength)
                .arg(s.nTooShort == 1 ? QStringLiteral("it can") : QStringLiteral("they can"));
    return text;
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
    // The same counter and count skip the repaint, unless "Design stopped" is showing, which any
    // call replaces.
    if (iGene == iCurrentGene && nGeneCount == nGenes && !bStopped) return;
    const bool bHadText = !Text().isEmpty();
    iCurrentGene = iGene;
    nGenes = nGeneCount;
    bStopped = false;
    // Only the progress line appearing or vanishing changes the line count that sizeHint uses.
    if (bHadText != !Text().isEmpty()) updateGeometry();
    update();
}

void CMirovelView::SetStopped() {
    bStopped = true;
    // The stopped text is never empty, so the line may appear and the hint is refreshed
    // unconditionally.
    updateGeometry();
    update();
}

void CMirovelView::SetTimeText(const QString& strText) {
    if (strText == strTime) return;
    strTime = strText;
    update();
}

void CMirovelView::SetFileSummary(const QString& strText) {
    strFileSummary = strText;
    updateGeometry();
    update();
}

QSize CMirovelView::sizeHint() const {
    // The progress line when there is one, the time line (kept free while idle, so a run does not
    // move the view), and the file's lines.
    const int lines = (Text().isEmpty() ? 0 : 1) + 1 +
                      (strFileSummary.isEmpty() ? 0 : static_cast<int>(strFileSummary.count(QLatin1Char('\n'))) + 1);
    // Example: progress plus a summary with three line feeds gives 1 + 1 + 4 = 6 lines, plus 16
    // pixels and half a line of spacing.
    return QSize(480, 16 + lines * fontMetrics().lineSpacing() + fontMetrics().lineSpacing() / 2);
}

void CMirovelView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const int lineH = fontMetrics().lineSpacing();
    int y = 10;
    // Top-left corner of the progress text at (10, 10); the final line feed only ends the line.
    const QString text = Text();
    if (!text.isEmpty()) {
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(QRect(10, y, width(), height()), Qt::AlignLeft | Qt::AlignTop, text);
        y += lineH;
    }
    if (!strTime.isEmpty()) {
        painter.setPen(QColor(60, 60, 60));
        painter.drawText(QRect(10, y, width(), height()), Qt::AlignLeft | Qt::AlignTop, strTime);
        y += lineH;
    }
    if (!strFileSummary.isEmpty()) {
        // The half-line gap comes only after a drawn line; otherwise the summary starts at the top
        // margin.
        if (y > 10) y += lineH / 2;
        painter.setPen(QColor(30, 30, 90));
        painter.drawText(QRect(10, y, width() - 20, height() - y), Qt::AlignLeft | Qt::AlignTop, strFileSummary);
    }
}

}  // namespace mirovel::ui
