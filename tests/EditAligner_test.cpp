/*
 * These tests check CEditAligner and ProbeMasks against a plain dynamic-programming table for the
 * edit distance of a whole probe against any stretch of a window, with free start and end in the
 * window. The table is also walked back to give every co-optimal alignment, which the aligner's
 * Paths must reproduce in the same order. The checks cover distance, end columns and paths, the
 * limit on branching, and the paths of an aligner that keeps no cells. One aligner is reused
 * across many sizes, and rejected inputs must leave its previous result in place.
 */
#include "compare/EditAligner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <utility>
#include <vector>

#ifdef MIROVEL_HAVE_EDLIB
#include <edlib.h>
#endif

namespace mirovel {
namespace {

using Codes = std::vector<BaseCode>;
using Pairs = std::vector<std::pair<std::int32_t, std::int32_t>>;

Codes Encode(const std::string& text) {
    Codes codes;
    for (char c : text) codes.push_back(EncodeBase(c));
    return codes;
}

// Plain dynamic programming: D[0][j] = 0 (free start in the window), D[i][0] = i, unit costs.
struct Matrix {
    // m is the probe length (rows) and n is the window length (columns); the table has (m + 1) ×
    // (n + 1) entries.
    std::int32_t m, n;
    std::vector<std::int32_t> d;
    // The table is stored row-major with rows n + 1 wide, so i runs over 0..m and j over 0..n.
    std::int32_t& at(std::int32_t i, std::int32_t j) { return d[static_cast<std::size_t>(i) * (n + 1) + j]; }
};

// Row 0 stays zero so an alignment may start at any window column, and column 0 counts i unmatched
// probe bases. For example, probe A against window CA gives D[1][1] = 1 and D[1][2] = D[0][1] + 0
// = 0.
Matrix ReferenceMatrix(const Codes& probe, const Codes& window) {
    Matrix mat{static_cast<std::int32_t>(probe.size()), static_cast<std::int32_t>(window.size()), {}};
    mat.d.assign(static_cast<std::size_t>(mat.m + 1) * (mat.n + 1), 0);
    for (std::int32_t i = 1; i <= mat.m; ++i) {
        mat.at(i, 0) = i;
        for (std::int32_t j = 1; j <= mat.n; ++j) {
            // Codes are compared directly, so N matches only N; the worked case with ANNA relies
            // on this.
            const std::int32_t sub = mat.at(i - 1, j - 1) + (probe[i - 1] == window[j - 1] ? 0 : 1);
            mat.at(i, j) = std::min({sub, mat.at(i - 1, j) + 1, mat.at(i, j - 1) + 1});
        }
    }
    return mat;
}

std::int32_t ReferenceDistance(Matrix& mat) {
    // Starting from m, which is D[m][0], gives an empty window the distance m, as the last test
    // expects.
    std::int32_t best = mat.m;  // free end: minimum over the last row
    for (std::int32_t j = 0; j <= mat.n; ++j) best = std::min(best, mat.at(mat.m, j));
    return best;
}

// The traceback's walk, read from the plain matrix instead of the bit vectors.
std::vector<AlignPath> ReferencePaths(const Codes& probe, const Codes& window, Matrix& mat, std::size_t cap) {
    // Seeds are the last-row columns 1..n holding the best value, in increasing column order.
    // Column 0 is never a seed, so an empty window yields no paths, and seeds are not limited by
    // the cap.
    const std::int32_t best = ReferenceDistance(mat);
    std::vector<AlignPath> paths;
    for (std::int32_t j = 1; j <= mat.n; ++j)
        if (mat.at(mat.m, j) == best) paths.push_back(AlignPath{{}, mat.m, j, {}});
    // Each pass moves every unfinished path one step, and the loop stops once all paths have
    // reached row 0. Copies appended during a pass are still reached in that same pass, because
    // the loop rereads paths.size().
    for (bool moved = true; moved;) {
        moved = false;
        for (std::size_t p = 0; p < paths.size(); ++p) {
            const std::int32_t r = paths[p].iRow, k = paths[p].iColumn;
            if (r == 0) continue;
            moved = true;
            // The last probe base is recorded at column k without consulting the table, even when
            // k is 0. That gives the overhang pair (1, 0) seen in the GC/AT case.
            if (r == 1) {
                paths[p].vCells.emplace_back(1, k);
                paths[p].vColumns.emplace_back(1, k);
                paths[p].iRow = 0;
                continue;
            }
            std::vector<char> steps;
            // A matching base forces the diagonal step. Otherwise every neighbour that accounts
            // for the cost with +1 is a choice, tried in the order diagonal, vertical, horizontal.
            // A mismatch always has at least one such choice.
            if (k > 0 && probe[r - 1] == window[k - 1]) {
                steps.push_back('d');
            } else {
                if (k > 0 && mat.at(r, k) == mat.at(r - 1, k - 1) + 1) steps.push_back('d');
                if (mat.at(r, k) == mat.at(r - 1, k) + 1) steps.push_back('v');
                if (k > 0 && mat.at(r, k) == mat.at(r, k - 1) + 1) steps.push_back('h');
            }
            // Each step records the current cell, then one pair: (r, k) for a diagonal step, (r,
            // -1) for a probe base against a gap, and (-1, k) for an extra window base.
            auto apply = [](AlignPath& path, char step) {
                const std::int32_t rr = path.iRow, kk = path.iColumn;
                path.vCells.emplace_back(rr, kk);
                if (step == 'd') path.vColumns.emplace_back(rr, kk), --path.iRow, --path.iColumn;
                if (step == 'v') path.vColumns.emplace_back(rr, -1), --path.iRow;
                if (step == 'h') path.vColumns.emplace_back(-1, kk), --path.iColumn;
            };
            // Alternative steps become copies appended at the end, taken before the original moves
            // so that they branch from the same cell. Once the list holds cap paths, no further
            // copies are made.
            for (std::size_t s = 1; s < steps.size(); ++s) {
                if (paths.size() >= cap) break;
                AlignPath copy = paths[p];
                apply(copy, steps[s]);
                paths.push_back(copy);
            }
            // The original path keeps its place and takes the first choice.
            apply(paths[p], steps[0]);
        }
    }
    return paths;
}

// Every path is a complete optimal alignment: each probe position m..1 once, window positions
// consecutive and falling, and its cost (gaps, mismatches, the overhang column) equals the distance.
void ExpectValidPaths(const std::vector<AlignPath>& paths, const Codes& probe, const Codes& window,
                      std::int32_t distance) {
    const auto m = static_cast<std::int32_t>(probe.size());
    for (const AlignPath& path : paths) {
        ASSERT_EQ(path.iRow, 0);
        ASSERT_EQ(path.vCells.size(), path.vColumns.size());
        // The probe index counts down from m. lastWindow stays -1 until the first pair that names
        // a window column.
        std::int32_t nextProbe = m, lastWindow = -1, cost = 0;
        for (const auto& [p, w] : path.vColumns) {
            if (p >= 1) {
                ASSERT_EQ(p, nextProbe--);
            }
            if (w >= 1) {
                // Window columns must fall by exactly one between pairs that name one, with gap
                // pairs skipped.
                if (lastWindow != -1) {
                    ASSERT_EQ(w, lastWindow - 1);
                }
                lastWindow = w;
            }
            // A match costs 0; a mismatch, a gap, or the column-0 overhang each cost 1.
            cost += (p >= 1 && w >= 1) ? (probe[p - 1] == window[w - 1] ? 0 : 1) : 1;
        }
        EXPECT_EQ(nextProbe, 0);
        EXPECT_EQ(cost, distance);
    }
}

#ifdef MIROVEL_HAVE_EDLIB
// Codes are turned back into letters and aligned in edlib's infix mode, whose free gaps at both
// ends of the target mirror row 0 and the last-row minimum. A limit of -1 asks for the exact
// distance.
std::int32_t EdlibDistance(const Codes& probe, const Codes& window) {
    std::string q, t;
    for (BaseCode c : probe) q.push_back(BaseLetter(c));
    for (BaseCode c : window) t.push_back(BaseLetter(c));
    EdlibAlignResult r = edlibAlign(q.data(), static_cast<int>(q.size()), t.data(), static_cast<int>(t.size()),
                                    edlibNewAlignConfig(-1, EDLIB_MODE_HW, EDLIB_TASK_DISTANCE, nullptr, 0));
    const std::int32_t d = r.editDistance;
    edlibFreeAlignResult(r);
    return d;
}
#endif

// Random codes with about one N in sixteen.
Codes RandomCodes(std::mt19937& rng, std::int32_t n) {
    Codes codes(static_cast<std::size_t>(n));
    // The second rng() draw happens only when the first does not pick N, so other bases are one of
    // codes 0..3.
    for (auto& c : codes) c = static_cast<BaseCode>(rng() % 16 == 0 ? kBaseN : rng() % 4);
    return codes;
}

// A window holding a mutated copy of the probe somewhere, so distances are small and alignments real.
Codes WindowAround(std::mt19937& rng, const Codes& probe, std::int32_t n) {
    Codes window = RandomCodes(rng, n);
    Codes copy;
    for (BaseCode c : probe) {
        // Each probe base is dropped with chance 1/20, preceded by a random code with chance 1/20,
        // or replaced by a random code with chance 1/20.
        const unsigned roll = rng() % 20;
        if (roll == 0) continue;                                       // deletion
        if (roll == 1) copy.push_back(static_cast<BaseCode>(rng() % 5));  // insertion
        copy.push_back(roll == 2 ? static_cast<BaseCode>(rng() % 5) : c);  // substitution or copy
    }
    // A copy longer than the window is not planted, so short windows such as m / 2 stay fully
    // random.
    if (copy.size() <= window.size()) {
        // The offset at lies in 0..n − copy.size(), so the copy always fits inside the window.
        const std::size_t at = rng() % (window.size() - copy.size() + 1);
        std::copy(copy.begin(), copy.end(), window.begin() + static_cast<std::ptrdiff_t>(at));
    }
    return window;
}

TEST(EditAligner, DistancesAndEndColumnsMatchDynamicProgramming) {
    // A fixed seed makes every failing case repeatable.
    std::mt19937 rng(20240611);
    CEditAligner aligner;  // one aligner throughout: buffers are reused across sizes
    // Lengths straddle 64 and reach 128, the longest probe the aligner accepts according to the
    // rejection test.
    const std::int32_t probeLengths[] = {1, 2, 7, 33, 63, 64, 65, 90, 127, 128};
    for (std::int32_t m : probeLengths) {
        // Window lengths include empty, one base, shorter than the probe, slightly longer, much
        // longer, and 1200.
        const std::int32_t windowLengths[] = {0, 1, 2, m / 2, m + 10, 3 * m + 5, 1200};
        for (std::int32_t n : windowLengths) {
            for (int trial = 0; trial < 4; ++trial) {
                const Codes probe = RandomCodes(rng, m);
                const Codes window = trial % 2 ? WindowAround(rng, probe, n) : RandomCodes(rng, n);
                Matrix mat = ReferenceMatrix(probe, window);
                const std::int32_t expected = ReferenceDistance(mat);
                SCOPED_TRACE("m=" + std::to_string(m) + " n=" + std::to_string(n) + " trial=" + std::to_string(trial));

                // AlignDistance must return the distance and also leave it in iScore; Align must
                // agree with it.
                EXPECT_EQ(aligner.AlignDistance(probe.data(), m, window.data(), n), expected);
                EXPECT_EQ(aligner.iScore, expected);
                ASSERT_EQ(aligner.Align(probe.data(), m, window.data(), n, 12345), expected);
                // The expected end columns are those in 1..n whose last-row value equals the
                // distance, listed in increasing order.
                std::vector<std::int32_t> ends;
                for (std::int32_t j = 1; j <= n; ++j)
                    if (mat.at(m, j) == expected) ends.push_back(j);
                EXPECT_EQ(aligner.EndColumns(), ends);

                // ProbeMasks built from the same probe must give the same distance independently
                // of the aligner.
                ProbeMasks masks;
                ASSERT_TRUE(masks.Build(probe.data(), m));
                EXPECT_EQ(masks.Distance(window.data(), n), expected);
#ifdef MIROVEL_HAVE_EDLIB
                if (n > 0) {
                    EXPECT_EQ(EdlibDistance(probe, window), expected);
                }
#endif
            }
        }
    }
}

// Distances computed over several windows in one call must equal the one-at-a-time reference for
// each window.
TEST(EditAligner, ManyWindowsAtOnceMatchOneByOne) {
    std::mt19937 rng(5);
    for (std::int32_t m : {1, 40, 64, 65, 128}) {
        const Codes probe = RandomCodes(rng, m);
        std::vector<Codes> windows;
        // Short and long windows mixed, odd count, lengths 0 and 1 included.
        for (std::int32_t n : {0, 1, m + 10, 7, 900, m + 10, 3, 2 * m, 1500})
            windows.push_back(n % 2 ? WindowAround(rng, probe, n) : RandomCodes(rng, n));
        std::vector<const BaseCode*> pointers;
        std::vector<std::int32_t> lengths, expected;
        for (const Codes& w : windows) {
            pointers.push_back(w.data());
            lengths.push_back(static_cast<std::int32_t>(w.size()));
            Matrix mat = ReferenceMatrix(probe, w);
            expected.push_back(ReferenceDistance(mat));
        }
        ProbeMasks masks;
        ASSERT_TRUE(masks.Build(probe.data(), m));
        // The -7 prefill makes any entry the batch call leaves unwritten show up as a mismatch.
        std::vector<std::int32_t> distances(windows.size(), -7);
        masks.Distances(pointers.data(), lengths.data(), windows.size(), distances.data());
        EXPECT_EQ(distances, expected) << "m=" << m;
    }
}

// The aligner's paths must equal the reference walk pair for pair, in the same order, with the
// reference capped at kMaxPaths.
TEST(EditAligner, PathsMatchTheWalkOverThePlainMatrix) {
    std::mt19937 rng(77);
    CEditAligner aligner;
    const std::int32_t probeLengths[] = {1, 2, 5, 20, 64, 65, 100, 128};
    for (std::int32_t m : probeLengths) {
        for (int trial = 0; trial < 12; ++trial) {
            // n ranges from 0 to 2m + 11, so empty and shorter-than-probe windows occur.
            const std::int32_t n = static_cast<std::int32_t>(rng() % (2 * m + 12));
            Codes probe = RandomCodes(rng, m);
            if (trial % 3 == 0)  // repetitive probe: many co-optimal alignments
                for (std::int32_t i = 0; i < m; ++i) probe[i] = static_cast<BaseCode>(i % 2);
            const Codes window = trial % 2 ? WindowAround(rng, probe, n) : RandomCodes(rng, n);
            Matrix mat = ReferenceMatrix(probe, window);
            SCOPED_TRACE("m=" + std::to_string(m) + " n=" + std::to_string(n) + " trial=" + std::to_string(trial));

            // Half the time the columns come lazily after a distance-only alignment.
            const std::int32_t d = trial % 4 == 1 ? aligner.AlignDistance(probe.data(), m, window.data(), n)
                                                  : aligner.Align(probe.data(), m, window.data(), n, 0);
            // After AlignDistance, Paths has to build the columns itself on this first call.
            const std::vector<AlignPath>& paths = aligner.Paths();
            const std::vector<AlignPath> expected = ReferencePaths(probe, window, mat, CEditAligner::kMaxPaths);
            ASSERT_EQ(paths.size(), expected.size());
            for (std::size_t p = 0; p < paths.size(); ++p) {
                EXPECT_EQ(paths[p].vColumns, expected[p].vColumns) << "path " << p;
                EXPECT_EQ(paths[p].vCells, expected[p].vCells) << "path " << p;
            }
            ExpectValidPaths(paths, probe, window, d);
            EXPECT_EQ(&aligner.Paths(), &paths);  // later calls return the same list
            EXPECT_EQ(aligner.Paths().size(), expected.size());
        }
    }
}

// The paths of an aligner that keeps no cells are the same; and what each path says it shares with
// an earlier one (its first columns in alignment order, from a walk copied at the same cell; its
// last ones, from the path it branched from) is so.
TEST(EditAligner, PathsWithoutCellsAndWhatTheyShare) {
    // withoutCells is built with false and must give the same columns and sharing fields while
    // leaving every vCells empty.
    std::mt19937 rng(2026);
    CEditAligner withCells, withoutCells(false);
    int nSharedStarts = 0, nBranches = 0;
    for (int trial = 0; trial < 300; ++trial) {
        // m ranges from 5 to 128, and n is m plus 0..19.
        const std::int32_t m = 5 + static_cast<std::int32_t>(rng() % 124);
        const std::int32_t n = m + static_cast<std::int32_t>(rng() % 20);
        const Codes probe = RandomCodes(rng, m);
        const Codes window = trial % 3 == 0 ? WindowAround(rng, probe, n) : RandomCodes(rng, n);
        SCOPED_TRACE("m=" + std::to_string(m) + " n=" + std::to_string(n) + " trial=" + std::to_string(trial));
        withCells.Align(probe.data(), m, window.data(), n, 0);
        const std::int32_t d = withoutCells.Align(probe.data(), m, window.data(), n, 0);
        const std::vector<AlignPath>& a = withCells.Paths();
        const std::vector<AlignPath>& b = withoutCells.Paths();
        ASSERT_EQ(a.size(), b.size());
        for (std::size_t p = 0; p < a.size(); ++p) {
            EXPECT_EQ(a[p].vColumns, b[p].vColumns);
            EXPECT_EQ(a[p].vCells.size(), a[p].vColumns.size());
            EXPECT_TRUE(b[p].vCells.empty());
            EXPECT_EQ(a[p].iSharedStartWith, b[p].iSharedStartWith);
            EXPECT_EQ(a[p].nSharedStart, b[p].nSharedStart);
            EXPECT_EQ(a[p].iBranchOf, b[p].iBranchOf);
            EXPECT_EQ(a[p].nBranchShared, b[p].nBranchShared);
            const Pairs& columns = b[p].vColumns;
            // The columns are stored from the last probe base back. So a shared start means the
            // last t stored pairs equal those of the named earlier path, and that path must not
            // itself point to another.
            if (b[p].iSharedStartWith >= 0) {
                ++nSharedStarts;
                ASSERT_LT(static_cast<std::size_t>(b[p].iSharedStartWith), p);
                const Pairs& other = b[static_cast<std::size_t>(b[p].iSharedStartWith)].vColumns;
                const std::size_t t = static_cast<std::size_t>(b[p].nSharedStart);
                ASSERT_GE(t, 1u);
                ASSERT_LE(t, std::min(columns.size(), other.size()));
                EXPECT_TRUE(std::equal(columns.end() - static_cast<std::ptrdiff_t>(t), columns.end(),
                                       other.end() - static_cast<std::ptrdiff_t>(t)));
                EXPECT_EQ(b[static_cast<std::size_t>(b[p].iSharedStartWith)].iSharedStartWith, -1);
            }
            // A branch shares its first k stored pairs with the earlier path it was copied from.
            if (b[p].iBranchOf >= 0) {
                ++nBranches;
                ASSERT_LT(static_cast<std::size_t>(b[p].iBranchOf), p);
                const Pairs& other = b[static_cast<std::size_t>(b[p].iBranchOf)].vColumns;
                const std::size_t k = static_cast<std::size_t>(b[p].nBranchShared);
                ASSERT_LE(k, std::min(columns.size(), other.size()));
                EXPECT_TRUE(std::equal(columns.begin(), columns.begin() + static_cast<std::ptrdiff_t>(k), other.begin()));
            }
        }
        ExpectValidPaths(a, probe, window, d);
    }
    // Requiring more than 100 of each kind ensures that both kinds of sharing were actually
    // checked.
    EXPECT_GT(nSharedStarts, 100);
    EXPECT_GT(nBranches, 100);
}

TEST(EditAligner, WorkedTracebacks) {
    CEditAligner aligner;
    {  // exact occurrence: one seed, one path of four diagonal columns
        const Codes probe = Encode("ACGT"), window = Encode("TTACGTTT");
        // ACGT sits at window positions 3..6, so it has distance 0 and a single seed at column 6.
        EXPECT_EQ(aligner.Align(probe.data(), 4, window.data(), 8, 0), 0);
        EXPECT_EQ(aligner.EndColumns(), std::vector<std::int32_t>{6});
        ASSERT_EQ(aligner.Paths().size(), 1u);
        EXPECT_EQ(aligner.Paths()[0].vColumns, (Pairs{{4, 6}, {3, 5}, {2, 4}, {1, 3}}));
        EXPECT_EQ(aligner.Paths()[0].vCells, (Pairs{{4, 6}, {3, 5}, {2, 4}, {1, 3}}));
    }
    {  // a mismatch allowing substitution and gap: the substitution continues in place, the gap
       // variants follow in seed order; the first-base rule at column 0 marks the overhang with 0
        const Codes probe = Encode("GC"), window = Encode("AT");
        // The last row is D[2][1] = D[2][2] = 2, which gives seeds at columns 1 and 2. Each seed
        // is a mismatch with diagonal and vertical choices, so paths 0 and 1 go diagonally and the
        // vertical copies become paths 2 and 3.
        EXPECT_EQ(aligner.Align(probe.data(), 2, window.data(), 2, 0), 2);
        const std::vector<AlignPath>& paths = aligner.Paths();
        ASSERT_EQ(paths.size(), 4u);
        EXPECT_EQ(paths[0].vColumns, (Pairs{{2, 1}, {1, 0}}));
        EXPECT_EQ(paths[1].vColumns, (Pairs{{2, 2}, {1, 1}}));
        EXPECT_EQ(paths[2].vColumns, (Pairs{{2, -1}, {1, 1}}));
        EXPECT_EQ(paths[2].vCells, (Pairs{{2, 1}, {1, 1}}));
        EXPECT_EQ(paths[3].vColumns, (Pairs{{2, -1}, {1, 2}}));
    }
    {  // N pairs with N only
        const Codes probe = Encode("ANNA"), exact = Encode("CANNAC"), other = Encode("CANGAC");
        // N against N costs nothing, while N against G costs 1.
        EXPECT_EQ(aligner.Align(probe.data(), 4, exact.data(), 6, 0), 0);
        EXPECT_EQ(aligner.Align(probe.data(), 4, other.data(), 6, 0), 1);
    }
}

TEST(EditAligner, SeedsAreUnlimitedButBranchingStopsAtFifty) {
    CEditAligner aligner;
    {  // 60 exact occurrences: 60 seeds in increasing column order, one path each
        const Codes probe = Encode("AC");
        Codes window;
        for (int i = 0; i < 60; ++i) window.insert(window.end(), {kBaseA, kBaseC});
        EXPECT_EQ(aligner.Align(probe.data(), 2, window.data(), 120, 0), 0);
        const std::vector<AlignPath>& paths = aligner.Paths();
        ASSERT_EQ(paths.size(), 60u);
        // The first cell of each path is its seed (2, 2(p + 1)), so seeds come in column order.
        for (std::size_t p = 0; p < paths.size(); ++p) EXPECT_EQ(paths[p].vCells[0].second, 2 * (p + 1));
    }
    {  // few seeds whose unlimited branching would exceed 50 paths
        // No base matches, so the distance is 10 = m and ties abound. The uncapped reference finds
        // more than 50 paths, while the aligner stops at exactly 50.
        const Codes probe = Encode("GGGGGGGGGG"), window = Encode("AAACAAAAAA");
        Matrix mat = ReferenceMatrix(probe, window);
        ASSERT_GT(ReferencePaths(probe, window, mat, 100000).size(), 50u);
        EXPECT_EQ(aligner.Align(probe.data(), 10, window.data(), 10, 0), 10);
        EXPECT_LT(aligner.EndColumns().size(), 50u);
        EXPECT_EQ(aligner.Paths().size(), 50u);
        ExpectValidPaths(aligner.Paths(), probe, window, 10);
    }
}

TEST(EditAligner, RejectsProbesOutsideOneTo128AndEmptyWindowsGiveM) {
    CEditAligner aligner;
    const Codes probe = Encode("ACGT"), window = Encode("TTACGTTT");
    const Codes longProbe(129, kBaseA);
    ASSERT_EQ(aligner.Align(probe.data(), 4, window.data(), 8, 0), 0);
    // Probes longer than 128 or of length 0 return -1 from both calls.
    EXPECT_EQ(aligner.Align(longProbe.data(), 129, window.data(), 8, 0), -1);
    EXPECT_EQ(aligner.AlignDistance(longProbe.data(), 129, window.data(), 8), -1);
    EXPECT_EQ(aligner.Align(probe.data(), 0, window.data(), 8, 0), -1);
    // The previous alignment stands.
    EXPECT_EQ(aligner.iScore, 0);
    EXPECT_EQ(aligner.EndColumns(), std::vector<std::int32_t>{6});
    EXPECT_EQ(aligner.Paths().size(), 1u);

    // An empty window scores m = 4 and replaces the previous result with no end columns and no
    // paths.
    EXPECT_EQ(aligner.Align(probe.data(), 4, window.data(), 0, 0), 4);
    EXPECT_TRUE(aligner.EndColumns().empty());
    EXPECT_TRUE(aligner.Paths().empty());
}

}  // namespace
}  // namespace mirovel
