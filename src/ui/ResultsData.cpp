/*
 * Builds the read-only ResultsData that the results view shows, in one of two ways. ResultsOfRun
 * reads back the report of a finished run and takes the rows, audit, gene lengths, oligo form and
 * Tm window from the document. ResultsOfReport reads an existing report and the first audit file
 * found beside it. Both return nullptr and set strError when the report cannot be read, and
 * ResultsOfRun also does so when the kept rows cannot be built. A failed audit only leaves bAudit
 * false and records why in strAuditSource. The helpers derive the GC bounds from the report's
 * parameters and, for an opened report, the Tm span of its probes.
 */
#include "ui/ResultsData.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cstdio>

#include "doc/MirovelDoc.h"
#include "report/AuditFile.h"

namespace mirovel::ui {
namespace {

// The GC bounds of the parameter line "from\t20\tto\t80".
void ReadGcBounds(ResultsData& data) {
    const std::string text = data.report.Parameter("Percentage of GC content");
    int lo = 0, hi = 0;
    // Both numbers must be filled. A missing parameter, or one of another shape, leaves bGcBounds
    // false, and the GC histogram then shows no window.
    if (std::sscanf(text.c_str(), "from\t%d\tto\t%d", &lo, &hi) == 2) {
        data.dGcLow = lo;
        data.dGcHigh = hi;
        data.bGcBounds = true;
    }
}

void SpanOfKeptTm(ResultsData& data) {
    if (data.report.vProbes.empty()) return;
    // Seeding lo and hi with the first probe, not 0, gives a true minimum and maximum. For
    // example, Tm values 62, 58 and 70 give 58 to 70.
    int lo = data.report.vProbes.front().iTm, hi = lo;
    for (const ReportProbe& probe : data.report.vProbes) {
        lo = std::min(lo, probe.iTm);
        hi = std::max(hi, probe.iTm);
    }
    data.dTmLow = lo;
    data.dTmHigh = hi;
}

}  // namespace

std::uint64_t ResultsData::GeneLength(const std::string& strGene) const {
    const auto found = geneLengths.find(strGene);
    // An unknown gene gives 0, the "not known" value that callers test for.
    return found == geneLengths.end() ? 0 : found->second;
}

std::map<std::string, std::uint64_t> GeneLengths(const CMirovelDoc& doc) {
    std::map<std::string, std::uint64_t> lengths;
    // A gene of several transcripts is as long as its longest one, as the audit says.
    const TranscriptLayout* pLayout = doc.Layout();
    for (std::size_t g = 0; g < doc.vGenes.size(); ++g) {
        // A missing layout, or a negative result from LongestTarget, falls back to the length of
        // the gene's own sequence.
        const std::int32_t iLongest = pLayout != nullptr ? pLayout->LongestTarget(static_cast<std::int32_t>(g)) : -1;
        lengths.emplace(doc.vGenes[g].strName,
                        iLongest >= 0 ? static_cast<std::uint64_t>(iLongest) : doc.vGenes[g].vSequence.size());
    }
    return lengths;
}

ResultsPtr ResultsOfRun(const CMirovelDoc& doc, QString& strError) {
    auto data = std::make_shared<ResultsData>();
    data->strReportPath = QString::fromStdString(doc.OutputPath());
    const std::string error = ReadReport(doc.OutputPath(), data->report);
    if (!error.empty()) {
        strError = QString::fromStdString(error);
        return nullptr;
    }
    data->bFromRun = true;
    const std::string rowsError = KeptProbeRows(doc.vGenes, doc, doc.result, data->vRows, doc.Layout());
    if (!rowsError.empty()) {
        strError = QString::fromStdString(rowsError);
        return nullptr;
    }
    data->iProbeLength = doc.iProbeLength;
    data->bExactNumbers = true;
    data->oligoForm = OligoFormOf(doc);
    data->geneLengths = GeneLengths(doc);
    ReadGcBounds(*data);
    if (!doc.result.vAudit.empty()) {
        // The run's audit is written out as table text and then parsed back, so a run's audit and
        // an audit file end in the same AuditRow form. A parse error becomes the text shown as the
        // audit source.
        const std::string parseError = ParseAuditTable(AuditTable(doc.vGenes, doc, doc.result, doc.vBackground, doc.Layout()), data->vAudit);
        data->bAudit = parseError.empty();
        data->strAuditSource = data->bAudit ? QStringLiteral("the run") : QString::fromStdString(parseError);
    } else {
        data->strAuditSource = QStringLiteral("the run counted no audit");
    }
    // The window the selection kept: absolute bounds, or the best window of dTmRange degrees,
    // which starts at the lowest Tm it keeps.
    if (doc.bTmBestRange) {
        double lo = 0;
        bool bAny = false;
        for (const ProbeRecord& probe : doc.result.vProbes)
            if (probe.bKept && (!bAny || probe.dTm < lo)) lo = probe.dTm, bAny = true;
        for (const GroupOligo& candidate : doc.result.vGroupCandidates)
            if (candidate.bSelected && (!bAny || candidate.dTm < lo)) lo = candidate.dTm, bAny = true;
        if (bAny) {
            data->dTmLow = lo;
            data->dTmHigh = lo + doc.dTmRange;
            data->strTmWindow = QStringLiteral("best %1 °C window").arg(doc.dTmRange);
        }
    } else {
        data->dTmLow = doc.dMinTm;
        data->dTmHigh = doc.dMaxTm;
        data->strTmWindow = QStringLiteral("absolute bounds");
    }
    return data;
}

ResultsPtr ResultsOfReport(const QString& strPath, std::map<std::string, std::uint64_t> geneLengths, QString& strError) {
    auto data = std::make_shared<ResultsData>();
    data->strReportPath = strPath;
    // encodeName converts the path to the local 8-bit file-name encoding for the std::string
    // readers. decodeName below converts back for Qt.
    const std::string path = QFile::encodeName(strPath).toStdString();
    const std::string error = ReadReport(path, data->report);
    if (!error.empty()) {
        strError = QString::fromStdString(error);
        return nullptr;
    }
    // bExactNumbers stays false here, because rows built from a report carry the whole numbers the
    // report printed.
    data->vRows = ReportProbeRows(data->report, data->iProbeLength);
    data->geneLengths = std::move(geneLengths);
    ReadGcBounds(*data);
    SpanOfKeptTm(*data);
    data->strTmWindow = QStringLiteral("span of the kept probes");
    data->strAuditSource = QStringLiteral("not available: no audit file beside the report");
    // Only the first candidate path that exists is used. The break stops the loop whether that
    // read succeeded or failed, and a failed read clears any rows it left half-filled.
    for (const std::string& auditPath : AuditPathsBeside(path)) {
        if (!QFileInfo::exists(QFile::decodeName(auditPath.c_str()))) continue;
        const std::string auditError = ReadAuditFile(auditPath, data->vAudit);
        data->bAudit = auditError.empty();
        data->strAuditSource = data->bAudit ? QFile::decodeName(auditPath.c_str())
                                            : QStringLiteral("not available: ") + QString::fromStdString(auditError);
        if (!data->bAudit) data->vAudit.clear();
        break;
    }
    return data;
}

}  // namespace mirovel::ui
