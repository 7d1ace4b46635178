/*
 * Starts the application from the command line and, when any screenshot path is set, drives an
 * unattended capture that quits at the end. TakeScreenshots is re-entered through 300 ms
 * single-shot timers. It runs Design first when asked, then the results-view shots in
 * TakeResultShots, which clears each path it handles and calls back. Last come the main window and
 * the Settings dialog, then an exit code of 0 or 1.
 */
#include "ui/MirovelApp.h"

#include <QApplication>
#include <QFile>
#include <QTimer>
#include <cstdio>

#include <QHeaderView>
#include <QLineEdit>
#include <QTabWidget>
#include <QTableView>

#include "ui/ChartWidgets.h"
#include "ui/GuiPlatform.h"
#include "ui/Icons.h"
#include "ui/MainFrame.h"
#include "ui/ProbeTableModel.h"
#include "ui/ResultsView.h"
#include "ui/SettingsDlg.h"

namespace mirovel::ui {

CMirovelApp::CMirovelApp() = default;
CMirovelApp::~CMirovelApp() = default;

// Set first so that any default-constructed QSettings made later is keyed on these names.
bool CMirovelApp::InitInstance(const QStringList& args) {
    QCoreApplication::setOrganizationName(QStringLiteral("Local AppWizard-Generated Applications"));
    QCoreApplication::setApplicationName(QStringLiteral("Mirovel"));
    QApplication::setWindowIcon(ApplicationIcon());

    QString file;
    bool bVerbose = false;
    // An option that takes a path consumes the next argument only if one follows, otherwise it is
    // ignored; only the first plain argument becomes the file.
    for (int i = 1; i < args.size(); ++i) {
        const QString& arg = args.at(i);
        if (arg == QLatin1String("--screenshot") && i + 1 < args.size())
            strMainShot = args.at(++i);
        else if (arg == QLatin1String("--screenshot-settings") && i + 1 < args.size())
            strSettingsShot = args.at(++i);
        else if (arg == QLatin1String("--screenshot-table") && i + 1 < args.size())
            strTableShot = args.at(++i);
        else if (arg == QLatin1String("--screenshot-map") && i + 1 < args.size())
            strMapShot = args.at(++i);
        else if (arg == QLatin1String("--screenshot-histogram") && i + 1 < args.size())
            strHistogramShot = args.at(++i);
        else if (arg == QLatin1String("--design"))
            bDesignFirst = true;
        else if (arg == QLatin1String("--gene-map") && i + 1 < args.size())
            doc.strGeneMapPath = QFile::encodeName(args.at(++i)).toStdString();  // the genes of the file opened
        else if (arg == QLatin1String("--verbose"))
            bVerbose = true;
        else if (!arg.startsWith(QLatin1Char('-')) && file.isEmpty())
            file = arg;
    }

    // doc is declared before frame, so it outlives the frame that holds a reference to it.
    frame = std::make_unique<CMainFrame>(doc);
    frame->Platform()->SetVerbose(bVerbose);
    const bool screenshots = !strMainShot.isEmpty() || !strSettingsShot.isEmpty() || !strTableShot.isEmpty() ||
                             !strMapShot.isEmpty() || !strHistogramShot.isEmpty();
    if (screenshots)
        frame->SetMessageHook([](QWidget*, const QString& text) { std::fprintf(stderr, "%s\n", qPrintable(text)); });
    if (file.isEmpty())
        frame->OnFileNew();
    else if (!frame->OpenDocumentFile(file))
        return false;
    frame->show();
    if (screenshots) QTimer::singleShot(300, frame.get(), [this] { TakeScreenshots(); });
    return true;
}

void CMirovelApp::TakeScreenshots() {
    if (bDesignFirst) {
        // Cleared so that the call made after designFinished goes on to the shots instead of
        // designing again.
        bDesignFirst = false;
        QObject::connect(frame.get(), &CMainFrame::designFinished, frame.get(),
                         [this] { QTimer::singleShot(300, frame.get(), [this] { TakeScreenshots(); }); });
        frame->OnDesign();
        return;
    }
    // TakeResultShots either exits with 1 or clears all three result paths before calling back, so
    // this branch runs at most once.
    if (!strTableShot.isEmpty() || !strMapShot.isEmpty() || !strHistogramShot.isEmpty()) {
        TakeResultShots();
        return;
    }
    bool ok = true;
    // One failed save makes the exit code 1, yet the later shots are still tried.
    if (!strMainShot.isEmpty()) ok = frame->grab().save(strMainShot) && ok;
    if (!strSettingsShot.isEmpty()) {
        // Grabbed 300 ms after showing, once painted; the main-window outcome reaches that timer
        // as a copy of ok.
        auto* dlg = new CSettingsDlg(frame.get());
        dlg->SetParams(frame->Document());
        dlg->show();
        QTimer::singleShot(300, dlg, [this, dlg, ok] {
            const bool saved = dlg->grab().save(strSettingsShot);
            QCoreApplication::exit(ok && saved ? 0 : 1);
        });
        return;
    }
    QCoreApplication::exit(ok ? 0 : 1);
}

// The results view's shots, one after the other with time to paint between them: the probe
// table sorted by Tm, the gene map of a gene with both kinds of probes, the histograms; then the
// remaining shots.
void CMirovelApp::TakeResultShots() {
    CResultsView* results = frame->Results();
    const auto save = [this](const QString& path) {
        return path.isEmpty() || frame->grab().save(path);
    };
    // Without results the shots are still saved, but the exit code will be 1.
    bool ok = results->Results() != nullptr;
    if (!strTableShot.isEmpty()) {
        results->Tabs()->setCurrentIndex(1);
        results->ProbeTable()->sortByColumn(CProbeTableModel::kTm, Qt::DescendingOrder);
        results->ProbeTable()->selectRow(0);
        QCoreApplication::processEvents();
        ok = save(strTableShot) && ok;
        strTableShot.clear();
    }
    if (!strMapShot.isEmpty() && results->Results()) {
        // A gene that has group probes cut from it, else the first probe's gene.
        const std::vector<ProbeFileRow>& probes = results->Results()->vRows;
        // Example: rows unique, unique, group give row 2; with no group probe row stays 0, and it
        // is -1 only when there are no probes.
        int row = probes.empty() ? -1 : 0;
        for (std::size_t i = 0; i < probes.size(); ++i)
            if (probes[i].bGroup) {
                row = static_cast<int>(i);
                break;
            }
        results->Tabs()->setCurrentIndex(1);
        // Column -1 restores source order; the filter then keeps the rows matching the chosen gene
        // name, and the first of them is selected.
        results->ProbeTable()->sortByColumn(-1, Qt::AscendingOrder);
        if (row >= 0) {
            results->FilterEdit()->setText(QString::fromStdString(probes[static_cast<std::size_t>(row)].strGene));
            results->ProbeTable()->selectRow(0);
        }
        QCoreApplication::processEvents();
        ok = save(strMapShot) && ok;
        strMapShot.clear();
        results->FilterEdit()->clear();
    }
    if (!strHistogramShot.isEmpty()) {
        results->Tabs()->setCurrentIndex(2);
        QCoreApplication::processEvents();
        ok = save(strHistogramShot) && ok;
        strHistogramShot.clear();
    }
    results->Tabs()->setCurrentIndex(1);
    if (!ok) {
        QCoreApplication::exit(1);
        return;
    }
    QTimer::singleShot(300, frame.get(), [this] { TakeScreenshots(); });
}

}  // namespace mirovel::ui
