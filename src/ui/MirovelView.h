// The progress view: one line of text that follows the document's progress counter.
#pragma once

#include <QWidget>

namespace mirovel::ui {

// The text shown for progress counter k with N genes: "Working on gene %d\n" while gene k is
// designed, "Design probes for groups" once the unique pass is over, "Design Complete" at the
// end, nothing otherwise (-1 before the first run).
QString ProgressText(int k, int N);

class CMirovelView : public QWidget {
    Q_OBJECT
public:
    explicit CMirovelView(QWidget* parent = nullptr);

    // The counter and gene count the view shows; repaints when either changes.
    void SetProgress(int iCurrentGene, int nGenes);
    void SetCurrentGene(int iCurrentGene) { SetProgress(iCurrentGene, nGenes); }
    QString Text() const { return ProgressText(iCurrentGene, nGenes); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int iCurrentGene = -1;
    int nGenes = 0;
};

}  // namespace mirovel::ui
