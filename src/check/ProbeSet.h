// Probe sets read back for checking: FASTA, the tab-separated probe table and the Agilent upload
// table, told apart by their first non-empty line ('>' for FASTA, a header starting "probe_id<TAB>"
// for the probe table, "ProbeID<TAB>" for the Agilent table).
//
// Targets. FASTA headers are ">ID key=value ...": members=A,B,... names the genes of a group probe,
// else target=GENE names its gene. Probe table: the members column (comma-separated) when it is not
// empty, else the target column. Agilent table: the TargetID column (commas separate several genes).
// With bTargetFromId every format takes the target from the probe's id instead (TargetNameFromId).
// A probe that names no target is bad input.
//
// Sequences hold the letters A, C, G, T and N in either case (FASTA sequences may span lines; spaces
// and tabs are ignored); any other character is bad input naming the probe and the line. Lengths are
// not checked here: the check reports a probe of unusable length.
#pragma once

#include <cstdint>
#include <istream>
#include <string>
#include <unordered_map>
#include <vector>

#include "input/GeneRecord.h"

namespace mirovel {

enum class ProbeSetFormat { kFasta, kTable, kAgilent };

// One probe as its file gives it.
struct ProbeEntry {
    std::string strId;
    std::string strTarget;                  // the target as the file names it (a gene or a group)
    std::vector<std::string> vTargetNames;  // the genes it is meant for (a group's members); empty with bTargetFromId
    bool bTargetFromId = false;             // the target is to be taken from strId
    std::string strSequence;                // upper-case letters A, C, G, T, N
    std::int32_t iLine = 0;                 // 1-based line of its FASTA header or table row
    // What a probe file of the design says of the oligo (design/ProbeOligo.h): its strand ('+' or
    // '-'; 0 when the file does not say) and where the probe part lies in it (1-based, inclusive;
    // 0 when the file does not say). From the table's strand, probe_start and probe_end columns, or
    // a FASTA header's strand=, probe_start= and probe_end=.
    char cStrand = 0;
    std::int32_t iProbeStart = 0, iProbeEnd = 0;
};

struct ProbeSet {
    ProbeSetFormat eFormat = ProbeSetFormat::kFasta;
    std::vector<ProbeEntry> vProbes;  // in file order
};

struct ProbeReadOptions {
    bool bTargetFromId = false;  // take every probe's target from its id
};

// Parses the text of a probe set; strName names it in messages. Returns an empty string on
// success, else "NAME line N: what is wrong" (set is then incomplete).
std::string ParseProbeSet(std::istream& in, const std::string& strName, const ProbeReadOptions& options,
                          ProbeSet& set);

// Reads the probe set at strPath. Returns an empty string on success, else a message naming the
// path and the reason (the system's reason when the file cannot be read).
std::string ReadProbeSet(const std::string& strPath, const ProbeReadOptions& options, ProbeSet& set);

// Why the file at strPath cannot be read ("No such file or directory", "Is a directory", ...), or
// an empty string when it can be opened for reading.
std::string UnreadableReason(const std::string& strPath);

// The genes of a gene table by name (a name given twice maps to both genes, in file order).
class CGeneNames {
public:
    explicit CGeneNames(const std::vector<GeneRecord>& vGenes);
    // The genes of that name, or nullptr.
    const std::vector<std::int32_t>* Find(const std::string& strName) const;

private:
    std::unordered_map<std::string, std::vector<std::int32_t>> mapGenes;
};

// The target named by a probe id: the longest of the whole id and its prefixes that end before an
// '_' which names a gene (so "MIR001_3" and "MIR001" give MIR001, "FAM_A_2" gives FAM_A when FAM_A
// is a gene); when none names a gene, the text before the first '_' (the whole id without one).
std::string TargetNameFromId(const std::string& strId, const CGeneNames& names);

}  // namespace mirovel
