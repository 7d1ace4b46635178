#include "ui/MainFrame.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMenuBar>
#include <QProgressBar>
#include <QStatusBar>
#include <QThread>
#include <QToolBar>
#include <algorithm>

#include "doc/MirovelDoc.h"
#include "ui/AboutDlg.h"
#include "ui/GuiPlatform.h"
#include "ui/Icons.h"
#include "ui/MirovelView.h"
#include "ui/SettingsDlg.h"

namespace mirovel::ui {

CMainFrame::CMainFrame(CMirovelDoc& document, QWidget* parent) : QMainWindow(parent), doc(document) {
    setObjectName(QStringLiteral("MainFrame"));
    setWindowIcon(ApplicationIcon());
    platform = new CGuiPlatform(this);
    doc.SetPlatform(platform);
    connect(platform, &CGuiPlatform::progressChanged, this, &CMainFrame::OnProgress);

    view = new CMirovelView(this);
    setCentralWidget(view);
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
    // A run still going needs the interface thread for its messages: let it finish.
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
    menuFile->addSeparator();
    menuFile->addAction(actRecentPlaceholder);
    for (QAction* a : actRecent) menuFile->addAction(a);
    menuFile->addSeparator();
    menuFile->addAction(actExit);

    QMenu* design = menuBar()->addMenu(QStringLiteral("&Design"));
    design->addAction(actDesign);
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

void CMainFrame::SyncView() { view->SetProgress(doc.iCurrentGene, static_cast<int>(doc.vGenes.size())); }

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
    SetTitle(QFileInfo(strPath).fileName());
    recentFiles.Add(strPath);
    UpdateRecentMenu();
    SyncView();
    return true;
}

void CMainFrame::OnParameters() {
    if (IsDesignRunning()) return;
    CSettingsDlg dlg(this);
    dlg.SetMessageHook(messageHook);
    dlg.SetParams(doc);
    dlg.SetBackground(doc.vBackgroundPaths);
    if (dlg.exec() != QDialog::Accepted) return;
    static_cast<DesignParams&>(doc) = dlg.Params();
    // A background file that cannot be read is refused with its reason; the background stays.
    const std::vector<std::string> vBackground = dlg.Background();
    if (vBackground != doc.vBackgroundPaths) doc.OpenBackground(vBackground);
}

void CMainFrame::OnAppAbout() {
    CAboutDlg dlg(this);
    dlg.exec();
}

void CMainFrame::OnDesign() {
    if (IsDesignRunning()) return;
    doc.runOptions.iThreads = std::max(1, QThread::idealThreadCount());
    nRunGenes = static_cast<int>(doc.vGenes.size());
    progressBar->setRange(0, nRunGenes + 1);
    progressBar->setValue(0);
    SetRunning(true);
    designThread = QThread::create([this] { doc.OnDesign(); });
    connect(designThread, &QThread::finished, this, &CMainFrame::OnDesignThreadFinished);
    designThread->start();
}

void CMainFrame::OnProgress(int iCurrentGene) {
    view->SetProgress(iCurrentGene, nRunGenes);
    view->repaint();
    progressBar->setValue(std::clamp(iCurrentGene, 0, nRunGenes + 1));
}

void CMainFrame::OnDesignThreadFinished() {
    designThread->wait();
    designThread->deleteLater();
    designThread = nullptr;
    SetRunning(false);
    SyncView();
    emit designFinished();
    if (bCloseWhenDone) close();
}

void CMainFrame::SetRunning(bool bRunning) {
    // A run reads the gene table and the parameters: they stay as they are until it ends.
    for (QAction* a : {actDesign, actParameters, actOpen, actNew}) a->setEnabled(!bRunning);
    for (QAction* a : actRecent) a->setEnabled(!bRunning);
    progressBar->setVisible(bRunning && nRunGenes > 0);
}

void CMainFrame::closeEvent(QCloseEvent* event) {
    if (IsDesignRunning()) {
        // The run cannot be stopped halfway; the window closes when it ends.
        bCloseWhenDone = true;
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
}

}  // namespace mirovel::ui
