// The design document: the gene table, every design parameter with its default, the limits derived
// from them at the start of a Design run, the results and summary of the last run, the progress
// counter the view shows, and the report writer. One document lives for the whole program; every
// stage reads and writes its members directly.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "compare/BatchAligner.h"
#include "compare/WordIndex.h"
#include "core/DesignParams.h"
#include "core/Platform.h"
#include "core/Records.h"
#include "input/GeneRecord.h"
#include "report/OutputFile.h"

namespace mirovel {

// How a Design run ended; the command line maps it to an exit status.
enum class DesignOutcome {
    Completed,          // report written, "Probes designed." shown
    NoGenes,            // "No Valid Gene File Loaded."
    OutputFailed,       // the report could not be created
    WriteFailed,        // a write to the report failed; the previous report is untouched
};

// Wall time of each stage of the last Design run, in seconds (for the bench command).
struct DesignStageTimes {
    double dWordIndex = 0;
    double dUniquePass = 0;
    double dGroupPass = 0;    // group pass and merging
    double dSelection = 0;    // Tm selection and per-gene picking
    double dGroupDesign = 0;  // group probe design
    double dReport = 0;       // writing the report (and summary)
};

class CMirovelDoc : public DesignParams {
public:
    CMirovelDoc();
    ~CMirovelDoc();
    CMirovelDoc(const CMirovelDoc&) = delete;
    CMirovelDoc& operator=(const CMirovelDoc&) = delete;

    // The front end that shows messages and progress; never null (a silent one by default).
    void SetPlatform(CPlatform* platform);
    CPlatform& Platform() const { return *pPlatform; }

    // Document hooks of the application shell.
    bool OnNewDocument() { return true; }      // leaves genes, parameters and results as they are
    bool OnOpenDocument(const std::string& strPath);  // reads the gene file
    void OnFileSave() {}                      // enabled, without effect

    // The Design command: runs the whole design and writes the report.
    DesignOutcome OnDesign();

    // Sets the limits derived from the composition and self-binding parameters.
    void DeriveFilterLimits();
    // Counts what the run produced and takes the finishing time.
    void ComputeSummary();
    // Sets iCurrentGene and refreshes the views.
    void SetCurrentGene(int iGene);
    // Melting temperature of the probe of iProbeLength bases at iStart of gene iGene.
    double ProbeTm(int iGene, int iStart) const;
    // The report path of the current gene file (its name with ".out" appended), or the override.
    std::string OutputPath() const;

    // 1-4: gene table and word indexes
    std::vector<GeneRecord> vGenes;
    CWordIndex vWordIndex;
    CWordIndex vTenmerIndex;
    std::uint32_t iTotalLength = 0;
    // 5-9: results
    std::vector<ProbeRecord> vProbes;
    std::int32_t iCurrentGene = -1;
    std::vector<GroupOligo> vGroupCandidates;
    std::int32_t nGroupCandidates = 0;
    std::vector<std::int32_t> vGroups;
    // Number of group candidates the run makes room for; candidates beyond it are still kept, and
    // the run says "Too many" once. Records are allocated only as candidates are found.
    std::int32_t nGroupCandidateCapacity = 0;
    // 10: summary statistics
    std::int32_t nGenes = 0;
    std::int32_t iAvgGeneLength = 0;
    std::int32_t nGenesWithUnique = 0;
    std::int32_t nGenesWithGroup = 0;
    std::int32_t nGenesWithoutProbes = 0;
    std::int32_t nGenesWithProbes = 0;
    std::int32_t nProbes = 0;
    std::int32_t nUniqueProbes = 0;
    std::int32_t nGroupProbes = 0;
    std::int32_t nGroups = 0;
    std::int32_t iAvgGroupSize = 0;
    std::int32_t iMaxGroupSize = 0;
    std::int32_t iMinGroupSize = 0;
    // 11-13
    std::string strTimeStarted;
    std::string strTimeFinished;
    std::string strInputPath;

    // 14: the design parameters are the members of DesignParams.

    // 15: composition and self-binding limits
    std::int32_t iMaxBaseCount = 0;
    std::int32_t iMaxGCCount = 0;
    std::int32_t iMinGCCount = 0;
    std::int32_t iSelfWordMask = 0;
    std::int32_t iPolyAWord = 0;
    std::int32_t iPolyCWord = 0;
    std::int32_t iPolyGWord = 0;
    std::int32_t iPolyTWord = 0;

    // 16: the report writer
    COutputFile outputFile;

    // 17-21: gene range and distance thresholds of the run
    std::int32_t iFirstGeneIndex = 0;
    std::int32_t iEndGeneIndex = 0;
    double dMinNonTargetDistance = 0.0;
    std::int32_t iMinGroupDistance = 0;
    double dMinProbeDistance = 0.0;

    // Settings of this program beyond the design parameters.
    std::string strOutputOverride;  // report path chosen by the user; empty: next to the gene file
    int iThreads = 1;               // worker threads for the per-gene passes
    DesignStageTimes stageTimes;    // filled by each Design run
    // Runs one per-gene pass (false: unique, true: group) in place of the local one, e.g. spread
    // over the ranks of a cluster run. Empty: the genes are designed here.
    std::function<void(CMirovelDoc&, bool)> fnDesignGenes;
    // Reference method for the bench command: the dense best-start scan of the word-hit scores.
    bool bDenseHitScan = false;
    // Vector kernel of the batched aligner (Auto: the widest the processor has).
    SimdKernel eSimdKernel = SimdKernel::Auto;

private:
    CSilentPlatform silentPlatform;
    CPlatform* pPlatform = &silentPlatform;
};

}  // namespace mirovel
