// What goes on the array: a probe budget (a number of features) and the array maker's formats that
// set it. The budget shapes only the probe files that go to the maker (and the desktop export);
// the report always lists every probe designed.
//
// Rounds: the probes are taken each gene's best first, then every gene's second, and so on; a group
// is one entry of the rounds (its probes taken once, not once per member), and within a round the
// entries come in gene file order (a group at its first member). A gene's (group's) probes are
// ranked in report order, which is its picking order. Probes beyond the budget are left out.
//
// Fill: when the budget exceeds the probes designed, FillMode::kReplicate fills the rest with
// copies of the probes, taken in the same rounds (every probe's second copy in rounds, then its
// third, ...); without it the files hold what was designed and the rest of the features stay free.
//
// Ids: every probe keeps the id it has without a budget ("MV" and its number among all the kept
// probes in report order), so a budgeted file's ids match the unbudgeted files and the report; a
// copy has the id of its probe with "_2", "_3", ... appended (MV000017_2), a valid Agilent
// ProbeID. The files list the probes taken in report order, each probe followed by its copies.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "core/DesignParams.h"
#include "design/DesignResult.h"
#include "input/GeneRecord.h"
#include "report/ProbeFiles.h"

namespace mirovel {

// Features for custom probes on one array of the maker's (Agilent) formats: the features of one
// array less the features the maker reserves for its controls. The sources and how sure each
// figure is are given beside each constant in ProbeBudget.cpp; a design that needs the exact
// figure of one order gives it with --probe-budget.
//
// Formats named "AxB": A arrays per slide, about B features each.
struct ArrayFormat {
    const char* szName;          // as the command line takes it, e.g. "8x60K"
    std::size_t nArrayFeatures;  // features of one array
    std::size_t nControlFeatures;  // of them, the maker's control features
    std::size_t Budget() const { return nArrayFeatures - nControlFeatures; }
};

extern const ArrayFormat kArray8x15K;
extern const ArrayFormat kArray4x44K;
extern const ArrayFormat kArray8x60K;
extern const ArrayFormat kArray2x105K;
extern const ArrayFormat kArray1x244K;
extern const ArrayFormat kArray2x400K;
extern const ArrayFormat kArray1x1M;

// Every format, smallest budget first.
const std::vector<ArrayFormat>& ArrayFormats();

// The format of a name ("8x60K", in any case; "8X60k" too), or nullptr.
const ArrayFormat* FindArrayFormat(const std::string& strName);

// The names of every format, comma-separated ("8x15K, 4x44K, ...").
std::string ArrayFormatNames();

enum class FillMode { kNone, kReplicate };

struct ProbeBudget {
    std::size_t nFeatures = 0;  // 0: no budget, every probe goes to the files
    FillMode eFill = FillMode::kNone;
    std::string strArray;       // the format the budget comes from, for messages; empty for a number

    bool Active() const { return nFeatures > 0; }
};

// What a budget did to the kept probes.
struct BudgetOutcome {
    std::size_t nBudget = 0;      // features
    std::size_t nDesigned = 0;    // probes designed (kept)
    std::size_t nTaken = 0;       // probes taken (distinct)
    std::size_t nCopies = 0;      // copies added by the fill
    std::size_t nFree = 0;        // features left free
    // Per target gene (by name, each gene of a group counted with the group's probes): the distinct
    // probes taken; genes without any designed probe are not listed.
    std::vector<std::pair<std::string, std::size_t>> vGeneProbes;
};

// The rows of a budget: rows (every kept probe in report order, as KeptProbeRows gives them, or as a
// report holds them) cut to the budget or filled, each with its id set (ProbeFileRow::strId). Rows
// whose iUnitOrder is -1 (a report's) take the order of their first row for the rounds. Without an
// active budget, rows come back as they are, ids unset. pOutcome, when given, receives the counts.
std::vector<ProbeFileRow> BudgetRows(const std::vector<ProbeFileRow>& rows, const ProbeBudget& budget,
                                     BudgetOutcome* pOutcome = nullptr);

// WriteProbeFile with a budget (the same without an active one).
std::string WriteProbeFile(const std::string& strPath, ProbeFileFormat format, const std::vector<GeneRecord>& vGenes,
                           const DesignParams& params, const DesignResult& result, const ProbeBudget& budget,
                           std::vector<std::string>* pvWritten = nullptr,
                           std::size_t nProbesPerFile = kAgilentProbesPerFile, const TranscriptLayout* pLayout = nullptr);

// What the budget does to the kept probes of result, without writing anything.
BudgetOutcome ApplyBudget(const std::vector<GeneRecord>& vGenes, const DesignParams& params, const DesignResult& result,
                          const ProbeBudget& budget);

// Lines for stderr: the budget, the probes taken of those designed, how many of nTargetGenes genes
// got 0, 1, 2, ... probes, and the copies added or the features that stay free.
std::string BudgetSummary(const BudgetOutcome& outcome, const ProbeBudget& budget, std::size_t nTargetGenes);

}  // namespace mirovel
