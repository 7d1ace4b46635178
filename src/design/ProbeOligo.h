// The oligo written for a probe: the probe's strand and the bases added before and after it
// (--probe-strand, --probe-prefix, --probe-suffix). The design, the report, Tm and GC are those of
// the target stretch (the probe part, sense); probe files and the desktop table show the whole oligo
// 5' to 3': prefix + (the stretch, or its reverse complement on the antisense strand) + suffix.
//
// Before the Tm selection the whole oligo is checked on every candidate position (the added-
// sequence stage of the audit, AuditStage::kAddedSequence): read in the target's orientation
// (for the antisense strand the reverse complement of the oligo, whose flanks are the reverse
// complements of the suffix and the prefix), it may share no exact stretch of iContMatchLimit bases
// with any other gene where the stretch holds an added base, and across each junction neither a
// run of one base of iSelfContMatch bases nor a word of iSelfContMatchCopy bases occurring twice in
// the oligo (the two places not both wholly in the probe part, which the filters before check,
// nor both wholly in the added sequences, which are the same for every candidate).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/DesignParams.h"
#include "design/DesignContext.h"
#include "input/BaseCode.h"

namespace mirovel {

struct OligoForm {
    bool bAntisense = false;
    std::string strPrefix;  // upper-case A, C, G, T
    std::string strSuffix;

    bool HasAddedBases() const { return !strPrefix.empty() || !strSuffix.empty(); }
    bool IsPlain() const { return !bAntisense && !HasAddedBases(); }
    std::size_t AddedLength() const { return strPrefix.size() + strSuffix.size(); }
};

OligoForm OligoFormOf(const DesignParams& params);

// The reverse complement of a text of letters (A, C, G, T, N in either case; others stay N).
std::string ReverseComplement(const std::string& strText);

// The oligo of a target stretch (letters): prefix + stretch or its reverse complement + suffix.
std::string OligoText(const std::string& strStretch, const OligoForm& form);

// The target stretch of an oligo as a probe file gives it: the probe part (the oligo less
// nPrefix bases before and nSuffix after it; none removed when they do not fit), turned back to
// the target's strand.
std::string StretchOfOligo(const std::string& strOligo, std::size_t nPrefix, std::size_t nSuffix, bool bAntisense);

// The added-sequence stage: clears vbLocalPass for every candidate start of gene iGene whose whole
// oligo fails the checks above, and with pvStage marks those positions kAddedSequence where no
// earlier stage removed them (a stage code of 0, or one above kAddedSequence). Positions already
// failing the local filters are not examined; with no added bases nothing changes.
void RunAddedSequenceFilter(const DesignContext& ctx, std::int32_t iGene, std::vector<bool>& vbLocalPass,
                            std::vector<std::uint8_t>* pvStage);

}  // namespace mirovel
