// Fuzzes a whole Design run on tiny gene files with parameters within the ranges the dialogs and
// the command line accept. The first bytes choose the parameters (two bytes a field, then a byte of
// switches, one for the background and two for the gene range); the rest is gene-file text. The report and the audit table
// are written as a run writes them.
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "core/ParamTable.h"
#include "core/Platform.h"
#include "input/GeneFile.h"
#include "report/AuditFile.h"
#include "report/OutputFile.h"
#include "run/DesignRun.h"

namespace {

constexpr std::size_t kMaxBases = 3000;
constexpr std::size_t kMaxGenes = 24;

struct ByteReader {
    const std::uint8_t* p;
    std::size_t n;
    unsigned Next() {
        if (n == 0) return 0;
        --n;
        return *p++;
    }
};

// Bounds the value of a field is drawn from: its range (the wide weight and distance ranges cut to
// a useful part), or for a field without one a span that covers what users give.
void Bounds(const mirovel::ParamField& field, double& lo, double& hi) {
    if (field.bRanged) {
        lo = field.dMin;
        hi = std::min(field.dMax, field.dMin + 300);
        return;
    }
    const std::string key = field.szKey;
    if (key == "dMinTm" || key == "dMaxTm") lo = -20, hi = 130;
    else if (key == "iGroupMinMaxContMatch") lo = 0, hi = 130;
    else lo = -60, hi = 40;  // free energies
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace mirovel;
    const std::size_t nParamBytes = 2 * ParamFields().size() + 4;
    if (size < nParamBytes || size > nParamBytes + 8192) return 0;
    ByteReader bytes{data, nParamBytes};
    std::istringstream text(std::string(reinterpret_cast<const char*>(data + nParamBytes), size - nParamBytes));
    std::vector<GeneRecord> vGenes = ParseGeneStream(text);
    std::size_t nBases = 0;
    for (const GeneRecord& gene : vGenes) nBases += gene.vSequence.size();
    if (vGenes.empty() || vGenes.size() > kMaxGenes || nBases > kMaxBases) return 0;

    DesignParams params;
    const DesignParams defaults;
    for (const ParamField& field : ParamFields()) {
        const std::string key = field.szKey;
        const unsigned draw = bytes.Next() << 8 | bytes.Next();
        if (key == "iFirstSequence" || key == "iLastSequence") continue;
        double lo = 0, hi = 0;
        Bounds(field, lo, hi);
        double value = lo + (hi - lo) * draw / 65535.0;
        if (field.kind != EditKind::Number) value = std::round(value);
        field.pStore(params, value);
    }
    const unsigned switches = bytes.Next();
    params.bOptimal = switches & 1;
    params.bClusterGroups = (switches >> 1) & 1;
    params.bTmBestRange = (switches >> 2) & 1;
    params.bCombinedScore = (switches >> 3) & 1;
    params.bScoreAverage = (switches >> 4) & 1;
    params.iSortOrder = static_cast<int>((switches >> 5) % 6);
    const bool bBackground = bytes.Next() & 1;
    std::vector<GeneRecord> vBackground;
    if (bBackground && vGenes.size() > 1) {
        vBackground.assign(vGenes.begin() + static_cast<std::ptrdiff_t>(vGenes.size() / 2), vGenes.end());
        vGenes.resize(vGenes.size() / 2);
    }
    const int N = static_cast<int>(vGenes.size());
    const unsigned first = bytes.Next(), span = bytes.Next();
    params.bAllSequences = first == 0;
    if (!params.bAllSequences) {
        params.iFirstSequence = 1 + static_cast<int>(first % N);
        params.iLastSequence = params.iFirstSequence + static_cast<int>(span % (N - params.iFirstSequence + 1));
    }
    // What the dialogs and the command line accept: bounds in order, score levels in order (the
    // defaults when the drawn ones are not).
    if (params.dMinGC > params.dMaxGC) std::swap(params.dMinGC, params.dMaxGC);
    if (params.dMinTm > params.dMaxTm) std::swap(params.dMinTm, params.dMaxTm);
    if (!CheckSettingsOrder(params).empty()) return 0;
    if (!CheckScoreOrder(params, FairValues(params)).empty()) {
        for (const ParamField& field : ParamFields())
            if (field.dialog == ParamDialog::ProbeScore) field.pStore(params, field.pShow(defaults));
    }

    CSilentPlatform platform;
    RunOptions options;
    options.iThreads = 1;
    options.bAudit = true;
    const DesignResult result = RunDesign(vGenes, vBackground, params, options, platform);

    static const std::string report = "/tmp/mirovel-fuzz-design-" + std::to_string(getpid()) + ".out";
    COutputFile file;
    if (!file.Open(report, platform)) std::abort();
    file.WriteHeader(params, "fuzz.fa");
    file.WriteUniqueProbesHead();
    file.WriteUniqueProbes(vGenes, params, result);
    file.WriteUniqueProbesEnd();
    if (params.bClusterGroups) file.WriteGroups(vGenes, params, result, platform);
    file.WriteSummary(result);
    file.WriteGenesWithoutProbes(vGenes, result);
    file.WriteText(AuditTable(vGenes, params, result, vBackground));
    file.Close();
    return 0;
}
