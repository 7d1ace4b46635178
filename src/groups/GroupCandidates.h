// Group candidate search: for one examined position of a gene without unique probes, ranks the
// other genes by closeness to the probe there and records every prefix of the ranking that forms
// an acceptable group (members close to the probe, every other gene far from it).
#pragma once

#include <cstdint>
#include <vector>

#include "compare/EditAligner.h"
#include "compare/StretchMemo.h"
#include "core/Platform.h"
#include "core/Records.h"
#include "design/DesignContext.h"
#include "design/DesignResult.h"
#include "design/GeneCopies.h"
#include "thermo/FreeEnergy.h"

namespace mirovel {


// Working state of the search for one gene (or one worker): the candidates found so far and the
// buffers reused from one position to the next. Not shared between threads.
class CGroupSearch {
public:
    // Candidates found, in position order and, per position, by increasing member count. The
    // per-gene loop hands them to AppendGroupCandidates once the gene is done.
    std::vector<GroupOligo> vCandidates;

    // Buffers of the search, reused from one position to the next.
    CEditAligner aligner{false};           // paths without their cells
    PathEnergyWork energy;                 // buffers of the paths' free energies
    std::vector<HitRecord> vRanked;        // the ranked row (its known ranks only, from known genes)
    // Per gene: its rank in vRanked, valid where vRankStamp holds the search's stamp (other genes
    // rank after every rank read), so that a search costs nothing per gene of the file.
    std::vector<std::int32_t> vRankOf;
    std::vector<std::uint32_t> vRankStamp;
    std::uint32_t iRankStamp = 0;
    // Contiguous matches of the probe with each gene, measured once per position; zero but for the
    // genes of vTouched, which are cleared again before the next measure.
    std::vector<std::int32_t> vGeneRun;    // per gene: longest run starting a run (0 when none)
    std::vector<std::uint8_t> vGeneFlags;  // per gene: listed in vTouched, shares an over-limit run
    std::vector<std::int32_t> vTouched;    // genes with a hit in the ten-base index
    // Free energies of the probe with each rank's stretch, computed once per position.
    std::vector<double> vRankEnergy;
    std::vector<std::uint8_t> vRankEnergyDone;
    std::vector<std::int32_t> vContMatch;  // per member rank of the current prefix
    // Screened variant: how many ranks the last search read (the gene itself included).
    int nRanksRead = 0;
    // Edit distances and free energies of the probe with stretches of bases, worked out once per
    // probe sequence and stretch: both are functions of the bases alone, and copies of one gene give
    // the same stretch many times over at a position and the same probe at that position of every
    // copy. Kept per distinct probe sequence across positions and genes while the gene table stays
    // in place; beyond kMaxMemoProbes probes all are forgotten at once (a forgotten value is worked
    // out again, so results never depend on what is kept).
    struct ProbeMemos {
        CStretchMemo<std::int32_t> distance;
        CStretchMemo<double> energy;
    };
    static constexpr std::size_t kMaxMemoProbes = 2048;
    CStretchMemo<std::int32_t> probeMemoIndex;  // probe bases -> index in vProbeMemos
    std::vector<ProbeMemos> vProbeMemos;        // the first nProbeMemos are in use
    std::size_t nProbeMemos = 0;
    const GeneRecord* pMemoGenes = nullptr;     // the gene table the memos point into
    std::size_t nMemoGenes = 0;
    ProbeMemos* pMemos = nullptr;               // the memos of the current position's probe
    // Screened search of a gene with copies (design/GeneCopies.h): its class (-1: none, nothing
    // checked), and whether no ranking so far gave a gene outside the class the score of the
    // class's genes. Ties in score are ordered by gene number, which relabelling the class does not
    // keep, so only then do the copies find the same candidates relabelled.
    const GeneCopies* pCopies = nullptr;
    std::int32_t iCopyClass = -1;
    bool bCopiesAlike = true;
};

// Whether gene j may be a member of a group candidate: a target without unique probes. A gene of
// several transcripts (a gene map) may be one even with unique probes: they often lie in exons
// that some of its transcripts lack, and those transcripts, each a gene of its own, would be
// members; so a paralog family keeps its group probes when its genes are designed per gene.
bool MayJoinGroup(const DesignContext& ctx, const std::vector<std::uint8_t>& vbyProbeFlags, std::int32_t j);

// Whether the group pass searches the starts of gene g although g has unique probes: a gene of
// several transcripts (a gene map) may be the one gene of a family close to all the others, and
// then the family's groups form only at its starts. Only starts where a gene without probes shares
// a run with the probe are searched (MarkGroupableStarts given the probe flags): the other groups
// would cover no gene without probes, and such groups are not taken (MayAcceptGroup).
bool IsGroupSearchedWithProbes(const DesignContext& ctx, const std::vector<std::uint8_t>& vbyProbeFlags, std::int32_t g);

// Ranks the row of position s of gene g and appends the group candidates of that position to
// work.vCandidates. The row holds one HitRecord per gene of the table, as the per-gene loop left
// it: the gene's own entry and, per other gene, the best word-hit score and start (screened
// variant) or the whole-gene distance and single best end position (exhaustive variant). The row
// itself is not changed; its order does not matter.
// vbyProbeFlags are the genes' probe flags after the unique pass (who may be a member:
// MayJoinGroup); a background gene (IsBackground) is no member either, and the members end before the
// first background rank. The free-energy diagnostics go to platform.
void SearchGroupCandidates(const DesignContext& ctx, const std::vector<std::uint8_t>& vbyProbeFlags, int g, int s,
                           const std::vector<HitRecord>& row, CGroupSearch& work, CPlatform& platform);

// The same search with a screened row of which only the first nExactRanks ranks are known to be
// exact (CWordHitScores::FillPartialRow: the genes below the floor read the floor's bound and sort
// after every known gene). Returns false, appending nothing, when the ranking would read a rank
// beyond them; the caller then gives the whole row.
bool SearchGroupCandidates(const DesignContext& ctx, const std::vector<std::uint8_t>& vbyProbeFlags, int g, int s,
                           const std::vector<HitRecord>& row, int nExactRanks, CGroupSearch& work, CPlatform& platform);

// The same search from the known genes alone (CWordHitScores::FillKnown): vKnown holds the exact
// entries of the genes scoring at least a floor, in gene order and without g; every other gene
// scores below all of them. Gives what the search on the whole row gives, at a cost that follows
// the known genes, not the file; returns false, appending nothing, when the ranking would read a
// gene that is not known.
bool SearchGroupCandidatesKnown(const DesignContext& ctx, const std::vector<std::uint8_t>& vbyProbeFlags, int g, int s,
                                const std::vector<HitRecord>& vKnown, CGroupSearch& work, CPlatform& platform);

// Appends one gene's candidates to result.vGroupCandidates. Called in gene order. Each candidate's
// members are put in gene order (as merging wants them) and its list is shared with the candidates
// of the result that have the same members (result.groupMemberLists), so that the copies of a gene,
// which find the same members at each position, hold one list per position and not one per copy.
// Candidates beyond the run's nGroupCandidateCapacity are kept; the notice about them is given once
// per run by NoteGroupCandidateOverflow.
void AppendGroupCandidates(DesignResult& result, std::vector<GroupOligo>&& vCandidates);

// Puts a candidate's members in gene order (stable; a list already in order is left as it is, shared
// or not).
void SortMembersByGene(GroupOligo& candidate);

// Shows the one "Too many" notice of a run when the group pass found more candidates than the
// capacity the run made room for; nothing otherwise. Called by MergeGroups.
void NoteGroupCandidateOverflow(const DesignContext& ctx, const DesignResult& result, CPlatform& platform);

}  // namespace mirovel
