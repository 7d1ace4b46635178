/*
 * Edits the probe-score part of DesignParams in a grid: one row per measure with Fair, Good, Best
 * and Weight edits, plus overall Fair and Good levels, a read-only Best, and an Average or Minimum
 * choice. AddEdit records each edit in mapSlots together with the ParamField used to parse it.
 * SetValues fills the edits from a DesignParams and a ScoreFairValues. accept reads them back
 * through ReadControls, checks the order of the levels with CheckScoreOrder, and stores into
 * params only when every check passes. Parsing and range checks run as separate passes, so a
 * format error is reported in kParseOrder order and a range error in kCheckOrder order.
 */
#include "ui/ScoreDlg.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace mirovel::ui {
namespace {

// The read-only Fair edits: not parameters, but read back and range-checked like the others.
ParamField FairField(const char* szKey, EditKind kind, bool bRanged, double dMin, double dMax) {
    // These fields are used only for parsing and range checks. ReadControls stores values only for
    // keys that FindParamField knows, and these keys never reach a store call.
    return ParamField{szKey, szKey, "", ParamDialog::ProbeScore, kind, bRanged, dMin, dMax, false,
                      nullptr, nullptr, ""};
}

// Parse order and range-check order of the edits (the radio pair is read between the distance
// Fair check and the distance Good check, which has no visible effect).
const char* const kParseOrder[] = {
    "dScoreFair",     "dScoreGood",      "fairContMatch",     "iContMatchGood",   "iContMatchBest",
    "fairSimilarity", "iSimilarityGood", "iSimilarityBest",   "dSimilarityWeight", "fairFreeEnergy",
    "dFreeEnergyGood", "iFreeEnergyBest", "dFreeEnergyWeight", "dContMatchWeight", "fairDistance",
    "iDistanceGood",  "iDistanceBest",   "dDistanceWeight"};
// dScoreFair is missing here because ReadControls checks its range during the parse pass instead.
const char* const kCheckOrder[] = {
    "fairContMatch", "iContMatchGood", "iContMatchBest",    "fairSimilarity",    "iSimilarityGood",
    "iSimilarityBest", "fairDistance", "iDistanceGood",     "iDistanceBest",     "dFreeEnergyGood",
    "iFreeEnergyBest", "dDistanceWeight",
    "dFreeEnergyWeight", "dSimilarityWeight", "dContMatchWeight", "dScoreGood"};

// Read-only edits take no focus and show the window colour, as disabled ones do.
void MarkReadOnly(QLineEdit* edit) {
    edit->setFocusPolicy(Qt::NoFocus);
    QPalette pal = edit->palette();
    // The background takes the window colour so that read-only edits look unlike the editable ones
    // beside them.
    pal.setColor(QPalette::Base, pal.color(QPalette::Window));
    edit->setPalette(pal);
}

}  // namespace

void CopyScoreParams(const DesignParams& f, DesignParams& t) {
    t.dScoreFair = f.dScoreFair;
    t.dScoreGood = f.dScoreGood;
    t.iContMatchGood = f.iContMatchGood;
    t.iContMatchBest = f.iContMatchBest;
    t.iSimilarityGood = f.iSimilarityGood;
    t.iSimilarityBest = f.iSimilarityBest;
    t.dFreeEnergyGood = f.dFreeEnergyGood;
    t.iFreeEnergyBest = f.iFreeEnergyBest;
    t.iDistanceGood = f.iDistanceGood;
    t.iDistanceBest = f.iDistanceBest;
    t.dFreeEnergyWeight = f.dFreeEnergyWeight;
    t.dContMatchWeight = f.dContMatchWeight;
    t.dSimilarityWeight = f.dSimilarityWeight;
    t.dDistanceWeight = f.dDistanceWeight;
    t.bScoreAverage = f.bScoreAverage;
}

QLineEdit* CScoreDlg::AddEdit(const char* szName, bool bReadOnly, bool bDigitsOnly) {
    auto* edit = new QLineEdit(this);
    edit->setObjectName(QString::fromLatin1(szName));
    edit->setReadOnly(bReadOnly);
    edit->setMaximumWidth(70);
    if (bReadOnly) MarkReadOnly(edit);
    if (bDigitsOnly)
        edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
    const ParamField* field = FindParamField(szName);
    // Keys not in the parameter table are the Fair edits of the rows. fairContMatch and
    // fairDistance are integers from 0 to 128, fairSimilarity from 0 to 100, and fairFreeEnergy
    // stays an unranged number.
    ParamField parseField = field != nullptr ? *field : FairField(szName, EditKind::Number, false, 0, 0);
    if (field == nullptr) {
        const std::string key = szName;
        if (key == "fairContMatch" || key == "fairDistance")
            parseField = FairField(szName, EditKind::Integer, true, 0, 128);
        else if (key == "fairSimilarity")
            parseField = FairField(szName, EditKind::Integer, true, 0, 100);
    }
    const bool bRanged = parseField.bRanged;
    Slot slot{edit, parseField, bRanged, 0.0};
    // The range flag is kept in slot.bRanged and cleared in the field, so ParseShown only parses.
    // ReadControls turns it back on for dScoreFair alone and checks the other keys itself, in
    // kCheckOrder.
    slot.field.bRanged = false;
    mapSlots.emplace(szName, slot);
    return edit;
}

CScoreDlg::CScoreDlg(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Probe Score"));
    setObjectName(QStringLiteral("ScoreDlg"));

    auto* grid = new QGridLayout;
    // Header row: the level labels with their level edits, and "Weight".
    const auto header = [&](const char* szText, QLineEdit* edit, int column) {
        auto* box = new QHBoxLayout;
        box->addWidget(new QLabel(QString::fromLatin1(szText), this));
        if (edit != nullptr) box->addWidget(edit);
        box->addStretch();
        grid->addLayout(box, 0, column);
    };
    header("Fair", AddEdit("dScoreFair", false, false), 1);
    header("Good", AddEdit("dScoreGood", false, false), 2);
    // editBest is not in mapSlots. It shows p.dScoreBest and is read back only to check that its
    // text parses.
    editBest = new QLineEdit(this);
    editBest->setObjectName(QStringLiteral("scoreBest"));
    editBest->setReadOnly(true);
    MarkReadOnly(editBest);
    editBest->setMaximumWidth(70);
    header("Best", editBest, 3);
    header("Weight", nullptr, 4);

    struct Row {
        const char* szLabel;
        const char* szKeys[4];
        bool bDigitsOnly;
    };
    const Row rows[] = {
        {"Contiguous Match:", {"fairContMatch", "iContMatchGood", "iContMatchBest", "dContMatchWeight"}, false},
        {"Similarity (%):", {"fairSimilarity", "iSimilarityGood", "iSimilarityBest", "dSimilarityWeight"}, true},
        {"Free &Energy (KCal/Mol):", {"fairFreeEnergy", "dFreeEnergyGood", "iFreeEnergyBest", "dFreeEnergyWeight"},
         false},
        {"Distance:", {"fairDistance", "iDistanceGood", "iDistanceBest", "dDistanceWeight"}, false},
    };
    int r = 1;
    for (const Row& row : rows) {
        auto* label = new QLabel(QString::fromLatin1(row.szLabel), this);
        grid->addWidget(label, r, 0);
        for (int c = 0; c < 4; ++c) {
            // Column 0, the Fair edit of each row, is read-only and takes no focus. That is why
            // the row label's buddy is the Good edit: a mnemonic such as "&Energy" jumps there.
            QLineEdit* edit = AddEdit(row.szKeys[c], c == 0, row.bDigitsOnly);
            grid->addWidget(edit, r, c + 1);
            if (c == 1) label->setBuddy(edit);
        }
        ++r;
    }

    auto* group = new QGroupBox(QStringLiteral("Combination of Individual Scores"), this);
    radioAverage = new QRadioButton(QStringLiteral("Average"), group);
    radioAverage->setObjectName(QStringLiteral("radioAverage"));
    radioMinimum = new QRadioButton(QStringLiteral("Minimum"), group);
    radioMinimum->setObjectName(QStringLiteral("radioMinimum"));
    auto* groupLayout = new QHBoxLayout(group);
    groupLayout->addWidget(radioAverage);
    groupLayout->addWidget(radioMinimum);
    groupLayout->addStretch();

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->setCenterButtons(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &CScoreDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CScoreDlg::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(group);
    layout->addWidget(buttons);

    // The edits are filled from params as they stand when the dialog is built, so it never opens
    // blank. Callers put their own values in with SetValues.
    SetValues(params, FairValues(params));
}

void CScoreDlg::SetValues(const DesignParams& p, const ScoreFairValues& fair) {
    params = p;
    fairShown = fair;
    // Only keys in the parameter table are written here. FindParamField returns null for the Fair
    // edits, which are filled from fair below.
    for (auto& [key, slot] : mapSlots) {
        const ParamField* field = FindParamField(key);
        if (field != nullptr) slot.edit->setText(QString::fromStdString(FormatShown(*field, p)));
    }
    mapSlots.at("fairContMatch").edit->setText(QString::number(fair.iContMatch));
    mapSlots.at("fairSimilarity").edit->setText(QString::number(fair.iSimilarity));
    mapSlots.at("fairFreeEnergy").edit->setText(
        QString::fromStdString(FormatShown(mapSlots.at("fairFreeEnergy").field, fair.dFreeEnergy)));
    mapSlots.at("fairDistance").edit->setText(QString::number(fair.iDistance));
    // Best is formatted with the field of dScoreFair, so all three overall levels show in the same
    // format.
    editBest->setText(QString::fromStdString(FormatShown(*FindParamField("dScoreFair"), p.dScoreBest)));
    (p.bScoreAverage ? radioAverage : radioMinimum)->setChecked(true);
}

bool CScoreDlg::Fail(QLineEdit* edit, const std::string& strMessage) {
    // The offending edit gets focus with its text selected, ready to retype. Returning false lets
    // callers write return Fail(...).
    ShowMessage(messageHook, this, QString::fromStdString(strMessage));
    edit->setFocus();
    edit->selectAll();
    return false;
}

bool CScoreDlg::ReadControls(DesignParams& read, ScoreFairValues& fair) {
    std::string error;
    for (const char* key : kParseOrder) {
        Slot& slot = mapSlots.at(key);
        ParamField field = slot.field;
        // An out-of-range Fair level therefore fails in this first pass, before any later edit is
        // parsed.
        field.bRanged = slot.bRanged && std::string(key) == "dScoreFair";  // the Fair level is checked at once
        if (!ParseShown(field, slot.edit->text().toStdString(), slot.dValue, error)) return Fail(slot.edit, error);
    }
    for (const char* key : kCheckOrder) {
        const Slot& slot = mapSlots.at(key);
        // The pass stops at the first value outside its field's dMin to dMax. For example, a
        // fairSimilarity of 120 fails against the 0 to 100 range.
        if (slot.bRanged && (slot.dValue < slot.field.dMin || slot.dValue > slot.field.dMax))
            return Fail(slot.edit, RangeMessage(slot.field));
    }
    double best = 0;  // read last; read-only, never stored
    ParamField bestField = FairField("scoreBest", EditKind::Number, false, 0, 0);
    // Malformed Best text still blocks OK, and it is reported only after every other edit has
    // passed.
    if (!ParseShown(bestField, editBest->text().toStdString(), best, error)) return Fail(editBest, error);

    for (const auto& [key, slot] : mapSlots)
        if (const ParamField* field = FindParamField(key)) field->pStore(read, slot.dValue);
    read.bScoreAverage = radioAverage->isChecked() ? 1 : 0;
    fair.iContMatch = static_cast<int>(mapSlots.at("fairContMatch").dValue);
    fair.iSimilarity = static_cast<int>(mapSlots.at("fairSimilarity").dValue);
    fair.dFreeEnergy = mapSlots.at("fairFreeEnergy").dValue;
    fair.iDistance = static_cast<int>(mapSlots.at("fairDistance").dValue);
    return true;
}

void CScoreDlg::accept() {
    // The dialog works on copies, so a failed read or order check leaves params as they were and
    // keeps the dialog open.
    DesignParams read = params;
    ScoreFairValues fair = fairShown;
    if (!ReadControls(read, fair)) return;
    // A non-empty result is the message to show. The dialog then stays open with the values the
    // user typed.
    const std::string order = CheckScoreOrder(read, fair);
    if (!order.empty()) {
        ShowMessage(messageHook, this, QString::fromStdString(order));
        return;
    }
    params = read;
    QDialog::accept();
}

}  // namespace mirovel::ui
