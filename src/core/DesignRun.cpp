// The Design run: checks, range and thresholds, report header, word indexes, the unique and group
// passes, selection, the report sections, summary and the final message, in this fixed order.
#include <algorithm>
#include <chrono>

#include "core/MirovelDoc.h"
#include "core/TimeText.h"
#include "design/PerGeneDesign.h"
#include "design/Selection.h"
#include "groups/GroupProbes.h"
#include "groups/Merge.h"

namespace mirovel {
namespace {

// Room for group candidates: per gene half the average gene length plus 1000 (at least 4000),
// at most 2,000,000 in all.
std::int32_t GroupCandidateCapacity(std::uint32_t iTotalLength, std::uint32_t N) {
    std::uint32_t perGene = (iTotalLength / N) / 2u + 1000u;
    if (perGene < 4000u) perGene = 4000u;
    const std::uint64_t capacity = static_cast<std::uint64_t>(N) * perGene;
    return static_cast<std::int32_t>(std::min<std::uint64_t>(capacity, 2000000u));
}

void RunGenePass(CMirovelDoc& doc, bool bGroupPass) {
    if (doc.fnDesignGenes)
        doc.fnDesignGenes(doc, bGroupPass);
    else
        DesignGenes(doc, bGroupPass);
}

// Adds the wall time since the last call to one stage figure.
class CStageClock {
public:
    explicit CStageClock(DesignStageTimes& times) : times(times), last(std::chrono::steady_clock::now()) {}
    void Lap(double DesignStageTimes::*stage) {
        const auto now = std::chrono::steady_clock::now();
        times.*stage += std::chrono::duration<double>(now - last).count();
        last = now;
    }

private:
    DesignStageTimes& times;
    std::chrono::steady_clock::time_point last;
};

}  // namespace

DesignOutcome CMirovelDoc::OnDesign() {
    // 1. Genes loaded?
    if (vGenes.empty()) {
        Platform().MessageBox("No Valid Gene File Loaded.");
        return DesignOutcome::NoGenes;
    }
    const int N = static_cast<int>(vGenes.size());
    const int L = iProbeLength;

    // 2. Gene range.
    if (bAllSequences) {
        iFirstGeneIndex = 0;
        iEndGeneIndex = N;
    } else {
        iFirstGeneIndex = std::max(iFirstSequence - 1, 0);
        iEndGeneIndex = iLastSequence <= N ? iLastSequence : N;
    }

    // 3. Derived thresholds.
    iMinGroupDistance = L - (L * iMinGroupSimilarity) / 100;
    dMinNonTargetDistance = (100.0 - dMaxSimilarity) * L * 0.01;
    dMinProbeDistance = static_cast<double>(L - (L * iMaxProbeSimilarity) / 100);

    // 4. Start time.
    strTimeStarted = TimeTextNow();

    // 5. Open the report.
    outputFile.SetDocument(this);
    if (!outputFile.Open(OutputPath())) {
        Platform().MessageBox("Output File Creation Failed.");
        return DesignOutcome::OutputFailed;
    }

    stageTimes = DesignStageTimes();
    CStageClock clock(stageTimes);
    try {
        // 6. Header and parameters.
        outputFile.WriteHeader();
        clock.Lap(&DesignStageTimes::dReport);

        // 7-8. Word indexes and filter limits.
        BuildWordIndexes(*this);
        DeriveFilterLimits();
        clock.Lap(&DesignStageTimes::dWordIndex);

        // 9. Clear the previous results.
        std::vector<ProbeRecord>().swap(vProbes);
        nGroupCandidates = 0;
        std::vector<std::int32_t>().swap(vGroups);
        std::vector<GroupOligo>().swap(vGroupCandidates);

        // 10. Room for group candidates.
        nGroupCandidateCapacity =
            bClusterGroups ? GroupCandidateCapacity(iTotalLength, static_cast<std::uint32_t>(N)) : 0;

        // 11. No gene has probes yet.
        for (GeneRecord& gene : vGenes) gene.byProbeFlags = 0;

        // 12-13. Unique pass.
        outputFile.WriteUniqueProbesHead();
        clock.Lap(&DesignStageTimes::dReport);
        RunGenePass(*this, false);
        clock.Lap(&DesignStageTimes::dUniquePass);

        // 14. Unique pass over.
        SetCurrentGene(N);

        // 15. Group pass and merging.
        if (bClusterGroups) {
            Trace(Platform(), "Group\n");
            RunGenePass(*this, true);
            Trace(Platform(), "Merging\n");
            MergeGroups(*this);
            clock.Lap(&DesignStageTimes::dGroupPass);
        }

        // 16. Melting-temperature selection.
        SelectByTm(*this);

        // 17. Per-target picking over each run of adjacent records of one gene.
        const int nRecords = static_cast<int>(vProbes.size());
        for (int first = 0; first < nRecords;) {
            const int gene = vProbes[first].iGene;
            int end = first + 1;
            while (end < nRecords && vProbes[end].iGene == gene) ++end;
            PickProbes(*this, first, end, gene);
            first = end;
        }
        clock.Lap(&DesignStageTimes::dSelection);

        // 18. Unique probes.
        outputFile.WriteUniqueProbes();
        outputFile.WriteUniqueProbesEnd();
        clock.Lap(&DesignStageTimes::dReport);

        // 19. Group probes.
        if (bClusterGroups) {
            Trace(Platform(), "DesignGroups\n");
            DesignGroupProbes(*this);
            clock.Lap(&DesignStageTimes::dGroupDesign);
            outputFile.WriteGroups();
            // The group pass left the counter on the last gene it visited; the groups are done now.
            SetCurrentGene(N + 1);
        }

        // 20-21. Summary, genes without probes, close.
        ComputeSummary();
        outputFile.WriteSummary();
        outputFile.WriteGenesWithoutProbes();
        outputFile.Close();
        clock.Lap(&DesignStageTimes::dReport);
    } catch (const ReportWriteError& error) {
        outputFile.Abandon();
        Platform().MessageBox(error.what());
        return DesignOutcome::WriteFailed;
    }

    // 22-23. Done.
    SetCurrentGene(N + 1);
    Platform().MessageBox("Probes designed.");
    return DesignOutcome::Completed;
}

}  // namespace mirovel
