// Reading back what a Design run wrote: the report (report/OutputFile.h) and the audit table
// (report/AuditFile.h), for the results view of the desktop application. Both readers take the
// sections by their titles and the columns by their places in the header the writers print.
#pragma once

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "report/ProbeBudget.h"
#include "report/ProbeFiles.h"

namespace mirovel {

// One kept probe of the report. For a group probe, the similarity, free energy and contiguous
// match are the "Max O" figures (towards the closest gene outside the group).
struct ReportProbe {
    bool bGroup = false;
    std::string strTarget;     // the gene (unique probe) or the group name "GR_..." (group probe)
    std::string strGene;       // the gene the probe is cut from: the gene, or the template gene
    int iGroupIndex = 0;       // 1-based group index; 0 for a unique probe
    int iStart = 0;            // 1-based, as the report prints it
    int iLength = 0;
    double dSimilarity = 0;    // Max Similarity Appr / Max O Similarity Appr (0 .. 1)
    double dFreeEnergy = 0;    // Free Energy Appr / Max O Free Energy Appr
    int iContMatch = 0;        // Max Cont Match / Max O W Max Cont Match
    int iGC = 0;               // GC%
    int iTm = 0;               // Tm (truncated)
    std::string strSequence;
};

struct ReportGroup {
    int iIndex = 0;
    std::string strName;
    std::vector<std::string> vMembers;
};

struct ReportContents {
    // The lines of the parameter block: label, then the rest of the line (tabs kept).
    std::vector<std::pair<std::string, std::string>> vParameters;
    // The summary block, label and value, in report order.
    std::vector<std::pair<std::string, std::string>> vSummary;
    std::vector<ReportProbe> vProbes;  // unique probes in report order, then group probes
    std::vector<ReportGroup> vGroups;
    std::vector<std::string> vGenesWithoutProbes;
    std::string strCreationTime;

    std::size_t UniqueCount() const;
    std::size_t GroupProbeCount() const { return vProbes.size() - UniqueCount(); }
    // The value of a parameter or summary label; empty when absent.
    std::string Parameter(const std::string& strLabel) const;
    std::string Summary(const std::string& strLabel) const;
};

// Parses a report's text. Returns an empty string on success, else the reason ("line 12: ...").
std::string ParseReport(const std::string& strText, ReportContents& contents);
// Reads and parses the report at strPath; the error names the file and the reason.
std::string ReadReport(const std::string& strPath, ReportContents& contents);

// The kept probes of a report read back as the rows of a run (report/ProbeFiles.h: KeptProbeRows),
// in report order, and in iProbeLength their length (0 without probes). The report holds Tm and
// GC % as whole numbers; a group probe's figures are those towards the closest gene outside it.
std::vector<ProbeFileRow> ReportProbeRows(const ReportContents& contents, int& iProbeLength);

// Writes the probes of a report read back (contents) as a probe file in format, as WriteProbeFile
// writes them from the run's result: the same ids, columns and numbers. Returns "" on success,
// else the reason naming the file.
std::string WriteReportProbeFile(const std::string& strPath, ProbeFileFormat format, const ReportContents& contents,
                                 std::vector<std::string>* pvWritten = nullptr);

// The same cut to a probe budget (report/ProbeBudget.h). A report does not say where its groups'
// genes stand in the gene file: its groups take their rounds after the genes of its unique probes.
std::string WriteReportProbeFile(const std::string& strPath, ProbeFileFormat format, const ReportContents& contents,
                                 const ProbeBudget& budget, std::vector<std::string>* pvWritten = nullptr);

// One row of the audit table.
struct AuditRow {
    std::string strGene;
    long long iLength = 0;
    std::string strStatus;  // unique, group, none or not_designed
    int nCandidates = 0;
    bool bTooShort = false;
    std::vector<std::pair<std::string, int>> vRemoved;  // per stage column: name, positions removed
    int nKeptUnique = 0;
    std::string strGroup;
    int nGroupProbes = 0;
    std::string strClosestGene;
    std::string strLimitingStage;
};

// Parses the audit table's text (header line first). Returns "" on success, else the reason.
std::string ParseAuditTable(const std::string& strText, std::vector<AuditRow>& vRows);
// Reads and parses the audit file at strPath; the error names the file and the reason.
std::string ReadAuditFile(const std::string& strPath, std::vector<AuditRow>& vRows);

// The audit files the desktop application looks for beside a report: the report's path with
// ".audit.tsv" appended, then with ".out" replaced by ".audit.tsv".
std::vector<std::string> AuditPathsBeside(const std::string& strReportPath);

}  // namespace mirovel
