// Runs the desktop application's Qt Test suites: all of them, or the one named as the first argument.
#include <QApplication>
#include <QTest>
#include <cstring>

#include "UiTests.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Local AppWizard-Generated Applications"));
    QCoreApplication::setApplicationName(QStringLiteral("Mirovel"));
    const char* only = argc > 1 ? argv[1] : nullptr;
    int failures = 0;
    mirovel::ui::test::CScoreDlgTest score;
    mirovel::ui::test::CSettingsDlgTest settings;
    mirovel::ui::test::CMainFrameTest frame;
    mirovel::ui::test::CResultsViewTest results;
    QObject* suites[] = {&score, &settings, &frame, &results};
    const char* names[] = {"ScoreDlgTest", "SettingsDlgTest", "MainFrameTest", "ResultsViewTest"};
    for (int i = 0; i < 4; ++i)
        if (only == nullptr || std::strcmp(only, names[i]) == 0) failures += QTest::qExec(suites[i], 1, argv);
    return failures == 0 ? 0 : 1;
}
