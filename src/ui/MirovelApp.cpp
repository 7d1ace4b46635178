#include "ui/MirovelApp.h"

#include <QApplication>
#include <QTimer>
#include <cstdio>

#include "ui/Icons.h"
#include "ui/MainFrame.h"
#include "ui/SettingsDlg.h"

namespace mirovel::ui {

CMirovelApp::CMirovelApp() = default;
CMirovelApp::~CMirovelApp() = default;

bool CMirovelApp::InitInstance(const QStringList& args) {
    QCoreApplication::setOrganizationName(QStringLiteral("Local AppWizard-Generated Applications"));
    QCoreApplication::setApplicationName(QStringLiteral("Mirovel"));
    QApplication::setWindowIcon(ApplicationIcon());

    QString file;
    for (int i = 1; i < args.size(); ++i) {
        const QString& arg = args.at(i);
        if (arg == QLatin1String("--screenshot") && i + 1 < args.size())
            strMainShot = args.at(++i);
        else if (arg == QLatin1String("--screenshot-settings") && i + 1 < args.size())
            strSettingsShot = args.at(++i);
        else if (arg == QLatin1String("--design"))
            bDesignFirst = true;
        else if (!arg.startsWith(QLatin1Char('-')) && file.isEmpty())
            file = arg;
    }

    frame = std::make_unique<CMainFrame>(doc);
    const bool screenshots = !strMainShot.isEmpty() || !strSettingsShot.isEmpty();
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
        bDesignFirst = false;
        QObject::connect(frame.get(), &CMainFrame::designFinished, frame.get(),
                         [this] { QTimer::singleShot(300, frame.get(), [this] { TakeScreenshots(); }); });
        frame->OnDesign();
        return;
    }
    bool ok = true;
    if (!strMainShot.isEmpty()) ok = frame->grab().save(strMainShot) && ok;
    if (!strSettingsShot.isEmpty()) {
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

}  // namespace mirovel::ui
