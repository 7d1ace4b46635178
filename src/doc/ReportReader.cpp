/*
 * Reads back the text report and the audit table a Design run wrote, and turns the report's probes
 * into probe-file rows. ReadReport and ReadAuditFile load the whole file through ReadWholeFile,
 * then pass the text to ParseReport or ParseAuditTable. Both parsers split the text with the
 * shared Lines and SplitTabs helpers and return an empty string on success, or a reason prefixed
 * with the 1-based line number. ParseReport follows a section state driven by "Begin" and "End"
 * lines, while ParseAuditTable finds its columns by header name. ReportProbeRows and
 * WriteReportProbeFile convert the parsed ReportContents into rows for WriteProbeRows, optionally
 * cut to a probe budget.
 */
#include "doc/ReportReader.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <charconv>

namespace mirovel {
namespace {

// Splits at every tab and keeps empty fields: "a\t\tb" gives "a", "", "b". A line without a tab,
// even an empty one, gives one field, so callers may read f[0] without checking the size.
std::vector<std::string> SplitTabs(const std::string& line) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (;;) {
        const std::size_t tab = line.find('\t', start);
        if (tab == std::string::npos) {
            fields.push_back(line.substr(start));
            return fields;
        }
        fields.push_back(line.substr(start, tab - start));
        start = tab + 1;
    }
}

// Accepts only a whole base-10 number: strtol must consume every character and report no range
// error, so "12x" and "" fail. Leading spaces are skipped by strtol, so " 12" passes.
bool ToInt(const std::string& text, int& value) {
    if (text.empty()) return false;
    char* end = nullptr;
    // errno is cleared first because strtol sets it only on a range error, so a stale value left
    // by an earlier call would reject a good number.
    errno = 0;
    const long v = std::strtol(text.c_str(), &end, 10);
    if (*end != '\0' || errno != 0) return false;
    value = static_cast<int>(v);
    return true;
}

// Succeeds only when the stream reads a number and then reaches the end of the text, so "0.5x" or
// "0.5 " with trailing characters is refused.
bool ToDouble(const std::string& text, double& value) {
    if (text.empty()) return false;
    // The report always prints a decimal point, whatever the locale of the reading process.
    std::istringstream in(text);
    in.imbue(std::locale::classic());
    in >> value;
    return !in.fail() && in.eof();
}

// The lines of a text without their ends ("\r\n" or "\n").
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    // A last line without a newline is still returned. A text ending in "\n" yields no empty last
    // line, an empty text yields no lines, and "a\n\nb" keeps the empty middle line.
    while (start < text.size()) {
        std::size_t nl = text.find('\n', start);
        if (nl == std::string::npos) nl = text.size();
        std::size_t end = nl;
        // Only a carriage return directly before the newline is dropped, so "\r\n" and "\n" files
        // read alike.
        if (end > start && text[end - 1] == '\r') --end;
        lines.push_back(text.substr(start, end - start));
        start = nl + 1;
    }
    return lines;
}

std::string LineError(std::size_t iLine, const std::string& reason) {
    return "line " + std::to_string(iLine + 1) + ": " + reason;
}

// Reads in binary mode so each line's "\r" reaches Lines, which strips it there. Returns the
// reason prefixed with the path, or an empty string with text filled.
std::string ReadWholeFile(const std::string& strPath, std::string& text) {
    std::ifstream in(strPath, std::ios::binary);
    if (!in) return strPath + ": " + std::strerror(errno);
    std::ostringstream buffer;
    buffer << in.rdbuf();
    if (in.bad()) return strPath + ": read failed";
    text = buffer.str();
    return std::string();
}

// Maps the first ten fields of a unique probe line onto p, with the gene id as both target and
// gene. The AvgDev column must be a number but is not kept. Fields after the sequence are ignored,
// so the trailing empty field does no harm.
std::string ParseUniqueProbe(const std::vector<std::string>& f, ReportProbe& p) {
    // GeneID Start Length MaxSim FreeEnergy AvgDev GC Tm MaxCont Sequence (then an empty field)
    if (f.size() < 10) return "a unique probe line has " + std::to_string(f.size()) + " fields, 10 expected";
    p.bGroup = false;
    p.strTarget = p.strGene = f[0];
    int iDev = 0;
    if (!ToInt(f[1], p.iStart) || !ToInt(f[2], p.iLength) || !ToDouble(f[3], p.dSimilarity) ||
        !ToDouble(f[4], p.dFreeEnergy) || !ToInt(f[5], iDev) || !ToInt(f[6], p.iGC) || !ToInt(f[7], p.iTm) ||
        !ToInt(f[8], p.iContMatch))
        return "a unique probe line has a field that is not a number";
    p.strSequence = f[9];
    return std::string();
}

// Only the outside-group ("Max O") figures are kept in p. The inside minima in fields 5, 7 and 9
// must parse but go into scratch variables. Field 1 is the group name and field 2 the template
// gene.
std::string ParseGroupProbe(const std::vector<std::string>& f, ReportProbe& p) {
    // Index Name Template Start Length MinISim MaxOSim MinIFE MaxOFE MinICont MaxOWCont GC Tm Sequence
    if (f.size() < 14) return "a group probe line has " + std::to_string(f.size()) + " fields, 14 expected";
    p.bGroup = true;
    p.strTarget = f[1];
    p.strGene = f[2];
    double dInside = 0;
    int iInside = 0;
    if (!ToInt(f[0], p.iGroupIndex) || !ToInt(f[3], p.iStart) || !ToInt(f[4], p.iLength) ||
        !ToDouble(f[5], dInside) || !ToDouble(f[6], p.dSimilarity) || !ToDouble(f[7], dInside) ||
        !ToDouble(f[8], p.dFreeEnergy) || !ToInt(f[9], iInside) || !ToInt(f[10], p.iContMatch) ||
        !ToInt(f[11], p.iGC) || !ToInt(f[12], p.iTm))
        return "a group probe line has a field that is not a number";
    p.strSequence = f[13];
    return std::string();
}

// Linear search returning the first match, so with a repeated label the earlier line wins. An
// absent label and an empty value both give an empty string.
std::string Lookup(const std::vector<std::pair<std::string, std::string>>& v, const std::string& label) {
    for (const auto& entry : v)
        if (entry.first == label) return entry.second;
    return std::string();
}

}  // namespace

// Counts by the bGroup flag rather than by position, so the result holds whatever order the probes
// were added in.
std::size_t ReportContents::UniqueCount() const {
    std::size_t n = 0;
    for (const ReportProbe& p : vProbes)
        if (!p.bGroup) ++n;
    return n;
}

std::string ReportContents::Parameter(const std::string& strLabel) const { return Lookup(vParameters, strLabel); }
std::string ReportContents::Summary(const std::string& strLabel) const { return Lookup(vSummary, strLabel); }

// contents is reset first, so an error leaves only what was parsed before the failing line and no
// data from an earlier report.
std::string ParseReport(const std::string& strText, ReportContents& contents) {
    contents = ReportContents();
    const std::vector<std::string> lines = Lines(strText);
    // The first line must match exactly. Lines has already removed a trailing "\r", so a CRLF file
    // passes.
    if (lines.empty() || lines[0] != "Veltrix Output File") return "not a Mirovel report (its first line is not \"Veltrix Output File\")";
    enum class Section { None, Parameters, Unique, GroupDefinition, GroupProbes, Summary, Without };
    Section section = Section::None;
    bool bHeader = false;  // the next line is the section's column header
    bool bSawEnd = false;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        // A "Begin X" line picks the section. Every section except Parameters and Summary is
        // followed by one column header line, which bHeader skips. An unknown title stops the
        // parse instead of silently dropping its lines.
        if (line.compare(0, 6, "Begin ") == 0) {
            const std::string name = line.substr(6);
            bHeader = true;
            if (name == "Parameters") section = Section::Parameters, bHeader = false;
            else if (name == "Unique Probes") section = Section::Unique;
            else if (name == "Group Definition") section = Section::GroupDefinition;
            else if (name == "Group Probes") section = Section::GroupProbes;
            else if (name == "Summary") section = Section::Summary, bHeader = false;
            else if (name == "Genes Without Probes") section = Section::Without;
            else return LineError(i, "unknown section \"" + name + "\"");
            continue;
        }
        // Any "End " line closes the current section whatever its title. Only closing the
        // genes-without-probes section marks the report as complete.
        if (line.compare(0, 4, "End ") == 0) {
            if (section == Section::Without) bSawEnd = true;
            section = Section::None;
            continue;
        }
        if (bHeader) {
            bHeader = false;
            continue;
        }
        // Outside a section, only a "Creation Time" line is used. Other lines there are ignored,
        // and a time line without a tab leaves the time empty.
        const std::vector<std::string> f = SplitTabs(line);
        switch (section) {
            case Section::None:
                if (f[0] == "Creation Time" && f.size() > 1) contents.strCreationTime = f[1];
                break;
            // Splits at the first tab only, so a value holding further tabs is kept whole. A line
            // without a tab is stored with an empty value.
            case Section::Parameters: {
                const std::size_t tab = line.find('\t');
                contents.vParameters.emplace_back(line.substr(0, tab), tab == std::string::npos ? "" : line.substr(tab + 1));
                break;
            }
            case Section::Summary:
                contents.vSummary.emplace_back(f[0], f.size() > 1 ? f[1] : "");
                break;
            // Both probe sections append to the one vProbes, so its order is the order in which
            // the sections appear in the text.
            case Section::Unique:
            case Section::GroupProbes: {
                ReportProbe probe;
                const std::string error =
                    section == Section::Unique ? ParseUniqueProbe(f, probe) : ParseGroupProbe(f, probe);
                if (!error.empty()) return LineError(i, error);
                contents.vProbes.push_back(std::move(probe));
                break;
            }
            // The size column must be a number, but the members are every field after it, so the
            // member list is not held to that size.
            case Section::GroupDefinition: {
                ReportGroup group;
                int nSize = 0;
                if (f.size() < 3 || !ToInt(f[0], group.iIndex) || !ToInt(f[2], nSize))
                    return LineError(i, "a group definition line needs an index, a name and a size");
                group.strName = f[1];
                group.vMembers.assign(f.begin() + 3, f.end());
                contents.vGroups.push_back(std::move(group));
                break;
            }
            // Blank lines are skipped; each other line is one gene name, taken whole.
            case Section::Without:
                if (!line.empty()) contents.vGenesWithoutProbes.push_back(line);
                break;
        }
    }
    // The genes without probes are the last section: a report without its end was cut short.
    if (!bSawEnd) return "the report ends before \"End Genes Without Probes\" (an unfinished or cut file)";
    return std::string();
}

std::string ReadReport(const std::string& strPath, ReportContents& contents) {
    std::string text;
    std::string error = ReadWholeFile(strPath, text);
    if (!error.empty()) return error;
    error = ParseReport(text, contents);
    return error.empty() ? error : strPath + ": " + error;
}

// Columns are found by header name, so their order may vary. Only gene, status, too_short,
// kept_unique and limiting_stage are required; the other named columns are read when present.
std::string ParseAuditTable(const std::string& strText, std::vector<AuditRow>& vRows) {
    vRows.clear();
    const std::vector<std::string> lines = Lines(strText);
    if (lines.empty()) return "the audit table is empty";
    const std::vector<std::string> header = SplitTabs(lines[0]);
    // Index of the first header field with exactly this name, or -1 when none matches.
    const auto column = [&](const char* name) -> int {
        for (std::size_t c = 0; c < header.size(); ++c)
            if (header[c] == name) return static_cast<int>(c);
        return -1;
    };
    const int cGene = column("gene"), cLength = column("length"), cStatus = column("status"),
              cCandidates = column("candidates"), cTooShort = column("too_short"), cKept = column("kept_unique"),
              cGroup = column("group"), cGroupProbes = column("group_probes"), cClosest = column("closest_gene"),
              cLimiting = column("limiting_stage");
    if (cGene < 0 || cStatus < 0 || cTooShort < 0 || cKept < 0 || cLimiting < 0)
        return "not an audit table (its header lacks gene, status, too_short, kept_unique or limiting_stage)";
    // The stage columns stand between too_short and kept_unique.
    for (std::size_t i = 1; i < lines.size(); ++i) {
        // Blank lines are skipped. Every other line must have exactly as many fields as the
        // header, else the parse stops at that line.
        if (lines[i].empty()) continue;
        const std::vector<std::string> f = SplitTabs(lines[i]);
        if (f.size() != header.size())
            return LineError(i, std::to_string(f.size()) + " fields, " + std::to_string(header.size()) + " expected");
        AuditRow row;
        row.strGene = f[static_cast<std::size_t>(cGene)];
        row.strStatus = f[static_cast<std::size_t>(cStatus)];
        int value = 0;
        // Length, candidates, kept_unique and group_probes keep their default 0 when absent or not
        // a number, because ToInt assigns only on success. The stage counts, by contrast, must
        // parse.
        if (cLength >= 0 && ToInt(f[static_cast<std::size_t>(cLength)], value)) row.iLength = value;
        if (cCandidates >= 0) ToInt(f[static_cast<std::size_t>(cCandidates)], row.nCandidates);
        row.bTooShort = f[static_cast<std::size_t>(cTooShort)] == "1";
        // The stages are whatever headers stand between too_short and kept_unique, kept with their
        // names in header order. For example, "too_short a b kept_unique" gives ("a", n) and ("b",
        // m). If kept_unique comes before too_short, no stage is read.
        for (int c = cTooShort + 1; c < cKept; ++c) {
            if (!ToInt(f[static_cast<std::size_t>(c)], value)) return LineError(i, "a stage count is not a number");
            row.vRemoved.emplace_back(header[static_cast<std::size_t>(c)], value);
        }
        ToInt(f[static_cast<std::size_t>(cKept)], row.nKeptUnique);
        if (cGroup >= 0) row.strGroup = f[static_cast<std::size_t>(cGroup)];
        if (cGroupProbes >= 0) ToInt(f[static_cast<std::size_t>(cGroupProbes)], row.nGroupProbes);
        if (cClosest >= 0) row.strClosestGene = f[static_cast<std::size_t>(cClosest)];
        row.strLimitingStage = f[static_cast<std::size_t>(cLimiting)];
        vRows.push_back(std::move(row));
    }
    return std::string();
}

// Same pattern as ReadReport: a read error already names the path, and a parse error gets it
// prefixed here.
std::string ReadAuditFile(const std::string& strPath, std::vector<AuditRow>& vRows) {
    std::string text;
    std::string error = ReadWholeFile(strPath, text);
    if (!error.empty()) return error;
    error = ParseAuditTable(text, vRows);
    return error.empty() ? error : strPath + ": " + error;
}

// For "run.out" it gives "run.out.audit.tsv" and then "run.audit.tsv". A path that does not end in
// ".out", or is exactly ".out", gives only the first.
std::vector<std::string> AuditPathsBeside(const std::string& strReportPath) {
    std::vector<std::string> paths{strReportPath + ".audit.tsv"};
    const std::string ext = ".out";
    if (strReportPath.size() > ext.size() && strReportPath.compare(strReportPath.size() - ext.size(), ext.size(), ext) == 0)
        paths.push_back(strReportPath.substr(0, strReportPath.size() - ext.size()) + ".audit.tsv");
    return paths;
}

// Forwards with a default-constructed ProbeBudget, which the overload below passes through its
// Active check.
std::string WriteReportProbeFile(const std::string& strPath, ProbeFileFormat format, const ReportContents& contents,
                                 std::vector<std::string>* pvWritten) {
    return WriteReportProbeFile(strPath, format, contents, ProbeBudget(), pvWritten);
}

// A group probe gets, as a comma-joined list, the members of every group whose index matches its
// own. iProbeLength ends as the length of the last probe, or 0 when there are none.
std::vector<ProbeFileRow> ReportProbeRows(const ReportContents& contents, int& iProbeLength) {
    std::vector<ProbeFileRow> rows;
    rows.reserve(contents.vProbes.size());
    iProbeLength = 0;
    for (const ReportProbe& probe : contents.vProbes) {
        ProbeFileRow row;
        row.bGroup = probe.bGroup;
        row.strTarget = probe.strTarget;
        row.strGene = probe.strGene;
        if (probe.bGroup)
            for (const ReportGroup& group : contents.vGroups)
                if (group.iIndex == probe.iGroupIndex)
                    for (const std::string& member : group.vMembers)
                        row.strMembers += (row.strMembers.empty() ? "" : ",") + member;
        // The report's 1-based start becomes 0-based: a probe printed at 1 gets row start 0.
        row.iStart = probe.iStart - 1;
        // Tm and GC come from the report's whole-number columns, so these doubles never carry a
        // fractional part.
        row.dTm = probe.iTm;
        row.dGcPercent = probe.iGC;
        row.dFreeEnergy = probe.dFreeEnergy;
        row.dMaxSimilarity = probe.dSimilarity;
        row.iMaxContMatch = probe.iContMatch;
        row.strSequence = probe.strSequence;
        iProbeLength = probe.iLength;
        rows.push_back(std::move(row));
    }
    return rows;
}

std::string WriteReportProbeFile(const std::string& strPath, ProbeFileFormat format, const ReportContents& contents,
                                 const ProbeBudget& budget, std::vector<std::string>* pvWritten) {
    int L = 0;
    const std::vector<ProbeFileRow> rows = ReportProbeRows(contents, L);
    if (rows.empty()) L = 1;  // nothing to write but the header
    // With an active budget, BudgetRows cuts the rows first; otherwise every row goes out in
    // report order.
    if (budget.Active()) return WriteProbeRows(strPath, format, L, BudgetRows(rows, budget), pvWritten);
    return WriteProbeRows(strPath, format, L, rows, pvWritten);
}

}  // namespace mirovel
