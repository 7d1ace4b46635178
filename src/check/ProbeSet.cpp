#include "check/ProbeSet.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace mirovel {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

std::string Trimmed(const std::string& text) {
    std::size_t first = 0, last = text.size();
    while (first < last && IsBlank(text[first])) ++first;
    while (last > first && IsBlank(text[last - 1])) --last;
    return text.substr(first, last - first);
}

std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (std::size_t at; (at = text.find(separator, start)) != std::string::npos; start = at + 1)
        parts.push_back(text.substr(start, at - start));
    parts.push_back(text.substr(start));
    return parts;
}

// The non-empty names of a comma-separated list.
std::vector<std::string> NameList(const std::string& text) {
    std::vector<std::string> names;
    for (const std::string& part : Split(text, ',')) {
        std::string name = Trimmed(part);
        if (!name.empty()) names.push_back(std::move(name));
    }
    return names;
}

// A character that may stand in a probe sequence.
bool IsProbeLetter(char c) {
    switch (c) {
        case 'A': case 'C': case 'G': case 'T': case 'N':
        case 'a': case 'c': case 'g': case 't': case 'n': return true;
        default: return false;
    }
}

// The character as a message shows it: printable ones quoted, others by their code.
std::string Shown(char c) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (u >= 0x21 && u < 0x7f) return std::string("'") + c + "'";
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "byte 0x%02X", u);
    return buffer;
}

// Appends the letters of text (spaces and tabs skipped) to probe's sequence in upper case; returns
// the failure message for a character that is not a probe letter.
std::string AppendSequence(const std::string& text, const std::string& strName, std::int32_t iLine, ProbeEntry& probe) {
    for (char c : text) {
        if (IsBlank(c)) continue;
        if (!IsProbeLetter(c))
            return strName + " line " + std::to_string(iLine) + ": probe " + probe.strId + " holds " + Shown(c) +
                   ", which is not a base letter (A, C, G, T or N)";
        probe.strSequence += static_cast<char>(c >= 'a' ? c - 'a' + 'A' : c);
    }
    return std::string();
}

// Sets the probe's targets from the names the file gives, or marks them as taken from the id.
std::string SetTargets(const std::string& strTarget, std::vector<std::string> vNames, const ProbeReadOptions& options,
                       const std::string& strName, ProbeEntry& probe) {
    probe.strTarget = strTarget;
    if (options.bTargetFromId) {
        probe.bTargetFromId = true;
        return std::string();
    }
    probe.vTargetNames = std::move(vNames);
    if (probe.vTargetNames.empty())
        return strName + " line " + std::to_string(probe.iLine) + ": probe " + probe.strId +
               " names no target (give its gene, or take the target from the id with --target-from-id)";
    return std::string();
}

// '+' or '-' for a strand mark, 0 for anything else.
char StrandMark(const std::string& text) {
    const std::string mark = Trimmed(text);
    return mark == "+" || mark == "-" ? mark[0] : 0;
}

// A 1-based position, 0 for anything that is not one.
std::int32_t Position(const std::string& text) {
    const std::string digits = Trimmed(text);
    if (digits.empty() || digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos) return 0;
    return static_cast<std::int32_t>(std::stol(digits));
}

struct Line {
    std::string text;  // without its line break
    std::int32_t iNumber = 0;
};

std::string ParseFasta(const std::vector<Line>& lines, const std::string& strName, const ProbeReadOptions& options,
                       ProbeSet& set) {
    ProbeEntry* probe = nullptr;
    for (const Line& line : lines) {
        if (line.text.empty() || line.text[0] != '>') {
            // Only blank lines can come before the first header: the format was told by it.
            if (probe == nullptr) continue;
            const std::string error = AppendSequence(line.text, strName, line.iNumber, *probe);
            if (!error.empty()) return error;
            continue;
        }
        set.vProbes.emplace_back();
        probe = &set.vProbes.back();
        probe->iLine = line.iNumber;
        std::istringstream words(line.text.substr(1));
        words >> probe->strId;
        if (probe->strId.empty()) return strName + " line " + std::to_string(line.iNumber) + ": a probe header without an id";
        std::string word, target, members;
        while (words >> word) {
            if (word.compare(0, 7, "target=") == 0) target = word.substr(7);
            else if (word.compare(0, 8, "members=") == 0) members = word.substr(8);
            else if (word.compare(0, 7, "strand=") == 0) probe->cStrand = StrandMark(word.substr(7));
            else if (word.compare(0, 12, "probe_start=") == 0) probe->iProbeStart = Position(word.substr(12));
            else if (word.compare(0, 10, "probe_end=") == 0) probe->iProbeEnd = Position(word.substr(10));
        }
        std::vector<std::string> names = NameList(members);
        if (names.empty()) names = NameList(target);
        const std::string error = SetTargets(target, std::move(names), options, strName, *probe);
        if (!error.empty()) return error;
    }
    return std::string();
}

// The probe table and the Agilent table: a header naming the columns, then one probe per line.
struct TableColumns {
    const char* szId;
    const char* szSequence;
    const char* szTarget;
    const char* szMembers;  // nullptr: the format has no members column
};

std::string ParseTable(const std::vector<Line>& lines, std::size_t iHeader, const TableColumns& names,
                       const std::string& strName, const ProbeReadOptions& options, ProbeSet& set) {
    const std::vector<std::string> header = Split(lines[iHeader].text, '\t');
    const auto column = [&](const char* szColumn) -> int {
        if (szColumn == nullptr) return -1;
        for (std::size_t i = 0; i < header.size(); ++i)
            if (Trimmed(header[i]) == szColumn) return static_cast<int>(i);
        return -1;
    };
    const int id = column(names.szId), sequence = column(names.szSequence), target = column(names.szTarget),
              members = column(names.szMembers);
    // The design's probe table also says the strand and where the probe part lies in the oligo.
    const int strand = column(names.szMembers ? "strand" : nullptr),
              probeStart = column(names.szMembers ? "probe_start" : nullptr),
              probeEnd = column(names.szMembers ? "probe_end" : nullptr);
    for (const char* szRequired : {names.szSequence, names.szTarget})
        if (column(szRequired) < 0)
            return strName + " line " + std::to_string(lines[iHeader].iNumber) + ": the header has no " + szRequired +
                   " column";
    const int needed = std::max({id, sequence, target, members}) + 1;

    for (std::size_t k = iHeader + 1; k < lines.size(); ++k) {
        const Line& line = lines[k];
        if (Trimmed(line.text).empty()) continue;
        const std::vector<std::string> fields = Split(line.text, '\t');
        const std::string where = strName + " line " + std::to_string(line.iNumber);
        if (static_cast<int>(fields.size()) < needed)
            return where + ": " + std::to_string(fields.size()) + " tab-separated fields, the header names " +
                   std::to_string(header.size());
        ProbeEntry probe;
        probe.iLine = line.iNumber;
        probe.strId = Trimmed(fields[static_cast<std::size_t>(id)]);
        if (probe.strId.empty()) return where + ": a probe without an id";
        std::string error = AppendSequence(fields[static_cast<std::size_t>(sequence)], strName, line.iNumber, probe);
        if (!error.empty()) return error;
        std::vector<std::string> targets;
        if (members >= 0) targets = NameList(fields[static_cast<std::size_t>(members)]);
        const std::string strTarget = Trimmed(fields[static_cast<std::size_t>(target)]);
        if (targets.empty()) targets = NameList(strTarget);
        error = SetTargets(strTarget, std::move(targets), options, strName, probe);
        if (!error.empty()) return error;
        const auto field = [&](int c) {
            return c >= 0 && static_cast<std::size_t>(c) < fields.size() ? fields[static_cast<std::size_t>(c)] : std::string();
        };
        probe.cStrand = StrandMark(field(strand));
        probe.iProbeStart = Position(field(probeStart));
        probe.iProbeEnd = Position(field(probeEnd));
        set.vProbes.push_back(std::move(probe));
    }
    return std::string();
}

}  // namespace

std::string ParseProbeSet(std::istream& in, const std::string& strName, const ProbeReadOptions& options,
                          ProbeSet& set) {
    set.vProbes.clear();
    std::vector<Line> lines;
    std::string text;
    for (std::int32_t number = 1; std::getline(in, text); ++number) {
        if (!text.empty() && text.back() == '\r') text.pop_back();
        lines.push_back(Line{std::move(text), number});
    }
    if (in.bad()) return strName + ": reading failed";
    if (!lines.empty() && lines[0].text.compare(0, 3, "\xEF\xBB\xBF") == 0) lines[0].text.erase(0, 3);  // UTF-8 mark

    std::size_t first = 0;
    while (first < lines.size() && Trimmed(lines[first].text).empty()) ++first;
    if (first == lines.size()) return strName + ": the file holds no probes";
    const std::string& head = lines[first].text;
    if (head[0] == '>') {
        set.eFormat = ProbeSetFormat::kFasta;
        return ParseFasta(lines, strName, options, set);
    }
    if (head.compare(0, 9, "probe_id\t") == 0) {
        set.eFormat = ProbeSetFormat::kTable;
        return ParseTable(lines, first, TableColumns{"probe_id", "sequence", "target", "members"}, strName, options, set);
    }
    if (head.compare(0, 8, "ProbeID\t") == 0) {
        set.eFormat = ProbeSetFormat::kAgilent;
        return ParseTable(lines, first, TableColumns{"ProbeID", "Sequence", "TargetID", nullptr}, strName, options, set);
    }
    return strName + " line " + std::to_string(lines[first].iNumber) +
           ": not a probe file (FASTA starts with '>', a probe table with \"probe_id<TAB>\", an Agilent table "
           "with \"ProbeID<TAB>\")";
}

std::string UnreadableReason(const std::string& strPath) {
    struct stat info {};
    if (stat(strPath.c_str(), &info) != 0) return std::strerror(errno);
    if (S_ISDIR(info.st_mode)) return std::strerror(EISDIR);
    const int fd = open(strPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::strerror(errno);
    close(fd);
    return std::string();
}

std::string ReadProbeSet(const std::string& strPath, const ProbeReadOptions& options, ProbeSet& set) {
    const std::string reason = UnreadableReason(strPath);
    if (!reason.empty()) return "Cannot read the probe file " + strPath + ": " + reason;
    std::ifstream in(strPath, std::ios::binary);
    if (!in) return "Cannot read the probe file " + strPath + ": " + std::strerror(errno);
    return ParseProbeSet(in, strPath, options, set);
}

CGeneNames::CGeneNames(const std::vector<GeneRecord>& vGenes) {
    for (std::size_t g = 0; g < vGenes.size(); ++g) mapGenes[vGenes[g].strName].push_back(static_cast<std::int32_t>(g));
}

const std::vector<std::int32_t>* CGeneNames::Find(const std::string& strName) const {
    const auto it = mapGenes.find(strName);
    return it == mapGenes.end() ? nullptr : &it->second;
}

std::string TargetNameFromId(const std::string& strId, const CGeneNames& names) {
    // The whole id, then shorter and shorter prefixes ending before an '_'.
    for (std::size_t end = strId.size();; end = strId.rfind('_', end - 1)) {
        if (end == std::string::npos) break;
        const std::string prefix = strId.substr(0, end);
        if (!prefix.empty() && names.Find(prefix) != nullptr) return prefix;
        if (end == 0) break;
    }
    return strId.substr(0, strId.find('_'));
}

}  // namespace mirovel
