#include "core/TranscriptLayout.h"

#include <algorithm>
#include <unordered_map>

namespace mirovel {

std::int32_t TranscriptLayout::TargetTranscripts(std::int32_t iGene) const {
    if (iGene < 0 || static_cast<std::size_t>(iGene) >= vSegments.size()) return 1;
    std::int32_t n = 0;
    for (const TranscriptSegment& segment : vSegments[static_cast<std::size_t>(iGene)]) n += segment.bBackground ? 0 : 1;
    return n;
}

std::int32_t TranscriptLayout::LongestTarget(std::int32_t iGene) const {
    if (iGene < 0 || static_cast<std::size_t>(iGene) >= vSegments.size() || vSegments[static_cast<std::size_t>(iGene)].empty())
        return -1;
    std::int32_t iLongest = 0;
    for (const TranscriptSegment& segment : vSegments[static_cast<std::size_t>(iGene)])
        if (!segment.bBackground) iLongest = std::max(iLongest, segment.iLength);
    return iLongest;
}

const TranscriptSegment* TranscriptLayout::SegmentAt(std::int32_t iGene, std::int32_t iPos) const {
    if (iGene < 0 || static_cast<std::size_t>(iGene) >= vSegments.size()) return nullptr;
    const std::vector<TranscriptSegment>& segments = vSegments[static_cast<std::size_t>(iGene)];
    auto it = std::upper_bound(segments.begin(), segments.end(), iPos,
                               [](std::int32_t pos, const TranscriptSegment& s) { return pos < s.iOffset; });
    if (it == segments.begin()) return nullptr;
    --it;
    return iPos < it->iOffset + it->iLength ? &*it : nullptr;
}

namespace {

// Appends transcript t to record r as a segment, after a spacer when r holds bases already.
void Append(GeneRecord& r, std::vector<TranscriptSegment>& segments, const GeneRecord& t, bool bBackground,
            std::int32_t iSpacer) {
    if (!r.vSequence.empty()) r.vSequence.insert(r.vSequence.end(), static_cast<std::size_t>(iSpacer), kBaseN);
    TranscriptSegment segment;
    segment.strName = t.strName;
    segment.iOffset = static_cast<std::int32_t>(r.vSequence.size());
    segment.iLength = static_cast<std::int32_t>(t.vSequence.size());
    segment.bBackground = bBackground;
    segments.push_back(std::move(segment));
    r.vSequence.insert(r.vSequence.end(), t.vSequence.begin(), t.vSequence.end());
}

}  // namespace

GeneTableOfTranscripts BuildGeneTableOfTranscripts(const std::vector<GeneRecord>& vTargets,
                                                   const std::vector<std::string>& vTargetGene,
                                                   const std::vector<GeneRecord>& vBackground,
                                                   const std::vector<std::string>& vBackgroundGene, std::int32_t iSpacer) {
    GeneTableOfTranscripts table;
    iSpacer = std::max<std::int32_t>(iSpacer, 1);
    table.layout.iSpacer = iSpacer;
    std::unordered_map<std::string, std::size_t> targetOf;  // gene name -> target record
    std::vector<std::vector<TranscriptSegment>> vTargetSegments;
    for (std::size_t i = 0; i < vTargets.size(); ++i) {
        const std::string& gene = i < vTargetGene.size() ? vTargetGene[i] : vTargets[i].strName;
        auto [it, bNew] = targetOf.emplace(gene, table.vGenes.size());
        if (bNew) {
            table.vGenes.emplace_back();
            table.vGenes.back().strName = gene;
            vTargetSegments.emplace_back();
        }
        Append(table.vGenes[it->second], vTargetSegments[it->second], vTargets[i], false, iSpacer);
    }
    std::unordered_map<std::string, std::size_t> backgroundOf;
    std::vector<std::vector<TranscriptSegment>> vBackgroundSegments;
    for (std::size_t i = 0; i < vBackground.size(); ++i) {
        const std::string& gene = i < vBackgroundGene.size() ? vBackgroundGene[i] : vBackground[i].strName;
        const auto target = targetOf.find(gene);
        if (target != targetOf.end()) {
            Append(table.vGenes[target->second], vTargetSegments[target->second], vBackground[i], true, iSpacer);
            continue;
        }
        auto [it, bNew] = backgroundOf.emplace(gene, table.vBackground.size());
        if (bNew) {
            table.vBackground.emplace_back();
            table.vBackground.back().strName = gene;
            vBackgroundSegments.emplace_back();
        }
        Append(table.vBackground[it->second], vBackgroundSegments[it->second], vBackground[i], true, iSpacer);
    }
    table.layout.vSegments = std::move(vTargetSegments);
    for (auto& segments : vBackgroundSegments) table.layout.vSegments.push_back(std::move(segments));
    return table;
}

}  // namespace mirovel
