#include "check/ProbeCheck.h"

#include <algorithm>
#include <charconv>
#include <functional>

#include "compare/WordIndex.h"
#include "core/ParamTable.h"
#include "thermo/MeltingTemp.h"

namespace mirovel {
namespace {

// The genes a probe is meant for. A name that is no gene but reads "GR_X" with X a gene stands for
// the group the design named after its first member X.
void ResolveTargets(const ProbeEntry& probe, const CGeneNames& names, ProbeCheck& check) {
    std::vector<std::string> vNames = probe.vTargetNames;
    check.strTarget = probe.strTarget;
    if (probe.bTargetFromId) {
        check.strTarget = TargetNameFromId(probe.strId, names);
        vNames = {check.strTarget};
    }
    if (check.strTarget.empty()) {
        for (const std::string& name : vNames) check.strTarget += (check.strTarget.empty() ? "" : ",") + name;
    }
    for (const std::string& name : vNames) {
        const std::vector<std::int32_t>* genes = names.Find(name);
        if (genes == nullptr && name.compare(0, 3, "GR_") == 0) genes = names.Find(name.substr(3));
        if (genes == nullptr)
            check.vMissingTargets.push_back(name);
        else
            check.vTargetGenes.insert(check.vTargetGenes.end(), genes->begin(), genes->end());
    }
    std::sort(check.vTargetGenes.begin(), check.vTargetGenes.end());
    check.vTargetGenes.erase(std::unique(check.vTargetGenes.begin(), check.vTargetGenes.end()), check.vTargetGenes.end());
}

// 1-based starts of every occurrence of the probe in the gene, overlapping ones included.
std::vector<std::int32_t> Occurrences(const std::vector<BaseCode>& probe, const std::vector<BaseCode>& gene) {
    std::vector<std::int32_t> starts;
    const std::boyer_moore_horspool_searcher searcher(probe.begin(), probe.end());
    for (auto it = gene.begin();;) {
        it = std::search(it, gene.end(), searcher);
        if (it == gene.end()) break;
        starts.push_back(static_cast<std::int32_t>(it - gene.begin()) + 1);
        ++it;
    }
    return starts;
}

// Two decimals and a point whatever the process locale, as the report writes them.
std::string Fixed2(double value) {
    char buffer[400];
    const std::to_chars_result r = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 2);
    if (r.ec != std::errc()) return std::string();
    return std::string(buffer, r.ptr);
}

std::string JoinNumbers(const std::vector<std::int32_t>& values) {
    std::string text;
    for (const std::int32_t v : values) text += (text.empty() ? "" : ",") + std::to_string(v);
    return text;
}

std::string JoinGenes(const std::vector<GeneRecord>& vGenes, const std::vector<std::int32_t>& vIndices) {
    std::string text;
    for (const std::int32_t g : vIndices)
        text += (text.empty() ? "" : ",") + vGenes[static_cast<std::size_t>(g)].strName;
    return text;
}

}  // namespace

const char* VerdictName(CheckVerdict eVerdict) {
    switch (eVerdict) {
        case CheckVerdict::kUnique: return "unique";
        case CheckVerdict::kShared: return "shared";
        case CheckVerdict::kCrossHybridises: return "cross_hybridises";
        case CheckVerdict::kTargetMissing: return "target_missing";
        case CheckVerdict::kBadLength: return "bad_length";
    }
    return "";
}

std::vector<ProbeCheck> CheckProbeSet(const std::vector<GeneRecord>& vGenes, const std::vector<ProbeEntry>& vProbes,
                                      const DesignParams& params, const CheckRunOptions& options, CPlatform& platform) {
    // The probe lengths a design accepts; the aligner takes at most 128 bases.
    const ParamField& lengthField = *FindParamField("iProbeLength");
    const std::int32_t iMinLength = static_cast<std::int32_t>(lengthField.dMin);
    const std::int32_t iMaxLength = static_cast<std::int32_t>(lengthField.dMax);

    const CGeneNames names(vGenes);
    std::vector<ProbeCheck> vChecks(vProbes.size());
    std::vector<std::vector<BaseCode>> vCodes(vProbes.size());
    std::vector<std::size_t> vMeasured;
    for (std::size_t i = 0; i < vProbes.size(); ++i) {
        ProbeCheck& check = vChecks[i];
        ResolveTargets(vProbes[i], names, check);
        check.iLength = static_cast<std::int32_t>(vProbes[i].strSequence.size());
        if (check.iLength < iMinLength || check.iLength > iMaxLength) {
            check.eVerdict = CheckVerdict::kBadLength;
            continue;
        }
        check.bMeasured = true;
        std::vector<BaseCode>& codes = vCodes[i];
        for (const char c : vProbes[i].strSequence) codes.push_back(EncodeBase(c));
        for (const std::int32_t g : check.vTargetGenes)
            check.vPositions.push_back(Occurrences(codes, vGenes[static_cast<std::size_t>(g)].vSequence));
        check.dTm = ProbeTm(codes, 0, codes.size(), ConditionsOf(params));
        const auto gc = std::count_if(codes.begin(), codes.end(), [](BaseCode b) { return b == kBaseG || b == kBaseC; });
        check.iGCPercent = static_cast<std::int32_t>(gc * 100 / check.iLength);
        vMeasured.push_back(i);
    }
    if (vMeasured.empty()) return vChecks;

    // The measures of the exhaustive design against every gene but the targets, with the
    // ten-base index of the genes (the word index of iWordLength comes with it).
    const GeneIndex index = BuildWordIndexes(vGenes, params.iWordLength);
    std::vector<MeasureProbe> vMeasureProbes(vMeasured.size());
    for (std::size_t k = 0; k < vMeasured.size(); ++k) {
        vMeasureProbes[k].vBases = std::move(vCodes[vMeasured[k]]);
        vMeasureProbes[k].vTargetGenes = vChecks[vMeasured[k]].vTargetGenes;
    }
    MeasureRunOptions measureOptions;
    measureOptions.iThreads = options.iThreads;
    measureOptions.eSimdKernel = options.eSimdKernel;
    std::vector<ProbeMeasures> vMeasures =
        MeasureProbes(vGenes, index.tenmerIndex, params, vMeasureProbes, measureOptions, platform);

    for (std::size_t k = 0; k < vMeasured.size(); ++k) {
        ProbeCheck& check = vChecks[vMeasured[k]];
        ProbeMeasures& m = vMeasures[k];
        check.iMinDistance = m.iMinDistance;
        check.iClosestGene = m.iClosestGene;
        check.dFreeEnergy = m.dFreeEnergy;
        check.iMaxContMatch = m.iMaxContMatch;
        check.byFailed = m.byFailed;
        check.vSharedGenes = std::move(m.vSharedGenes);
        check.vFailingGenes = std::move(m.vFailingGenes);
        if (!check.vMissingTargets.empty())
            check.eVerdict = CheckVerdict::kTargetMissing;
        else if (check.vFailingGenes.empty())
            check.eVerdict = CheckVerdict::kUnique;
        else if (!check.vSharedGenes.empty())
            check.eVerdict = CheckVerdict::kShared;
        else
            check.eVerdict = CheckVerdict::kCrossHybridises;
    }
    return vChecks;
}

std::string FormatCheckTable(const std::vector<GeneRecord>& vGenes, const std::vector<ProbeEntry>& vProbes,
                             const std::vector<ProbeCheck>& vChecks) {
    std::string out =
        "probe_id\ttarget\tverdict\tfound\tpositions\tlength\ttm\tgc_percent\tmax_similarity\tmin_distance"
        "\tclosest_gene\tfree_energy\tmax_contiguous_match\tfailed\tgenes\tsequence\n";
    for (std::size_t i = 0; i < vChecks.size() && i < vProbes.size(); ++i) {
        const ProbeCheck& c = vChecks[i];
        std::string found, positions, tm, gc, similarity, distance, closest, energy, contMatch, failed, genes;
        if (c.bMeasured) {
            std::size_t nFound = 0;
            for (std::size_t t = 0; t < c.vTargetGenes.size(); ++t) {
                if (c.vPositions[t].empty()) continue;
                ++nFound;
                std::string starts = JoinNumbers(c.vPositions[t]);
                if (c.vTargetGenes.size() > 1)
                    starts = vGenes[static_cast<std::size_t>(c.vTargetGenes[t])].strName + ":" + starts;
                positions += (positions.empty() ? "" : ";") + starts;
            }
            found = nFound == 0 ? "no" : nFound == c.vTargetGenes.size() ? "yes" : "partial";
            tm = std::to_string(static_cast<int>(c.dTm));
            gc = std::to_string(c.iGCPercent);
            if (c.iClosestGene >= 0) {
                similarity = Fixed2(static_cast<double>(c.iLength - c.iMinDistance) / c.iLength);
                distance = std::to_string(c.iMinDistance);
                closest = vGenes[static_cast<std::size_t>(c.iClosestGene)].strName;
                energy = Fixed2(c.dFreeEnergy);
            }
            contMatch = std::to_string(c.iMaxContMatch);
            for (const auto& [bit, szName] : {std::pair<std::uint8_t, const char*>{kFailsDistance, "distance"},
                                             {kFailsFreeEnergy, "free_energy"},
                                             {kFailsContMatch, "contiguous_match"}})
                if (c.byFailed & bit) failed += (failed.empty() ? "" : ",") + std::string(szName);
        }
        if (c.eVerdict == CheckVerdict::kShared) genes = JoinGenes(vGenes, c.vSharedGenes);
        if (c.eVerdict == CheckVerdict::kCrossHybridises) genes = JoinGenes(vGenes, c.vFailingGenes);
        if (c.eVerdict == CheckVerdict::kTargetMissing)
            for (const std::string& name : c.vMissingTargets) genes += (genes.empty() ? "" : ",") + name;
        out += vProbes[i].strId + '\t' + c.strTarget + '\t' + VerdictName(c.eVerdict) + '\t' + found + '\t' +
               positions + '\t' + std::to_string(c.iLength) + '\t' + tm + '\t' + gc + '\t' + similarity + '\t' +
               distance + '\t' + closest + '\t' + energy + '\t' + contMatch + '\t' + failed + '\t' + genes + '\t' +
               vProbes[i].strSequence + '\n';
    }
    return out;
}

}  // namespace mirovel
