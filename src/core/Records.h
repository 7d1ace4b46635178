// The result records of a Design run: unique probe candidates, group probe candidates with their
// members, and the per-position view of the other genes used while one gene is designed.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

namespace mirovel {

// One unique probe candidate. A run holds one for every accepted position of every gene until the
// selections are done (hundreds per gene), so the record keeps only what the selections and the
// report read: 32 bytes. The distances and lengths are at most the probe length (128).
struct ProbeRecord {
    double dFreeEnergy = 0.0;        // duplex free energy with the closest non-target stretch
    double dTm = 0.0;                // melting temperature
    std::int32_t iGene = 0;          // its own gene
    std::int32_t iStart = 0;         // 0-based start in its own gene
    std::int16_t iMinDistance = 0;   // smallest edit distance to a non-target
    std::int16_t iMaxContMatch = 0;  // longest contiguous match with another gene
    std::int16_t iMismatchDev = 0;   // mismatch deviation from the probe centre
    std::uint8_t bKept = 1;          // cleared by the selections
};

// One member gene of a group probe candidate.
struct GroupMember {
    std::int32_t iGene = 0;
    std::int16_t sDistance = 0;   // edit distance of the probe to the member's stretch
    std::int16_t sPosition = 0;   // start of that stretch, -1 when unknown
    std::int16_t sContMatch = 0;  // longest contiguous match between probe and member
    float fFreeEnergy = 0.0f;     // duplex free energy of probe and member stretch
};

// The members of a group probe candidate. Candidates with the same members share one list (each copy
// of a gene finds the same members at a position: without sharing, the lists grow with the square
// of the copies). Reading never copies; Edit gives a list of the candidate's own first.
class CMemberList {
public:
    using const_iterator = std::vector<GroupMember>::const_iterator;

    CMemberList() = default;
    CMemberList(std::vector<GroupMember> vItems) : pItems(std::make_shared<std::vector<GroupMember>>(std::move(vItems))) {}

    const std::vector<GroupMember>& Items() const { return pItems ? *pItems : Empty(); }
    std::size_t size() const { return Items().size(); }
    bool empty() const { return Items().empty(); }
    const_iterator begin() const { return Items().begin(); }
    const_iterator end() const { return Items().end(); }
    const GroupMember& front() const { return Items().front(); }
    const GroupMember& at(std::size_t i) const { return Items().at(i); }
    const GroupMember& operator[](std::size_t i) const { return Items()[i]; }

    // The list to change, copied first when another candidate shares it.
    std::vector<GroupMember>& Edit() {
        if (!pItems) {
            pItems = std::make_shared<std::vector<GroupMember>>();
        } else if (pItems.use_count() > 1) {
            pItems = std::make_shared<std::vector<GroupMember>>(*pItems);
        }
        return *pItems;
    }

    // Whether both hold the very same list (not merely equal members).
    bool SharesWith(const CMemberList& other) const { return pItems && pItems == other.pItems; }

private:
    static const std::vector<GroupMember>& Empty() {
        static const std::vector<GroupMember> vEmpty;
        return vEmpty;
    }
    std::shared_ptr<std::vector<GroupMember>> pItems;
};

// Hands out one shared list per distinct member list: a list equal (member by member) to one seen
// before is replaced by that one.
class CMemberListPool {
public:
    void Share(CMemberList& list);
    void Clear() { mapLists.clear(); }

private:
    std::unordered_map<std::uint64_t, std::vector<CMemberList>> mapLists;  // by hash of the members
};

// One group probe candidate.
struct GroupOligo {
    std::int32_t i1stO = 0;           // number of members, template included
    std::int32_t iY1 = 0;             // 0-based start of the probe in the template gene
    std::int16_t sMinODistance = 0;   // edit distance to the first outsider
    std::int16_t sDistanceGap = 0;    // sMinODistance minus the largest member distance
    std::int32_t iGene1 = 0;          // template gene
    std::uint8_t bSelected = 0;       // live candidate
    std::int32_t iGroup = 0;          // 0-based group number
    double dTm = 0.0;                 // melting temperature of the probe
    float fMaxOFreeEnergy = 0.0f;     // most stable free energy with an examined outsider
    float fFreeEnergyGap = 0.0f;      // fMaxOFreeEnergy minus the highest member free energy
    std::int16_t sMaxOContMatch = 0;  // longest contiguous match with a gene outside the members
    std::int16_t sContMatchGap = 0;   // shortest member contiguous match minus sMaxOContMatch
    // Template first, in ranking order (in gene order where a copy of a gene took over another
    // copy's candidates); by gene once in the result (shared there).
    CMemberList vMembers;
};

// One other gene as seen from one candidate position of the gene being designed.
struct HitRecord {
    std::int32_t iWordScore = 0;
    std::int32_t iPosition = 0;
    std::int32_t iOtherGene = 0;
    std::int32_t iDistance = 0;
};

}  // namespace mirovel
