// mirovel-gui: the desktop application. Usage: mirovel-gui [GENEFILE] | --version | --help
#include <QApplication>

#include <cstdio>
#include <cstring>

#include "core/Version.h"
#include "ui/MirovelApp.h"

int main(int argc, char* argv[]) {
    // Answered before the application starts, so it needs no display.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("mirovel-gui %s\n", mirovel::MirovelVersion());
            return 0;
        }
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::printf("Mirovel: oligonucleotide probe design for DNA microarrays, the desktop application\n"
                        "Usage: mirovel-gui [GENEFILE]\n\n"
                        "Opens GENEFILE (a gene file of '>'-headed entries, plain or compressed) when given.\n\n"
                        "Options:\n"
                        "  -h,--help    Print this help message and exit\n"
                        "  --version    Display program version information and exit\n");
            return 0;
        }
    }
    QApplication application(argc, argv);
    QApplication::setApplicationVersion(QString::fromLatin1(mirovel::MirovelVersion()));
    mirovel::ui::CMirovelApp app;
    if (!app.InitInstance(QApplication::arguments())) return 1;
    return QApplication::exec();
}
