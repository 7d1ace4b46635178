#include "ui/SettingsDlg.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/ParamTable.h"
#include "ui/ScoreDlg.h"

namespace mirovel::ui {
namespace {

const QString kDegrees = QStringLiteral("\u00B0C");

QHBoxLayout* Row(std::initializer_list<QWidget*> widgets, bool bStretch = true) {
    auto* row = new QHBoxLayout;
    for (QWidget* w : widgets) row->addWidget(w);
    if (bStretch) row->addStretch();
    return row;
}

}  // namespace

QLineEdit* CSettingsDlg::NewEdit(const char* szKey, bool bDigitsOnly) {
    auto* edit = new QLineEdit(this);
    edit->setObjectName(QString::fromLatin1(szKey));
    edit->setMaximumWidth(64);
    if (bDigitsOnly)
        edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
    mapEdits[szKey] = edit;
    return edit;
}

QLabel* CSettingsDlg::NewLabel(const char* szText, QWidget* buddy) {
    auto* label = new QLabel(QString::fromUtf8(szText), this);
    if (buddy != nullptr) label->setBuddy(buddy);
    return label;
}

QRadioButton* CSettingsDlg::NewRadio(const char* szText, const char* szName) {
    auto* radio = new QRadioButton(QString::fromUtf8(szText), this);
    radio->setObjectName(QString::fromLatin1(szName));
    return radio;
}

CSettingsDlg::CSettingsDlg(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Settings"));
    setObjectName(QStringLiteral("SettingsDlg"));

    // Radio pairs, each exclusive on its own.
    radioAll = NewRadio("Design Probes for &All Sequences", "radioAllSequences");
    radioSequences = NewRadio("Design Probes for Se&quences:", "radioSequences");
    radioSuboptimal = NewRadio("&Suboptimal", "radioSuboptimal");
    radioOptimal = NewRadio("O&ptimal", "radioOptimal");
    radioBestRange = NewRadio("Best &Within a Range of ", "radioBestRange");
    radioAbsolute = NewRadio("A&bsolute", "radioAbsolute");
    radioCombined = NewRadio("Pick Oligos According to Combined Score", "radioCombinedScore");
    radioSorting = NewRadio("Pick Oligos According to Sorting Order:", "radioSortingOrder");
    const std::pair<QRadioButton*, QRadioButton*> pairs[] = {{radioAll, radioSequences},
                                                             {radioSuboptimal, radioOptimal},
                                                             {radioBestRange, radioAbsolute},
                                                             {radioCombined, radioSorting}};
    for (const auto& [a, b] : pairs) {
        auto* group = new QButtonGroup(this);
        group->addButton(a);
        group->addButton(b);
    }
    checkCluster = new QCheckBox(QStringLiteral("&Clustering Groups"), this);
    checkCluster->setObjectName(QStringLiteral("checkClusterGroups"));

    // Left column.
    auto* left = new QVBoxLayout;
    QLineEdit* probeLength = NewEdit("iProbeLength");
    left->addLayout(Row({NewLabel("Probe &Length:", probeLength), probeLength}));
    left->addWidget(radioAll);
    left->addWidget(radioSequences);
    labelSequenceTo = NewLabel("to", nullptr);
    {
        auto* row = Row({NewEdit("iFirstSequence"), labelSequenceTo, NewEdit("iLastSequence")});
        row->insertSpacing(0, 24);
        left->addLayout(row);
    }
    {
        auto* group = new QGroupBox(QStringLiteral("Similarity Calculation"), this);
        auto* box = new QVBoxLayout(group);
        box->addLayout(Row({radioSuboptimal, radioOptimal}));
        QLineEdit* word = NewEdit("iWordLength", true);
        box->addLayout(Row({NewLabel("Wor&d Length:", word), word}));
        left->addWidget(group);
    }
    {
        auto* group = new QGroupBox(QStringLiteral("Probe Distance to Non-Target Sequences"), this);
        auto* form = new QFormLayout(group);
        QLineEdit* e1 = NewEdit("iContMatchLimit");
        QLineEdit* e2 = NewEdit("dMaxSimilarity", true);
        QLineEdit* e3 = NewEdit("dMinFreeEnergy");
        form->addRow(NewLabel("Ma&ximum Contiguous Match:", e1), e1);
        form->addRow(NewLabel("&Maximum Similarity (%):", e2), e2);
        form->addRow(NewLabel("Minimum Free &Energy (KCal/Mol):", e3), e3);
        left->addWidget(group);
    }
    {
        auto* group = new QGroupBox(QStringLiteral("Probe Filters"), this);
        auto* form = new QFormLayout(group);
        QLineEdit* self = NewEdit("iSelfContMatch");
        QLineEdit* single = NewEdit("dMaxSingleBase");
        QLineEdit* minGC = NewEdit("dMinGC");
        form->addRow(NewLabel("Contiguous Matc&h for Self Binding:", self), self);
        form->addRow(NewLabel("Maximum % o&f A Single Base:", single), single);
        form->addRow(NewLabel("% of &GC Content:", minGC), Row({minGC, NewLabel("to", nullptr), NewEdit("dMaxGC")}));
        left->addWidget(group);
    }
    {
        // The oligo written for each probe: its strand and the bases added before and after it.
        auto* group = new QGroupBox(QStringLiteral("Probe Oligo"), this);
        group->setObjectName(QStringLiteral("groupProbeOligo"));
        auto* form = new QFormLayout(group);
        radioSense = NewRadio("Sense", "radioSense");
        radioAntisense = NewRadio("Antisense", "radioAntisense");
        auto* strands = new QButtonGroup(this);
        strands->addButton(radioSense);
        strands->addButton(radioAntisense);
        form->addRow(NewLabel("Probe Strand:", radioSense), Row({radioSense, radioAntisense}));
        const auto newBases = [this](const char* szName) {
            auto* edit = new QLineEdit(this);
            edit->setObjectName(QString::fromLatin1(szName));
            edit->setMaxLength(kMaxAddedBases);
            edit->setPlaceholderText(QStringLiteral("none (A, C, G, T)"));
            edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[ACGTacgt]*")), edit));
            return edit;
        };
        editPrefix = newBases("probePrefix");
        editSuffix = newBases("probeSuffix");
        form->addRow(NewLabel("Added Before Probe:", editPrefix), editPrefix);
        form->addRow(NewLabel("Added After Probe:", editSuffix), editSuffix);
        left->addWidget(group);
    }
    left->addStretch();

    // Right column.
    auto* right = new QVBoxLayout;
    {
        auto* group = new QGroupBox(QStringLiteral("Melting Temperature"), this);
        auto* box = new QVBoxLayout(group);
        box->addLayout(Row({radioBestRange, NewEdit("dTmRange"), NewLabel(kDegrees.toUtf8().constData(), nullptr)}));
        box->addLayout(Row({radioAbsolute, NewEdit("dMinTm"), NewLabel("to", nullptr), NewEdit("dMaxTm"),
                            NewLabel(kDegrees.toUtf8().constData(), nullptr)}));
        right->addWidget(group);
    }
    {
        // The conditions every melting temperature is computed at (1 M Na+ and 500 nM: no correction).
        auto* group = new QGroupBox(QStringLiteral("Hybridization Conditions"), this);
        group->setObjectName(QStringLiteral("groupHybridization"));
        auto* grid = new QGridLayout(group);
        QLineEdit* sodium = NewEdit("dSodium");
        QLineEdit* magnesium = NewEdit("dMagnesium");
        QLineEdit* formamide = NewEdit("dFormamide");
        QLineEdit* probe = NewEdit("dProbeConc");
        QLineEdit* target = NewEdit("dTargetConc");
        grid->addWidget(NewLabel("Na+ (mM):", sodium), 0, 0);
        grid->addWidget(sodium, 0, 1);
        grid->addWidget(NewLabel("Mg2+ (mM):", magnesium), 0, 2);
        grid->addWidget(magnesium, 0, 3);
        grid->addWidget(NewLabel("Formamide (%):", formamide), 0, 4);
        grid->addWidget(formamide, 0, 5);
        grid->addWidget(NewLabel("Probe Concentrat&ion (nM):", probe), 1, 0, 1, 3);
        grid->addWidget(probe, 1, 3);
        grid->addWidget(NewLabel("Target (nM):", target), 1, 4);
        grid->addWidget(target, 1, 5);
        grid->setColumnStretch(6, 1);
        right->addWidget(group);
    }
    {
        auto* group = new QGroupBox(QStringLiteral("Output Optimization"), this);
        auto* box = new QVBoxLayout(group);
        auto* form = new QFormLayout;
        QLineEdit* number = NewEdit("iMaxProbesPerTarget");
        QLineEdit* between = NewEdit("iMaxProbeSimilarity");
        form->addRow(NewLabel("Maximum &Number of Probes Per Target:", number), number);
        form->addRow(NewLabel("Maximum Similarity (%) Between P&robes for a Target:", between), between);
        box->addLayout(form);
        box->addWidget(radioCombined);
        buttonScore = new QPushButton(QStringLiteral("Combined Score Settings ..."), this);
        buttonScore->setObjectName(QStringLiteral("buttonScoreSettings"));
        buttonScore->setAutoDefault(false);
        {
            auto* row = Row({buttonScore});
            row->insertSpacing(0, 24);
            box->addLayout(row);
        }
        box->addWidget(radioSorting);
        listSort = new QListWidget(this);
        listSort->setObjectName(QStringLiteral("listSortOrder"));
        listSort->setSelectionMode(QAbstractItemView::SingleSelection);
        listSort->setMaximumHeight(3 * listSort->fontMetrics().height() + 12);
        listSort->setMaximumWidth(160);
        buttonUp = new QPushButton(this);
        buttonUp->setObjectName(QStringLiteral("buttonUp"));
        buttonDown = new QPushButton(this);
        buttonDown->setObjectName(QStringLiteral("buttonDown"));
        for (QPushButton* b : {buttonUp, buttonDown}) {
            b->setAutoDefault(false);
            b->setFixedSize(24, 22);
        }
        auto* arrows = new QVBoxLayout;
        arrows->addWidget(buttonUp);
        arrows->addWidget(buttonDown);
        arrows->addStretch();
        auto* row = new QHBoxLayout;
        row->addSpacing(24);
        row->addWidget(listSort);
        row->addLayout(arrows);
        row->addStretch();
        box->addLayout(row);
        right->addWidget(group);
    }
    right->addWidget(checkCluster);
    {
        auto* group = new QGroupBox(QStringLiteral("Probe Distance to Target Sequences "), this);
        auto* form = new QFormLayout(group);
        QLineEdit* sim = NewEdit("iMinGroupSimilarity");
        QLineEdit* cont = NewEdit("iGroupMinMaxContMatch");
        QLineEdit* energy = NewEdit("dGroupMaxMinFreeEnergy");
        form->addRow(NewLabel("Minimum  Similari&ty (%):", sim), sim);
        form->addRow(NewLabel("Minimum of Maximum Contigu&ous Match to Sequences:", cont), cont);
        form->addRow(NewLabel("Maximum of Minimum &Free Energy:", energy), energy);
        right->addWidget(group);
    }
    right->addStretch();

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->setCenterButtons(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &CSettingsDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CSettingsDlg::reject);

    auto* columns = new QHBoxLayout;
    columns->addLayout(left);
    columns->addSpacing(12);
    columns->addLayout(right);
    // Background files: genes that count as non-targets but are never designed.
    editBackground = new QLineEdit(this);
    editBackground->setObjectName(QStringLiteral("background"));
    editBackground->setPlaceholderText(QStringLiteral("none (files separated by ;)"));
    auto* buttonBrowse = new QPushButton(QStringLiteral("Bro&wse..."), this);
    connect(buttonBrowse, &QPushButton::clicked, this, [this] {
        const QStringList files = QFileDialog::getOpenFileNames(this, QStringLiteral("Background Files"));
        if (!files.isEmpty()) editBackground->setText(files.join(QStringLiteral("; ")));
    });
    auto* background = new QHBoxLayout;
    background->addWidget(NewLabel("Bac&kground Files:", editBackground));
    background->addWidget(editBackground, 1);
    background->addWidget(buttonBrowse);

    // Gene map: the transcripts of each gene, designed per gene.
    editGeneMap = new QLineEdit(this);
    editGeneMap->setObjectName(QStringLiteral("geneMap"));
    editGeneMap->setPlaceholderText(QStringLiteral("none (every sequence is a gene)"));
    auto* buttonBrowseMap = new QPushButton(QStringLiteral("Brow&se..."), this);
    buttonBrowseMap->setObjectName(QStringLiteral("buttonBrowseGeneMap"));
    connect(buttonBrowseMap, &QPushButton::clicked, this, [this] {
        const QString file = QFileDialog::getOpenFileName(this, QStringLiteral("Gene Map"), QString(),
                                                          QStringLiteral("Gene maps (*.tsv *.txt *.gtf *.gff *.gff3 *.gz);;All files (*)"));
        if (!file.isEmpty()) editGeneMap->setText(file);
    });
    auto* geneMap = new QHBoxLayout;
    geneMap->addWidget(NewLabel("Gene Map F&ile:", editGeneMap));
    geneMap->addWidget(editGeneMap, 1);
    geneMap->addWidget(buttonBrowseMap);
    // What goes on the array: verification of the kept probes, the budget of the export.
    auto* arrayGroup = new QGroupBox(QStringLiteral("What Goes on the Array"), this);
    arrayGroup->setObjectName(QStringLiteral("groupArray"));
    {
        checkVerify = new QCheckBox(QStringLiteral("&Verify kept probes with the exhaustive measures"), this);
        checkVerify->setObjectName(QStringLiteral("checkVerify"));
        checkVerify->setToolTip(QStringLiteral(
            "After the picking, every kept probe is re-scored against every non-target gene with the measures and "
            "thresholds of mirovel check; a probe that fails is replaced by its gene's next candidate."));
        comboBudget = new QComboBox(this);
        comboBudget->setObjectName(QStringLiteral("comboBudget"));
        comboBudget->addItem(QStringLiteral("Every probe"), QString());
        for (const ArrayFormat& format : ArrayFormats())
            comboBudget->addItem(QStringLiteral("%1 array (%2 features)")
                                     .arg(QString::fromLatin1(format.szName))
                                     .arg(static_cast<qulonglong>(format.Budget())),
                                 QString::fromLatin1(format.szName));
        comboBudget->addItem(QStringLiteral("Number of features:"), QStringLiteral("*"));
        editBudget = new QLineEdit(this);
        editBudget->setObjectName(QStringLiteral("editBudget"));
        editBudget->setMaximumWidth(96);
        editBudget->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), editBudget));
        checkFill = new QCheckBox(QStringLiteral("F&ill free features with replicates"), this);
        checkFill->setObjectName(QStringLiteral("checkFillReplicate"));
        auto* box = new QVBoxLayout(arrayGroup);
        box->addWidget(checkVerify);
        box->addLayout(Row({NewLabel("Exported Probes (B&udget):", comboBudget), comboBudget, editBudget, checkFill}));
        connect(comboBudget, &QComboBox::currentIndexChanged, this, [this] { ApplyEnableRules(); });
    }

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(columns);
    layout->addLayout(background);
    layout->addLayout(geneMap);
    layout->addWidget(arrayGroup);
    layout->addWidget(buttons);

    // Every radio button and the check box read the controls back, then apply the enable rules.
    for (QAbstractButton* b : std::initializer_list<QAbstractButton*>{
             radioAll, radioSequences, radioSuboptimal, radioOptimal, radioBestRange, radioAbsolute, radioCombined,
             radioSorting, checkCluster})
        connect(b, &QAbstractButton::clicked, this, [this] {
            ReadControls();
            ApplyEnableRules();
        });
    connect(buttonUp, &QPushButton::clicked, this, [this] { MoveSelected(-1); });
    connect(buttonDown, &QPushButton::clicked, this, [this] { MoveSelected(+1); });
    connect(buttonScore, &QPushButton::clicked, this, &CSettingsDlg::OnScoreSettings);

    SetParams(params);
}

void CSettingsDlg::SetBackground(const std::vector<std::string>& vPaths) {
    QStringList paths;
    for (const std::string& path : vPaths) paths << QString::fromStdString(path);
    editBackground->setText(paths.join(QStringLiteral("; ")));
}

void CSettingsDlg::SetArraySettings(bool bVerify, const ProbeBudget& newBudget) {
    bVerifyChosen = bVerify;
    budget = newBudget;
    checkVerify->setChecked(bVerify);
    int index = 0;
    editBudget->clear();
    if (budget.Active()) {
        index = comboBudget->findData(QString::fromStdString(budget.strArray));
        if (budget.strArray.empty() || index < 0) {
            index = comboBudget->count() - 1;
            editBudget->setText(QString::number(static_cast<qulonglong>(budget.nFeatures)));
        }
    }
    comboBudget->setCurrentIndex(index);
    checkFill->setChecked(budget.eFill == FillMode::kReplicate);
    ApplyEnableRules();
}

bool CSettingsDlg::ReadArraySettings() {
    ProbeBudget chosen;
    const QString data = comboBudget->currentData().toString();
    if (data == QStringLiteral("*")) {
        bool ok = false;
        const qulonglong value = editBudget->text().toULongLong(&ok);
        if (!ok || value == 0) {
            ShowMessage(messageHook, this, QStringLiteral("Give the number of features, a whole number of 1 or more."));
            editBudget->setFocus();
            editBudget->selectAll();
            return false;
        }
        chosen.nFeatures = static_cast<std::size_t>(value);
    } else if (!data.isEmpty()) {
        if (const ArrayFormat* format = FindArrayFormat(data.toStdString())) {
            chosen.nFeatures = format->Budget();
            chosen.strArray = format->szName;
        }
    }
    if (chosen.Active() && checkFill->isChecked()) chosen.eFill = FillMode::kReplicate;
    budget = chosen;
    bVerifyChosen = checkVerify->isChecked();
    return true;
}

std::vector<std::string> CSettingsDlg::Background() const {
    std::vector<std::string> vPaths;
    for (const QString& path : editBackground->text().split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString trimmed = path.trimmed();
        if (!trimmed.isEmpty()) vPaths.push_back(trimmed.toStdString());
    }
    return vPaths;
}

void CSettingsDlg::SetGeneMap(const std::string& strPath) { editGeneMap->setText(QString::fromStdString(strPath)); }

std::string CSettingsDlg::GeneMap() const { return editGeneMap->text().trimmed().toStdString(); }

void CSettingsDlg::SetParams(const DesignParams& p) {
    params = p;
    for (const ParamField& field : ParamFields())
        if (field.dialog == ParamDialog::Settings)
            mapEdits.at(field.szKey)->setText(QString::fromStdString(FormatShown(field, p)));
    (p.bAllSequences ? radioAll : radioSequences)->setChecked(true);
    (p.bOptimal ? radioOptimal : radioSuboptimal)->setChecked(true);
    (p.bTmBestRange ? radioBestRange : radioAbsolute)->setChecked(true);
    (p.bCombinedScore ? radioCombined : radioSorting)->setChecked(true);
    checkCluster->setChecked(p.bClusterGroups != 0);
    (p.bAntisense ? radioAntisense : radioSense)->setChecked(true);
    editPrefix->setText(QString::fromLatin1(p.szProbePrefix, static_cast<int>(strnlen(p.szProbePrefix, sizeof p.szProbePrefix))));
    editSuffix->setText(QString::fromLatin1(p.szProbeSuffix, static_cast<int>(strnlen(p.szProbeSuffix, sizeof p.szProbeSuffix))));
    bConditionsIn = p.bHybConditions != 0;
    const double conditions[5] = {p.dSodium, p.dMagnesium, p.dFormamide, p.dProbeConc, p.dTargetConc};
    std::copy(conditions, conditions + 5, vConditionsIn);
    ApplyEnableRules();
    buttonUp->setIcon(style()->standardIcon(QStyle::SP_ArrowUp));
    buttonDown->setIcon(style()->standardIcon(QStyle::SP_ArrowDown));
    const int order = p.iSortOrder >= 0 && p.iSortOrder < 6 ? p.iSortOrder : 0;
    for (int i = 0; i < 3; ++i) permutation[i] = kSortPermutations[order][i];
    FillSortList(-1);
}

void CSettingsDlg::ApplyEnableRules() {
    const bool sequences = radioSequences->isChecked();
    mapEdits.at("iFirstSequence")->setEnabled(sequences);
    mapEdits.at("iLastSequence")->setEnabled(sequences);
    labelSequenceTo->setEnabled(sequences);
    mapEdits.at("iWordLength")->setEnabled(radioSuboptimal->isChecked());
    mapEdits.at("dMinTm")->setEnabled(radioAbsolute->isChecked());
    mapEdits.at("dMaxTm")->setEnabled(radioAbsolute->isChecked());
    mapEdits.at("dTmRange")->setEnabled(radioBestRange->isChecked());
    const bool sorting = radioSorting->isChecked();
    listSort->setEnabled(sorting);
    buttonUp->setEnabled(sorting);
    buttonDown->setEnabled(sorting);
    buttonScore->setEnabled(radioCombined->isChecked());
    mapEdits.at("iMinGroupSimilarity")->setEnabled(checkCluster->isChecked());
    mapEdits.at("iGroupMinMaxContMatch")->setEnabled(checkCluster->isChecked());
    if (comboBudget != nullptr) {
        const QString data = comboBudget->currentData().toString();
        editBudget->setEnabled(data == QStringLiteral("*"));
        checkFill->setEnabled(!data.isEmpty());
    }
}

void CSettingsDlg::ReadPairsAfter(const std::string& key) {
    if (key == "iSelfContMatch") {
        params.bClusterGroups = checkCluster->isChecked() ? 1 : 0;
        params.bOptimal = radioOptimal->isChecked() ? 1 : 0;
    } else if (key == "iLastSequence") {
        params.bAllSequences = radioAll->isChecked() ? 1 : 0;
    } else if (key == "dTmRange") {
        params.bTmBestRange = radioBestRange->isChecked() ? 1 : 0;
    } else if (key == "dGroupMaxMinFreeEnergy") {
        params.bCombinedScore = radioCombined->isChecked() ? 1 : 0;
    }
}

bool CSettingsDlg::ReadControls() {
    for (const ParamField& field : ParamFields()) {
        if (field.dialog != ParamDialog::Settings) continue;
        QLineEdit* edit = mapEdits.at(field.szKey);
        double value = 0;
        std::string error;
        if (!ParseShown(field, edit->text().toStdString(), value, error)) {
            ShowMessage(messageHook, this, QString::fromStdString(error));
            edit->setFocus();
            edit->selectAll();
            return false;
        }
        field.pStore(params, value);
        ReadPairsAfter(field.szKey);
    }
    // Monovalent cations or Mg2+: the salt correction has no value without either.
    if (params.dSodium <= 0 && params.dMagnesium <= 0) {
        ShowMessage(messageHook, this,
                    QStringLiteral("Please enter a Na+ or Mg2+ concentration above 0 (the salt correction needs cations)."));
        mapEdits.at("dSodium")->setFocus();
        mapEdits.at("dSodium")->selectAll();
        return false;
    }
    // The report names the conditions once they differ from the defaults (or came named).
    const DesignParams defaults;
    const double conditions[5] = {params.dSodium, params.dMagnesium, params.dFormamide, params.dProbeConc,
                                  params.dTargetConc};
    const double defaultConditions[5] = {defaults.dSodium, defaults.dMagnesium, defaults.dFormamide,
                                         defaults.dProbeConc, defaults.dTargetConc};
    const bool bDefault = std::equal(conditions, conditions + 5, defaultConditions);
    const bool bAsHandedIn = std::equal(conditions, conditions + 5, vConditionsIn);
    params.bHybConditions = !bDefault || (bConditionsIn && bAsHandedIn) ? 1 : 0;
    params.bAntisense = radioAntisense->isChecked() ? 1 : 0;
    const std::string prefix = editPrefix->text().toUpper().toStdString();
    const std::string suffix = editSuffix->text().toUpper().toStdString();
    std::snprintf(params.szProbePrefix, sizeof params.szProbePrefix, "%s", prefix.c_str());
    std::snprintf(params.szProbeSuffix, sizeof params.szProbeSuffix, "%s", suffix.c_str());
    return true;
}

void CSettingsDlg::FillSortList(int iSelectRow) {
    listSort->clear();
    for (int i = 0; i < 3; ++i) listSort->addItem(QString::fromLatin1(kSortCriterionNames[permutation[i]]));
    listSort->clearSelection();
    if (iSelectRow >= 0) listSort->setCurrentRow(iSelectRow);
}

void CSettingsDlg::MoveSelected(int iDelta) {
    const QList<QListWidgetItem*> selected = listSort->selectedItems();
    if (selected.isEmpty()) return;
    const int row = listSort->row(selected.front());
    const int target = row + iDelta;
    if (target < 0 || target > 2) return;
    std::swap(permutation[row], permutation[target]);
    FillSortList(target);
}

void CSettingsDlg::OnScoreSettings() {
    CScoreDlg dlg(this);
    dlg.SetMessageHook(messageHook);
    dlg.SetValues(params, FairValues(params));
    if (dlg.exec() == QDialog::Accepted) CopyScoreParams(dlg.Params(), params);
}

void CSettingsDlg::accept() {
    if (!ReadControls()) return;
    const std::string order = CheckSettingsOrder(params);
    if (!order.empty()) {
        ShowMessage(messageHook, this, QString::fromStdString(order));
        return;
    }
    // A gene range from 1 within the gene file and absolute Tm bounds in order, when chosen.
    if (const std::optional<ChosenValueFault> fault = CheckChosenValues(params, nGeneCount)) {
        ShowMessage(messageHook, this, QString::fromStdString(fault->strMessage));
        QLineEdit* edit = mapEdits.at(fault->pField->szKey);
        edit->setFocus();
        edit->selectAll();
        return;
    }
    if (!ReadArraySettings()) return;
    if (radioSorting->isChecked()) params.iSortOrder = SortOrderOf(permutation);
    QDialog::accept();
}

}  // namespace mirovel::ui
