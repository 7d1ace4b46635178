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

// Lane of the one-word kernel: the recurrence over a run of columns, tracking the best bottom-row
// score. Any lane started at any column scores real alignments of the probe against substrings
// of the window, so its scores never undercut the true distance.
struct Lane64 {
    BlockState s;
    std::int32_t score;
    std::int32_t best;
    Lane64(std::int32_t m) : s{LowBits(m), 0}, score(m), best(m) {}
    inline void Step(std::uint64_t eq, std::int32_t sh) {
        std::uint64_t d0, hp, hn;
        StepBlock(eq, s, 0, 0, d0, hp, hn);
        score += static_cast<std::int32_t>((hp >> sh) & 1) - static_cast<std::int32_t>((hn >> sh) & 1);
        best = std::min(best, score);
    }
};

struct Lane128 {
    BlockState s1;
    BlockState s2;
    std::int32_t score;
    std::int32_t best;
    Lane128(std::int32_t m) : s1{~std::uint64_t{0}, 0}, s2{LowBits(m - 64), 0}, score(m), best(m) {}
    inline void Step(std::uint64_t eq1, std::uint64_t eq2, std::int32_t sh) {
        std::uint64_t d0, hp, hn;
        StepBlock(eq1, s1, 0, 0, d0, hp, hn);
        StepBlock(eq2, s2, hn >> 63, hp >> 63, d0, hp, hn);
        score += static_cast<std::int32_t>((hp >> sh) & 1) - static_cast<std::int32_t>((hn >> sh) & 1);
        best = std::min(best, score);
    }
};

// The bottom-row score at column j depends only on the last 2m bases up to j: an alignment of the
// whole probe that spans more than 2m window bases costs more than m, which the empty substring
// already beats. A lane started 2m columns before its first counted column therefore matches the
// full matrix there, and long windows are cut in two halves run side by side for instruction-level
// parallelism.
inline bool SplitWindow(std::int32_t m, std::int32_t n, std::int32_t& half, std::int32_t& secondStart) {
    const std::int32_t warm = 2 * m;
    if (n < 3 * warm + 64) return false;
    half = (n + warm + 1) / 2;  // first lane: columns 1..half
    secondStart = half - warm;  // second lane: columns secondStart+1..n
    return true;
}

std::int32_t Distance64(const std::uint64_t* peq, std::int32_t m, const BaseCode* w, std::int32_t n) {
    const std::int32_t sh = m - 1;
    std::int32_t half, start2;
    if (!SplitWindow(m, n, half, start2)) {
        Lane64 a(m);
        for (std::int32_t j = 0; j < n; ++j) a.Step(peq[w[j] & 7], sh);
        return a.best;
    }
    Lane64 a(m), b(m);
    const BaseCode* wb = w + start2;
    const std::int32_t lenB = n - start2;  // lenB <= half
    for (std::int32_t j = 0; j < lenB; ++j) {
        a.Step(peq[w[j] & 7], sh);
        b.Step(peq[wb[j] & 7], sh);
    }
    for (std::int32_t j = lenB; j < half; ++j) a.Step(peq[w[j] & 7], sh);
    return std::min(a.best, b.best);
}

std::int32_t Distance128(const std::uint64_t* peq1, const std::uint64_t* peq2, std::int32_t m, const BaseCode* w,
                         std::int32_t n) {
    const std::int32_t sh = m - 65;
    std::int32_t half, start2;
    if (!SplitWindow(m, n, half, start2)) {
        Lane128 a(m);
        for (std::int32_t j = 0; j < n; ++j) {
            const unsigned c = w[j] & 7;
            a.Step(peq1[c], peq2[c], sh);
        }
        return a.best;
    }
    Lane128 a(m), b(m);
    const BaseCode* wb = w + start2;
    const std::int32_t lenB = n - start2;
    for (std::int32_t j = 0; j < lenB; ++j) {
        const unsigned ca = w[j] & 7;
        const unsigned cb = wb[j] & 7;
        a.Step(peq1[ca], peq2[ca], sh);
        b.Step(peq1[cb], peq2[cb], sh);
    }
    for (std::int32_t j = lenB; j < half; ++j) {
        const unsigned c = w[j] & 7;
        a.Step(peq1[c], peq2[c], sh);
    }
    return std::min(a.best, b.best);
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
    return m <= 64 ? Distance64(peq1, m, window, n) : Distance128(peq1, peq2, m, window, n);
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
