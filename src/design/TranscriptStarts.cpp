#include "design/TranscriptStarts.h"

#include <algorithm>
#include <string_view>
#include <unordered_map>

namespace mirovel {

namespace {

bool LaidOut(const TranscriptLayout* pLayout, std::int32_t iGene) {
    if (pLayout == nullptr || iGene < 0 || static_cast<std::size_t>(iGene) >= pLayout->vSegments.size()) return false;
    const std::vector<TranscriptSegment>& segments = pLayout->vSegments[static_cast<std::size_t>(iGene)];
    return segments.size() > 1 || (segments.size() == 1 && segments.front().bBackground);
}

bool HasN(const BaseCode* p, std::int32_t n) {
    return std::any_of(p, p + n, [](BaseCode b) { return b > 3; });
}

}  // namespace

void FindTranscriptStarts(const DesignContext& ctx, std::int32_t iGene, TranscriptStarts& starts) {
    starts.bLaidOut = LaidOut(ctx.pLayout, iGene);
    starts.nExamined = 0;
    if (!starts.bLaidOut) {
        starts.vbExamined.clear();
        starts.vCount.clear();
        return;
    }
    const GeneRecord& gene = ctx.vGenes[static_cast<std::size_t>(iGene)];
    const std::int32_t n = static_cast<std::int32_t>(gene.vSequence.size());
    const std::int32_t L = ctx.params.iProbeLength;
    const std::int32_t nPositions = std::max(n - L, 0);
    starts.vbExamined.assign(static_cast<std::size_t>(nPositions), 0);
    starts.vCount.assign(static_cast<std::size_t>(nPositions), 0);
    if (L <= 0) return;
    const char* bases = reinterpret_cast<const char*>(gene.vSequence.data());
    struct Entry {
        std::int32_t iFirst;     // first start holding the window
        std::int32_t iLastSeen;  // the last transcript counted
        std::int32_t nCount;     // transcripts holding it
    };
    std::unordered_map<std::string_view, Entry> seen;
    seen.reserve(static_cast<std::size_t>(n));
    const std::vector<TranscriptSegment>& segments = ctx.pLayout->vSegments[static_cast<std::size_t>(iGene)];
    for (std::size_t t = 0; t < segments.size(); ++t) {
        const TranscriptSegment& segment = segments[t];
        if (segment.bBackground) continue;
        // Every window of the transcript counts for holding; candidates stop one base short of its
        // end, as in a gene of its own.
        for (std::int32_t o = 0; o + L <= segment.iLength; ++o) {
            const std::int32_t s = segment.iOffset + o;
            if (HasN(gene.vSequence.data() + s, L)) continue;
            auto [it, bNew] = seen.try_emplace(std::string_view(bases + s, static_cast<std::size_t>(L)),
                                               Entry{-1, static_cast<std::int32_t>(t), 1});
            if (!bNew && it->second.iLastSeen != static_cast<std::int32_t>(t)) {
                it->second.iLastSeen = static_cast<std::int32_t>(t);
                ++it->second.nCount;
            }
            if (it->second.iFirst < 0 && o + L < segment.iLength && s < nPositions) {
                it->second.iFirst = s;
                starts.vbExamined[static_cast<std::size_t>(s)] = 1;
                ++starts.nExamined;
            }
        }
    }
    for (const auto& [window, entry] : seen)
        if (entry.iFirst >= 0) starts.vCount[static_cast<std::size_t>(entry.iFirst)] = entry.nCount;
}

namespace {

// Calls visit(t, start in t) for the target transcripts t of gene iGene that hold the iLength
// bases at iStart, in file order, until visit returns false.
template <class Visit>
void VisitHolders(const TranscriptLayout& layout, const GeneRecord& gene, std::int32_t iGene, std::int32_t iStart,
                  std::int32_t iLength, Visit visit) {
    if (iGene < 0 || static_cast<std::size_t>(iGene) >= layout.vSegments.size()) return;
    if (iStart < 0 || iLength <= 0 || static_cast<std::size_t>(iStart) + static_cast<std::size_t>(iLength) > gene.vSequence.size())
        return;
    const auto probeBegin = gene.vSequence.begin() + iStart;
    const auto probeEnd = probeBegin + iLength;
    const std::vector<TranscriptSegment>& segments = layout.vSegments[static_cast<std::size_t>(iGene)];
    for (std::size_t t = 0; t < segments.size(); ++t) {
        const TranscriptSegment& segment = segments[t];
        if (segment.bBackground) continue;
        const auto begin = gene.vSequence.begin() + segment.iOffset;
        const auto end = begin + segment.iLength;
        const auto found = std::search(begin, end, probeBegin, probeEnd);
        if (found != end && !visit(static_cast<std::int32_t>(t), static_cast<std::int32_t>(found - begin))) return;
    }
}

}  // namespace

std::vector<std::int32_t> TranscriptsHolding(const TranscriptLayout& layout, const GeneRecord& gene, std::int32_t iGene,
                                             std::int32_t iStart, std::int32_t iLength) {
    std::vector<std::int32_t> vHolding;
    VisitHolders(layout, gene, iGene, iStart, iLength, [&](std::int32_t t, std::int32_t) {
        vHolding.push_back(t);
        return true;
    });
    return vHolding;
}

TranscriptPlace FirstTranscriptHolding(const TranscriptLayout& layout, const GeneRecord& gene, std::int32_t iGene,
                                       std::int32_t iStart, std::int32_t iLength) {
    TranscriptPlace place;
    VisitHolders(layout, gene, iGene, iStart, iLength, [&](std::int32_t t, std::int32_t start) {
        place.iSegment = t;
        place.iStart = start;
        return false;
    });
    return place;
}

std::int32_t ShownStart(const TranscriptLayout* pLayout, const GeneRecord& gene, std::int32_t iGene, std::int32_t iStart,
                        std::int32_t iLength) {
    if (pLayout == nullptr) return iStart;
    const TranscriptPlace place = FirstTranscriptHolding(*pLayout, gene, iGene, iStart, iLength);
    return place.iSegment >= 0 ? place.iStart : iStart;
}

}  // namespace mirovel
