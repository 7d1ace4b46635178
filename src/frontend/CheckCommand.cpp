/*
 * Defines the check subcommand, which re-scores an existing probe set against a gene file using
 * the design's measures. AddCheckCommand registers the positional probe file, the shared design
 * options re-described for checking, and the check-only options. RunCheck builds a console
 * platform, calls ComputeCheck, and then prints the notes, the table and the tally. ComputeCheck
 * applies the options to a private CMirovelDoc, loads the genes, optionally folds transcripts into
 * genes through a gene map, reads the probes, reduces each probe to its target stretch and runs
 * CheckProbeSet. Failures come back as an exit status and a message in CheckOutcome, and
 * ComputeCheck itself prints nothing.
 */
#include "frontend/CheckCommand.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

#include "check/ProbeCheck.h"
#include "check/ProbeSet.h"
#include "design/ProbeOligo.h"
#include "doc/MirovelDoc.h"
#include "frontend/ConsolePlatform.h"
#include "frontend/RunOutputs.h"
#include "core/ParamTable.h"
#include "core/TranscriptLayout.h"
#include "input/GeneFile.h"
#include "input/GeneMap.h"
#include "report/TextFile.h"
#include "thermo/MeltingTemp.h"

namespace mirovel {
namespace {

// "checked N probes: a unique, b shared, ..." naming only the verdicts that occur.
std::string Tally(const std::vector<ProbeCheck>& vChecks) {
    // The tally lists verdicts in this fixed order, and only these verdicts are counted.
    const CheckVerdict order[] = {CheckVerdict::kUnique, CheckVerdict::kShared, CheckVerdict::kCrossHybridises,
                                  CheckVerdict::kTargetMissing, CheckVerdict::kBadLength};
    // The singular "probe" is used only for exactly one probe. Zero probes gives "checked 0
    // probes" with no verdict list.
    std::string text = "checked " + std::to_string(vChecks.size()) + (vChecks.size() == 1 ? " probe" : " probes");
    // The separator becomes a comma after the first verdict named, so the text reads "checked 4
    // probes: 3 x, 1 y".
    const char* separator = ": ";
    for (const CheckVerdict verdict : order) {
        std::size_t count = 0;
        for (const ProbeCheck& c : vChecks) count += c.eVerdict == verdict ? 1 : 0;
        if (count == 0) continue;
        text += separator + std::to_string(count) + " " + VerdictName(verdict);
        separator = ", ";
    }
    return text;
}

// The probes as the check measures them. The probe part: where the file says it lies (the design's
// probe_start and probe_end), else the sequence less --probe-prefix and --probe-suffix where it
// begins and ends with them. The strand: --probe-strand when given, else the file's mark ('-':
// antisense), else sense; an antisense probe is measured as its reverse complement, the target
// stretch.
std::vector<ProbeEntry> TargetStretches(const std::vector<ProbeEntry>& vProbes, const DesignOptions& o,
                                        const DesignParams& params) {
    const OligoForm form = OligoFormOf(params);
    std::vector<ProbeEntry> vOut = vProbes;
    for (ProbeEntry& probe : vOut) {
        std::string& seq = probe.strSequence;
        // The file's probe_start and probe_end are 1-based and inclusive, and are used only when
        // they lie inside the sequence. For example, start 4 and end 23 on a 30-base oligo keep
        // the 20 bases from index 3.
        if (probe.iProbeStart >= 1 && probe.iProbeEnd >= probe.iProbeStart &&
            static_cast<std::size_t>(probe.iProbeEnd) <= seq.size()) {
            seq = seq.substr(static_cast<std::size_t>(probe.iProbeStart - 1),
                             static_cast<std::size_t>(probe.iProbeEnd - probe.iProbeStart + 1));
        } else {
            // Otherwise the prefix and suffix are removed only when the sequence is strictly
            // longer than them and begins or ends with them, so a probe equal to its prefix stays
            // whole.
            if (!form.strPrefix.empty() && seq.size() > form.strPrefix.size() &&
                seq.compare(0, form.strPrefix.size(), form.strPrefix) == 0)
                seq.erase(0, form.strPrefix.size());
            if (!form.strSuffix.empty() && seq.size() > form.strSuffix.size() &&
                seq.compare(seq.size() - form.strSuffix.size(), form.strSuffix.size(), form.strSuffix) == 0)
                seq.erase(seq.size() - form.strSuffix.size());
        }
        // When --probe-strand is given, the bAntisense parameter decides for every probe. Without
        // it, each probe's own '-' mark decides.
        const bool bAntisense = o.strProbeStrand.empty() ? probe.cStrand == '-' : params.bAntisense != 0;
        if (bAntisense) seq = ReverseComplement(seq);
    }
    return vOut;
}

}  // namespace

// Stores the subcommand in o.pCommand.
void AddCheckCommand(CLI::App& app, CheckOptions& o) {
    CLI::App* check = app.add_subcommand(
        "check",
        "re-score the probes of PROBES against the genes of GENEFILE with the design's measures and thresholds; "
        "writes a tab-separated table");
    // Added before the design options so that it comes first: mirovel check PROBES GENEFILE.
    check->add_option("probes", o.strProbeFile,
                      "probe file: FASTA (\">ID target=GENE\" or members=GENE,GENE), a probe table (header "
                      "\"probe_id<TAB>...\") or an Agilent table (header \"ProbeID<TAB>...\")")
        ->required();
    // CLI11's get_option throws when no option of that name exists, so the re-descriptions below
    // must follow this call, which adds --output, --quiet and the --probe-* options.
    AddDesignOptions(*check, o.design);
    check->get_option("--output")->description("write the table to this file (default: standard output)");
    check->get_option("--quiet")->description("no count of the verdicts on standard error");
    check->get_option("--probe-strand")
        ->description("strand of the probes of PROBES: antisense probes (reverse complements of their targets, as "
                      "`design --probe-strand antisense` writes them) are measured as their target stretch "
                      "(default: the file's strand column or strand= mark, else sense)");
    check->get_option("--probe-prefix")
        ->description("bases before the probe part, removed where a probe begins with them (a probe table or "
                      "FASTA file of the design says where the probe part lies by itself)");
    check->get_option("--probe-suffix")->description("bases after the probe part, removed where a probe ends with them");
    check->add_flag("--target-from-id", o.bTargetFromId,
                    "take each probe's target from its id: the longest of the whole id and its parts before an "
                    "'_' that names a gene, else the text before the first '_'");
    check->add_option("--gene-map", o.strGeneMap,
                      "the transcripts of each gene (TSV, GTF or GFF3): a probe's target is a gene, and every "
                      "transcript of it is on target")
        ->type_name("FILE");
    check->add_option("--gene-from-header", o.strGeneFromHeader,
                      "the gene of each transcript from its header: KEY (KEY:VALUE or KEY=VALUE) or field:N")
        ->type_name("KEY");
    o.pCommand = check;
}

namespace {

// The genes of a gene map over the transcripts vGenes, which it replaces (one record per gene,
// the transcripts apart by runs of N as long as the longest probe can be); the refusal, or empty.
std::string GenesOfMap(const CheckOptions& options, std::vector<GeneRecord>& vGenes, TranscriptLayout& layout,
                       std::vector<std::string>& vNotes) {
    // With neither option set, the genes stay as transcripts and the layout stays empty, which
    // later skips the position remapping.
    if (options.strGeneMap.empty() && options.strGeneFromHeader.empty()) return std::string();
    RunGeneNames names;
    const std::string strError = NameGenesOfRun(options.strGeneMap, options.strGeneFromHeader, vGenes, {}, names);
    if (!strError.empty()) return strError;
    // The naming warning becomes a note unless --quiet is set; it does not stop the check.
    if (!names.strWarning.empty() && !options.design.bQuiet) vNotes.push_back(names.strWarning);
    // The spacer length comes from the parameter table's upper bound for iProbeLength, not the
    // current setting, so it is the same whatever options are given.
    const auto iSpacer = static_cast<std::int32_t>(FindParamField("iProbeLength")->dMax);
    GeneTableOfTranscripts table = BuildGeneTableOfTranscripts(vGenes, names.targets.vGeneOf, {}, {}, iSpacer);
    vGenes = std::move(table.vGenes);
    layout = std::move(table.layout);
    return std::string();
}

// With a map, a probe's positions count in the transcript of its gene that holds it there.
void PositionsInTranscripts(const TranscriptLayout& layout, std::vector<ProbeCheck>& vChecks) {
    // Each target gene's position list pairs with vTargetGenes by index. A 1-based position is
    // looked up as position - 1 and shifted by its segment's offset; for example, 1201 in a
    // segment with offset 1000 becomes 201. Positions outside every segment stay as they are.
    for (ProbeCheck& check : vChecks)
        for (std::size_t t = 0; t < check.vTargetGenes.size() && t < check.vPositions.size(); ++t)
            for (std::int32_t& position : check.vPositions[t])
                if (const TranscriptSegment* segment = layout.SegmentAt(check.vTargetGenes[t], position - 1))
                    position -= segment->iOffset;
}

}  // namespace

CheckOutcome ComputeCheck(const CheckOptions& options, CPlatform& platform, const ProbeSet* pProbes) {
    CheckOutcome out;
    // Sets the status and message and returns a copy of out, so the notes gathered so far travel
    // with the failure.
    const auto fail = [&out](int iStatus, const std::string& strError) {
        out.iStatus = iStatus;
        out.strError = strError;
        return out;
    };
    DesignOptions o = options.design;  // ApplyOptions completes its copy of the raw values
    CMirovelDoc doc;
    doc.SetPlatform(&platform);
    // Each step runs only if the earlier ones passed. Bad options, bad run settings or an output
    // path equal to an input all fail with the usage status before any file is read.
    std::string error = ApplyOptions(o, doc);
    if (error.empty()) error = ApplyRunSettings(o, doc);
    if (error.empty() && !o.strOutput.empty())
        error = CheckOutputsAreNotInputs({{"the probe file", options.strProbeFile}, {"the gene file", o.strGeneFile}},
                                         {{"the check table", o.strOutput}});
    if (!error.empty()) return fail(kExitUsage, error);

    std::vector<GeneRecord> vGenes;
    const GeneFileRead read = LoadGeneFile(o.strGeneFile, vGenes);
    if (read.fault != GeneFileFault::None)
        return fail(kExitRunFailed, std::string(EstablishedMessage(read.fault)) + ": " + read.strError);
    // Warnings from the gene file become notes only when marked always, or when --verbose is set.
    for (const GeneFileWarning& warning : read.vWarnings)
        if (warning.bAlways || o.bVerbose) out.vNotes.push_back(warning.strText);
    TranscriptLayout layout;
    error = GenesOfMap(options, vGenes, layout, out.vNotes);
    // A gene map that cannot be used is a usage error, while unreadable gene or probe files are
    // run failures.
    if (!error.empty()) return fail(kExitUsage, error);
    ProbeSet set;
    // A probe set passed in is copied and used, and the probe file is then not read.
    if (pProbes != nullptr) {
        set = *pProbes;
    } else {
        ProbeReadOptions readOptions;
        readOptions.bTargetFromId = options.bTargetFromId;
        error = ReadProbeSet(options.strProbeFile, readOptions, set);
        if (!error.empty()) return fail(kExitRunFailed, error);
    }

    // The target stretch of each probe as the design measures it: the probe part of an oligo with
    // added sequences, turned back to the target's strand.
    const std::vector<ProbeEntry> vMeasured = TargetStretches(set.vProbes, o, doc);
    // The longest stretch is measured after trimming and strand handling, and it decides whether
    // the long-probe note is added.
    std::int32_t iLongest = 0;
    for (const ProbeEntry& probe : vMeasured)
        iLongest = std::max(iLongest, static_cast<std::int32_t>(probe.strSequence.size()));
    if (iLongest > kLongestMeasuredDuplex) out.vNotes.push_back(LongProbeNote(iLongest));

    CheckRunOptions run;
    // The check uses the thread count and SIMD kernel that the applied options set for a design
    // run.
    run.iThreads = doc.runOptions.iThreads;
    run.eSimdKernel = doc.runOptions.kernels.eSimdKernel;
    // Running out of memory while checking, remapping or formatting becomes a run failure that
    // keeps the notes; other exceptions pass through.
    try {
        std::vector<ProbeCheck> vChecks = CheckProbeSet(vGenes, vMeasured, doc, run, platform);
        // An empty layout means no gene map was applied, so positions stay in gene coordinates.
        if (!layout.vSegments.empty()) PositionsInTranscripts(layout, vChecks);
        // The table is given the probes as read, not the measured stretches.
        out.strTable = FormatCheckTable(vGenes, set.vProbes, vChecks);
        out.strTally = Tally(vChecks);
    } catch (const std::bad_alloc&) {
        return fail(kExitRunFailed, "The check ran out of memory.");
    }
    return out;
}

int RunCheck(const CheckOptions& options) {
    CConsolePlatform platform(true, options.design.bVerbose);
    const CheckOutcome outcome = ComputeCheck(options, platform);
    // Notes are printed to standard error even when the check fails, ahead of the error message.
    for (const std::string& note : outcome.vNotes) std::fprintf(stderr, "%s\n", note.c_str());
    if (outcome.iStatus != kExitOk) {
        std::fprintf(stderr, "%s\n", outcome.strError.c_str());
        return outcome.iStatus;
    }
    const std::string& table = outcome.strTable;
    const DesignOptions& o = options.design;
    // Without --output, the table goes to standard output; a short write or a failing flush is a
    // run failure.
    if (o.strOutput.empty()) {
        if (std::fwrite(table.data(), 1, table.size(), stdout) != table.size() || std::fflush(stdout) != 0) {
            std::fprintf(stderr, "Writing the check table to standard output failed: %s\n", std::strerror(errno));
            return kExitRunFailed;
        }
    } else {
        // Written complete or not at all; a path that cannot take it is named with the reason.
        std::string error = CheckCreatable(o.strOutput);
        // CheckCreatable runs first, so a path that cannot be created is refused with its reason
        // before anything is written.
        error = error.empty() ? WriteWholeFile(o.strOutput, table) : "Cannot write the check table " + error;
        if (!error.empty()) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return kExitRunFailed;
        }
    }
    // The tally goes to standard error so that standard output holds only the table.
    if (!o.bQuiet) std::fprintf(stderr, "%s\n", outcome.strTally.c_str());
    return kExitOk;
}

}  // namespace mirovel
