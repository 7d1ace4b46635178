#include "frontend/ConsolePlatform.h"

#include <algorithm>
#include <cstdio>
#include <unistd.h>

namespace mirovel {

CConsolePlatform::CConsolePlatform(bool bQuietIn, bool bVerboseIn)
    : bQuiet(bQuietIn), bVerbose(bVerboseIn), bTerminal(isatty(STDERR_FILENO) != 0),
      start(std::chrono::steady_clock::now()) {}

void CConsolePlatform::FinishProgress() {
    if (bBarOpen) {
        std::fputc('\n', stderr);
        bBarOpen = false;
    }
}

void CConsolePlatform::MessageBox(const std::string& strText) {
    FinishProgress();
    std::fprintf(stderr, "%s\n", strText.c_str());
    std::fflush(stderr);
}

void CConsolePlatform::Trace(const std::string& strText) {
    if (!bVerbose) return;
    FinishProgress();
    std::fputs(strText.c_str(), stderr);
    if (strText.empty() || strText.back() != '\n') std::fputc('\n', stderr);
}

void CConsolePlatform::RunStarting(const std::vector<std::uint64_t>& vGeneLengths) {
    estimate.emplace(vGeneLengths);
    if (nGenes <= 0) nGenes = static_cast<int>(vGeneLengths.size());
    start = std::chrono::steady_clock::now();
    iLastShown = -1;
    iLastPlainPercent = -1;
}

void CConsolePlatform::ReplayingJournal(bool bOn) {
    if (!estimate) {
        if (nGenes <= 0) return;
        estimate.emplace(std::vector<std::uint64_t>(static_cast<std::size_t>(nGenes), 1));
    }
    estimate->Replaying(bOn, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
}

const char* ProgressStageText(RunPhase ePhase) {
    switch (ePhase) {
        case RunPhase::kStarting: return "indexing";
        case RunPhase::kUniquePass: return "unique pass";
        case RunPhase::kGroupPass: return "group pass";
        case RunPhase::kFinishing: return "design probes for groups";
        case RunPhase::kComplete: return "design complete";
    }
    return "";
}

void CConsolePlatform::RefreshViews(int iCurrentGene) {
    if (bQuiet || nGenes <= 0 || iCurrentGene < 0 || iCurrentGene == iLastShown) return;
    iLastShown = iCurrentGene;
    const double dSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Without the gene lengths (a caller that did not go through the document), genes count alike.
    if (!estimate) estimate.emplace(std::vector<std::uint64_t>(static_cast<std::size_t>(nGenes), 1));
    estimate->Note(iCurrentGene, dSeconds);
    const RunPhase ePhase = estimate->Phase();
    const std::string stage = ProgressStageText(ePhase);
    const std::string times = ElapsedAndLeftText(*estimate, dSeconds);
    const int done = std::min(iCurrentGene, nGenes);
    const int percent = static_cast<int>((100LL * done) / nGenes);
    if (bTerminal) {
        const int width = 30;
        const int filled = (width * percent) / 100;
        std::string bar(static_cast<std::size_t>(filled), '#');
        bar.append(static_cast<std::size_t>(width - filled), ' ');
        std::fprintf(stderr, "\r[%s] gene %d/%d %3d%% %-24s %-50s", bar.c_str(), done, nGenes, percent, stage.c_str(),
                     times.c_str());
        std::fflush(stderr);
        bBarOpen = true;
        if (iCurrentGene > nGenes) FinishProgress();
        return;
    }
    // Plain lines: at every tenth of the genes of a pass and at each stage change.
    const bool bInPass = ePhase == RunPhase::kUniquePass || ePhase == RunPhase::kGroupPass;
    const int tenth = (bInPass ? static_cast<int>(ePhase) * 100 : 0) + percent / 10 * 10;
    if (bInPass && tenth == iLastPlainPercent) return;
    iLastPlainPercent = bInPass ? tenth : -1;
    std::fprintf(stderr, "%s: gene %d/%d (%d%%) %s\n", stage.c_str(), done, nGenes, percent, times.c_str());
    std::fflush(stderr);
}

}  // namespace mirovel
