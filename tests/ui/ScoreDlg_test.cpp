/*
 * Drives the Probe Score dialog through its widgets and checks what it accepts, logs and reads
 * back. Each test builds a fixture that loads the default design parameters and their Fair values,
 * then sets named line edits and presses OK. The test then checks three things: whether the dialog
 * closed accepted, which single message reached the log hook, and which parameters it reads back.
 * Data-driven cases pair an edit name and its text with the expected outcome, so each row
 * exercises one ordering or range rule.
 */
#include <QLineEdit>
#include <QPushButton>
#include <QDialogButtonBox>
#include <QTest>

#include "UiTestSupport.h"
#include "UiTests.h"
#include "core/ParamTable.h"
#include "ui/ScoreDlg.h"

namespace mirovel::ui::test {
namespace {

// Looks an edit up by object name; an unknown name stops the run with qFatal instead of returning
// null, so a renamed edit fails loudly.
QLineEdit* Edit(QWidget* dlg, const char* name) {
    auto* edit = dlg->findChild<QLineEdit*>(QString::fromLatin1(name));
    if (edit == nullptr) qFatal("no edit %s", name);
    return edit;
}

// Clicks the OK button of the dialog's button box with a real mouse press, so the same accept path
// runs as for a user.
void ClickOk(QWidget* dlg) {
    QTest::mouseClick(dlg->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
}

// A Probe Score dialog opened with the default parameters and the Fair values of the default Settings.
struct CScoreFixture {
    CMessageLog log;
    CScoreDlg dlg;
    // log is declared before dlg, so it is constructed first and destroyed after the dialog that
    // holds its hook.
    CScoreFixture() {
        dlg.SetMessageHook(log.Hook());
        const DesignParams defaults;
        dlg.SetValues(defaults, FairValues(defaults));
        dlg.show();
    }
    // Types the entries (edit name, text) and presses OK; true when the dialog closed with OK.
    bool Submit(const QList<QPair<QString, QString>>& entries) {
        // setText bypasses a line edit's validator, so these entries reach the dialog's own
        // parsing and range checks unfiltered.
        for (const auto& [name, text] : entries) Edit(&dlg, name.toLatin1().constData())->setText(text);
        ClickOk(&dlg);
        // A refused dialog stays open, so acceptance requires both an Accepted result and the
        // dialog being hidden.
        return dlg.result() == QDialog::Accepted && !dlg.isVisible();
    }
};

}  // namespace

void CScoreDlgTest::defaultsShownAndAccepted() {
    CScoreFixture f;
    // names and shown pair by index; the loop bound of 9 must match both arrays.
    const char* names[] = {"fairContMatch", "fairSimilarity", "fairFreeEnergy", "fairDistance", "scoreBest",
                           "dScoreFair",    "dScoreGood",     "iContMatchGood", "iFreeEnergyBest"};
    const char* shown[] = {"15", "85", "-30", "8", "1", "0.5", "0.8", "12", "30"};
    for (int i = 0; i < 9; ++i) QCOMPARE(Edit(&f.dlg, names[i])->text(), QString::fromLatin1(shown[i]));
    // The Fair columns and the Best score are read-only, while Good levels such as iContMatchGood
    // stay editable.
    for (const char* ro : {"fairContMatch", "fairSimilarity", "fairFreeEnergy", "fairDistance", "scoreBest"})
        QVERIFY(Edit(&f.dlg, ro)->isReadOnly());
    QVERIFY(!Edit(&f.dlg, "iContMatchGood")->isReadOnly());
    QVERIFY(f.Submit({}));
    QVERIFY(f.log.vMessages.isEmpty());
    // Accepting the untouched defaults must read back parameters equal to DesignParams(), so
    // DiffParams returns an empty list.
    QCOMPARE(DiffParams(f.dlg.Params(), DesignParams()), QStringList());
}

void CScoreDlgTest::orderingChecks_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("accepted");
    // Each row changes one edit. For example, "15" for iContMatchGood equals the Fair value shown
    // by default, so the ordering check refuses it.
    QTest::newRow("cont match Good equal to Fair") << "iContMatchGood" << "15" << false;
    QTest::newRow("cont match Good below Best") << "iContMatchGood" << "9" << false;
    QTest::newRow("cont match Best 0") << "iContMatchBest" << "0" << false;
    QTest::newRow("similarity Best 0") << "iSimilarityBest" << "0" << true;
    QTest::newRow("similarity Good equal to Fair") << "iSimilarityGood" << "85" << false;
    QTest::newRow("Good level 1") << "dScoreGood" << "1" << false;
    // A Good level of 1 is refused but 0.99 is accepted, so the Good level must stay strictly
    // below 1.
    QTest::newRow("Good level 0.99") << "dScoreGood" << "0.99" << true;
    QTest::newRow("Fair level 0") << "dScoreFair" << "0" << false;
    QTest::newRow("Fair level above Good") << "dScoreFair" << "0.9" << false;
    QTest::newRow("free energy Good at Fair") << "dFreeEnergyGood" << "-30" << false;
    QTest::newRow("free energy Best at Good") << "iFreeEnergyBest" << "0" << false;
    QTest::newRow("distance Good at Fair") << "iDistanceGood" << "8" << false;
    QTest::newRow("distance Best at Good") << "iDistanceBest" << "50" << false;
}

void CScoreDlgTest::orderingChecks() {
    QFETCH(QString, name);
    QFETCH(QString, text);
    QFETCH(bool, accepted);
    CScoreFixture f;
    // Every refused row logs exactly the one generic message, whichever rule failed.
    QCOMPARE(f.Submit({{name, text}}), accepted);
    if (accepted)
        QVERIFY(f.log.vMessages.isEmpty());
    else
        QCOMPARE(f.log.vMessages, QStringList{"Invalid settings. Please change values or press Cancel."});
}

void CScoreDlgTest::readBackMessages_data() {
    QTest::addColumn<QString>("entries");  // name=text;name=text
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focus");
    QTest::newRow("integer out of range") << "iContMatchGood=129" << "Please enter an integer between 0 and 128."
                                          << "iContMatchGood";
    QTest::newRow("not an integer") << "iDistanceGood=5x" << "Please enter an integer." << "iDistanceGood";
    // Free-energy levels have a range, so a huge one is never cut into the integer level.
    QTest::newRow("free energy Best huge") << "iFreeEnergyBest=1e300" << "Please enter a number between -1000 and 1000."
                                           << "iFreeEnergyBest";
    QTest::newRow("free energy Good huge") << "dFreeEnergyGood=-5000" << "Please enter a number between -1000 and 1000."
                                           << "dFreeEnergyGood";
    QTest::newRow("level out of range") << "dScoreGood=1.5" << "Please enter a number between 0 and 1."
                                        << "dScoreGood";
    QTest::newRow("negative weight") << "dFreeEnergyWeight=-1"
                                     << "Please enter a number between 0 and 1.79769313486232e+308."
                                     << "dFreeEnergyWeight";
    // Every edit is parsed before any later range is checked...
    QTest::newRow("parse before range") << "iContMatchGood=200;dDistanceWeight=x" << "Please enter a number."
                                        << "dDistanceWeight";
    // ...except the Fair level, checked as soon as it is read.
    QTest::newRow("Fair level first") << "dScoreFair=2;iContMatchGood=x" << "Please enter a number between 0 and 1."
                                      << "dScoreFair";
    // Range checks: distance before the weights, the Good level last.
    QTest::newRow("range order") << "dScoreGood=3;dContMatchWeight=-1;iDistanceBest=-4"
                                 << "Please enter an integer between 0 and 2147483647." << "iDistanceBest";
    QTest::newRow("Good level last") << "dScoreGood=3;dContMatchWeight=-1"
                                     << "Please enter a number between 0 and 1.79769313486232e+308."
                                     << "dContMatchWeight";
}

void CScoreDlgTest::readBackMessages() {
    QFETCH(QString, entries);
    QFETCH(QString, message);
    QFETCH(QString, focus);
    CScoreFixture f;
    // The window is activated so that focusWidget reports the edit the dialog focuses after
    // refusing an entry.
    f.dlg.activateWindow();
    QList<QPair<QString, QString>> list;
    // Splits "name=text;name=text" into pairs; section('=', 1) keeps everything after the first
    // '='.
    for (const QString& entry : entries.split(';')) list.push_back({entry.section('=', 0, 0), entry.section('=', 1)});
    QVERIFY(!f.Submit(list));
    QCOMPARE(f.log.vMessages, QStringList{message});
    // The dialog moves focus to the edit whose value caused the message, so the user lands on the
    // field to correct.
    QCOMPARE(f.dlg.focusWidget() ? f.dlg.focusWidget()->objectName() : QString(), focus);
}

void CScoreDlgTest::freeEnergyBestTruncated() {
    CScoreFixture f;
    // 30.9 is accepted and read back as 30: the integer level drops the fraction rather than
    // rounding it.
    QVERIFY(f.Submit({{"iFreeEnergyBest", "30.9"}}));
    QCOMPARE(f.dlg.Params().iFreeEnergyBest, 30);
}

void CScoreDlgTest::similarityRowTakesDigitsOnly() {
    CScoreFixture f;
    QLineEdit* weight = Edit(&f.dlg, "dSimilarityWeight");
    weight->clear();
    // keyClicks goes through the edit's validator, which drops the '.', so typing "2.5" leaves
    // "25", and 25.0 is the weight read back.
    QTest::keyClicks(weight, "2.5");
    QCOMPARE(weight->text(), QStringLiteral("25"));
    Edit(&f.dlg, "dContMatchWeight")->setText("0");
    Edit(&f.dlg, "dFreeEnergyWeight")->setText("0");
    Edit(&f.dlg, "dDistanceWeight")->setText("0");
    QVERIFY(f.Submit({}));
    QCOMPARE(f.dlg.Params().dSimilarityWeight, 25.0);
    QCOMPARE(f.dlg.Params().dContMatchWeight, 0.0);
}

}  // namespace mirovel::ui::test
