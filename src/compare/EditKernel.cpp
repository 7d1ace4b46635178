#include "compare/EditKernel.h"

#include <algorithm>

namespace mirovel {

namespace {

constexpr std::uint64_t LowBits(std::int32_t k) { return k >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << k) - 1; }

// Vertical state of one block of rows between two columns.
struct BlockState {
    std::uint64_t VP;
    std::uint64_t VN;
};

// One column of one block. hin: horizontal delta entering the block's first row (-1, 0 or +1,
// given as the two flags hinNeg / hinPos, each 0 or 1). Returns D0 and HP of the column in
// d0/hp, and the delta leaving the block's last row through hnOut/hpOut (bit 63).
inline void StepBlock(std::uint64_t eq, BlockState& s, std::uint64_t hinNeg, std::uint64_t hinPos,
                      std::uint64_t& d0, std::uint64_t& hp, std::uint64_t& hn) {
    eq |= hinNeg;
    d0 = (((eq & s.VP) + s.VP) ^ s.VP) | eq | s.VN;
    hp = s.VN | ~(d0 | s.VP);
    hn = d0 & s.VP;
    const std::uint64_t x = (hp << 1) | hinPos;
    s.VN = d0 & x;
    s.VP = (hn << 1) | hinNeg | ~(d0 | x);
}

// Lanes run the recurrence over a run of columns, tracking the best bottom-row score. Any lane
// started at any column scores real alignments of the probe against substrings of the window, so
// its scores never undercut the true distance.
struct Lane64 {
    const std::uint64_t* peq;
    BlockState s;
    std::int32_t sh;
    std::int32_t score;
    std::int32_t best;
    Lane64() = default;
    Lane64(const std::uint64_t* masks, std::int32_t m) : peq(masks), s{LowBits(m), 0}, sh(m - 1), score(m), best(m) {}
    inline void Step(BaseCode c) {
        std::uint64_t d0, hp, hn;
        StepBlock(peq[c & 7], s, 0, 0, d0, hp, hn);
        score += static_cast<std::int32_t>((hp >> sh) & 1) - static_cast<std::int32_t>((hn >> sh) & 1);
        best = std::min(best, score);
    }
};

struct Lane128 {
    const std::uint64_t* peq1;
    const std::uint64_t* peq2;
    BlockState s1;
    BlockState s2;
    std::int32_t sh;
    std::int32_t score;
    std::int32_t best;
    Lane128() = default;
    Lane128(const std::uint64_t* masks1, const std::uint64_t* masks2, std::int32_t m)
        : peq1(masks1), peq2(masks2), s1{~std::uint64_t{0}, 0}, s2{LowBits(m - 64), 0}, sh(m - 65), score(m), best(m) {}
    inline void Step(BaseCode c) {
        std::uint64_t d0, hp, hn;
        StepBlock(peq1[c & 7], s1, 0, 0, d0, hp, hn);
        StepBlock(peq2[c & 7], s2, hn >> 63, hp >> 63, d0, hp, hn);
        score += static_cast<std::int32_t>((hp >> sh) & 1) - static_cast<std::int32_t>((hn >> sh) & 1);
        best = std::min(best, score);
    }
};

// The bottom-row score at column j depends only on the last 2m bases up to j: an alignment of the
// whole probe that spans more than 2m window bases costs more than m, which the empty substring
// already beats. A lane started 2m columns before the columns it must get right therefore matches
// the full matrix there. Long windows are cut into two overlapping pieces run side by side, which
// splits the column-to-column dependency chain in two independent ones (more pieces gain nothing:
// the two chains already fill the integer units).
// Start of piece l of the pieces of len columns each (the last ones end at the window's end).
inline const BaseCode* PieceStart(const BaseCode* w, std::int32_t n, std::int32_t len, std::int32_t warm, int l) {
    return w + std::min(l * (len - warm), n - len);
}

template <class Lane>
std::int32_t RunPieces2(const Lane& init, const BaseCode* w, std::int32_t n, std::int32_t warm) {
    const std::int32_t len = (n + warm + 1) / 2;
    const BaseCode* pa = PieceStart(w, n, len, warm, 0);
    const BaseCode* pb = PieceStart(w, n, len, warm, 1);
    Lane a = init, b = init;
    for (std::int32_t j = 0; j < len; ++j) {
        a.Step(pa[j]);
        b.Step(pb[j]);
    }
    return std::min(a.best, b.best);
}

// Windows long enough for the two pieces to pay for the warm-up of the second.
inline bool SplitsInTwo(std::int32_t m, std::int32_t n) { return n >= 6 * m + 64; }

template <class Lane>
std::int32_t RunWindow(const Lane& init, std::int32_t m, const BaseCode* w, std::int32_t n) {
    const std::int32_t warm = 2 * m;
    if (SplitsInTwo(m, n)) return RunPieces2(init, w, n, warm);
    Lane lane = init;
    for (std::int32_t j = 0; j < n; ++j) lane.Step(w[j]);
    return lane.best;
}

// Two short windows side by side: two independent chains, as for the pieces of a long window.
template <class Lane>
void RunPair(const Lane& init, std::int32_t m, const BaseCode* wa, std::int32_t na, const BaseCode* wb,
             std::int32_t nb, std::int32_t& da, std::int32_t& db) {
    if (SplitsInTwo(m, std::max(na, nb))) {  // a long window splits on its own
        da = RunWindow(init, m, wa, na);
        db = RunWindow(init, m, wb, nb);
        return;
    }
    Lane a = init, b = init;
    const std::int32_t common = std::min(na, nb);
    for (std::int32_t j = 0; j < common; ++j) {
        a.Step(wa[j]);
        b.Step(wb[j]);
    }
    for (std::int32_t j = common; j < na; ++j) a.Step(wa[j]);
    for (std::int32_t j = common; j < nb; ++j) b.Step(wb[j]);
    da = a.best;
    db = b.best;
}

template <class Lane>
void RunMany(const Lane& init, std::int32_t m, const BaseCode* const* windows, const std::int32_t* lengths,
             std::size_t count, std::int32_t* distances) {
    std::size_t i = 0;
    for (; i + 1 < count; i += 2) {
        RunPair(init, m, windows[i], std::max(lengths[i], 0), windows[i + 1], std::max(lengths[i + 1], 0),
                distances[i], distances[i + 1]);
    }
    if (i < count) distances[i] = RunWindow(init, m, windows[i], std::max(lengths[i], 0));
}

}  // namespace

bool ProbeMasks::Build(const BaseCode* probe, std::int32_t length) {
    if (length < 1 || length > 128) return false;
    std::fill(std::begin(peq1), std::end(peq1), 0);
    std::fill(std::begin(peq2), std::end(peq2), 0);
    const std::int32_t first = std::min<std::int32_t>(length, 64);
    for (std::int32_t i = 0; i < first; ++i) peq1[probe[i] & 7] |= std::uint64_t{1} << i;
    for (std::int32_t i = 64; i < length; ++i) peq2[probe[i] & 7] |= std::uint64_t{1} << (i - 64);
    m = length;
    return true;
}

std::int32_t ProbeMasks::Distance(const BaseCode* window, std::int32_t n) const {
    if (n <= 0) return m;
    return m <= 64 ? RunWindow(Lane64(peq1, m), m, window, n) : RunWindow(Lane128(peq1, peq2, m), m, window, n);
}

void ProbeMasks::Distances(const BaseCode* const* windows, const std::int32_t* lengths, std::size_t count,
                           std::int32_t* distances) const {
    if (m <= 64) {
        RunMany(Lane64(peq1, m), m, windows, lengths, count, distances);
    } else {
        RunMany(Lane128(peq1, peq2, m), m, windows, lengths, count, distances);
    }
}

std::int32_t ProbeMasks::Columns(const BaseCode* window, std::int32_t n, std::int32_t* score,
                                 EditColumnBits* block1, EditColumnBits* block2) const {
    if (n < 0) n = 0;
    std::int32_t cur = m;
    std::int32_t best = m;
    score[0] = m;
    if (m <= 64) {
        const std::int32_t sh = m - 1;
        BlockState s{LowBits(m), 0};
        block1[0] = EditColumnBits{s.VP, 0, s.VP};
        for (std::int32_t j = 1; j <= n; ++j) {
            std::uint64_t d0, hp, hn;
            StepBlock(peq1[window[j - 1] & 7], s, 0, 0, d0, hp, hn);
            cur += static_cast<std::int32_t>((hp >> sh) & 1) - static_cast<std::int32_t>((hn >> sh) & 1);
            best = std::min(best, cur);
            score[j] = cur;
            block1[j] = EditColumnBits{d0, hp, s.VP};
        }
        return best;
    }
    const std::int32_t sh = m - 65;
    BlockState s1{~std::uint64_t{0}, 0};
    BlockState s2{LowBits(m - 64), 0};
    block1[0] = EditColumnBits{s1.VP, 0, s1.VP};
    block2[0] = EditColumnBits{s2.VP, 0, s2.VP};
    for (std::int32_t j = 1; j <= n; ++j) {
        const unsigned c = window[j - 1] & 7;
        std::uint64_t d0, hp, hn;
        StepBlock(peq1[c], s1, 0, 0, d0, hp, hn);
        block1[j] = EditColumnBits{d0, hp, s1.VP};
        StepBlock(peq2[c], s2, hn >> 63, hp >> 63, d0, hp, hn);
        block2[j] = EditColumnBits{d0, hp, s2.VP};
        cur += static_cast<std::int32_t>((hp >> sh) & 1) - static_cast<std::int32_t>((hn >> sh) & 1);
        best = std::min(best, cur);
        score[j] = cur;
    }
    return best;
}

}  // namespace mirovel
