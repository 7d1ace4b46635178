// Genes made of several transcripts. A design with a gene map works on one record per gene: the
// gene's transcripts one after another, kept apart by runs of N at least as long as a probe, so
// that no candidate window, word hit or alignment worth keeping spans two of them. Every check
// that leaves out the gene being designed then leaves out all of its transcripts, and groups form
// between genes only. The layout says where each transcript lies in its gene's record, so that
// outputs can name transcripts and their positions.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "input/GeneRecord.h"

namespace mirovel {

// One transcript within its gene's record.
struct TranscriptSegment {
    std::string strName;        // the transcript's name in its file
    std::int32_t iOffset = 0;   // first base in the gene's record
    std::int32_t iLength = 0;   // bases
    bool bBackground = false;   // read from a background file: never a source of candidates
};

// Per record of the design table (targets, then background), its transcripts in file order.
struct TranscriptLayout {
    std::vector<std::vector<TranscriptSegment>> vSegments;
    std::int32_t iSpacer = 0;  // N bases between two transcripts

    // Target transcripts of record iGene (its designed transcripts).
    std::int32_t TargetTranscripts(std::int32_t iGene) const;
    // Bases of the longest target transcript of record iGene (how long a gene of several
    // transcripts is said to be); -1 when the layout has no transcript for it.
    std::int32_t LongestTarget(std::int32_t iGene) const;
    // The segment holding base iPos of record iGene, or null (a spacer, or no layout for it).
    const TranscriptSegment* SegmentAt(std::int32_t iGene, std::int32_t iPos) const;
};

// The design table of a gene map: transcripts vTargets and vBackground with their gene names
// (vTargetGene[i] the gene of vTargets[i], and so on). Target genes come in the order of their
// first transcript in vTargets, each record named after its gene; a background transcript of a
// target gene joins that gene's record (as a non-candidate segment), the other background
// transcripts make background records per gene in order of first appearance. The spacer is
// iSpacer N bases (at least the probe length).
struct GeneTableOfTranscripts {
    std::vector<GeneRecord> vGenes;       // target genes
    std::vector<GeneRecord> vBackground;  // background genes
    TranscriptLayout layout;              // over vGenes then vBackground
};
GeneTableOfTranscripts BuildGeneTableOfTranscripts(const std::vector<GeneRecord>& vTargets,
                                                   const std::vector<std::string>& vTargetGene,
                                                   const std::vector<GeneRecord>& vBackground,
                                                   const std::vector<std::string>& vBackgroundGene, std::int32_t iSpacer);

}  // namespace mirovel
