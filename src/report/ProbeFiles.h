// Probe files for ordering and pipelines, written beside the report of a finished design: every
// kept probe of a DesignResult (the unique probes in report order, then the group probes in report
// order) as a tab-separated table, FASTA, BED6 or an Agilent upload table.
//
// Probe ids: "MV" and the probe's 1-based serial number in that order, zero-padded to six digits
// (more digits once a run has over 999,999 probes): MV000001, MV000002, ... The same result gives
// the same ids in every format, and every id is a valid Agilent ProbeID (at most 15 characters of
// [A-Za-z0-9_]). The tab-separated table maps each id to its gene and start.
//
// The strand and the added sequences of the parameters (design/ProbeOligo.h) shape the oligo every
// format writes: the reverse complement of the target stretch on the antisense strand (strand "-"
// in the table, BED strand "-", "strand=-" in a FASTA header), with the prefix and suffix around
// it; the table's length is then the whole oligo's and two more columns, probe_start and probe_end
// (1-based, in the oligo), give the probe part, as "probe_start=" and "probe_end=" in a FASTA
// header. start, end and the BED interval stay the target stretch on its gene; Tm and GC% are the
// probe part's. Without them the files are as before.
//
// Numbers appear as the report shows them (GC% and Tm truncated to whole numbers, similarity and
// free energy with two decimals), with a decimal point whatever the process locale. For a group
// probe, free energy, similarity and contiguous match are the report's "Max O" figures (towards
// the closest gene outside the group), as for a unique probe they are towards the closest
// non-target.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "core/DesignParams.h"
#include "core/TranscriptLayout.h"
#include "design/DesignResult.h"
#include "design/ProbeOligo.h"
#include "input/GeneRecord.h"

namespace mirovel {

enum class ProbeFileFormat {
    Tsv,      // header line, then probe_id kind target members gene start end length strand tm
              // gc_percent free_energy max_similarity max_contiguous_match sequence (1-based start/end)
    Fasta,    // ">ID target=T start=S kind=K gene=G" then the sequence (1-based start)
    Bed,      // BED6: template gene, 0-based start, end, ID, 0, + (no header)
    Agilent,  // ProbeID Sequence TargetID Accessions GeneSymbols Description ChromosomalLocation
};

// Probes per Agilent upload file.
constexpr std::size_t kAgilentProbesPerFile = 200000;

// The format a command line names: a file name or extension (".tsv", ".fa", ".fasta", ".bed", in
// any case) or a bare format word ("tsv", "fa", "fasta", "bed", "agilent"). The Agilent layout is
// never taken from an extension (its files end ".txt", like many others); nullopt when unknown.
std::optional<ProbeFileFormat> ProbeFileFormatFromName(const std::string& strName);

// Writes the kept probes of result (a design of vGenes with params) to strPath in format. In a run
// with a background, vGenes are the targets: no probe or group member is background, and a probe
// or member beyond vGenes refuses the file rather than being read. Returns an empty string on
// success, else a text naming the path and the system's reason; nothing is shown to the user.
// Each file is built in a temporary beside its target and renamed into place when complete, so a
// failed write leaves no new file and any earlier file unchanged.
//
// Agilent: the files end ".txt" (added to strPath when it lacks it). Up to nProbesPerFile probes
// go to one file named as given; more probes go to NAME_1.txt, NAME_2.txt, ... (NAME being strPath
// without ".txt"), nProbesPerFile each, and no file NAME.txt. A set of files is put in place only
// when every one of them is complete. An nProbesPerFile of 0 puts every probe in one file.
//
// pvWritten, when given, receives the paths of the files written, in order.
//
// With pLayout (genes of several transcripts), a probe's start is its start in the first of its
// gene's transcripts holding it (BED names that transcript), and the TSV adds the columns
// transcripts and transcript_coverage.
std::string WriteProbeFile(const std::string& strPath, ProbeFileFormat format, const std::vector<GeneRecord>& vGenes,
                           const DesignParams& params, const DesignResult& result,
                           std::vector<std::string>* pvWritten = nullptr,
                           std::size_t nProbesPerFile = kAgilentProbesPerFile, const TranscriptLayout* pLayout = nullptr);

// One kept probe: what every format writes of it and what the Python module gives. The numbers are
// kept as computed; the files show them as the report does (Tm and GC% truncated to whole numbers,
// free energy and similarity with two decimals). Rows read back from a report hold the report's
// figures.
struct ProbeFileRow {
    bool bGroup = false;
    std::string strTarget;   // the gene, or the group's name
    std::string strMembers;  // member genes of a group, comma-separated
    std::string strGene;     // the gene the probe is cut from (a group's template gene)
    int iStart = 0;          // 0-based
    double dTm = 0;             // degrees C
    double dGcPercent = 0;      // GC bases of the probe part, percent
    double dFreeEnergy = 0;     // kcal/mol
    double dMaxSimilarity = 0;  // a fraction, 0 to 1
    int iMaxContMatch = 0;
    std::string strSequence;
    // Genes of several transcripts (a layout given): the transcripts holding the probe, comma
    // separated, "k/m" of the gene's transcripts, and the first of them, which the start counts in.
    bool bTranscripts = false;
    std::string strTranscripts;
    std::string strTranscriptCoverage;
    std::string strPlace;
    // The file order of the probe's gene, or of its group's first member (the rounds of a probe
    // budget, report/ProbeBudget.h); -1 when not known (rows read from a report).
    int iUnitOrder = -1;
    // The id to write; empty: "MV" and the row's number in the file.
    std::string strId;
};

// The id of the probe numbered serial (1-based) among count probes: "MV" and the number,
// zero-padded to six digits or as many as count needs.
std::string ProbeFileId(std::size_t serial, std::size_t count);

// The rows of every kept probe of result in report order, as WriteProbeFile writes them. Returns
// an empty string, or what is wrong (a probe or member outside vGenes, a probe length that is not
// positive); rows is then empty.
// With pLayout the rows name the transcripts holding each probe (see WriteProbeFile).
std::string KeptProbeRows(const std::vector<GeneRecord>& vGenes, const DesignParams& params, const DesignResult& result,
                          std::vector<ProbeFileRow>& rows, const TranscriptLayout* pLayout = nullptr);

// The same files from rows of probes of length L (ids by their order), for probes known only from a
// report.
// The oligos take the form given (the plain target stretch by default).
std::string WriteProbeRows(const std::string& strPath, ProbeFileFormat format, int L,
                           const std::vector<ProbeFileRow>& rows, std::vector<std::string>* pvWritten = nullptr,
                           std::size_t nProbesPerFile = kAgilentProbesPerFile, const OligoForm& form = OligoForm());

}  // namespace mirovel
