// mirovel-gui: the desktop application. Usage: mirovel-gui [GENEFILE]
#include <QApplication>

#include "ui/MirovelApp.h"

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    mirovel::ui::CMirovelApp app;
    if (!app.InitInstance(QApplication::arguments())) return 1;
    return QApplication::exec();
}
