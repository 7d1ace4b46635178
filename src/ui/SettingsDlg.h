// "Settings": every design parameter in one modal dialog, in the units the user edits (percent,
// the contiguous-match limit one lower), with the nested Probe Score dialog for the scoring
// parameters. The caller hands in a copy of the parameters and takes them back on OK.
#pragma once

#include <QDialog>
#include <map>
#include <string>
#include <vector>

#include "core/DesignParams.h"
#include "report/ProbeBudget.h"
#include "ui/MessageHook.h"

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;

namespace mirovel::ui {

class CSettingsDlg : public QDialog {
    Q_OBJECT
public:
    explicit CSettingsDlg(QWidget* parent = nullptr);

    void SetMessageHook(MessageHook hook) { messageHook = std::move(hook); }
    // Puts the values into the controls and applies the enable rules.
    void SetParams(const DesignParams& params);
    // Genes of the open gene file: a gene range past them is refused (-1: not known, not checked).
    void SetGeneCount(int nGenes) { nGeneCount = nGenes; }
    // The values as last read from the controls (every value, on OK).
    const DesignParams& Params() const { return params; }
    // The background files (non-targets of every check): shown separated by "; ", edited as text or
    // chosen with Browse.
    void SetBackground(const std::vector<std::string>& vPaths);
    std::vector<std::string> Background() const;
    // The gene map file (transcripts of each gene: TSV, GTF or GFF3), "" for none: edited as text
    // or chosen with Browse.
    void SetGeneMap(const std::string& strPath);
    std::string GeneMap() const;
    // The criteria of the sorting list rows, top to bottom (0 Similarity, 1 Free Energy, 2 Contiguous Match).
    const int* Permutation() const { return permutation; }
    // What goes on the array: verification of the kept probes (RunOptions::bVerify) and the probe
    // budget of the export (an array format, a number of features or none, and the fill).
    void SetArraySettings(bool bVerify, const ProbeBudget& budget);
    bool Verify() const { return bVerifyChosen; }
    const ProbeBudget& Budget() const { return budget; }

    void accept() override;

private:
    QLineEdit* NewEdit(const char* szKey, bool bDigitsOnly = false);
    QLabel* NewLabel(const char* szText, QWidget* buddy);
    QRadioButton* NewRadio(const char* szText, const char* szName);
    // Reads every control back in order, checking each range; stops at the first failure with
    // its message and the focus on that control.
    bool ReadControls();
    void ReadPairsAfter(const std::string& strKey);
    void ApplyEnableRules();
    void FillSortList(int iSelectRow);
    void MoveSelected(int iDelta);
    void OnScoreSettings();
    // Reads the array settings back; false, with the message shown, for a budget that is no number
    // of 1 or more.
    bool ReadArraySettings();

    DesignParams params;
    int permutation[3] = {0, 1, 2};
    std::map<std::string, QLineEdit*> mapEdits;
    QRadioButton *radioAll = nullptr, *radioSequences = nullptr;
    QRadioButton *radioSuboptimal = nullptr, *radioOptimal = nullptr;
    QRadioButton *radioBestRange = nullptr, *radioAbsolute = nullptr;
    QRadioButton *radioCombined = nullptr, *radioSorting = nullptr;
    QCheckBox* checkCluster = nullptr;
    QRadioButton *radioSense = nullptr, *radioAntisense = nullptr;
    QLineEdit *editPrefix = nullptr, *editSuffix = nullptr;
    // The conditions flag as handed in, and the conditions it came with.
    bool bConditionsIn = false;
    double vConditionsIn[5] = {};
    QLineEdit* editBackground = nullptr;
    QLineEdit* editGeneMap = nullptr;
    QLabel* labelSequenceTo = nullptr;
    QListWidget* listSort = nullptr;
    QPushButton *buttonUp = nullptr, *buttonDown = nullptr, *buttonScore = nullptr;
    QCheckBox* checkVerify = nullptr;
    QComboBox* comboBudget = nullptr;
    QLineEdit* editBudget = nullptr;
    QCheckBox* checkFill = nullptr;
    bool bVerifyChosen = false;
    ProbeBudget budget;
    MessageHook messageHook;
    int nGeneCount = -1;
};

}  // namespace mirovel::ui
