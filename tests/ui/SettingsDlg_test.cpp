#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <cstdint>
#include <cstring>

#include "UiTestSupport.h"
#include "UiTests.h"
#include "core/ParamTable.h"
#include "ui/SettingsDlg.h"

namespace mirovel::ui::test {
namespace {

template <typename T = QLineEdit>
T* Child(QWidget* dlg, const char* name) {
    auto* w = dlg->findChild<T*>(QString::fromLatin1(name));
    if (w == nullptr) qFatal("no control %s", name);
    return w;
}

// Clicks a push button in its middle, a radio button or check box on its indicator.
void Click(QWidget* dlg, const char* name) {
    auto* button = Child<QAbstractButton>(dlg, name);
    const QPoint at = qobject_cast<QPushButton*>(button) ? button->rect().center() : QPoint(6, button->height() / 2);
    QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, at);
}
void ClickOk(QWidget* dlg) {
    QTest::mouseClick(dlg->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
}
void ClickCancel(QWidget* dlg) {
    QTest::mouseClick(dlg->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel), Qt::LeftButton);
}

QStringList ListRows(QWidget* dlg) {
    auto* list = Child<QListWidget>(dlg, "listSortOrder");
    QStringList rows;
    for (int i = 0; i < list->count(); ++i) rows << list->item(i)->text();
    return rows;
}

struct CSettingsFixture {
    CMessageLog log;
    CSettingsDlg dlg;
    explicit CSettingsFixture(const DesignParams& params = DesignParams()) {
        dlg.SetMessageHook(log.Hook());
        dlg.SetParams(params);
        dlg.show();
    }
    void Type(const char* name, const QString& text) { Child(&dlg, name)->setText(text); }
    bool Ok() {
        ClickOk(&dlg);
        return dlg.result() == QDialog::Accepted && !dlg.isVisible();
    }
};

}  // namespace

void CSettingsDlgTest::defaultsShown() {
    CSettingsFixture f;
    const QList<QPair<const char*, const char*>> shown = {
        {"iProbeLength", "50"},   {"iContMatchLimit", "15"},     {"dMaxSimilarity", "85"},
        {"dMinFreeEnergy", "-30"}, {"iSelfContMatch", "8"},      {"dMaxSingleBase", "50"},
        {"dMinGC", "20"},         {"dMaxGC", "80"},              {"dTmRange", "10"},
        {"iMaxProbesPerTarget", "20"}, {"iMaxProbeSimilarity", "85"}, {"iWordLength", "5"},
        {"iMinGroupSimilarity", "96"}, {"iGroupMinMaxContMatch", "35"}, {"dGroupMaxMinFreeEnergy", "-30"},
        {"dMinTm", "85"},         {"dMaxTm", "95"},              {"iFirstSequence", "0"},
        {"iLastSequence", "0"},   {"dSodium", "1000"},           {"dMagnesium", "0"},
        {"dFormamide", "0"},      {"dProbeConc", "500"},         {"dTargetConc", "500"},
        {"probePrefix", ""},      {"probeSuffix", ""}};
    for (const auto& [name, text] : shown) QCOMPARE(Child(&f.dlg, name)->text(), QString::fromLatin1(text));
    QVERIFY(Child<QRadioButton>(&f.dlg, "radioAllSequences")->isChecked());
    QVERIFY(Child<QRadioButton>(&f.dlg, "radioSuboptimal")->isChecked());
    QVERIFY(Child<QRadioButton>(&f.dlg, "radioBestRange")->isChecked());
    QVERIFY(Child<QRadioButton>(&f.dlg, "radioCombinedScore")->isChecked());
    QVERIFY(Child<QCheckBox>(&f.dlg, "checkClusterGroups")->isChecked());
    QVERIFY(Child<QRadioButton>(&f.dlg, "radioSense")->isChecked());
    QCOMPARE(ListRows(&f.dlg), (QStringList{"Similarity", "Free Energy", "Contiguous Match"}));
    QVERIFY(Child<QListWidget>(&f.dlg, "listSortOrder")->selectedItems().isEmpty());
    QCOMPARE(f.dlg.windowTitle(), QStringLiteral("Settings"));
}

void CSettingsDlgTest::okWithoutChangesKeepsEveryParameter_data() {
    QTest::addColumn<int>("variant");
    QTest::newRow("defaults") << 0;
    QTest::newRow("every choice flipped") << 1;
}

void CSettingsDlgTest::okWithoutChangesKeepsEveryParameter() {
    QFETCH(int, variant);
    DesignParams params;
    if (variant == 1) {
        params.bAllSequences = 0;
        params.iFirstSequence = 2;
        params.iLastSequence = 7;
        params.bOptimal = 1;
        params.bClusterGroups = 0;
        params.bTmBestRange = 0;
        params.bCombinedScore = 0;
        params.iSortOrder = 4;
        params.dMinGC = 0.3;
        params.dMaxSingleBase = 0.45;
        params.dMinFreeEnergy = -12.5;
        params.bScoreAverage = 0;
        params.iContMatchGood = 13;
        params.dSodium = 75;
        params.dMagnesium = 1.5;
        params.dFormamide = 30;
        params.dProbeConc = 250;
        params.dTargetConc = 0;
        params.bHybConditions = 1;
        params.bAntisense = 1;
        std::strcpy(params.szProbePrefix, "TTTTTACGT");
        std::strcpy(params.szProbeSuffix, "GGATCC");
    }
    CSettingsFixture f(params);
    if (variant == 1) QCOMPARE(ListRows(&f.dlg), (QStringList{"Contiguous Match", "Similarity", "Free Energy"}));
    QVERIFY(f.Ok());
    QVERIFY(f.log.vMessages.isEmpty());
    QCOMPARE(DiffParams(f.dlg.Params(), params), QStringList());
}

void CSettingsDlgTest::conversionsOnOk() {
    CSettingsFixture f;
    f.Type("dMinGC", "30");
    f.Type("iContMatchLimit", "20");
    f.Type("iSelfContMatch", "11");
    f.Type("dMaxSingleBase", "45");
    QVERIFY(f.Ok());
    const DesignParams& p = f.dlg.Params();
    QCOMPARE(p.dMinGC, 30 * 0.01);
    QVERIFY(qAbs(p.dMinGC - 0.3) < 1e-12);
    QCOMPARE(p.iContMatchLimit, 21);
    QCOMPARE(p.iSelfContMatch, 11);
    QCOMPARE(p.iSelfContMatchCopy, 11);
    QVERIFY(qAbs(p.dMaxSingleBase - 0.45) < 1e-12);
    // Shown again as entered the next time.
    CSettingsFixture again(p);
    QCOMPARE(Child(&again.dlg, "dMinGC")->text(), QStringLiteral("30"));
    QCOMPARE(Child(&again.dlg, "iContMatchLimit")->text(), QStringLiteral("20"));
}

void CSettingsDlgTest::reversedRangesRefused_data() {
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("firstText");
    QTest::addColumn<QString>("second");
    QTest::addColumn<QString>("secondText");
    QTest::newRow("GC reversed") << "dMinGC" << "80" << "dMaxGC" << "20";
    QTest::newRow("sequences reversed, all sequences chosen") << "iFirstSequence" << "5" << "iLastSequence" << "2";
}

void CSettingsDlgTest::reversedRangesRefused() {
    QFETCH(QString, first);
    QFETCH(QString, firstText);
    QFETCH(QString, second);
    QFETCH(QString, secondText);
    CSettingsFixture f;
    f.Type(first.toLatin1().constData(), firstText);
    f.Type(second.toLatin1().constData(), secondText);
    QVERIFY(!f.Ok());
    QVERIFY(f.dlg.isVisible());
    QCOMPARE(f.log.vMessages, QStringList{"Invalid settings. Please change values or press Cancel"});
    // Equal bounds are accepted.
    f.Type(second.toLatin1().constData(), firstText);
    QVERIFY(f.Ok());
}

// The Hybridization Conditions and Probe Oligo boxes: values stored on OK with the report's flag,
// their ranges refused with the command line's messages, the strand and the added bases (letters
// other than A, C, G, T not taken, lower case stored upper).
void CSettingsDlgTest::hybridizationConditionsAndProbeOligo() {
    {
        CSettingsFixture f;
        QVERIFY(f.Ok());
        QCOMPARE(f.dlg.Params().bHybConditions, std::uint8_t{0});  // the defaults: no line in the report
    }
    {
        CSettingsFixture f;
        f.Type("dSodium", "50");
        f.Type("dMagnesium", "2.5");
        f.Type("dFormamide", "30");
        f.Type("dProbeConc", "1000");
        f.Type("dTargetConc", "10");
        Click(&f.dlg, "radioAntisense");
        QTest::keyClicks(Child(&f.dlg, "probePrefix"), QStringLiteral("ttttNNacgU"));
        f.Type("probeSuffix", QStringLiteral("GATC"));
        QVERIFY(f.Ok());
        const DesignParams& p = f.dlg.Params();
        QCOMPARE(p.dSodium, 50.0);
        QCOMPARE(p.dMagnesium, 2.5);
        QCOMPARE(p.dFormamide, 30.0);
        QCOMPARE(p.dProbeConc, 1000.0);
        QCOMPARE(p.dTargetConc, 10.0);
        QCOMPARE(p.bHybConditions, std::uint8_t{1});
        QCOMPARE(p.bAntisense, std::uint8_t{1});
        QCOMPARE(QString::fromLatin1(p.szProbePrefix), QStringLiteral("TTTTACG"));
        QCOMPARE(QString::fromLatin1(p.szProbeSuffix), QStringLiteral("GATC"));
        // Shown again as stored.
        CSettingsFixture again(p);
        QCOMPARE(Child(&again.dlg, "dMagnesium")->text(), QStringLiteral("2.5"));
        QVERIFY(Child<QRadioButton>(&again.dlg, "radioAntisense")->isChecked());
        QCOMPARE(Child(&again.dlg, "probePrefix")->text(), QStringLiteral("TTTTACG"));
        QVERIFY(again.Ok());
        QCOMPARE(DiffParams(again.dlg.Params(), p), QStringList());
    }
    const QList<QPair<QString, QString>> refusals = {
        {"dSodium=-1", "Please enter a number between 0 and 5000."},
        {"dMagnesium=1001", "Please enter a number between 0 and 1000."},
        {"dFormamide=101", "Please enter a number between 0 and 100."},
        {"dProbeConc=0", "Please enter a number between 0.001 and 1000000."},
        {"dTargetConc=abc", "Please enter a number."},
        {"dSodium=0", "Please enter a Na+ or Mg2+ concentration above 0 (the salt correction needs cations)."},
    };
    for (const auto& [entry, message] : refusals) {
        CSettingsFixture f;
        f.Type(entry.section('=', 0, 0).toLatin1().constData(), entry.section('=', 1));
        QVERIFY(!f.Ok());
        QCOMPARE(f.log.vMessages, QStringList{message});
        QCOMPARE(f.dlg.focusWidget() ? f.dlg.focusWidget()->objectName() : QString(), entry.section('=', 0, 0));
    }
}

void CSettingsDlgTest::fieldMessages_data() {
    QTest::addColumn<QString>("entries");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focus");
    QTest::newRow("probe length") << "iProbeLength=7" << "Please enter an integer between 8 and 128." << "iProbeLength";
    QTest::newRow("free energy not a number") << "dMinFreeEnergy=abc" << "Please enter a number." << "dMinFreeEnergy";
    QTest::newRow("free energy above 0") << "dMinFreeEnergy=0.5" << "Please enter a number between -1000 and 0."
                                         << "dMinFreeEnergy";
    QTest::newRow("negative unsigned") << "iMaxProbesPerTarget=-1" << "Please enter a positive integer."
                                       << "iMaxProbesPerTarget";
    QTest::newRow("single base over 100") << "dMaxSingleBase=101" << "Please enter an integer between 0 and 100."
                                          << "dMaxSingleBase";
    QTest::newRow("not an integer") << "iSelfContMatch=8.5" << "Please enter an integer." << "iSelfContMatch";
    QTest::newRow("group contiguous match wraps") << "iGroupMinMaxContMatch=4294967295"
                                                  << "Please enter an integer between 0 and 128."
                                                  << "iGroupMinMaxContMatch";
    // The first failing control in read-back order is the one reported.
    QTest::newRow("read-back order") << "iProbeLength=7;iContMatchLimit=9"
                                     << "Please enter an integer between 10 and 128." << "iContMatchLimit";
    QTest::newRow("Tm range before probe count") << "iMaxProbesPerTarget=0;dTmRange=101"
                                                 << "Please enter a number between 0 and 100." << "dTmRange";
}

void CSettingsDlgTest::chosenRangesRefused_data() {
    QTest::addColumn<QString>("radio");
    QTest::addColumn<QString>("entries");
    QTest::addColumn<int>("genes");
    QTest::addColumn<QString>("message");  // empty: accepted
    QTest::addColumn<QString>("focus");
    const QString range = "Please enter sequences from 1 to 2147483647, the first not after the last.";
    QTest::newRow("sequences 0 0") << "radioSequences" << "iFirstSequence=0;iLastSequence=0" << -1 << range
                                   << "iFirstSequence";
    QTest::newRow("last wraps") << "radioSequences" << "iFirstSequence=1;iLastSequence=3000000000" << -1 << range
                                << "iLastSequence";
    QTest::newRow("past the gene file") << "radioSequences" << "iFirstSequence=100;iLastSequence=200" << 13
                                        << "Please enter sequences from 1 to 13, the first not after the last (the "
                                           "gene file has 13 genes)."
                                        << "iFirstSequence";
    QTest::newRow("within the gene file") << "radioSequences" << "iFirstSequence=2;iLastSequence=13" << 13 << ""
                                          << "";
    QTest::newRow("not chosen") << "radioAllSequences" << "iFirstSequence=0;iLastSequence=0" << 13 << "" << "";
    QTest::newRow("absolute reversed") << "radioAbsolute" << "dMinTm=95;dMaxTm=85" << -1
                                       << "Please enter melting temperatures with the lower bound not above the "
                                          "upper one."
                                       << "dMinTm";
    QTest::newRow("best range with reversed bounds") << "radioBestRange" << "dMinTm=95;dMaxTm=85" << -1 << "" << "";
}

// The values the command line refuses for a chosen gene range or absolute bounds, refused here too.
void CSettingsDlgTest::chosenRangesRefused() {
    QFETCH(QString, radio);
    QFETCH(QString, entries);
    QFETCH(int, genes);
    QFETCH(QString, message);
    QFETCH(QString, focus);
    CSettingsFixture f;
    f.dlg.SetGeneCount(genes);
    Click(&f.dlg, radio.toLatin1().constData());
    for (const QString& entry : entries.split(';'))
        f.Type(entry.section('=', 0, 0).toLatin1().constData(), entry.section('=', 1));
    if (message.isEmpty()) {
        QVERIFY(f.Ok());
        QVERIFY(f.log.vMessages.isEmpty());
        return;
    }
    QVERIFY(!f.Ok());
    QCOMPARE(f.log.vMessages, QStringList{message});
    QCOMPARE(f.dlg.focusWidget() ? f.dlg.focusWidget()->objectName() : QString(), focus);
}

void CSettingsDlgTest::fieldMessages() {
    QFETCH(QString, entries);
    QFETCH(QString, message);
    QFETCH(QString, focus);
    CSettingsFixture f;
    for (const QString& entry : entries.split(';'))
        f.Type(entry.section('=', 0, 0).toLatin1().constData(), entry.section('=', 1));
    QVERIFY(!f.Ok());
    QCOMPARE(f.log.vMessages, QStringList{message});
    QCOMPARE(f.dlg.focusWidget() ? f.dlg.focusWidget()->objectName() : QString(), focus);
}

void CSettingsDlgTest::radioClickReadsControls() {
    CSettingsFixture f;
    f.Type("iWordLength", "12");
    Click(&f.dlg, "radioOptimal");
    QCOMPARE(f.log.vMessages, QStringList{"Please enter an integer between 3 and 11."});
    // The click still takes effect on the controls.
    QVERIFY(Child<QRadioButton>(&f.dlg, "radioOptimal")->isChecked());
    QVERIFY(!Child(&f.dlg, "iWordLength")->isEnabled());
}

void CSettingsDlgTest::enableRules() {
    CSettingsFixture f;
    QVERIFY(!Child(&f.dlg, "iFirstSequence")->isEnabled());
    QVERIFY(!Child(&f.dlg, "dMinTm")->isEnabled());
    QVERIFY(Child(&f.dlg, "dTmRange")->isEnabled());
    QVERIFY(!Child<QListWidget>(&f.dlg, "listSortOrder")->isEnabled());
    QVERIFY(Child<QPushButton>(&f.dlg, "buttonScoreSettings")->isEnabled());
    Click(&f.dlg, "radioSequences");
    Click(&f.dlg, "radioAbsolute");
    Click(&f.dlg, "radioSortingOrder");
    Click(&f.dlg, "checkClusterGroups");
    QVERIFY(Child(&f.dlg, "iFirstSequence")->isEnabled());
    QVERIFY(Child(&f.dlg, "iLastSequence")->isEnabled());
    QVERIFY(Child(&f.dlg, "dMinTm")->isEnabled());
    QVERIFY(Child(&f.dlg, "dMaxTm")->isEnabled());
    QVERIFY(!Child(&f.dlg, "dTmRange")->isEnabled());
    QVERIFY(Child<QListWidget>(&f.dlg, "listSortOrder")->isEnabled());
    QVERIFY(Child<QPushButton>(&f.dlg, "buttonUp")->isEnabled());
    QVERIFY(!Child<QPushButton>(&f.dlg, "buttonScoreSettings")->isEnabled());
    QVERIFY(!Child(&f.dlg, "iMinGroupSimilarity")->isEnabled());
    QVERIFY(!Child(&f.dlg, "iGroupMinMaxContMatch")->isEnabled());
    QVERIFY(Child(&f.dlg, "dGroupMaxMinFreeEnergy")->isEnabled());
    QVERIFY(f.log.vMessages.isEmpty());
}

void CSettingsDlgTest::sortList() {
    // Moves with the arrows; the order is stored only while sorting order is chosen.
    for (bool combinedAtOk : {false, true}) {
        CSettingsFixture f;
        auto* list = Child<QListWidget>(&f.dlg, "listSortOrder");
        Click(&f.dlg, "radioSortingOrder");
        Click(&f.dlg, "buttonDown");  // no row selected: nothing happens
        QCOMPARE(ListRows(&f.dlg), (QStringList{"Similarity", "Free Energy", "Contiguous Match"}));
        list->setCurrentRow(0);
        Click(&f.dlg, "buttonUp");  // top row: nothing happens
        Click(&f.dlg, "buttonDown");
        QCOMPARE(ListRows(&f.dlg), (QStringList{"Free Energy", "Similarity", "Contiguous Match"}));
        QCOMPARE(list->selectedItems().value(0)->text(), QStringLiteral("Similarity"));
        Click(&f.dlg, "buttonDown");
        QCOMPARE(ListRows(&f.dlg), (QStringList{"Free Energy", "Contiguous Match", "Similarity"}));
        if (combinedAtOk) Click(&f.dlg, "radioCombinedScore");
        QVERIFY(f.Ok());
        QCOMPARE(f.dlg.Params().iSortOrder, combinedAtOk ? 0 : 2);
        QCOMPARE(int(f.dlg.Params().bCombinedScore), combinedAtOk ? 1 : 0);
    }
}

void CSettingsDlgTest::scoreDialogFedWithLastReadValues() {
    CSettingsFixture f;
    f.Type("iContMatchLimit", "20");
    f.Type("iProbeLength", "60");
    QStringList fair;
    const auto readFair = [&fair](QWidget* modal) {
        for (const char* name : {"fairContMatch", "fairSimilarity", "fairFreeEnergy", "fairDistance"})
            fair << Child(modal, name)->text();
        ClickCancel(modal);
    };
    // Not read yet: the Fair column shows the values the dialog opened with.
    WhenModal(readFair);
    Click(&f.dlg, "buttonScoreSettings");
    QCOMPARE(fair, (QStringList{"15", "85", "-30", "8"}));
    // A radio click reads the controls: the new values feed the Fair column (60 - 5100 / 100 = 9).
    Click(&f.dlg, "radioCombinedScore");
    fair.clear();
    WhenModal(readFair);
    Click(&f.dlg, "buttonScoreSettings");
    QCOMPARE(fair, (QStringList{"20", "85", "-30", "9"}));

    // OK in Probe Score changes the dialog's copy, which OK of Settings hands back.
    WhenModal([](QWidget* modal) {
        Child(modal, "iContMatchGood")->setText("14");
        ClickOk(modal);
    });
    Click(&f.dlg, "buttonScoreSettings");
    QVERIFY(f.Ok());
    QCOMPARE(f.dlg.Params().iContMatchGood, 14);
}

// The background field shows the files separated by "; " and gives back the list it holds, blanks
// and empty entries left out.
void CSettingsDlgTest::backgroundFilesRoundTrip() {
    CSettingsFixture f;
    f.dlg.SetBackground({"/data/a.fa", "/data/b.fa.gz"});
    QCOMPARE(Child(&f.dlg, "background")->text(), QStringLiteral("/data/a.fa; /data/b.fa.gz"));
    f.Type("background", QStringLiteral(" x.fa ;; y.fa.gz ; "));
    QVERIFY(f.Ok());
    QCOMPARE(f.dlg.Background(), (std::vector<std::string>{"x.fa", "y.fa.gz"}));
    f.dlg.SetBackground({});
    QVERIFY(f.dlg.Background().empty());
}

// Verification and the export's budget: shown as given, read back on OK; a budget of features
// that is no number of 1 or more is refused with a message; the fill only with a budget.
void CSettingsDlgTest::arraySettings() {
    CSettingsFixture f;
    auto* verify = Child<QCheckBox>(&f.dlg, "checkVerify");
    auto* combo = Child<QComboBox>(&f.dlg, "comboBudget");
    auto* features = Child(&f.dlg, "editBudget");
    auto* fill = Child<QCheckBox>(&f.dlg, "checkFillReplicate");
    QVERIFY(!verify->isChecked());
    QCOMPARE(combo->currentIndex(), 0);
    QCOMPARE(combo->count(), static_cast<int>(ArrayFormats().size()) + 2);
    QCOMPARE(combo->itemText(3), QStringLiteral("8x60K array (61657 features)"));
    QVERIFY(!features->isEnabled());
    QVERIFY(!fill->isEnabled());
    QVERIFY(f.Ok());
    QVERIFY(!f.dlg.Verify());
    QVERIFY(!f.dlg.Budget().Active());

    ProbeBudget budget;
    budget.nFeatures = kArray8x60K.Budget();
    budget.strArray = "8x60K";
    budget.eFill = FillMode::kReplicate;
    f.dlg.SetArraySettings(true, budget);
    f.dlg.show();
    QVERIFY(verify->isChecked());
    QCOMPARE(combo->currentData().toString(), QStringLiteral("8x60K"));
    QVERIFY(fill->isEnabled() && fill->isChecked());
    QVERIFY(!features->isEnabled());
    QVERIFY(f.Ok());
    QVERIFY(f.dlg.Verify());
    QCOMPARE(f.dlg.Budget().nFeatures, std::size_t{61657});
    QCOMPARE(f.dlg.Budget().strArray, std::string("8x60K"));
    QVERIFY(f.dlg.Budget().eFill == FillMode::kReplicate);

    // A number of features: 0 is refused, 5000 taken.
    f.dlg.show();
    combo->setCurrentIndex(combo->count() - 1);
    QVERIFY(features->isEnabled());
    f.Type("editBudget", "0");
    QVERIFY(!f.Ok());
    QCOMPARE(f.log.vMessages, QStringList{"Give the number of features, a whole number of 1 or more."});
    f.Type("editBudget", "5000");
    Click(&f.dlg, "checkVerify");
    Click(&f.dlg, "checkFillReplicate");
    QVERIFY(f.Ok());
    QVERIFY(!f.dlg.Verify());
    QCOMPARE(f.dlg.Budget().nFeatures, std::size_t{5000});
    QVERIFY(f.dlg.Budget().strArray.empty());
    QVERIFY(f.dlg.Budget().eFill == FillMode::kNone);

    // Back to every probe: the fill goes with the budget.
    f.dlg.SetArraySettings(false, f.dlg.Budget());
    QCOMPARE(features->text(), QStringLiteral("5000"));
    f.dlg.show();
    combo->setCurrentIndex(0);
    QVERIFY(!fill->isEnabled());
    QVERIFY(f.Ok());
    QVERIFY(!f.dlg.Budget().Active());
}

}  // namespace mirovel::ui::test
