#include "groups/GroupCandidates.h"

#include "core/MirovelDoc.h"

namespace mirovel {

void SearchGroupCandidates(CMirovelDoc& doc, int g, int s, std::vector<HitRecord>& row, CGroupSearch& work) {
    (void)doc; (void)g; (void)s; (void)row; (void)work;
}

void AppendGroupCandidates(CMirovelDoc& doc, std::vector<GroupOligo>&& vCandidates) {
    for (GroupOligo& candidate : vCandidates) doc.vGroupCandidates.push_back(std::move(candidate));
    vCandidates.clear();
    doc.nGroupCandidates = static_cast<std::int32_t>(doc.vGroupCandidates.size());
}

void NoteGroupCandidateOverflow(CMirovelDoc& doc) { (void)doc; }

}  // namespace mirovel
