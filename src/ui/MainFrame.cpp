#include "ui/MainFrame.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QThread>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>

#include "core/RunLimits.h"
#include "doc/GeneSummary.h"
#include "doc/MirovelDoc.h"
#include "report/ProbeFiles.h"
#include "ui/AboutDlg.h"
#include "ui/GuiPlatform.h"
#include "ui/Icons.h"
#include "ui/MirovelView.h"
#include "ui/ResultsView.h"
#include "ui/SettingsDlg.h"

namespace mirovel::ui {

CMainFrame::CMainFrame(CMirovelDoc& document, QWidget* parent) : QMainWindow(parent), doc(document) {
    setObjectName(QStringLiteral("MainFrame"));
    setWindowIcon(ApplicationIcon());
    platform = new CGuiPlatform(this);
    doc.SetPlatform(platform);
    connect(platform, &CGuiPlatform::progressChanged, this, &CMainFrame::OnProgress);

    // The progress view on top, the results view under it once there are results.
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    view = new CMirovelView(central);
    results = new CResultsView(central);
    results->hide();
    layout->addWidget(view, 1);
    layout->addWidget(results, 0);
    setCentralWidget(central);
    connect(results, &CResultsView::exportRequested, this, &CMainFrame::OnExport);
    setAcceptDrops(true);
    clockTimer = new QTimer(this);
    clockTimer->setInterval(1000);
    connect(clockTimer, &QTimer::timeout, this, &CMainFrame::UpdateTimeLeft);
    CreateActions();
    CreateMenus();
    CreateToolBar();
    CreateStatusBar();
    UpdateRecentMenu();
    SetTitle(QString());
    SyncView();
    resize(640, 420);
}

CMainFrame::~CMainFrame() {
    // A run still going is stopped; it needs the interface thread for its messages until it ends.
    stopFlag.store(true);
    while (designThread != nullptr && !designThread->wait(10))
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    doc.SetPlatform(nullptr);
}

void CMainFrame::SetMessageHook(MessageHook hook) {
    messageHook = hook;
    platform->SetMessageHook(std::move(hook));
}

QAction* CMainFrame::NewAction(const QString& strText, const char* szName, const QString& strPrompt) {
    auto* action = new QAction(strText, this);
    action->setObjectName(QString::fromLatin1(szName));
    if (!strPrompt.isEmpty()) {
        const int nl = strPrompt.indexOf(QLatin1Char('\n'));
        action->setStatusTip(nl < 0 ? strPrompt : strPrompt.left(nl));
        if (nl >= 0) action->setToolTip(strPrompt.mid(nl + 1));
    }
    addAction(action);  // its keys work whether or not the toolbar is shown
    return action;
}

void CMainFrame::CreateActions() {
    actNew = NewAction(QStringLiteral("&New"), "actionNew", QStringLiteral("Create a new document\nNew"));
    actNew->setIcon(ToolbarIcon(ToolIcon::New));
    actNew->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
    connect(actNew, &QAction::triggered, this, &CMainFrame::OnFileNew);

    actOpen = NewAction(QStringLiteral("&Open..."), "actionOpen", QStringLiteral("Open an existing document\nOpen"));
    actOpen->setIcon(ToolbarIcon(ToolIcon::Open));
    actOpen->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    connect(actOpen, &QAction::triggered, this, &CMainFrame::OnFileOpen);

    actSave = NewAction(QStringLiteral("&Save"), "actionSave", QStringLiteral("Save the active document\nSave"));
    actSave->setIcon(ToolbarIcon(ToolIcon::Save));
    actSave->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    connect(actSave, &QAction::triggered, this, &CMainFrame::OnFileSave);

    // Edit, print and pane commands have no handler: shown disabled, their keys do nothing.
    actCut = NewAction(QStringLiteral("Cu&t"), "actionCut",
                       QStringLiteral("Cut the selection and put it on the Clipboard\nCut"));
    actCut->setIcon(ToolbarIcon(ToolIcon::Cut));
    actCut->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_X), QKeySequence(Qt::SHIFT | Qt::Key_Delete)});
    actCopy = NewAction(QStringLiteral("&Copy"), "actionCopy",
                        QStringLiteral("Copy the selection and put it on the Clipboard\nCopy"));
    actCopy->setIcon(ToolbarIcon(ToolIcon::Copy));
    actCopy->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_C), QKeySequence(Qt::CTRL | Qt::Key_Insert)});
    actPaste = NewAction(QStringLiteral("&Paste"), "actionPaste", QStringLiteral("Insert Clipboard contents\nPaste"));
    actPaste->setIcon(ToolbarIcon(ToolIcon::Paste));
    actPaste->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_V), QKeySequence(Qt::SHIFT | Qt::Key_Insert)});
    actUndo = NewAction(QStringLiteral("&Undo"), "actionUndo", QStringLiteral("Undo the last action\nUndo"));
    actUndo->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Z), QKeySequence(Qt::ALT | Qt::Key_Backspace)});
    actPrint = NewAction(QStringLiteral("&Print..."), "actionPrint", QStringLiteral("Print the active document\nPrint"));
    actPrint->setIcon(ToolbarIcon(ToolIcon::Print));
    actNextPane = NewAction(QStringLiteral("Next Pane"), "actionNextPane",
                            QStringLiteral("Switch to the next window pane\nNext Pane"));
    actNextPane->setShortcut(QKeySequence(Qt::Key_F6));
    actPrevPane = NewAction(QStringLiteral("Prev Pane"), "actionPrevPane",
                            QStringLiteral("Switch back to the previous window pane\nPrevious Pane"));
    actPrevPane->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F6));
    for (QAction* a : {actCut, actCopy, actPaste, actUndo, actPrint, actNextPane, actPrevPane}) a->setEnabled(false);

    actExit = NewAction(QStringLiteral("E&xit"), "actionExit",
                        QStringLiteral("Quit the application; prompts to save documents\nExit"));
    connect(actExit, &QAction::triggered, this, &QWidget::close);

    actDesign = NewAction(QStringLiteral("Design"), "actionDesign", QString());
    actDesign->setIcon(ToolbarIcon(ToolIcon::Design));
    connect(actDesign, &QAction::triggered, this, &CMainFrame::OnDesign);
    actStop = NewAction(QStringLiteral("Stop"), "actionStop",
                        QStringLiteral("Stop the design run; the previous report stays as it was\nStop (Esc)"));
    actStop->setIcon(ToolbarIcon(ToolIcon::Stop));
    actStop->setShortcut(QKeySequence(Qt::Key_Escape));
    actStop->setEnabled(false);
    connect(actStop, &QAction::triggered, this, &CMainFrame::OnStop);
    actOpenReport = NewAction(QStringLiteral("Open &Report..."), "actionOpenReport",
                              QStringLiteral("Open the report of an earlier run and show its results\nOpen Report"));
    actOpenReport->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O));
    connect(actOpenReport, &QAction::triggered, this, &CMainFrame::OnOpenReport);
    actExport = NewAction(QStringLiteral("&Export Probes..."), "actionExport",
                          QStringLiteral("Write the probes of the last run as TSV, FASTA, BED or an Agilent upload "
                                         "table\nExport Probes"));
    actExport->setEnabled(false);
    connect(actExport, &QAction::triggered, this, &CMainFrame::OnExport);
    actParameters = NewAction(QStringLiteral("Parameters..."), "actionParameters", QString());
    actParameters->setIcon(ToolbarIcon(ToolIcon::Parameters));
    connect(actParameters, &QAction::triggered, this, &CMainFrame::OnParameters);

    actAbout = NewAction(QStringLiteral("&About Mirovel..."), "actionAbout",
                         QStringLiteral("Display program information, version number and copyright\nAbout"));
    actAbout->setIcon(ToolbarIcon(ToolIcon::About));
    connect(actAbout, &QAction::triggered, this, &CMainFrame::OnAppAbout);

    actRecentPlaceholder = new QAction(QStringLiteral("Recent File"), this);
    actRecentPlaceholder->setObjectName(QStringLiteral("actionRecentFile"));
    actRecentPlaceholder->setEnabled(false);
    for (int i = 0; i < CRecentFileList::kSize; ++i) {
        actRecent[i] = new QAction(this);
        actRecent[i]->setObjectName(QStringLiteral("actionRecentFile%1").arg(i + 1));
        actRecent[i]->setStatusTip(QStringLiteral("Open this document"));
        connect(actRecent[i], &QAction::triggered, this, [this, i] {
            if (i >= recentFiles.Files().size()) return;
            const QString path = recentFiles.Files().at(i);
            if (!OpenDocumentFile(path)) {
                recentFiles.Remove(path);
                UpdateRecentMenu();
            }
        });
    }
}

void CMainFrame::CreateMenus() {
    menuFile = menuBar()->addMenu(QStringLiteral("&File"));
    menuFile->addAction(actOpen);
    menuFile->addAction(actOpenReport);
    menuFile->addAction(actExport);
    menuFile->addSeparator();
    menuFile->addAction(actRecentPlaceholder);
    for (QAction* a : actRecent) menuFile->addAction(a);
    menuFile->addSeparator();
    menuFile->addAction(actExit);

    QMenu* design = menuBar()->addMenu(QStringLiteral("&Design"));
    design->addAction(actDesign);
    design->addAction(actStop);
    design->addSeparator();
    design->addAction(actParameters);

    QMenu* viewMenu = menuBar()->addMenu(QStringLiteral("&View"));
    viewMenu->setObjectName(QStringLiteral("menuView"));
    actViewToolbar = new QAction(QStringLiteral("&Toolbar"), this);
    actViewToolbar->setObjectName(QStringLiteral("actionViewToolbar"));
    actViewToolbar->setStatusTip(QStringLiteral("Show or hide the toolbar"));
    actViewToolbar->setCheckable(true);
    actViewStatusBar = new QAction(QStringLiteral("&Status Bar"), this);
    actViewStatusBar->setObjectName(QStringLiteral("actionViewStatusBar"));
    actViewStatusBar->setStatusTip(QStringLiteral("Show or hide the status bar"));
    actViewStatusBar->setCheckable(true);
    viewMenu->addAction(actViewToolbar);
    viewMenu->addAction(actViewStatusBar);

    QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
    help->addAction(actAbout);
}

void CMainFrame::CreateToolBar() {
    toolBar = addToolBar(QStringLiteral("Standard"));
    toolBar->setObjectName(QStringLiteral("toolBar"));
    toolBar->setIconSize(QSize(16, 15));
    toolBar->setMovable(true);
    toolBar->setFloatable(true);
    toolBar->addAction(actNew);
    toolBar->addAction(actOpen);
    toolBar->addAction(actSave);
    toolBar->addSeparator();
    toolBar->addAction(actCut);
    toolBar->addAction(actCopy);
    toolBar->addAction(actPaste);
    toolBar->addSeparator();
    toolBar->addAction(actPrint);
    toolBar->addSeparator();
    toolBar->addAction(actAbout);
    toolBar->addSeparator();
    toolBar->addAction(actDesign);
    toolBar->addAction(actStop);
    toolBar->addSeparator();
    toolBar->addAction(actParameters);
    // Design and Parameters have no tooltip.
    for (QAction* a : {actDesign, actParameters})
        if (QWidget* button = toolBar->widgetForAction(a)) button->installEventFilter(this);

    actViewToolbar->setChecked(true);
    connect(actViewToolbar, &QAction::toggled, toolBar, &QWidget::setVisible);
    connect(toolBar, &QToolBar::visibilityChanged, actViewToolbar, [this](bool visible) {
        if (!isHidden()) actViewToolbar->setChecked(visible);
    });
}

void CMainFrame::CreateStatusBar() {
    QStatusBar* bar = statusBar();
    labelReady = new QLabel(QStringLiteral("Ready"), bar);
    labelReady->setObjectName(QStringLiteral("labelReady"));
    bar->addWidget(labelReady, 1);
    progressBar = new QProgressBar(bar);
    progressBar->setObjectName(QStringLiteral("progressBar"));
    progressBar->setMaximumWidth(180);
    progressBar->setMaximumHeight(16);
    progressBar->hide();
    labelTime = new QLabel(bar);
    labelTime->setObjectName(QStringLiteral("labelTime"));
    labelTime->hide();
    bar->addPermanentWidget(labelTime);
    bar->addPermanentWidget(progressBar);
    // Caps Lock, Num Lock and Scroll Lock indicators (shown as off: the key states are not read).
    for (const char* text : {"CAP", "NUM", "SCRL"}) {
        auto* indicator = new QLabel(QString::fromLatin1(text), bar);
        indicator->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        indicator->setEnabled(false);
        bar->addPermanentWidget(indicator);
    }
    actViewStatusBar->setChecked(true);
    connect(actViewStatusBar, &QAction::toggled, bar, &QWidget::setVisible);
}

bool CMainFrame::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::ToolTip) return true;
    return QMainWindow::eventFilter(watched, event);
}

void CMainFrame::UpdateRecentMenu() {
    const QStringList& files = recentFiles.Files();
    actRecentPlaceholder->setVisible(files.isEmpty());
    for (int i = 0; i < CRecentFileList::kSize; ++i) {
        actRecent[i]->setVisible(i < files.size());
        if (i < files.size()) actRecent[i]->setText(recentFiles.MenuText(i));
    }
}

void CMainFrame::SetTitle(const QString& strDocName) {
    setWindowTitle((strDocName.isEmpty() ? QStringLiteral("Untitled") : strDocName) + QStringLiteral(" - Mirovel"));
}

void CMainFrame::SyncView() {
    view->SetProgress(doc.iCurrentGene, static_cast<int>(doc.vGenes.size()));
    FitView();
}

void CMainFrame::OnFileNew() {
    if (IsDesignRunning()) return;
    doc.OnNewDocument();
    SetTitle(QString());
}

void CMainFrame::OnFileOpen() {
    const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("Open"), QString(),
                                                      QStringLiteral("All Files (*)"));
    if (!path.isEmpty()) OpenDocumentFile(path);
}

bool CMainFrame::OpenDocumentFile(const QString& strPath) {
    if (IsDesignRunning()) return false;
    if (!doc.OnOpenDocument(QFile::encodeName(strPath).toStdString())) return false;
    // The gene map set in the Settings dialog names the genes of this file too.
    if (!doc.strGeneMapPath.empty()) {
        const std::string strError = doc.ApplyGeneMap();
        if (!strError.empty()) doc.Platform().MessageBox(strError);
    }
    SetTitle(QFileInfo(strPath).fileName());
    recentFiles.Add(strPath);
    UpdateRecentMenu();
    SyncView();
    // The last run's result belongs to other genes now: its probes can no longer be exported.
    bExportable = false;
    actExport->setEnabled(CanExport());
    results->ExportButton()->setEnabled(CanExport());
    UpdateFileSummary();
    return true;
}

void CMainFrame::UpdateFileSummary() {
    if (doc.strInputPath.empty()) {
        view->SetFileSummary(QString());
        return;
    }
    const QString name = QFileInfo(QFile::decodeName(doc.strInputPath.c_str())).fileName();
    view->SetFileSummary(FileSummaryText(name, SummarizeGenes(doc.vGenes, doc.iProbeLength), doc.iProbeLength));
    FitView();
}

void CMainFrame::OnOpenReport() {
    if (IsDesignRunning()) return;
    const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("Open Report"), QString(),
                                                      QStringLiteral("Reports (*.out);;All Files (*)"));
    if (!path.isEmpty()) OpenReport(path);
}

void CMainFrame::OpenReport(const QString& strPath) {
    if (IsDesignRunning()) return;
    const int serial = ++iLoadSerial;
    labelReady->setText(QStringLiteral("Reading %1...").arg(QFileInfo(strPath).fileName()));
    auto* watcher = new QFutureWatcher<std::pair<ResultsPtr, QString>>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, serial, strPath] {
        watcher->deleteLater();
        if (serial != iLoadSerial) return;  // a later load or run replaced it
        const auto [loaded, error] = watcher->result();
        labelReady->setText(QStringLiteral("Ready"));
        if (!loaded) {
            platform->MessageBox(("Report Open Failed: " + error).toStdString());
            emit resultsFailed(error);
            return;
        }
        SetTitle(QFileInfo(strPath).fileName());
        ShowResults(loaded);
    });
    // The report is read and parsed off the interface thread; the lengths of the loaded genes
    // are copied for it.
    watcher->setFuture(QtConcurrent::run([strPath, lengths = GeneLengths(doc)]() mutable {
        QString error;
        ResultsPtr loaded = ResultsOfReport(strPath, std::move(lengths), error);
        return std::make_pair(loaded, error);
    }));
}

void CMainFrame::ShowResults(ResultsPtr loaded) {
    results->SetResults(std::move(loaded));
    results->ExportButton()->setEnabled(CanExport());
    actExport->setEnabled(CanExport());
    // The table, the map and the histograms need more room than the progress view alone.
    if (!results->isVisible() && !isMaximized() && !isFullScreen())
        resize(std::max(width(), 960), std::max(height(), 680));
    results->show();
    // The progress view keeps only the room of its lines.
    if (auto* layout = qobject_cast<QVBoxLayout*>(centralWidget()->layout())) {
        layout->setStretch(0, 0);
        layout->setStretch(1, 1);
    }
    FitView();
    emit resultsShown();
}

void CMainFrame::FitView() {
    // With results below it, the progress view keeps the height of its lines.
    view->setMaximumHeight(results->isVisible() ? view->sizeHint().height() : QWIDGETSIZE_MAX);
}

bool CMainFrame::CanExport() const {
    const ResultsPtr& shown = results->Results();
    if (shown && !shown->bFromRun) return true;  // a report opened: its probes are in it
    return bExportable && shown && shown->bFromRun;
}

void CMainFrame::OnExport() {
    if (!CanExport()) return;
    QString filter;
    const QStringList filters = {QStringLiteral("Tab-separated table (*.tsv)"), QStringLiteral("FASTA (*.fa *.fasta)"),
                                 QStringLiteral("BED (*.bed)"), QStringLiteral("Agilent upload table (*.txt)")};
    const QString base = QFile::decodeName(doc.OutputPath().c_str());
    const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Export Probes"), base + ".probes.tsv",
                                                      filters.join(QStringLiteral(";;")), &filter);
    if (path.isEmpty()) return;
    const ProbeFileFormat formats[] = {ProbeFileFormat::Tsv, ProbeFileFormat::Fasta, ProbeFileFormat::Bed,
                                       ProbeFileFormat::Agilent};
    const int which = std::max(0, static_cast<int>(filters.indexOf(filter)));
    ExportProbes(path, static_cast<int>(formats[which]));
}

QString CMainFrame::ExportProbes(const QString& strPath, int iFormat) {
    if (!CanExport() || IsDesignRunning()) {
        const QString reason = QStringLiteral("No run result to export: run Design first.");
        platform->MessageBox(reason.toStdString());
        return reason;
    }
    std::vector<std::string> written;
    const ResultsPtr& shown = results->Results();
    const std::string path = QFile::encodeName(strPath).toStdString();
    // An opened report's probes are written from the report; a run's from its result.
    const std::string error =
        shown && !shown->bFromRun
            ? WriteReportProbeFile(path, static_cast<ProbeFileFormat>(iFormat), shown->report, doc.probeBudget, &written)
            : WriteProbeFile(path, static_cast<ProbeFileFormat>(iFormat), doc.vGenes, runParams, doc.result,
                             doc.probeBudget, &written);
    if (!error.empty()) {
        platform->MessageBox("Export Failed: " + error);
        return QString::fromStdString(error);
    }
    QString text = QStringLiteral("Wrote %1 file%2: %3")
                       .arg(written.size())
                       .arg(written.size() == 1 ? "" : "s")
                       .arg(QFile::decodeName(written.empty() ? "" : written.front().c_str()));
    if (doc.probeBudget.Active())
        text += QStringLiteral(" (a budget of %1 features%2)")
                    .arg(static_cast<qulonglong>(doc.probeBudget.nFeatures))
                    .arg(doc.probeBudget.strArray.empty() ? QString()
                                                          : QStringLiteral(", ") + QString::fromStdString(doc.probeBudget.strArray));
    labelReady->setText(text);
    return QString();
}

void CMainFrame::dragEnterEvent(QDragEnterEvent* event) {
    if (IsDesignRunning() || !event->mimeData()->hasUrls()) return;
    for (const QUrl& url : event->mimeData()->urls())
        if (url.isLocalFile()) {
            event->acceptProposedAction();
            return;
        }
}

void CMainFrame::dropEvent(QDropEvent* event) {
    if (IsDesignRunning()) return;
    for (const QUrl& url : event->mimeData()->urls()) {
        if (!url.isLocalFile()) continue;
        event->acceptProposedAction();
        // A report (".out") opens in the results view; anything else is a gene file.
        const QString path = url.toLocalFile();
        if (path.endsWith(QStringLiteral(".out")))
            OpenReport(path);
        else
            OpenDocumentFile(path);
        return;
    }
}

void CMainFrame::OnParameters() {
    if (IsDesignRunning()) return;
    CSettingsDlg dlg(this);
    dlg.SetMessageHook(messageHook);
    dlg.SetParams(doc);
    dlg.SetGeneCount(doc.vGenes.empty() ? -1 : static_cast<int>(doc.vGenes.size()));
    dlg.SetBackground(doc.vBackgroundPaths);
    dlg.SetGeneMap(doc.strGeneMapPath);
    dlg.SetArraySettings(doc.runOptions.bVerify, doc.probeBudget);
    if (dlg.exec() != QDialog::Accepted) return;
    static_cast<DesignParams&>(doc) = dlg.Params();
    doc.runOptions.bVerify = dlg.Verify();
    doc.probeBudget = dlg.Budget();
    // A background file that cannot be read is refused with its reason; the background stays.
    const std::vector<std::string> vBackground = dlg.Background();
    if (vBackground != doc.vBackgroundPaths) doc.OpenBackground(vBackground);
    // The gene map makes the transcripts genes now, so that the view counts genes; a map that
    // cannot be used is refused with its reason and dropped.
    doc.strGeneMapPath = dlg.GeneMap();
    if (!doc.vGenes.empty() || !doc.vTranscripts.empty()) {
        const std::string strError = doc.ApplyGeneMap();
        if (!strError.empty()) {
            doc.Platform().MessageBox(strError);
            doc.strGeneMapPath.clear();
            doc.ApplyGeneMap();
        }
    }
    UpdateFileSummary();  // the genes too short for a probe depend on the probe length
}

void CMainFrame::OnAppAbout() {
    CAboutDlg dlg(this);
    dlg.exec();
}

void CMainFrame::OnDesign() {
    if (IsDesignRunning()) return;
    doc.runOptions.iThreads = std::max(1, QThread::idealThreadCount());
    // The audit tells the results view why genes got no probes.
    doc.runOptions.bAudit = true;
    stopFlag.store(false);
    doc.runOptions.pStop = &stopFlag;
    ++iLoadSerial;  // a report still being read is no longer wanted
    nRunGenes = static_cast<int>(doc.vGenes.size());
    progressBar->setRange(0, nRunGenes + 1);
    progressBar->setValue(0);
    const RunLimits limits = DeriveRunLimits(doc, nRunGenes, 0);
    timeLeft.emplace(CTimeLeft::Lengths(doc.vGenes, limits.iFirstGeneIndex, limits.iEndGeneIndex));
    runClock.start();
    runResults.reset();
    strRunResultsError.clear();
    bExportableBeforeRun = bExportable;
    bExportable = false;  // the run rewrites doc.result
    SetRunning(true);
    UpdateTimeLeft();
    clockTimer->start();
    const DesignParams params = doc;
    designThread = QThread::create([this, params] {
        DesignOutcome outcome = DesignOutcome::WriteFailed;
        try {
            outcome = doc.OnDesign();
            // The report just written is read back here, off the interface thread.
            if (outcome == DesignOutcome::Completed) runResults = ResultsOfRun(doc, strRunResultsError);
        } catch (const std::exception& e) {
            doc.Platform().MessageBox(std::string("Design failed: ") + e.what());
        }
        eLastOutcome = outcome;
        if (outcome == DesignOutcome::Completed) runParams = params;
    });
    connect(designThread, &QThread::finished, this, &CMainFrame::OnDesignThreadFinished);
    designThread->start();
}

void CMainFrame::OnStop() {
    if (!IsDesignRunning()) return;
    stopFlag.store(true);
    actStop->setEnabled(false);
    labelReady->setText(QStringLiteral("Stopping..."));
}

void CMainFrame::OnProgress(int iCurrentGene) {
    view->SetProgress(iCurrentGene, nRunGenes);
    if (timeLeft && IsDesignRunning()) {
        timeLeft->Note(iCurrentGene, static_cast<double>(runClock.elapsed()) / 1000.0);
        UpdateTimeLeft();
    }
    view->repaint();
    progressBar->setValue(std::clamp(iCurrentGene, 0, nRunGenes + 1));
}

void CMainFrame::UpdateTimeLeft() {
    if (!timeLeft || !IsDesignRunning()) return;
    QString text = QString::fromStdString(ElapsedAndLeftText(*timeLeft, static_cast<double>(runClock.elapsed()) / 1000.0));
    text[0] = text[0].toUpper();
    view->SetTimeText(text);
    labelTime->setText(text);
}

void CMainFrame::OnDesignThreadFinished() {
    designThread->wait();
    designThread->deleteLater();
    designThread = nullptr;
    clockTimer->stop();
    timeLeft.reset();
    view->SetTimeText(QString());
    SetRunning(false);
    SyncView();
    if (eLastOutcome == DesignOutcome::Stopped) {
        view->SetStopped();
        FitView();
        labelReady->setText(QStringLiteral("Design stopped"));
    } else {
        labelReady->setText(QStringLiteral("Ready"));
    }
    // Only a run that designed (completed, or failed writing its report) replaced the last result.
    if (eLastOutcome != DesignOutcome::WriteFailed) bExportable = bExportableBeforeRun;
    actExport->setEnabled(CanExport());
    results->ExportButton()->setEnabled(CanExport());
    if (eLastOutcome == DesignOutcome::Completed) {
        bExportable = true;
        actExport->setEnabled(true);
        if (runResults)
            ShowResults(runResults);
        else if (!strRunResultsError.isEmpty())
            platform->MessageBox(("Report Open Failed: " + strRunResultsError).toStdString());
    }
    emit designFinished();
    if (bCloseWhenDone) close();
}

void CMainFrame::SetRunning(bool bRunning) {
    // A run reads the gene table and the parameters: they stay as they are until it ends.
    for (QAction* a : {actDesign, actParameters, actOpen, actNew, actOpenReport}) a->setEnabled(!bRunning);
    for (QAction* a : actRecent) a->setEnabled(!bRunning);
    actStop->setEnabled(bRunning);
    actExport->setEnabled(!bRunning && CanExport());
    results->ExportButton()->setEnabled(!bRunning && CanExport());
    progressBar->setVisible(bRunning && nRunGenes > 0);
    labelTime->setVisible(bRunning);
    if (bRunning) labelReady->setText(QStringLiteral("Designing... (Esc stops)"));
}

void CMainFrame::closeEvent(QCloseEvent* event) {
    if (IsDesignRunning()) {
        if (bCloseWhenDone) {  // already stopping; the window closes when the run has ended
            event->ignore();
            return;
        }
        // Closing ends the run: ask first, since the run's report is not written then.
        QMessageBox box(QMessageBox::Question, QStringLiteral("Mirovel"),
                        QStringLiteral("A design run is in progress. Stop it and close the window?\n"
                                       "The run's report is not written; the previous report stays as it was."),
                        QMessageBox::Yes | QMessageBox::No, this);
        box.setObjectName(QStringLiteral("closeDuringRun"));
        box.setDefaultButton(QMessageBox::No);
        if (box.exec() != QMessageBox::Yes) {
            event->ignore();
            return;
        }
        if (IsDesignRunning()) {
            bCloseWhenDone = true;
            OnStop();
            event->ignore();
            return;
        }
        // The run ended while the question was up: close now.
    }
    QMainWindow::closeEvent(event);
}

}  // namespace mirovel::ui
