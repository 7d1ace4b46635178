#include "frontend/RunOutputs.h"

#include <CLI/CLI.hpp>

#include <cctype>
#include <cstdio>
#include <optional>

#include <sys/stat.h>

#include "doc/MirovelDoc.h"
#include "frontend/DesignOptions.h"
#include "report/AuditFile.h"
#include "report/ProbeFiles.h"
#include "report/TextFile.h"
#include "run/Journal.h"

namespace mirovel {
namespace {

// The format of one probe file: --probes-format when given, else the file's extension.
std::optional<ProbeFileFormat> FormatOf(const DesignFileOptions& o, const std::string& path) {
    return ProbeFileFormatFromName(o.strProbesFormat.empty() ? path : o.strProbesFormat);
}

// The path an Agilent file set is checked at (WriteProbeFile adds ".txt" when the name lacks it).
std::string CheckedPath(ProbeFileFormat format, const std::string& path) {
    const bool bTxt = path.size() >= 4 && path.compare(path.size() - 4, 4, ".txt") == 0;
    return format == ProbeFileFormat::Agilent && !bTxt ? path + ".txt" : path;
}

}  // namespace

std::string CheckOutputsAreNotInputs(const std::vector<RunFile>& vInputs, const std::vector<RunFile>& vOutputs) {
    for (const RunFile& output : vOutputs) {
        struct stat out {};
        if (output.strPath.empty() || stat(output.strPath.c_str(), &out) != 0) continue;
        for (const RunFile& input : vInputs) {
            struct stat in {};
            if (input.strPath.empty() || input.strPath == "-" || stat(input.strPath.c_str(), &in) != 0) continue;
            if (in.st_dev == out.st_dev && in.st_ino == out.st_ino) {
                std::string text = output.strRole + " " + output.strPath + " is " + input.strRole + " " +
                                   input.strPath + ": give " + output.strRole + " another path.";
                text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
                return text;
            }
        }
    }
    return std::string();
}

std::vector<RunFile> DesignInputs(const std::string& strGeneFile, const DesignFileOptions& o) {
    std::vector<RunFile> vInputs = {{"the gene file", strGeneFile}};
    for (const std::string& path : o.vBackground) vInputs.push_back({"the background file", path});
    if (!o.strGeneMap.empty()) vInputs.push_back({"the gene map", o.strGeneMap});
    return vInputs;
}

std::vector<RunFile> DesignOutputs(const std::string& strReport, const DesignFileOptions& o) {
    std::vector<RunFile> vOutputs = {{"the report", strReport}};
    if (!o.strAudit.empty()) vOutputs.push_back({"the audit", o.strAudit});
    for (const std::string& path : o.vProbeFiles)
        if (const std::optional<ProbeFileFormat> format = FormatOf(o, path))
            vOutputs.push_back({"the probe file", CheckedPath(*format, path)});
    if (!o.strCheckpoint.empty()) vOutputs.push_back({"the checkpoint folder", o.strCheckpoint});
    return vOutputs;
}

void AddDesignFileOptions(CLI::App& design, DesignFileOptions& o) {
    design.add_option("--background", o.vBackground,
                      "genes of FILE (plain or compressed; repeatable) count as non-targets in every specificity "
                      "check but are never designed nor reported")
        ->type_name("FILE");
    design.add_option("--audit", o.strAudit,
                      "write a tab-separated table of why each gene got its probes, or none, to FILE")
        ->type_name("FILE");
    design.add_option("--probes", o.vProbeFiles,
                      "write the kept probes to FILE (repeatable); the format follows the extension "
                      ".tsv, .fa, .fasta or .bed, or --probes-format")
        ->type_name("FILE");
    design.add_option("--probes-format", o.strProbesFormat,
                      "format of every --probes file: tsv, fasta, bed or agilent (the array maker's upload "
                      "layout, files ending .txt, a new file every 200,000 probes)")
        ->type_name("FORMAT");
    design.add_option("--probe-budget", o.strProbeBudget,
                      "the probe files hold at most N probes, taken in rounds: every gene's best probe (a group's "
                      "once), then every gene's second, ..., genes in file order; the report keeps every probe")
        ->type_name("N");
    design.add_option("--array", o.strArray,
                      "the probe budget of one array of the maker's format: " + ArrayFormatNames() +
                          " (its features less the maker's control features)")
        ->type_name("FORMAT");
    design.add_option("--fill", o.strFill,
                      "replicate: when the budget exceeds the probes designed, fill the rest with copies of the "
                      "probes in the same rounds (each copy's id gets a suffix: MV000001_2)")
        ->type_name("replicate");
    design.add_option("--checkpoint", o.strCheckpoint,
                      "keep each designed gene in a journal in DIR; a later run with the same files and options "
                      "resumes from it (thread and rank counts may differ)")
        ->type_name("DIR");
    design.add_option("--checkpoint-interval", o.dCheckpointSeconds,
                      "write the journal at least every SECONDS seconds; 0: after every gene (default: 30)")
        ->type_name("SECONDS")
        ->check(CLI::NonNegativeNumber);
    design.add_option("--gene-map", o.strGeneMap,
                      "the transcripts of each gene: a two-column TSV (transcript, gene), a GTF or a GFF3 (plain or "
                      "compressed); probes are designed per gene, specific against other genes only")
        ->type_name("FILE");
    design.add_option("--gene-from-header", o.strGeneFromHeader,
                      "the gene of each transcript from its header: the value of a KEY:VALUE or KEY=VALUE token "
                      "(Ensembl: gene), or field:N, the N-th '|'-separated field of the name (GENCODE: field:2)")
        ->type_name("KEY");
}

std::string ApplyGeneMapOptions(const DesignFileOptions& o, CMirovelDoc& doc) {
    doc.strGeneMapPath = o.strGeneMap;
    doc.strGeneFromHeader = o.strGeneFromHeader;
    return doc.ApplyGeneMap();
}

std::string CheckDesignFileOptions(const DesignFileOptions& o) {
    if (!o.strProbesFormat.empty() && !ProbeFileFormatFromName(o.strProbesFormat))
        return "--probes-format: give tsv, fasta, bed or agilent (not \"" + o.strProbesFormat + "\").";
    for (const std::string& path : o.vProbeFiles)
        if (!FormatOf(o, path))
            return "--probes " + path + ": the format is not known from the name; end it in .tsv, .fa, .fasta or "
                                        ".bed, or give --probes-format.";
    ProbeBudget budget;
    return ProbeBudgetOf(o, budget);
}

std::string ProbeBudgetOf(const DesignFileOptions& o, ProbeBudget& budget) {
    budget = ProbeBudget();
    if (!o.strProbeBudget.empty() && !o.strArray.empty())
        return "--probe-budget and --array exclude each other: give the number of features or the format.";
    if (!o.strProbeBudget.empty()) {
        const std::string& text = o.strProbeBudget;
        unsigned long long value = 0;
        bool ok = text.find_first_not_of("0123456789") == std::string::npos && text.size() <= 18;
        if (ok) value = std::stoull(text);
        if (!ok || value == 0)
            return "--probe-budget " + text + ": give the number of features, a whole number of 1 or more.";
        budget.nFeatures = static_cast<std::size_t>(value);
    }
    if (!o.strArray.empty()) {
        const ArrayFormat* format = FindArrayFormat(o.strArray);
        if (format == nullptr)
            return "--array " + o.strArray + ": not a known array format; give one of " + ArrayFormatNames() +
                   ", or the number of features with --probe-budget.";
        budget.nFeatures = format->Budget();
        budget.strArray = format->szName;
    }
    if (!o.strFill.empty()) {
        if (o.strFill != "replicate") return "--fill " + o.strFill + ": give replicate.";
        if (!budget.Active()) return "--fill replicate needs a budget: give --probe-budget or --array.";
        budget.eFill = FillMode::kReplicate;
    }
    return std::string();
}

std::string CheckOutputFiles(const DesignFileOptions& o) {
    if (!o.strAudit.empty()) {
        const std::string error = CheckCreatable(o.strAudit);
        if (!error.empty()) return "The audit cannot be written: " + error;
    }
    for (const std::string& path : o.vProbeFiles) {
        const std::string error = CheckCreatable(CheckedPath(*FormatOf(o, path), path));
        if (!error.empty()) return "The probe file cannot be written: " + error;
    }
    return std::string();
}

std::string OpenCheckpoint(const DesignFileOptions& o, CMirovelDoc& doc, std::unique_ptr<CCheckpointJournal>& journal,
                           int& iExitStatus) {
    journal.reset();
    if (o.strCheckpoint.empty()) return std::string();
    try {
        journal = std::make_unique<CCheckpointJournal>(
            o.strCheckpoint, MakeJournalFingerprint(doc.vGenes, doc.vBackground, doc, doc.runOptions.bAudit),
            o.dCheckpointSeconds);
    } catch (const JournalError& e) {
        iExitStatus = e.bMismatch ? kExitUsage : kExitRunFailed;
        return e.what();
    }
    doc.runOptions.pJournal = journal.get();
    return std::string();
}

std::string ResumeNote(const CCheckpointJournal& journal) {
    const std::size_t nUnique = journal.JournaledGenes(GenePass::kUnique);
    const std::size_t nGroup = journal.JournaledGenes(GenePass::kGroup);
    std::string note;
    if (nUnique + nGroup > 0)
        note = "Resuming from " + journal.Path() + ": " + std::to_string(nUnique) + " genes of the unique pass and " +
               std::to_string(nGroup) + " of the group pass are done.\n";
    if (journal.CutBytes() > 0)
        note += "The journal ended in a cut record (" + std::to_string(journal.CutBytes()) +
                " bytes, removed); its genes are designed again.\n";
    return note;
}

std::string WriteOutputs(const DesignFileOptions& o, const CMirovelDoc& doc) {
    if (!o.strAudit.empty()) {
        const std::string error = WriteWholeFile(o.strAudit, AuditTable(doc.vGenes, doc, doc.result, doc.vBackground, doc.Layout()));
        if (!error.empty()) return "The audit could not be written: " + error;
    }
    ProbeBudget budget;
    ProbeBudgetOf(o, budget);
    for (const std::string& path : o.vProbeFiles) {
        const std::string error = WriteProbeFile(path, *FormatOf(o, path), doc.vGenes, doc, doc.result, budget, nullptr,
                                                   kAgilentProbesPerFile, doc.Layout());
        if (!error.empty()) return error;
    }
    return std::string();
}

std::string RunSummary(const CMirovelDoc& doc, double dWallSeconds) {
    const DesignSummary& s = doc.result.summary;
    char line[256];
    std::string out;
    std::snprintf(line, sizeof line, "Summary: %d genes with unique probes, %d covered by groups, %d without probes\n",
                  s.nGenesWithUnique, s.nGenesWithGroup, s.nGenesWithoutProbes);
    out += line;
    if (!doc.result.vAudit.empty()) {
        const auto vTop = TopLimitingStages(GeneVerdicts(doc.vGenes, doc, doc.result), 3);
        if (!vTop.empty()) {
            out += "  without probes, limited most by:";
            for (std::size_t i = 0; i < vTop.size(); ++i)
                out += (i ? ", " : " ") + vTop[i].first + " (" + std::to_string(vTop[i].second) +
                       (vTop[i].second == 1 ? " gene)" : " genes)");
            out += "\n";
        }
    }
    const VerifySummary& v = doc.result.verification;
    if (v.bVerified) {
        std::snprintf(line, sizeof line,
                      "  verified: %d probes measured with the exhaustive measures in %.1f s, %d dropped (%d unique, "
                      "%d group)",
                      v.nUniqueMeasured + v.nGroupMeasured, doc.result.stageTimes.dVerify,
                      v.nUniqueDropped + v.nGroupDropped, v.nUniqueDropped, v.nGroupDropped);
        out += line;
        if (v.nGroupsEmptied > 0)
            out += "; " + std::to_string(v.nGroupsEmptied) + (v.nGroupsEmptied == 1 ? " group" : " groups") +
                   " left without probes";
        out += "\n";
    }
    std::snprintf(line, sizeof line, "  %d probes (%d unique, %d group) in %.1f s; report: ", s.nProbes, s.nUniqueProbes,
                  s.nGroupProbes, dWallSeconds);
    out += line + doc.OutputPath() + "\n";
    return out;
}

}  // namespace mirovel

namespace mirovel {

std::string BudgetNote(const DesignFileOptions& o, const CMirovelDoc& doc) {
    ProbeBudget budget;
    if (!ProbeBudgetOf(o, budget).empty() || !budget.Active()) return std::string();
    return BudgetSummary(ApplyBudget(doc.vGenes, doc, doc.result, budget), budget, doc.vGenes.size());
}

}  // namespace mirovel
