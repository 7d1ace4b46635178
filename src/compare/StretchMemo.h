// Values worked out for stretches of bases (an edit distance, a free energy), kept for the rest of
// one probe position so that a stretch met again, as in copies of one gene, is not worked out
// again. An open-addressing table keyed by the bases themselves; Clear costs the entries used.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "input/BaseCode.h"

namespace mirovel {

template <typename Value>
class CStretchMemo {
public:
    // Forgets every stretch.
    void Clear() {
        for (const std::size_t slot : vUsed) vSlots[slot].pBases = nullptr;
        vUsed.clear();
    }

    // The value stored for the n bases at pBases, or null.
    const Value* Find(const BaseCode* pBases, std::int32_t n) const {
        if (vSlots.empty()) return nullptr;
        const std::uint64_t hash = Hash(pBases, n);
        for (std::size_t slot = hash & (vSlots.size() - 1);; slot = (slot + 1) & (vSlots.size() - 1)) {
            const Slot& entry = vSlots[slot];
            if (entry.pBases == nullptr) return nullptr;
            if (entry.iHash == hash && entry.n == n && std::memcmp(entry.pBases, pBases, static_cast<std::size_t>(n)) == 0)
                return &entry.value;
        }
    }

    // Stores value for the n bases at pBases (which must stay in place until Clear), unless stored.
    void Add(const BaseCode* pBases, std::int32_t n, const Value& value) {
        if (2 * (vUsed.size() + 1) > vSlots.size()) Grow();
        const std::uint64_t hash = Hash(pBases, n);
        for (std::size_t slot = hash & (vSlots.size() - 1);; slot = (slot + 1) & (vSlots.size() - 1)) {
            Slot& entry = vSlots[slot];
            if (entry.pBases == nullptr) {
                entry = Slot{pBases, n, hash, value};
                vUsed.push_back(slot);
                return;
            }
            if (entry.iHash == hash && entry.n == n && std::memcmp(entry.pBases, pBases, static_cast<std::size_t>(n)) == 0)
                return;
        }
    }

private:
    struct Slot {
        const BaseCode* pBases = nullptr;  // null: empty
        std::int32_t n = 0;
        std::uint64_t iHash = 0;
        Value value{};
    };

    // Eight bases at a time, each word mixed in by a multiply; the length and a final mix make the
    // low bits (the slot) depend on every base. Copies of a gene make the group search look up a
    // stretch per copy, so this runs for every copy at every position.
    static std::uint64_t Hash(const BaseCode* pBases, std::int32_t n) {
        static_assert(sizeof(BaseCode) == 1, "bases are read eight to a word");
        std::uint64_t h = 0x9e3779b97f4a7c15ULL ^ static_cast<std::uint64_t>(n);
        std::int32_t i = 0;
        for (; i + 8 <= n; i += 8) {
            std::uint64_t w = 0;
            std::memcpy(&w, pBases + i, 8);
            h = (h ^ w) * 0xff51afd7ed558ccdULL;
            h ^= h >> 32;
        }
        if (i < n) {
            std::uint64_t w = 0;
            std::memcpy(&w, pBases + i, static_cast<std::size_t>(n - i));
            h = (h ^ w) * 0xff51afd7ed558ccdULL;
        }
        h ^= h >> 33;
        h *= 0xc4ceb9fe1a85ec53ULL;
        return h ^ (h >> 33);
    }

    void Grow() {
        std::vector<Slot> vOld;
        vOld.swap(vSlots);
        vSlots.assign(vOld.empty() ? 64 : 2 * vOld.size(), Slot{});
        vUsed.clear();
        for (const Slot& entry : vOld)
            if (entry.pBases != nullptr) Add(entry.pBases, entry.n, entry.value);
    }

    std::vector<Slot> vSlots;        // a power of two in size, at most half full
    std::vector<std::size_t> vUsed;  // slots holding a stretch
};

}  // namespace mirovel
