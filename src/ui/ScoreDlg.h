// "Probe Score": the levels, thresholds, weights and combination rule of combined-score picking.
// The Fair column and the Best level are shown read-only; the caller hands in its values and takes
// them back when the dialog ends with OK.
#pragma once

#include <QDialog>
#include <map>
#include <string>

#include "core/DesignParams.h"
#include "core/ParamTable.h"
#include "ui/MessageHook.h"

class QLineEdit;
class QRadioButton;

namespace mirovel::ui {

// Copies the fifteen scoring parameters that the Probe Score dialog edits.
void CopyScoreParams(const DesignParams& from, DesignParams& to);

class CScoreDlg : public QDialog {
    Q_OBJECT
public:
    explicit CScoreDlg(QWidget* parent = nullptr);

    void SetMessageHook(MessageHook hook) { messageHook = std::move(hook); }
    // Puts the values into the controls.
    void SetValues(const DesignParams& params, const ScoreFairValues& fair);
    // The values read back on OK (the scoring parameters; others as handed in).
    const DesignParams& Params() const { return params; }

    void accept() override;

private:
    struct Slot {
        QLineEdit* edit;
        ParamField field;  // parse-only copy; the range is checked in a later step
        bool bRanged;
        double dValue;
    };
    QLineEdit* AddEdit(const char* szName, bool bReadOnly, bool bDigitsOnly);
    bool ReadControls(DesignParams& read, ScoreFairValues& fair);
    bool Fail(QLineEdit* edit, const std::string& strMessage);

    DesignParams params;
    ScoreFairValues fairShown;
    std::map<std::string, Slot> mapSlots;
    QLineEdit* editBest = nullptr;
    QRadioButton* radioAverage = nullptr;
    QRadioButton* radioMinimum = nullptr;
    MessageHook messageHook;
};

}  // namespace mirovel::ui
