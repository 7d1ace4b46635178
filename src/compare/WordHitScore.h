// Word-hit scores of one gene being designed: for every other gene j and target start t, how well
// the words of the probe window at s line up with the words of the window of j at t, kept in one
// flat counter array by diagonal (t - s) and updated as the probe start s moves along the gene.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/Records.h"
#include "input/GeneRecord.h"

namespace mirovel {

class CWordIndex;
struct GeneIndex;
class CSparseHitScores;

// How the best target starts are found. kDense scans every counter of every other gene at each
// read (the plain reference); kSparse lists the counters that reach a floor score as they change
// (CSparseHitScores), so that a partial row, exact for the genes near the top, costs no scan of
// the file. Both give the same values wherever they give a value.
enum class HitScoreMethod { kDense, kSparse };

// Where the per-diagonal entries of a query gene of length n lie in one flat array: gene j's
// diagonal d (target start minus probe start, -n .. length(j)) at vBase[j] + d, with
// vBase[j] = (n + 1) * (j + 1) + iSeqOffset(j); vMaxStart[j] = length(j) - L, the last kept target
// start; iSlots entries in all. Entries of different genes never overlap.
struct DiagonalLayout {
    std::vector<std::int64_t> vBase;
    std::vector<std::int32_t> vMaxStart;
    std::int64_t iSlots = 0;
};
DiagonalLayout MakeDiagonalLayout(const std::vector<GeneRecord>& genes, const GeneIndex& index, std::int32_t n,
                                  std::int32_t L);

// The best target start of one gene and its score.
struct WordHitBest {
    std::int32_t iScore = 0;
    std::int32_t iStart = -1;
};

// The score table of one query gene. Reads the document's gene table and word index (which must
// stay unchanged while the object lives) and owns its counters, so one object per gene can run on
// its own thread.
//
// Score of target start t of gene j for the probe window [s, s + L): the sum, over every word of
// the window at offset o (0 .. L - W) that has a code, and every hit (j, p) of that code, of
// L - 10 * |u - o| with u = p - t, counted when 0 <= u <= L - W and |u - o| <= 3. Hits in the
// query gene do not count; target starts beyond length(j) - L are not kept.
//
// The method is chosen at construction (sparse by default); every read gives the same values with
// either. With kSparse the counters and best starts live in a CSparseHitScores that this object
// forwards to.
class CWordHitScores {
public:
    // Table for the query gene iGene and probe length iProbeLength over the gene index of genes
    // (its word length); the index must stay unchanged while the object lives.
    CWordHitScores(const std::vector<GeneRecord>& genes, const GeneIndex& index, std::int32_t iProbeLength,
                   std::int32_t iGene, HitScoreMethod method = HitScoreMethod::kSparse);
    ~CWordHitScores();
    CWordHitScores(CWordHitScores&&) noexcept;
    CWordHitScores& operator=(CWordHitScores&&) = delete;

    HitScoreMethod Method() const { return pSparse ? HitScoreMethod::kSparse : HitScoreMethod::kDense; }

    // Rows read later keep the genes down to rank nRanks known where they can (sparse method; the
    // dense rows are always whole). Until the next SetQuery.
    void WantRanks(std::size_t nRanks);

    // Makes the table serve gene iGene from its first start, as if newly built for it (the
    // sparse method reuses its counts; the dense reference builds its array again).
    void SetQuery(std::int32_t iGene);

    // Brings the table to probe start s (0 .. n - L): filled from scratch at the first call (or
    // when s goes back), then updated one start at a time.
    void AdvanceTo(std::int32_t s);

    // The probe start the table currently holds; -1 before the first AdvanceTo.
    std::int32_t Position() const;
    std::int32_t QueryGene() const { return iQuery; }

    // Score of target start t (any t with 0 <= t <= length(j) - L) of gene j at the current start.
    std::int32_t Score(std::int32_t j, std::int32_t t) const;

    // The best target start of gene j at the current start: the highest score over
    // t = 0 .. length(j) - L - 1, the smallest t among equal scores; (INT_MIN, -1) when there is
    // no such t, (INT_MAX, -1) for the query gene itself.
    WordHitBest BestStart(std::int32_t j) const;

    // Sets iWordScore, iPosition and iOtherGene of pRow[j] for every gene j of the table from
    // BestStart(j); iDistance is left as it is. pRow holds one entry per gene.
    void FillHitRow(HitRecord* pRow);

    // The row as far as it is known without a scan of the whole file: every gene whose best score
    // is at least the returned floor F has its exact entry, every other gene F - 1 (a bound on its
    // score) and start -1, but for the query gene and genes without a scanned start, which are
    // exact. Returns INT_MIN when the whole row is exact (always with the dense method).
    std::int32_t FillPartialRow(HitRecord* pRow);

    // The same knowledge as FillPartialRow without the genes it only bounds: vKnown gets the exact
    // entries of the genes scoring at least the returned floor, in gene order (the query gene not
    // among them). Returns INT_MIN with the whole row (every gene, in gene order) when the row is
    // exact, as FillHitRow gives it. With bRaise, the floor may rise for the next reads when the
    // known genes reach the ranks it keeps (the screen of the unique pass); the group pass keeps
    // it, since a floor raised to the ranks of one start leaves the family's next start short.
    std::int32_t FillKnown(std::vector<HitRecord>& vKnown, bool bRaise = true);

    // Lowers the floor of the partial rows to iWanted (at least 1), so that the next FillKnown or
    // FillPartialRow knows every gene scoring that much; the cost follows the window's hits. False
    // when the floor is not above iWanted or there is none (always with the dense method).
    bool LowerFloor(std::int32_t iWanted);

    // Number of genes of the table (entries of a whole row).
    std::int32_t GeneCount() const { return nGenes; }

    // First counter of gene j: (n + 1) * (j + 1) + iSeqOffset(j); the counter of target start t
    // at probe start s is SlotBase(j) + t - s.
    std::int64_t SlotBase(std::int32_t j) const { return vBase[j]; }
    // The dense method's counter array (empty with the sparse method, which packs its own).
    const std::vector<std::int32_t>& Counters() const { return vCounters; }

private:
    std::int32_t CurrentStart() const {
        const std::int32_t s = Position();
        return s < 0 ? 0 : s;
    }
    // Adds iSign times the contributions of the word at position x of the query gene (offset
    // o = x - s in the window at s) for the target offsets u = uLo .. uHi.
    void ApplyWord(std::int32_t x, std::int32_t s, std::int32_t uLo, std::int32_t uHi, std::int32_t iSign);
    void Fill();                    // the table at s = 0, from the sum
    void Step(std::int32_t s);      // from s to s + 1
    void SetDenseQuery(std::int32_t iGene);

    const std::vector<GeneRecord>& genes;
    const GeneIndex& index;
    const CWordIndex& wordIndex;
    std::int32_t nGenes = 0;
    std::vector<std::int32_t> vQueryCodes;      // word codes of the query gene (WordCodes)
    const std::int32_t* pQueryCodes = nullptr;  // vQueryCodes.data()
    std::int32_t iQuery = 0;
    std::int32_t n = 0;       // length of the query gene
    std::int32_t iL = 0;      // probe length
    std::int32_t iM = 0;      // L - W: offset of the last word of a window (negative: no word)
    std::int32_t iPos = -1;
    std::vector<std::int64_t> vBase;      // per gene: SlotBase
    std::vector<std::int32_t> vMaxStart;  // per gene: length - L, the last kept target start
    std::vector<std::int32_t> vCounters;   // dense method only
    std::unique_ptr<CSparseHitScores> pSparse;  // sparse method only
};

}  // namespace mirovel
