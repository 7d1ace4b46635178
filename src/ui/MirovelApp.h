// Application start-up: settings key, recent-file list, the one document and its main window,
// and the command line (no argument: an empty document; a file name: that gene file; --verbose:
// the engine's diagnostic traces on the standard error).
//
// Hidden options for documentation screenshots: --screenshot PATH (the main window),
// --screenshot-settings PATH (the Settings dialog), --screenshot-table PATH, --screenshot-map
// PATH, --screenshot-histogram PATH (the results view's probe table, gene map and histograms,
// after a run), --design (run Design first; its messages go to the standard error instead of
// message boxes). The program quits after taking them.
#pragma once

#include <QString>
#include <QStringList>
#include <memory>

#include "doc/MirovelDoc.h"

namespace mirovel::ui {

class CMainFrame;

class CMirovelApp {
public:
    CMirovelApp();
    ~CMirovelApp();
    // Sets up the application and shows the main window; false when start-up fails (the file of
    // the command line could not be opened).
    bool InitInstance(const QStringList& args);
    CMainFrame* MainFrame() const { return frame.get(); }

private:
    void TakeScreenshots();

    CMirovelDoc doc;
    std::unique_ptr<CMainFrame> frame;
    void TakeResultShots();
    QString strMainShot, strSettingsShot, strTableShot, strMapShot, strHistogramShot;
    bool bDesignFirst = false;
};

}  // namespace mirovel::ui
