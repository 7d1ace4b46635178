// The Qt Test suites of the desktop application.
#pragma once

#include <QObject>

namespace mirovel::ui::test {

class CScoreDlgTest : public QObject {
    Q_OBJECT
private slots:
    void defaultsShownAndAccepted();
    void orderingChecks_data();
    void orderingChecks();
    void readBackMessages_data();
    void readBackMessages();
    void freeEnergyBestTruncated();
    void similarityRowTakesDigitsOnly();
};

class CSettingsDlgTest : public QObject {
    Q_OBJECT
private slots:
    void defaultsShown();
    void okWithoutChangesKeepsEveryParameter_data();
    void okWithoutChangesKeepsEveryParameter();
    void conversionsOnOk();
    void reversedRangesRefused_data();
    void reversedRangesRefused();
    void chosenRangesRefused_data();
    void chosenRangesRefused();
    void fieldMessages_data();
    void fieldMessages();
    void radioClickReadsControls();
    void enableRules();
    void sortList();
    void scoreDialogFedWithLastReadValues();
    void backgroundFilesRoundTrip();
    void hybridizationConditionsAndProbeOligo();
    void arraySettings();
};

class CMainFrameTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void startUp();
    void designRun();
    void designWithoutGenes();
    void openFailure();
    void recentFiles();
    void parametersCommand();
    void geneMapSetting();
    void loadedFileSummary();
    void stopRun();
    void closeDuringRun();
    void tracesOnlyWhenVerbose();
    void arraySettingsReachTheRun();
};

class CResultsViewTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void resultsAfterRun();
    void openReport();
    void filterAndSort();
    void largeTable();
    void exportFormats();
    void antisenseRunShowsTheOligo();
    void exportWithinABudget();
};

}  // namespace mirovel::ui::test
