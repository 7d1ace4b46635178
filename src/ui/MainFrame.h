// The main window: menus, toolbar, status bar, the progress view over the one document and the
// results view below it. It carries out the document's commands: File New and Open (also by
// dropping a file on the window), Open Report..., Export Probes..., Save (without effect),
// Parameters (the Settings dialog), Design, which runs on a worker thread so the window stays
// responsive, and Stop, which ends a run through its stop flag.
#pragma once

#include <QElapsedTimer>
#include <QMainWindow>
#include <memory>
#include <optional>

#include "core/StopFlag.h"
#include "core/DesignParams.h"
#include "doc/MirovelDoc.h"
#include "run/TimeLeft.h"
#include "ui/MessageHook.h"
#include "ui/RecentFileList.h"
#include "ui/ResultsData.h"

class QAction;
class QLabel;
class QMenu;
class QProgressBar;
class QThread;
class QTimer;
class QToolBar;

namespace mirovel::ui {

class CGuiPlatform;
class CMirovelView;
class CResultsView;

class CMainFrame : public QMainWindow {
    Q_OBJECT
public:
    explicit CMainFrame(CMirovelDoc& doc, QWidget* parent = nullptr);
    ~CMainFrame() override;

    // Messages of the document and the dialogs go through this hook (a modal box by default).
    void SetMessageHook(MessageHook hook);
    CMirovelDoc& Document() { return doc; }
    CMirovelView* View() const { return view; }
    CResultsView* Results() const { return results; }
    CGuiPlatform* Platform() const { return platform; }
    const CRecentFileList& RecentFiles() const { return recentFiles; }
    bool IsDesignRunning() const { return designThread != nullptr; }

    // File Open of one path: reads the gene file, retitles the window, updates the recent list.
    bool OpenDocumentFile(const QString& strPath);
    // File > Open Report... of one path: reads the report (and the audit file beside it) off the
    // interface thread; resultsShown follows, or a message naming the file and the reason.
    void OpenReport(const QString& strPath);
    // Writes the probes of the last run in format (a ProbeFileFormat); "" on success, else the
    // reason, which is also shown.
    QString ExportProbes(const QString& strPath, int iFormat);
    // How the last run ended (Completed before any).
    DesignOutcome LastOutcome() const { return eLastOutcome; }

public slots:
    void OnFileNew();
    void OnFileOpen();
    void OnFileSave() {}
    void OnDesign();
    void OnStop();
    void OnOpenReport();
    void OnExport();
    void OnParameters();
    void OnAppAbout();

signals:
    void designFinished();
    // The results view got new results (after a run, or a report opened); or opening failed.
    void resultsShown();
    void resultsFailed(const QString& strError);

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    QAction* NewAction(const QString& strText, const char* szName, const QString& strPrompt);
    void CreateActions();
    void CreateMenus();
    void CreateToolBar();
    void CreateStatusBar();
    void UpdateRecentMenu();
    void SetTitle(const QString& strDocName);
    void SyncView();
    void OnProgress(int iCurrentGene);
    void OnDesignThreadFinished();
    void SetRunning(bool bRunning);
    void UpdateFileSummary();
    void FitView();
    void UpdateTimeLeft();
    void ShowResults(ResultsPtr results);

    CMirovelDoc& doc;
    CGuiPlatform* platform = nullptr;
    CMirovelView* view = nullptr;
    CResultsView* results = nullptr;
    CRecentFileList recentFiles;
    MessageHook messageHook;
    QThread* designThread = nullptr;
    bool bCloseWhenDone = false;
    int nRunGenes = 0;
    StopFlag stopFlag{false};
    DesignOutcome eLastOutcome = DesignOutcome::Completed;
    // Filled by the design thread once the run is over: the results read back, or why not.
    ResultsPtr runResults;
    QString strRunResultsError;
    DesignParams runParams;               // the parameters of the run whose result can be exported
    bool CanExport() const;               // the probes shown can be written as probe files
    bool bExportable = false;             // doc.result belongs to the genes and runParams
    bool bExportableBeforeRun = false;
    std::optional<CTimeLeft> timeLeft;    // estimate of the run under way
    QElapsedTimer runClock;
    QTimer* clockTimer = nullptr;         // refreshes the elapsed time once a second during a run
    int iLoadSerial = 0;                  // the report load whose result is still wanted

    QAction *actNew = nullptr, *actOpen = nullptr, *actSave = nullptr, *actExit = nullptr;
    QAction *actCut = nullptr, *actCopy = nullptr, *actPaste = nullptr, *actUndo = nullptr, *actPrint = nullptr;
    QAction *actNextPane = nullptr, *actPrevPane = nullptr;
    QAction *actDesign = nullptr, *actStop = nullptr, *actParameters = nullptr, *actAbout = nullptr;
    QAction *actOpenReport = nullptr, *actExport = nullptr;
    QAction *actViewToolbar = nullptr, *actViewStatusBar = nullptr;
    QAction* actRecentPlaceholder = nullptr;
    QAction* actRecent[CRecentFileList::kSize] = {};
    QMenu* menuFile = nullptr;
    QToolBar* toolBar = nullptr;
    QLabel* labelReady = nullptr;
    QLabel* labelTime = nullptr;
    QProgressBar* progressBar = nullptr;
};

}  // namespace mirovel::ui
