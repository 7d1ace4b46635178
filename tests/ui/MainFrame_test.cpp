#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QMimeData>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QSignalSpy>
#include <QThread>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>

#include "GeneSet.h"
#include "UiTestSupport.h"
#include "UiTests.h"
#include "doc/MirovelDoc.h"
#include "ui/GuiPlatform.h"
#include "ui/MainFrame.h"
#include "ui/MirovelView.h"
#include "ui/ProbeTableModel.h"
#include "ui/ResultsView.h"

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

QByteArray ReadFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return QByteArray("<missing>");
    return file.readAll();
}

// A generated gene file of 1,000 genes (the benchmarks' M set): long enough to stop midway.
QString WriteLargeGeneFile(const QTemporaryDir& dir) {
    const QString path = dir.filePath(QStringLiteral("large.fa"));
    bench::GeneSetShape shape;
    shape.nGenes = 1000;
    WriteFile(path, QByteArray::fromStdString(bench::MakeGeneSet(shape)));
    return path;
}

// Starts Design and waits until the unique pass is a few genes in.
void StartAndWaitForGenes(CMainFrame& frame, int nGenes) {
    Action(&frame, "actionDesign")->trigger();
    QVERIFY(frame.IsDesignRunning());
    QTRY_VERIFY_WITH_TIMEOUT(frame.Document().iCurrentGene >= nGenes, 60000);
}

// Captures what Qt's message handler receives (qDebug and the rest) while it lives.
struct CCapturedOutput {
    static QStringList& Lines() {
        static QStringList lines;
        return lines;
    }
    CCapturedOutput() {
        Lines().clear();
        previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) {
            Lines() << text;
        });
    }
    ~CCapturedOutput() { qInstallMessageHandler(previous); }
    QtMessageHandler previous;
};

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
    QCOMPARE(order.join(' '), QStringLiteral("New Open Save | Cut Copy Paste | Print | About | Design Stop | Parameters"));
    for (const char* off : {"actionCut", "actionCopy", "actionPaste", "actionPrint", "actionUndo", "actionStop",
                            "actionExport"})
        QVERIFY2(!Action(&frame, off)->isEnabled(), off);
    for (const char* on : {"actionSave", "actionNew", "actionOpen", "actionDesign", "actionParameters", "actionOpenReport"})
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
    QCOMPARE(Action(&frame, "actionStop")->shortcut(), QKeySequence(Qt::Key_Escape));
    QCOMPARE(menus, (QStringList{"&File: &Open..., Open &Report..., &Export Probes..., -, Recent File, -, E&xit",
                                 "&Design: Design, Stop, -, Parameters...",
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

// The gene map of the Settings dialog makes the transcripts genes at once; the run lists genes. A
// map that cannot be read is refused with its reason and dropped.
void CMainFrameTest::geneMapSetting() {
    QTemporaryDir dir;
    const QString genes = dir.filePath(QStringLiteral("transcripts.fa"));
    bench::GeneSetShape shape;
    shape.nGenes = 6;
    shape.dFamilyShare = 0;
    QByteArray text = QByteArray::fromStdString(bench::MakeGeneSet(shape));
    WriteFile(genes, text);
    CMirovelDoc doc;
    CMainFrame frame(doc);
    CMessageLog log;
    frame.SetMessageHook(log.Hook());
    frame.show();
    QVERIFY(frame.OpenDocumentFile(genes));
    QCOMPARE(doc.vGenes.size(), std::size_t(6));
    QString map;
    for (std::size_t g = 0; g < doc.vGenes.size(); ++g)
        map += QString::fromStdString(doc.vGenes[g].strName) + QStringLiteral("\tGENE%1\n").arg(g / 3 + 1);
    const QString mapPath = dir.filePath(QStringLiteral("map.tsv"));
    WriteFile(mapPath, map.toUtf8());
    const auto setMap = [&](const QString& path) {
        WhenModal([&](QWidget* settings) {
            auto* edit = settings->findChild<QLineEdit*>(QStringLiteral("geneMap"));
            QVERIFY(edit != nullptr);
            edit->setText(path);
            QTest::mouseClick(settings->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
        });
        Action(&frame, "actionParameters")->trigger();
    };
    setMap(mapPath);
    QCOMPARE(doc.vGenes.size(), std::size_t(2));
    QVERIFY(doc.Layout() != nullptr);
    QVERIFY(log.vMessages.isEmpty());

    QSignalSpy finished(&frame, &CMainFrame::designFinished);
    QSignalSpy shown(&frame, &CMainFrame::resultsShown);
    Action(&frame, "actionDesign")->trigger();
    QVERIFY(finished.wait(60000) || finished.count() == 1);
    const QByteArray report = ReadFile(genes + ".out");
    QVERIFY(report.contains("\r\nN Genes\t2\r\n"));
    QVERIFY(report.contains("\nGENE1\t"));
    // The probe table lists genes and shows the share of each gene's transcripts holding a probe,
    // the transcripts' names in its tip.
    QVERIFY(shown.count() == 1 || shown.wait(20000));
    const CResultsView* view = frame.Results();
    QVERIFY(view->ProbeModel()->rowCount() > 0);
    QVERIFY(!view->ProbeTable()->isColumnHidden(CProbeTableModel::kTranscripts));
    const QModelIndex coverage = view->ProbeModel()->index(0, CProbeTableModel::kTranscripts);
    QVERIFY(coverage.data().toString().endsWith(QStringLiteral("/3")));
    const QString names = coverage.data(Qt::ToolTipRole).toString();
    QVERIFY2(!names.isEmpty() && doc.vGenes.size() == 2, qPrintable(names));
    QVERIFY(view->ProbeModel()->index(0, CProbeTableModel::kTarget).data().toString().startsWith(QStringLiteral("GENE")));

    setMap(dir.filePath(QStringLiteral("missing.tsv")));
    QCOMPARE(log.vMessages.size(), 2);  // "Probes designed.", then the refusal
    QVERIFY(log.vMessages.back().contains(QStringLiteral("missing.tsv")));
    QCOMPARE(doc.vGenes.size(), std::size_t(6));
    QVERIFY(doc.Layout() == nullptr);
    QVERIFY(doc.strGeneMapPath.empty());
}

// After File > Open the view says what was loaded; the count of genes too short for a probe
// follows the probe length of the parameters. Dropping a file on the window opens it.
void CMainFrameTest::loadedFileSummary() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("lengths.fa"));
    // Lengths 30, 50, 51, 100, 200: with probes of 50 bases, 30 and 50 can never get one.
    QByteArray text;
    int k = 0;
    for (int n : {100, 30, 51, 200, 50}) text += ">g" + QByteArray::number(++k) + "\n" + QByteArray(n, 'A') + "\n";
    WriteFile(path, text);
    CMirovelDoc doc;
    CMainFrame frame(doc);
    frame.show();
    QCOMPARE(frame.View()->FileSummary(), QString());
    QVERIFY(frame.OpenDocumentFile(path));
    QCOMPARE(frame.View()->FileSummary(),
             QStringLiteral("Gene file: lengths.fa\n5 genes, 431 bases in all\n"
                            "Length: shortest 30, longest 200, median 51\n"
                            "2 genes of at most 50 bases (shorter than the probe length plus one): they can never get a probe"));
    // The summary is drawn under the (empty) progress line.
    const QImage image = frame.View()->grab().toImage();
    int dark = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 10; x < 200 && x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 128) ++dark;
    QVERIFY(dark > 100);

    // A shorter probe length: only the 30-base gene is too short.
    WhenModal([](QWidget* settings) {
        settings->findChild<QLineEdit*>(QStringLiteral("iProbeLength"))->setText("40");
        QTest::mouseClick(settings->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
    });
    Action(&frame, "actionParameters")->trigger();
    QCOMPARE(doc.iProbeLength, 40);
    QVERIFY(frame.View()->FileSummary().endsWith(
        "1 gene of at most 40 bases (shorter than the probe length plus one): it can never get a probe"));

    // An even count: the median is the mean of the middle two. Opened by a drop on the window.
    const QString even = dir.filePath(QStringLiteral("even.fa"));
    WriteFile(even, ">a\nACGTACGTAC\n>b\nACGTACGTACGTA\n");
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(even)});
    QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&frame, &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(QPointF(20, 20), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&frame, &drop);
    QCOMPARE(frame.windowTitle(), QStringLiteral("even.fa - Mirovel"));
    QVERIFY(frame.View()->FileSummary().contains("Length: shortest 10, longest 13, median 11.5\n"));
}

// Stop (Esc) ends a run on 1,000 generated genes promptly: the view says "Design stopped", the
// previous report is unchanged, nothing else is written and the commands come back.
void CMainFrameTest::stopRun() {
    QTemporaryDir dir;
    const QString path = WriteLargeGeneFile(dir);
    WriteFile(path + ".out", "previous report");
    CMirovelDoc doc;
    CMainFrame frame(doc);
    CMessageLog log;
    frame.SetMessageHook(log.Hook());
    frame.show();
    QVERIFY(frame.OpenDocumentFile(path));
    QVERIFY(!Action(&frame, "actionStop")->isEnabled());
    QSignalSpy finished(&frame, &CMainFrame::designFinished);
    StartAndWaitForGenes(frame, 3);
    QVERIFY(Action(&frame, "actionStop")->isEnabled());
    // The time line shows during the run, in the view and the status bar.
    QTRY_VERIFY(frame.View()->TimeText().startsWith("Elapsed "));
    QVERIFY(frame.findChild<QLabel*>("labelTime")->isVisible());

    QElapsedTimer clock;
    clock.start();
    QTest::keyClick(&frame, Qt::Key_Escape);
    QTRY_VERIFY_WITH_TIMEOUT(finished.count() == 1, 10000);
    qInfo("the run ended %lld ms after Esc", static_cast<long long>(clock.elapsed()));
    QVERIFY(!frame.IsDesignRunning());
    QCOMPARE(frame.LastOutcome(), DesignOutcome::Stopped);
    QCOMPARE(frame.View()->Text(), QStringLiteral("Design stopped"));
    QCOMPARE(frame.View()->TimeText(), QString());
    QCOMPARE(frame.findChild<QLabel*>("labelReady")->text(), QStringLiteral("Design stopped"));
    QVERIFY(log.vMessages.isEmpty());
    QCOMPARE(ReadFile(path + ".out"), QByteArray("previous report"));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), (QStringList{"large.fa", "large.fa.out"}));
    QVERIFY(!Action(&frame, "actionStop")->isEnabled());
    QVERIFY(Action(&frame, "actionDesign")->isEnabled());
    QVERIFY(!Action(&frame, "actionExport")->isEnabled());
    QVERIFY(frame.Results()->isHidden());
}

// Closing during a run asks first: No leaves the run going, Yes stops it and the window closes
// once it has ended, with the previous report untouched.
void CMainFrameTest::closeDuringRun() {
    QTemporaryDir dir;
    const QString path = WriteLargeGeneFile(dir);
    WriteFile(path + ".out", "previous report");
    CMirovelDoc doc;
    CMainFrame frame(doc);
    CMessageLog log;
    frame.SetMessageHook(log.Hook());
    frame.show();
    QVERIFY(frame.OpenDocumentFile(path));
    QSignalSpy finished(&frame, &CMainFrame::designFinished);
    StartAndWaitForGenes(frame, 2);

    QString question;
    WhenModal([&](QWidget* box) {
        question = qobject_cast<QMessageBox*>(box)->text();
        QTest::mouseClick(qobject_cast<QMessageBox*>(box)->button(QMessageBox::No), Qt::LeftButton);
    });
    QVERIFY(!frame.close());
    QVERIFY(question.startsWith("A design run is in progress. Stop it and close the window?"));
    QVERIFY(frame.IsDesignRunning());
    QVERIFY(frame.isVisible());

    WhenModal([](QWidget* box) {
        QTest::mouseClick(qobject_cast<QMessageBox*>(box)->button(QMessageBox::Yes), Qt::LeftButton);
    });
    frame.close();
    QTRY_VERIFY_WITH_TIMEOUT(finished.count() == 1, 10000);
    QTRY_VERIFY(!frame.isVisible());
    QCOMPARE(frame.LastOutcome(), DesignOutcome::Stopped);
    QCOMPARE(ReadFile(path + ".out"), QByteArray("previous report"));
    QVERIFY(log.vMessages.isEmpty());
}

// The engine's traces ("Group", "Merging", "Tm1", ...) reach Qt's message output only with
// --verbose.
void CMainFrameTest::tracesOnlyWhenVerbose() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("genes.txt"));
    WriteFile(path, kThreeGenes);
    for (const bool verbose : {false, true}) {
        CMirovelDoc doc;
        CMainFrame frame(doc);
        CMessageLog log;
        frame.SetMessageHook(log.Hook());
        frame.Platform()->SetVerbose(verbose);
        QVERIFY(frame.OpenDocumentFile(path));
        CCapturedOutput output;
        QSignalSpy finished(&frame, &CMainFrame::designFinished);
        Action(&frame, "actionDesign")->trigger();
        QVERIFY(finished.wait(60000) || finished.count() == 1);
        QCOMPARE(log.vMessages, QStringList{"Probes designed."});
        const QStringList traces = CCapturedOutput::Lines().filter(QRegularExpression("^(Group|Merging|Tm1|DesignGroups)$"));
        QCOMPARE(traces.isEmpty(), !verbose);
    }
}

// Verify and the budget chosen in Settings reach the document: the next run verifies, the export
// takes the budget.
void CMainFrameTest::arraySettingsReachTheRun() {
    CMirovelDoc doc;
    CMainFrame frame(doc);
    CMessageLog log;
    frame.SetMessageHook(log.Hook());
    frame.show();
    WhenModal([&](QWidget* settings) {
        QTest::mouseClick(settings->findChild<QCheckBox*>("checkVerify"), Qt::LeftButton, Qt::NoModifier, QPoint(6, 8));
        auto* combo = settings->findChild<QComboBox*>("comboBudget");
        combo->setCurrentIndex(combo->findData(QStringLiteral("8x15K")));
        QTest::mouseClick(settings->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
    });
    Action(&frame, "actionParameters")->trigger();
    QVERIFY(doc.runOptions.bVerify);
    QCOMPARE(doc.probeBudget.nFeatures, kArray8x15K.Budget());
    QCOMPARE(doc.probeBudget.strArray, std::string("8x15K"));
    QVERIFY(log.vMessages.isEmpty());

    // Shown again as chosen; Cancel keeps them.
    WhenModal([&](QWidget* settings) {
        QVERIFY(settings->findChild<QCheckBox*>("checkVerify")->isChecked());
        QCOMPARE(settings->findChild<QComboBox*>("comboBudget")->currentData().toString(), QStringLiteral("8x15K"));
        QTest::mouseClick(settings->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel), Qt::LeftButton);
    });
    Action(&frame, "actionParameters")->trigger();
    QVERIFY(doc.runOptions.bVerify);

    // A run keeps the choice (OnDesign sets threads and the audit, not the verification).
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("genes.fa"));
    QFile::copy(QStringLiteral(MIROVEL_SOURCE_DIR "/tests/data/screen-misses.fa"), path);
    QVERIFY(frame.OpenDocumentFile(path));
    doc.iMaxProbesPerTarget = 3;
    QSignalSpy finished(&frame, &CMainFrame::designFinished);
    Action(&frame, "actionDesign")->trigger();
    QVERIFY(finished.wait(60000) || finished.count() == 1);
    QVERIFY(doc.result.verification.bVerified);
    QCOMPARE(doc.result.verification.nUniqueDropped, 3);
}

}  // namespace mirovel::ui::test
