// Fuzzes the probe-set reader of `mirovel check` (FASTA, probe table, upload table) and the
// target names taken from probe ids. The first byte sets bTargetFromId; the rest is the file.
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "check/ProbeSet.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0 || size > 1 << 20) return 0;
    mirovel::ProbeReadOptions options;
    options.bTargetFromId = (data[0] & 1) != 0;
    std::istringstream in(std::string(reinterpret_cast<const char*>(data + 1), size - 1));
    mirovel::ProbeSet set;
    const std::string error = mirovel::ParseProbeSet(in, "fuzz", options, set);
    if (!error.empty()) return 0;
    // Every probe read names a target and holds only the letters the reader promises.
    static const std::vector<mirovel::GeneRecord> vGenes = {{"FAM_A", {}}, {"MIR001", {}}, {"G", {}}};
    static const mirovel::CGeneNames names(vGenes);
    for (const mirovel::ProbeEntry& probe : set.vProbes) {
        if (probe.strSequence.find_first_not_of("ACGTN") != std::string::npos) std::abort();
        if (!probe.bTargetFromId && probe.strTarget.empty() && probe.vTargetNames.empty()) std::abort();
        if (probe.iLine < 1) std::abort();
        const std::string target = mirovel::TargetNameFromId(probe.strId, names);
        if (probe.strId.compare(0, target.size(), target) != 0) std::abort();
    }
    return 0;
}
