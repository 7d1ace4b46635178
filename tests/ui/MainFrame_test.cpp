#include <QAction>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QThread>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>

#include "UiTestSupport.h"
#include "UiTests.h"
#include "doc/MirovelDoc.h"
#include "ui/MainFrame.h"
#include "ui/MirovelView.h"

namespace mirovel::ui::test {
namespace {

QAction* Action(QWidget* frame, const char* name) {
    auto* action = frame->findChild<QAction*>(QString::fromLatin1(name));
    if (action == nullptr) qFatal("no action %s", name);
    return action;
}

void WriteFile(const QString& path, const QByteArray& text) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) qFatal("cannot write %s", qPrintable(path));
    file.write(text);
}

const QByteArray kThreeGenes =
    ">geneA first\nATGCGTACGTTAGCCTAGGCTAACGTTGCAGTCCGATGCAATGCGTTAGCATGCCGATAGCTAGGATCCAGT\n"
    ">geneB\nTTGACCGATGCATGCAAGTCGATCGGATCGATTACGGCTAGCTAGGCATCGATCGGCTAAGCTTGCATGCCA\n"
    ">geneC\nGGCATCGATGCTAGCTAGCCGATCGATGCATCGTAGCTAGCTAGGCATGCATCGATCGTAGCTAGCATGCAT\n";

}  // namespace

void CMainFrameTest::init() {
    QSettings settings;
    settings.remove(QStringLiteral("Recent File List"));
}

void CMainFrameTest::startUp() {
    CMirovelDoc doc;
    CMainFrame frame(doc);
    frame.show();
    QCOMPARE(frame.windowTitle(), QStringLiteral("Untitled - Mirovel"));
    QCOMPARE(frame.View()->Text(), QString());
    QCOMPARE(frame.findChild<QLabel*>("labelReady")->text(), QStringLiteral("Ready"));

    // Toolbar order, a gap standing for a separator.
    QStringList order;
    for (QAction* a : frame.findChild<QToolBar*>("toolBar")->actions())
        order << (a->isSeparator() ? QStringLiteral("|") : a->objectName().mid(6));
    QCOMPARE(order.join(' '), QStringLiteral("New Open Save | Cut Copy Paste | Print | About | Design | Parameters"));
    for (const char* off : {"actionCut", "actionCopy", "actionPaste", "actionPrint", "actionUndo"})
        QVERIFY2(!Action(&frame, off)->isEnabled(), off);
    for (const char* on : {"actionSave", "actionNew", "actionOpen", "actionDesign", "actionParameters"})
        QVERIFY2(Action(&frame, on)->isEnabled(), on);
    QCOMPARE(Action(&frame, "actionOpen")->shortcut(), QKeySequence(QStringLiteral("Ctrl+O")));
    QCOMPARE(Action(&frame, "actionCut")->shortcuts(),
             (QList<QKeySequence>{QKeySequence("Ctrl+X"), QKeySequence("Shift+Del")}));
    QCOMPARE(Action(&frame, "actionOpen")->statusTip(), QStringLiteral("Open an existing document"));
    QCOMPARE(Action(&frame, "actionOpen")->toolTip(), QStringLiteral("Open"));

    // Menus and their items.
    QStringList menus;
    for (QAction* m : frame.menuBar()->actions()) {
        QStringList items;
        for (QAction* a : m->menu()->actions())
            if (a->isVisible()) items << (a->isSeparator() ? QStringLiteral("-") : a->text());
        menus << m->text() + ": " + items.join(", ");
    }
    QCOMPARE(menus, (QStringList{"&File: &Open..., -, Recent File, -, E&xit", "&Design: Design, -, Parameters...",
                                 "&View: &Toolbar, &Status Bar", "&Help: &About Mirovel..."}));
    QVERIFY(!Action(&frame, "actionRecentFile")->isEnabled());

    // Save is enabled and leaves everything as it is.
    Action(&frame, "actionSave")->trigger();
    QCOMPARE(frame.windowTitle(), QStringLiteral("Untitled - Mirovel"));
    // The view toggles.
    Action(&frame, "actionViewToolbar")->trigger();
    QVERIFY(!frame.findChild<QToolBar*>("toolBar")->isVisible());
}

void CMainFrameTest::designRun() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("genes.txt"));
    WriteFile(path, kThreeGenes);
    CMirovelDoc doc;
    CMainFrame frame(doc);
    QStringList viewAtMessage;
    CMessageLog log;
    frame.SetMessageHook([&](QWidget* parent, const QString& text) {
        viewAtMessage << frame.View()->Text();
        log.Hook()(parent, text);
    });
    frame.show();
    QVERIFY(frame.OpenDocumentFile(path));
    QCOMPARE(frame.windowTitle(), QStringLiteral("genes.txt - Mirovel"));
    QCOMPARE(doc.vGenes.size(), std::size_t(3));

    QSignalSpy finished(&frame, &CMainFrame::designFinished);
    Action(&frame, "actionDesign")->trigger();
    QVERIFY(frame.IsDesignRunning());
    QVERIFY(!Action(&frame, "actionDesign")->isEnabled());
    QVERIFY(!Action(&frame, "actionParameters")->isEnabled());
    QVERIFY(finished.wait(60000) || finished.count() == 1);
    QVERIFY(!frame.IsDesignRunning());
    QVERIFY(Action(&frame, "actionDesign")->isEnabled());
    QVERIFY(Action(&frame, "actionParameters")->isEnabled());
    QCOMPARE(doc.runOptions.iThreads, std::max(1, QThread::idealThreadCount()));

    QCOMPARE(log.vMessages, QStringList{"Probes designed."});
    // The view was brought up to date before the message showed.
    QCOMPARE(viewAtMessage, QStringList{"Design Complete"});
    QCOMPARE(frame.View()->Text(), QStringLiteral("Design Complete"));
    QFileInfo report(path + ".out");
    QVERIFY(report.exists());
    QVERIFY(report.size() > 0);

    // The text is drawn: dark pixels near (10, 10) on the white view.
    const QImage image = frame.View()->grab().toImage();
    int dark = 0;
    for (int y = 10; y < 30 && y < image.height(); ++y)
        for (int x = 10; x < 120 && x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 128) ++dark;
    QVERIFY(dark > 20);

    // Another file with a different gene count: the view no longer matches the last run.
    const QString two = dir.filePath(QStringLiteral("two.txt"));
    WriteFile(two, ">a\nACGT\n>b\nACGT\n");
    QVERIFY(frame.OpenDocumentFile(two));
    QCOMPARE(frame.View()->Text(), QString());  // k = 4, N = 2
    const QString four = dir.filePath(QStringLiteral("four.txt"));
    WriteFile(four, ">a\nACGT\n>b\nACGT\n>c\nACGT\n>d\nACGT\n");
    QVERIFY(frame.OpenDocumentFile(four));
    QCOMPARE(frame.View()->Text(), QStringLiteral("Design probes for groups"));  // k = N = 4
}

void CMainFrameTest::designWithoutGenes() {
    CMirovelDoc doc;
    CMainFrame frame(doc);
    CMessageLog log;
    frame.SetMessageHook(log.Hook());
    QSignalSpy finished(&frame, &CMainFrame::designFinished);
    Action(&frame, "actionDesign")->trigger();
    QVERIFY(finished.wait(10000) || finished.count() == 1);
    QCOMPARE(log.vMessages, QStringList{"No Valid Gene File Loaded."});
    QCOMPARE(frame.View()->Text(), QString());
}

void CMainFrameTest::openFailure() {
    CMirovelDoc doc;
    CMainFrame frame(doc);
    CMessageLog log;
    frame.SetMessageHook(log.Hook());
    QVERIFY(!frame.OpenDocumentFile(QStringLiteral("/nonexistent/genes.txt")));
    QCOMPARE(log.vMessages, QStringList{"File Open Failed: /nonexistent/genes.txt: No such file or directory"});
    QCOMPARE(frame.windowTitle(), QStringLiteral("Untitled - Mirovel"));
    QVERIFY(frame.RecentFiles().Files().isEmpty());
}

void CMainFrameTest::recentFiles() {
    QTemporaryDir dir;
    QStringList paths;
    for (int i = 1; i <= 5; ++i) {
        paths << dir.filePath(QStringLiteral("g%1.txt").arg(i));
        WriteFile(paths.back(), ">x\nACGTACGT\n");
    }
    {
        CMirovelDoc doc;
        CMainFrame frame(doc);
        for (const QString& p : paths) QVERIFY(frame.OpenDocumentFile(p));
        QVERIFY(frame.OpenDocumentFile(paths[2]));  // reopening moves it to the top
    }
    // A new start of the program finds the list again: at most four, newest first.
    CMirovelDoc doc;
    CMainFrame frame(doc);
    QCOMPARE(frame.RecentFiles().Files(), (QStringList{paths[2], paths[4], paths[3], paths[1]}));
    QVERIFY(!Action(&frame, "actionRecentFile")->isVisible());
    QVERIFY(Action(&frame, "actionRecentFile1")->text().startsWith("&1 "));
    QVERIFY(Action(&frame, "actionRecentFile1")->text().endsWith("g3.txt"));
    // Opening from the list; a file that is gone is dropped from it.
    Action(&frame, "actionRecentFile2")->trigger();
    QCOMPARE(frame.windowTitle(), QStringLiteral("g5.txt - Mirovel"));
    QFile::remove(paths[3]);
    CMessageLog log;
    frame.SetMessageHook(log.Hook());
    Action(&frame, "actionRecentFile3")->trigger();
    QCOMPARE(log.vMessages, QStringList{"File Open Failed: " + paths[3] + ": No such file or directory"});
    QCOMPARE(frame.RecentFiles().Files(), (QStringList{paths[4], paths[2], paths[1]}));
}

void CMainFrameTest::parametersCommand() {
    CMirovelDoc doc;
    CMainFrame frame(doc);
    CMessageLog log;
    frame.SetMessageHook(log.Hook());
    frame.show();
    const auto edit = [](QWidget* w, const char* name) { return w->findChild<QLineEdit*>(QString::fromLatin1(name)); };
    const auto button = [](QWidget* w, QDialogButtonBox::StandardButton which) {
        return w->findChild<QDialogButtonBox*>()->button(which);
    };

    // Probe Score changes, then Cancel in Settings: the document keeps its values.
    WhenModal([&](QWidget* settings) {
        edit(settings, "iContMatchLimit")->setText("20");
        WhenModal([&](QWidget* score) {
            edit(score, "iContMatchGood")->setText("14");
            QTest::mouseClick(button(score, QDialogButtonBox::Ok), Qt::LeftButton);
        });
        QTest::mouseClick(settings->findChild<QPushButton*>("buttonScoreSettings"), Qt::LeftButton);
        QTest::mouseClick(button(settings, QDialogButtonBox::Cancel), Qt::LeftButton);
    });
    Action(&frame, "actionParameters")->trigger();
    QCOMPARE(DiffParams(doc, DesignParams()), QStringList());

    // OK stores the converted values.
    WhenModal([&](QWidget* settings) {
        edit(settings, "iContMatchLimit")->setText("20");
        edit(settings, "dMaxGC")->setText("70");
        QTest::mouseClick(button(settings, QDialogButtonBox::Ok), Qt::LeftButton);
    });
    Action(&frame, "actionParameters")->trigger();
    QCOMPARE(DiffParams(doc, DesignParams()), (QStringList{"iContMatchLimit", "dMaxGC"}));
    QCOMPARE(doc.iContMatchLimit, 21);
    QVERIFY(qAbs(doc.dMaxGC - 0.7) < 1e-12);
    QVERIFY(log.vMessages.isEmpty());
}

}  // namespace mirovel::ui::test
