// Which transcripts make a gene: a map from transcript names to gene names, read from a map file
// or taken from each record's header, and the gene of every record of a table.
//
// Map files, recognised by their content (plain, gzip or bgzip, as gene files; "-" reads standard
// input). Lines whose first non-blank character is '#' and blank lines are skipped everywhere.
//   - TSV: two tab-separated columns, transcript then gene (blanks around each are dropped). A
//     header line such as "transcript_id<TAB>gene_id" needs no special case: it maps a transcript
//     named "transcript_id", which no table holds.
//   - GTF: nine tab-separated columns whose attributes read `key "value";`. Lines of type
//     "transcript" or "exon" map their transcript_id to their gene_id; with a transcript_version
//     attribute, "transcript_id.version" is mapped as well.
//   - GFF3: nine tab-separated columns whose attributes read `key=value;` (or a "##gff-version 3"
//     line before them). A line of a transcript-like type (mRNA, a type ending in "RNA", one holding
//     "transcript", or a "*_gene_segment") maps its ID to its Parent; a Parent that is itself such
//     a line is followed up to its own Parent (RefSeq's miRNA under a primary_transcript). IDs and
//     Parents are %-decoded; a "transcript:" prefix of an ID and a "gene:" prefix of a Parent
//     (Ensembl) are dropped, and with a version attribute "ID.version" is mapped as well (Ensembl
//     writes IDs without the version that its FASTA names carry). Transcript lines without an ID or
//     without a Parent map nothing. Reading stops at a "##FASTA" line.
// The same transcript mapped twice to one gene is fine; to two genes, the map is refused.
//
// Matching a record's name to the map: the name itself; otherwise, for a name ending in a version
// ".N" (N digits), the name without it; otherwise the one gene of the map's names that equal the
// name once the version of either is dropped (ENST1 finds ENST1.4; ENST1.3 finds ENST1.2). A name
// whose version-free form leads to two different genes that way is not matched.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "input/GeneRecord.h"

namespace mirovel {

// Transcript name -> gene name, from a map file or from headers.
struct GeneMap {
    std::unordered_map<std::string, std::string> mapGeneOf;  // transcript -> gene
};

// Why a map cannot be used: strError names the file (and line) and the reason.
struct GeneMapRead {
    bool bOk = false;
    std::string strError;
    GeneMap map;
    std::string strFormat;  // "TSV", "GTF" or "GFF3" (once recognised)
};

// Reads the map file at strPath. Refused (strError, naming the file as "<path>" or "standard
// input"): unreadable ("<file>: <system reason>"), a directory, damaged compressed data, empty,
// binary, only comments and blank lines, content of no map format or a line that breaks the
// format found ("<file>: line N ..."), a map naming no transcript, and a transcript mapped to two
// genes ("<file>: transcript T is mapped to two genes, G1 and G2").
GeneMapRead LoadGeneMap(const std::string& strPath);
// The same for a map's whole (decompressed) text, named strShownName in the messages.
GeneMapRead ParseGeneMapText(const std::string& strText, const std::string& strShownName);

// --gene-from-header KEY  |  --gene-from-header field:N
struct HeaderGeneRule {
    std::string strKey;       // KEY (for KEY:VALUE or KEY=VALUE tokens of the header: name and description)
    std::int32_t iField = 0;  // N >= 1 for field:N (the N-th '|'-separated field of the name); 0 when strKey is used
};

// Parses the option's value; false with strError (naming the option --gene-from-header and what is
// wrong) when invalid: empty, field:N with N not a whole number from 1, a key holding ':', '=',
// blanks or control bytes.
bool ParseHeaderGeneRule(const std::string& strValue, HeaderGeneRule& rule, std::string& strError);

// The gene named by rule in a record's header, "" when the header does not hold it (an empty value
// counts as absent). KEY: the first token, among the whitespace-separated tokens of the name then
// of the description, of the form KEY:VALUE or KEY=VALUE (split at its first ':' or '='; the value
// keeps later ones) whose key is KEY exactly and whose value is not empty. field:N: the N-th
// '|'-separated field of the name.
std::string GeneFromHeader(const HeaderGeneRule& rule, const GeneRecord& record);

// The gene of every record of a table (targets then background), by a map or a header rule.
struct TranscriptGeneNames {
    std::vector<std::string> vGeneOf;  // per record: its gene's name; a record the map does not name is a gene of its own (its own name)
    std::size_t nUnmapped = 0;         // records the map/rule did not name
    std::string strFirstUnmapped;      // the first of them (record name), "" when none
    // Non-empty: refused (records of one name given two different genes by a header rule:
    // "transcript T is mapped to two genes, G1 and G2"); the other members are then incomplete.
    std::string strError;
    bool bByHeader = false;  // named by a header rule rather than a map (the warning's wording)
};

TranscriptGeneNames NameGenesByMap(const GeneMap& map, const std::vector<GeneRecord>& vRecords);
TranscriptGeneNames NameGenesByHeader(const HeaderGeneRule& rule, const std::vector<GeneRecord>& vRecords);

// The one warning line for unmapped records, "" when none: "3 transcripts are not in the gene map
// and are genes of their own (the first: ENST0001)", "1 transcript is not in the gene map and is a
// gene of its own: ENST0001"; by a header rule "... have no gene in their header ..." / "... has
// no gene in its header ...".
std::string UnmappedWarning(const TranscriptGeneNames& names);

// The genes of a run's transcripts (vTargets, then vBackground) by a map file (strMapPath) or a
// header rule (strHeaderRule): exactly one of them must be given. Returns "" with the names and
// the one warning for the unmapped transcripts of both ("" when none), else why the map or rule
// cannot be used (naming the file or the option).
struct RunGeneNames {
    TranscriptGeneNames targets;
    TranscriptGeneNames background;
    std::string strWarning;
};
std::string NameGenesOfRun(const std::string& strMapPath, const std::string& strHeaderRule,
                           const std::vector<GeneRecord>& vTargets, const std::vector<GeneRecord>& vBackground,
                           RunGeneNames& names);

}  // namespace mirovel
