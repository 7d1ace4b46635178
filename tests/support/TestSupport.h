// Shared helpers of the engine tests: a platform that records what the engine shows, stage set-ups
// built from gene texts, scratch folders, and plain references.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "compare/WordIndex.h"
#include "core/DesignParams.h"
#include "core/MessageLog.h"
#include "core/Platform.h"
#include "core/RunLimits.h"
#include "design/DesignContext.h"
#include "design/DesignResult.h"
#include "input/GeneRecord.h"

namespace mirovel::test {

// Records every message, refresh and trace, in order (Messages(), Refreshes(), Traces()).
using mirovel::CRecordingPlatform;

// What a Design run sets up before its stages run, for tests of single stages: the genes and
// parameters (filled by the test; the genes from nTargetGenes on are background), the gene index
// and the limits derived from them (by Prepare, as the run derives them; a test may change them
// afterwards), and an empty result with one flag and one filter entry per gene. Context() is the
// stages' view of it.
struct StageSetup {
    std::vector<GeneRecord> vGenes;
    DesignParams params;
    std::int32_t nTargetGenes = kAllGenesAreTargets;
    GeneIndex index;
    RunLimits limits;
    KernelOptions kernels;
    DesignResult result;

    explicit StageSetup(std::vector<GeneRecord> genes = {}) : vGenes(std::move(genes)) {}
    // Builds the word indexes and derives the limits of a run with params over vGenes, and starts
    // a fresh result.
    void Prepare();
    DesignContext Context() const { return DesignContext{vGenes, index, params, limits, kernels, false, nTargetGenes}; }
};

// A fresh folder under the system's temporary folder, removed when the object goes away.
class CScratchDir {
public:
    CScratchDir();
    ~CScratchDir();
    const std::string& Path() const { return strPath; }
    std::string File(const std::string& name) const { return strPath + "/" + name; }

private:
    std::string strPath;
};

// Lowers the largest file this process may write, so that writes beyond it fail (EFBIG) instead
// of raising SIGXFSZ; restores both on destruction.
class CFileSizeLimit {
public:
    explicit CFileSizeLimit(unsigned long long bytes);
    ~CFileSizeLimit();
    CFileSizeLimit(const CFileSizeLimit&) = delete;
    CFileSizeLimit& operator=(const CFileSizeLimit&) = delete;

private:
    unsigned long long iSavedCurrent = 0;
    void (*pPreviousHandler)(int) = nullptr;
};

// The report with the three time lines (which name the wall-clock time) blanked out.
std::string WithoutTimes(const std::string& report);

void WriteText(const std::string& path, const std::string& text);
// Names of the entries of a folder, sorted.
std::vector<std::string> FolderEntries(const std::string& path);
std::string ReadText(const std::string& path);

// Genes from a FASTA-style text.
std::vector<GeneRecord> GenesFromText(const std::string& text);

// A random sequence of codes 0..3 from a fixed seed.
std::vector<BaseCode> RandomBases(std::size_t n, unsigned seed);
std::string CodesToText(const std::vector<BaseCode>& codes);

// Plain dynamic-programming edit distance of the probe against the best-matching stretch of the
// text (free start and end in the text): the reference for the aligner's users.
int PlainDistance(const std::vector<BaseCode>& probe, const std::vector<BaseCode>& text);

}  // namespace mirovel::test
