// The main window: menus, toolbar, status bar and the progress view over the one document. It
// carries out the document's commands: File New and Open, Save (without effect), Parameters (the
// Settings dialog) and Design, which runs on a worker thread so the window stays responsive.
#pragma once

#include <QMainWindow>
#include <memory>

#include "ui/MessageHook.h"
#include "ui/RecentFileList.h"

class QAction;
class QLabel;
class QMenu;
class QProgressBar;
class QThread;
class QToolBar;

namespace mirovel {
class CMirovelDoc;
}

namespace mirovel::ui {

class CGuiPlatform;
class CMirovelView;

class CMainFrame : public QMainWindow {
    Q_OBJECT
public:
    explicit CMainFrame(CMirovelDoc& doc, QWidget* parent = nullptr);
    ~CMainFrame() override;

    // Messages of the document and the dialogs go through this hook (a modal box by default).
    void SetMessageHook(MessageHook hook);
    CMirovelDoc& Document() { return doc; }
    CMirovelView* View() const { return view; }
    const CRecentFileList& RecentFiles() const { return recentFiles; }
    bool IsDesignRunning() const { return designThread != nullptr; }

    // File Open of one path: reads the gene file, retitles the window, updates the recent list.
    bool OpenDocumentFile(const QString& strPath);

public slots:
    void OnFileNew();
    void OnFileOpen();
    void OnFileSave() {}
    void OnDesign();
    void OnParameters();
    void OnAppAbout();

signals:
    void designFinished();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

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

    CMirovelDoc& doc;
    CGuiPlatform* platform = nullptr;
    CMirovelView* view = nullptr;
    CRecentFileList recentFiles;
    MessageHook messageHook;
    QThread* designThread = nullptr;
    bool bCloseWhenDone = false;
    int nRunGenes = 0;

    QAction *actNew = nullptr, *actOpen = nullptr, *actSave = nullptr, *actExit = nullptr;
    QAction *actCut = nullptr, *actCopy = nullptr, *actPaste = nullptr, *actUndo = nullptr, *actPrint = nullptr;
    QAction *actNextPane = nullptr, *actPrevPane = nullptr;
    QAction *actDesign = nullptr, *actParameters = nullptr, *actAbout = nullptr;
    QAction *actViewToolbar = nullptr, *actViewStatusBar = nullptr;
    QAction* actRecentPlaceholder = nullptr;
    QAction* actRecent[CRecentFileList::kSize] = {};
    QMenu* menuFile = nullptr;
    QToolBar* toolBar = nullptr;
    QLabel* labelReady = nullptr;
    QProgressBar* progressBar = nullptr;
};

}  // namespace mirovel::ui
