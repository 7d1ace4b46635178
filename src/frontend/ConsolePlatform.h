// The command line's platform: messages on stderr, progress on stderr (a one-line bar on a
// terminal, sparse plain lines otherwise, nothing when quiet) with the pass, the elapsed time and
// an estimate of the time left, traces only when verbose.
#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "core/Platform.h"
#include "run/TimeLeft.h"

namespace mirovel {

class CConsolePlatform : public CPlatform {
public:
    CConsolePlatform(bool bQuiet, bool bVerbose);
    void SetGeneCount(int nGenes) { this->nGenes = nGenes; }
    void MessageBox(const std::string& strText) override;
    void RefreshViews(int iCurrentGene) override;
    void Trace(const std::string& strText) override;
    void RunStarting(const std::vector<std::uint64_t>& vGeneLengths) override;
    void ReplayingJournal(bool bOn) override;
    // Ends a progress bar line so that later output starts on a fresh line.
    void FinishProgress();

private:
    bool bQuiet;
    bool bVerbose;
    bool bTerminal;
    bool bBarOpen = false;
    int nGenes = 0;
    int iLastPlainPercent = -1;
    int iLastShown = -1;
    std::chrono::steady_clock::time_point start;
    std::optional<CTimeLeft> estimate;  // from RunStarting; without it genes count alike
};

// The words of the progress line for a phase of the run ("unique pass", "group pass", ...).
const char* ProgressStageText(RunPhase ePhase);

}  // namespace mirovel
