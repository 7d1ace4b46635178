#include "frontend/ConsolePlatform.h"

#include <cstdio>
#include <unistd.h>

namespace mirovel {
namespace {

std::string Elapsed(std::chrono::steady_clock::duration d) {
    const long long s = std::chrono::duration_cast<std::chrono::seconds>(d).count();
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%02lld:%02lld:%02lld", s / 3600, (s / 60) % 60, s % 60);
    return buffer;
}

}  // namespace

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

void CConsolePlatform::RefreshViews(int iCurrentGene) {
    if (bQuiet || nGenes <= 0 || iCurrentGene < 0 || iCurrentGene == iLastShown) return;
    iLastShown = iCurrentGene;
    const std::string elapsed = Elapsed(std::chrono::steady_clock::now() - start);
    std::string stage;
    int done = iCurrentGene;
    if (iCurrentGene < nGenes) {
        stage = "unique probes";
    } else if (iCurrentGene == nGenes) {
        stage = "design probes for groups";
    } else {
        stage = "design complete";
        done = nGenes;
    }
    const int percent = static_cast<int>((100LL * done) / nGenes);
    if (bTerminal) {
        const int width = 30;
        const int filled = (width * percent) / 100;
        std::string bar(static_cast<std::size_t>(filled), '#');
        bar.append(static_cast<std::size_t>(width - filled), ' ');
        std::fprintf(stderr, "\r[%s] gene %d/%d %3d%% %s  %-26s", bar.c_str(), done, nGenes, percent,
                     elapsed.c_str(), stage.c_str());
        std::fflush(stderr);
        bBarOpen = true;
        if (iCurrentGene > nGenes) FinishProgress();
        return;
    }
    // Plain lines: at every tenth of the genes and at each stage change.
    const int tenth = percent / 10 * 10;
    if (iCurrentGene < nGenes && tenth == iLastPlainPercent) return;
    iLastPlainPercent = iCurrentGene < nGenes ? tenth : -1;
    std::fprintf(stderr, "%s: gene %d/%d (%d%%) %s\n", stage.c_str(), done, nGenes, percent, elapsed.c_str());
    std::fflush(stderr);
}

}  // namespace mirovel
