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

    // FNV-1a over the bases.
    static std::uint64_t Hash(const BaseCode* pBases, std::int32_t n) {
        std::uint64_t h = 1469598103934665603ULL;
        for (std::int32_t i = 0; i < n; ++i) h = (h ^ pBases[i]) * 1099511628211ULL;
        return h ^ (h >> 29);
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
