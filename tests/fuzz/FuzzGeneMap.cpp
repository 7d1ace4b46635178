// Fuzzes the gene map reader (two-column TSV, GTF, GFF3 recognised by content) and the header
// rules of --gene-from-header. The first byte picks: even, the rest is a map's text, matched
// against a few transcript names; odd, the text up to the first newline is a header rule and the
// rest one header line.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "input/GeneMap.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0 || size > 1 << 20) return 0;
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    static const std::vector<mirovel::GeneRecord> vRecords = {
        {"ENST1.2", {}}, {"ENST1", {}}, {"t1", {}}, {"", {}}, {"a|b|c", {}}};
    if ((data[0] & 1) == 0) {
        const mirovel::GeneMapRead read = mirovel::ParseGeneMapText(text, "fuzz");
        // A map that is read names genes; a refused one says why.
        if (read.bOk != read.strError.empty()) std::abort();
        if (!read.bOk) return 0;
        for (const auto& [transcript, gene] : read.map.mapGeneOf)
            if (transcript.empty() || gene.empty()) std::abort();
        const mirovel::TranscriptGeneNames names = mirovel::NameGenesByMap(read.map, vRecords);
        if (names.strError.empty() && names.vGeneOf.size() != vRecords.size()) std::abort();
        (void)mirovel::UnmappedWarning(names);
        return 0;
    }
    const std::size_t newline = text.find('\n');
    mirovel::HeaderGeneRule rule;
    std::string error;
    if (!mirovel::ParseHeaderGeneRule(text.substr(0, newline), rule, error)) {
        if (error.empty()) std::abort();
        return 0;
    }
    mirovel::GeneRecord record;
    const std::string header = newline == std::string::npos ? std::string() : text.substr(newline + 1);
    const std::size_t blank = header.find(' ');
    record.strName = header.substr(0, blank);
    record.strDescription = blank == std::string::npos ? std::string() : header.substr(blank + 1);
    (void)mirovel::GeneFromHeader(rule, record);
    const std::vector<mirovel::GeneRecord> vOne = {record, record};
    const mirovel::TranscriptGeneNames names = mirovel::NameGenesByHeader(rule, vOne);
    if (!names.strError.empty()) std::abort();  // one record twice always names one gene
    return 0;
}
