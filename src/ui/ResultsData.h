// What the results view shows: a report read back (the report of the run just made, or one
// opened with File > Open Report...), the rows of its kept probes, the audit rows when there are any, the lengths of the genes
// where known and the melting-temperature window. Built off the interface thread.
#pragma once

#include <QString>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "design/ProbeOligo.h"
#include "doc/ReportReader.h"

namespace mirovel {
class CMirovelDoc;
}

namespace mirovel::ui {

struct ResultsData {
    QString strReportPath;
    ReportContents report;
    // The kept probes as the table shows them, in report order: the run's own rows (KeptProbeRows:
    // Tm and GC % as computed, and the transcripts holding each probe with a gene map) or those of
    // an opened report (ReportProbeRows: whole numbers), and the probes' length.
    std::vector<ProbeFileRow> vRows;
    int iProbeLength = 0;
    bool bExactNumbers = false;  // vRows are the run's: Tm and GC % with their decimals
    bool bAudit = false;          // vAudit holds the audit (from the run, or a file beside the report)
    std::vector<AuditRow> vAudit;
    QString strAuditSource;       // where the audit came from, or why there is none
    std::map<std::string, std::uint64_t> geneLengths;  // by gene name, where known
    bool bFromRun = false;        // the result of the run just made (probe files can be exported)
    // The kept melting-temperature window, and what it is ("best 10 °C window", "absolute bounds",
    // or "span of the kept probes" for an opened report, whose parameters do not hold it).
    double dTmLow = 0, dTmHigh = 0;
    QString strTmWindow;
    double dGcLow = 0, dGcHigh = 0;  // GC bounds of the report's parameters (percent)
    bool bGcBounds = false;
    // The oligo form of the run's probes (strand and added sequences; plain for an opened report,
    // which keeps the target stretches): the probe table shows the oligos in it.
    OligoForm oligoForm;

    // The length of a gene; 0 when not known.
    std::uint64_t GeneLength(const std::string& strGene) const;
};

using ResultsPtr = std::shared_ptr<const ResultsData>;

// After a completed run of doc: reads its report back, takes the audit of the run (when it was
// counted) and the gene lengths and Tm window of the run. strError names the file and the reason.
ResultsPtr ResultsOfRun(const CMirovelDoc& doc, QString& strError);

// An existing report: reads it and the audit file beside it when there is one
// (AuditPathsBeside); geneLengths are those of the gene file loaded now, used for the genes the
// report names.
ResultsPtr ResultsOfReport(const QString& strPath, std::map<std::string, std::uint64_t> geneLengths,
                           QString& strError);

// The lengths of the genes of doc, by name.
std::map<std::string, std::uint64_t> GeneLengths(const CMirovelDoc& doc);

}  // namespace mirovel::ui
