// The progress view: the line that follows the document's progress counter, the elapsed time and
// time left of a run, and what the gene file opened last holds.
#pragma once

#include <QWidget>

namespace mirovel {
struct GeneTableSummary;
}

namespace mirovel::ui {

// The text shown for progress counter k with N genes: "Working on gene %d\n" while gene k is
// designed, "Design probes for groups" once the unique pass is over, "Design Complete" at the
// end, nothing otherwise (-1 before the first run).
QString ProgressText(int k, int N);

// The lines that describe a loaded gene file: its name, the number of genes, total, shortest,
// longest and median length, and the genes too short for a probe of iProbeLength bases.
QString FileSummaryText(const QString& strFileName, const GeneTableSummary& summary, int iProbeLength);

class CMirovelView : public QWidget {
    Q_OBJECT
public:
    explicit CMirovelView(QWidget* parent = nullptr);

    // The counter and gene count the view shows; repaints when either changes.
    void SetProgress(int iCurrentGene, int nGenes);
    void SetCurrentGene(int iCurrentGene) { SetProgress(iCurrentGene, nGenes); }
    // After a stopped run the view says "Design stopped" until the counter moves again.
    void SetStopped();
    QString Text() const { return bStopped ? QStringLiteral("Design stopped") : ProgressText(iCurrentGene, nGenes); }
    // The elapsed time and time left line (empty outside a run).
    void SetTimeText(const QString& strText);
    const QString& TimeText() const { return strTime; }
    // The description of the loaded gene file (empty before one is opened).
    void SetFileSummary(const QString& strText);
    const QString& FileSummary() const { return strFileSummary; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int iCurrentGene = -1;
    int nGenes = 0;
    bool bStopped = false;
    QString strTime;
    QString strFileSummary;
};

}  // namespace mirovel::ui
