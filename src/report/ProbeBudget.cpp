#include "report/ProbeBudget.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <unordered_map>

namespace mirovel {

// Agilent's formats (SurePrint and SurePrint G3 slides, ordered through eArray). The first figure
// is the features of one array of the slide, the second the features Agilent fills with its own
// control probes in a custom design of that format; the difference is what a custom design may
// fill. The figures were written from the format tables of Agilent's eArray and its custom
// microarray brochures and data sheets as remembered, not copied from a document at hand: an order
// should take the "features available" of its own eArray design, and give it with --probe-budget
// when it differs. How sure each one is:
//   8x15K  15,744 features, 536 controls: 15,208 for probes (sure of both figures)
//   4x44K  45,220 features, 1,417 controls: 43,803 (sure of 45,220; fairly sure of 43,803)
//   8x60K  62,976 features (G3; sure), 1,319 controls: 61,657 (the control count is the least sure)
//   2x105K 105,072 features, 5,398 controls: 99,674 (neither figure confirmed)
//   1x244K 243,504 features, 7,123 controls: 236,381 (features sure; 236,381 is the biological
//          features of Agilent's catalog 244K CGH design, taken as the custom room)
//   2x400K 420,288 features (G3; sure), 9,232 controls: 411,056 (the biological features of the
//          catalog 400K CGH design, taken as the custom room)
//   1x1M   974,016 features (G3; sure), 10,755 controls: 963,261 (the biological features of the
//          catalog 1M CGH design, taken as the custom room)
const ArrayFormat kArray8x15K{"8x15K", 15744, 536};
const ArrayFormat kArray4x44K{"4x44K", 45220, 1417};
const ArrayFormat kArray8x60K{"8x60K", 62976, 1319};
const ArrayFormat kArray2x105K{"2x105K", 105072, 5398};
const ArrayFormat kArray1x244K{"1x244K", 243504, 7123};
const ArrayFormat kArray2x400K{"2x400K", 420288, 9232};
const ArrayFormat kArray1x1M{"1x1M", 974016, 10755};

const std::vector<ArrayFormat>& ArrayFormats() {
    static const std::vector<ArrayFormat> vFormats = {kArray8x15K,  kArray4x44K,  kArray8x60K, kArray2x105K,
                                                      kArray1x244K, kArray2x400K, kArray1x1M};
    return vFormats;
}

const ArrayFormat* FindArrayFormat(const std::string& strName) {
    const auto lower = [](std::string text) {
        for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return text;
    };
    const std::string name = lower(strName);
    for (const ArrayFormat& format : ArrayFormats())
        if (lower(format.szName) == name) return &format;
    return nullptr;
}

std::string ArrayFormatNames() {
    std::string names;
    for (const ArrayFormat& format : ArrayFormats()) names += (names.empty() ? "" : ", ") + std::string(format.szName);
    return names;
}

namespace {

// One entry of the rounds: a gene's unique probes, or a group's probes.
struct Unit {
    int iOrder = -1;                 // file order of the gene (group's first member); -1 unknown
    std::size_t iFirstRow = 0;       // its first row
    std::vector<std::size_t> vRows;  // its rows, best first
};

std::vector<std::string> SplitCommas(const std::string& text) {
    std::vector<std::string> parts;
    std::size_t from = 0;
    while (from <= text.size()) {
        const std::size_t comma = text.find(',', from);
        const std::size_t to = comma == std::string::npos ? text.size() : comma;
        if (to > from) parts.push_back(text.substr(from, to - from));
        if (comma == std::string::npos) break;
        from = comma + 1;
    }
    return parts;
}

}  // namespace

std::vector<ProbeFileRow> BudgetRows(const std::vector<ProbeFileRow>& rows, const ProbeBudget& budget,
                                     BudgetOutcome* pOutcome) {
    const std::size_t n = rows.size();
    if (!budget.Active()) {
        if (pOutcome) {
            *pOutcome = BudgetOutcome();
            pOutcome->nDesigned = pOutcome->nTaken = n;
        }
        return rows;
    }

    // The entries of the rounds, in file order.
    std::vector<Unit> vUnits;
    std::unordered_map<std::string, std::size_t> mapUnit;
    for (std::size_t i = 0; i < n; ++i) {
        const std::string key = (rows[i].bGroup ? "G" : "U") + rows[i].strTarget;
        const auto found = mapUnit.emplace(key, vUnits.size());
        if (found.second) vUnits.push_back(Unit{rows[i].iUnitOrder, i, {}});
        vUnits[found.first->second].vRows.push_back(i);
    }
    std::stable_sort(vUnits.begin(), vUnits.end(), [](const Unit& a, const Unit& b) {
        if (a.iOrder != b.iOrder) return a.iOrder < b.iOrder;
        return a.iFirstRow < b.iFirstRow;
    });
    std::size_t nLongest = 0;
    for (const Unit& unit : vUnits) nLongest = std::max(nLongest, unit.vRows.size());

    // Rounds: every entry's best, then every entry's second, ...; with the fill, the copies in the
    // same rounds until the budget is full.
    std::vector<std::size_t> vTimes(n, 0);  // copies of each row on the array, the probe itself included
    std::size_t nUsed = 0;
    for (std::size_t pass = 1; n > 0 && nUsed < budget.nFeatures; ++pass) {
        if (pass > 1 && budget.eFill != FillMode::kReplicate) break;
        for (std::size_t r = 0; r < nLongest && nUsed < budget.nFeatures; ++r)
            for (const Unit& unit : vUnits) {
                if (r >= unit.vRows.size()) continue;
                if (nUsed == budget.nFeatures) break;
                ++vTimes[unit.vRows[r]];
                ++nUsed;
            }
    }

    // The probes taken in report order, each followed by its copies, with the ids they have
    // without a budget.
    std::vector<ProbeFileRow> vOut;
    vOut.reserve(nUsed);
    std::size_t nTaken = 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (vTimes[i] == 0) continue;
        ++nTaken;
        const std::string id = rows[i].strId.empty() ? ProbeFileId(i + 1, n) : rows[i].strId;
        for (std::size_t copy = 1; copy <= vTimes[i]; ++copy) {
            vOut.push_back(rows[i]);
            vOut.back().strId = copy == 1 ? id : id + "_" + std::to_string(copy);
        }
    }

    if (pOutcome) {
        BudgetOutcome& outcome = *pOutcome;
        outcome = BudgetOutcome();
        outcome.nBudget = budget.nFeatures;
        outcome.nDesigned = n;
        outcome.nTaken = nTaken;
        outcome.nCopies = nUsed - nTaken;
        outcome.nFree = budget.nFeatures - nUsed;
        std::map<std::string, std::size_t> mapIndex;
        for (const Unit& unit : vUnits) {
            std::size_t nUnitTaken = 0;
            for (const std::size_t i : unit.vRows) nUnitTaken += vTimes[i] > 0 ? 1 : 0;
            const ProbeFileRow& first = rows[unit.iFirstRow];
            const std::vector<std::string> genes =
                first.bGroup ? SplitCommas(first.strMembers) : std::vector<std::string>{first.strTarget};
            for (const std::string& gene : genes) {
                const auto found = mapIndex.emplace(gene, outcome.vGeneProbes.size());
                if (found.second) outcome.vGeneProbes.emplace_back(gene, 0);
                outcome.vGeneProbes[found.first->second].second += nUnitTaken;
            }
        }
    }
    return vOut;
}

std::string WriteProbeFile(const std::string& strPath, ProbeFileFormat format, const std::vector<GeneRecord>& vGenes,
                           const DesignParams& params, const DesignResult& result, const ProbeBudget& budget,
                           std::vector<std::string>* pvWritten, std::size_t nProbesPerFile,
                           const TranscriptLayout* pLayout) {
    if (!budget.Active())
        return WriteProbeFile(strPath, format, vGenes, params, result, pvWritten, nProbesPerFile, pLayout);
    if (pvWritten) pvWritten->clear();
    if (strPath.empty()) return "No probe file name was given.";
    std::vector<ProbeFileRow> rows;
    const std::string bad = KeptProbeRows(vGenes, params, result, rows, pLayout);
    if (!bad.empty()) return "The probe file " + strPath + " was not written: " + bad + ".";
    return WriteProbeRows(strPath, format, params.iProbeLength, BudgetRows(rows, budget), pvWritten, nProbesPerFile,
                          OligoFormOf(params));
}

BudgetOutcome ApplyBudget(const std::vector<GeneRecord>& vGenes, const DesignParams& params, const DesignResult& result,
                          const ProbeBudget& budget) {
    BudgetOutcome outcome;
    std::vector<ProbeFileRow> rows;
    KeptProbeRows(vGenes, params, result, rows);
    BudgetRows(rows, budget, &outcome);
    return outcome;
}

std::string BudgetSummary(const BudgetOutcome& outcome, const ProbeBudget& budget, std::size_t nTargetGenes) {
    if (!budget.Active()) return std::string();
    std::string out = "Probe budget: " + std::to_string(outcome.nBudget) + " features";
    if (!budget.strArray.empty()) out += " (" + budget.strArray + ")";
    out += "; " + std::to_string(outcome.nTaken) + " of " + std::to_string(outcome.nDesigned) +
           " probes go to the probe files\n";

    // How many genes got 0, 1, 2, ... probes.
    std::map<std::size_t, std::size_t> mapCount;
    std::size_t nWithProbes = 0;
    for (const auto& [gene, count] : outcome.vGeneProbes) {
        if (count == 0) continue;
        ++mapCount[count];
        ++nWithProbes;
    }
    const std::size_t nZero = nTargetGenes > nWithProbes ? nTargetGenes - nWithProbes : 0;
    if (nZero > 0) mapCount[0] += nZero;
    out += "  probes per gene:";
    bool bFirst = true;
    for (const auto& [probes, genes] : mapCount) {
        out += (bFirst ? " " : ", ") + std::to_string(probes) + ": " + std::to_string(genes) +
               (genes == 1 ? " gene" : " genes");
        bFirst = false;
    }
    out += "\n";
    if (outcome.nCopies > 0)
        out += "  " + std::to_string(outcome.nCopies) + " features hold copies of the probes (--fill replicate)\n";
    if (outcome.nFree > 0)
        out += "  " + std::to_string(outcome.nFree) + (outcome.nFree == 1 ? " feature stays" : " features stay") +
               " free" + (budget.eFill == FillMode::kReplicate ? "" : " (--fill replicate fills them with copies)") +
               "\n";
    return out;
}

}  // namespace mirovel
