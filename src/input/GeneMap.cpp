#include "input/GeneMap.h"

#include <cerrno>
#include <cstring>
#include <string_view>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "input/GeneText.h"
#include "input/TextSource.h"

namespace mirovel {
namespace {

// Blanks within a line (CR and LF end it).
inline bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; }

std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    return text;
}

bool StartsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

bool EndsWith(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// The fields of text between separators (n separators give n + 1 fields), into fields.
void SplitInto(std::string_view text, char separator, std::vector<std::string_view>& fields) {
    fields.clear();
    for (;;) {
        const std::size_t end = text.find(separator);
        fields.push_back(text.substr(0, end));
        if (end == std::string_view::npos) return;
        text.remove_prefix(end + 1);
    }
}

std::vector<std::string_view> Split(std::string_view text, char separator) {
    std::vector<std::string_view> fields;
    SplitInto(text, separator, fields);
    return fields;
}

// Where the version ".N" (N digits) of a name begins, or npos when it has none.
std::size_t VersionStart(std::string_view name) {
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0 || dot + 1 == name.size()) return std::string_view::npos;
    for (std::size_t i = dot + 1; i < name.size(); ++i)
        if (name[i] < '0' || name[i] > '9') return std::string_view::npos;
    return dot;
}

std::string_view WithoutVersion(std::string_view name) {
    const std::size_t dot = VersionStart(name);
    return dot == std::string_view::npos ? name : name.substr(0, dot);
}

// A GFF3 value with its %XX escapes decoded.
std::string PercentDecoded(std::string_view text) {
    auto hex = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && hex(text[i + 1]) >= 0 && hex(text[i + 2]) >= 0) {
            out += static_cast<char>(hex(text[i + 1]) * 16 + hex(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// Calls visit(key, value) for each GTF attribute (key "value"; key value; ...) in turn.
template <class Visit>
void ForEachGtfAttribute(std::string_view attributes, Visit visit) {
    std::size_t i = 0;
    const std::size_t n = attributes.size();
    while (i < n) {
        while (i < n && (IsBlank(attributes[i]) || attributes[i] == ';')) ++i;
        const std::size_t keyStart = i;
        while (i < n && !IsBlank(attributes[i]) && attributes[i] != ';' && attributes[i] != '"') ++i;
        const std::string_view found = attributes.substr(keyStart, i - keyStart);
        while (i < n && IsBlank(attributes[i])) ++i;
        std::string_view value;
        if (i < n && attributes[i] == '"') {
            const std::size_t valueStart = ++i;
            while (i < n && attributes[i] != '"') ++i;
            value = attributes.substr(valueStart, i - valueStart);
            if (i < n) ++i;
        } else {
            const std::size_t valueStart = i;
            while (i < n && attributes[i] != ';') ++i;
            value = Trimmed(attributes.substr(valueStart, i - valueStart));
        }
        while (i < n && attributes[i] != ';') ++i;  // anything after the value up to the separator
        if (!found.empty()) visit(found, value);
    }
}

// The value of key among GFF3 attributes (key=value;key=value), as written; "" when absent.
std::string_view Gff3Attribute(std::string_view attributes, std::string_view key) {
    for (std::string_view pair : Split(attributes, ';')) {
        pair = Trimmed(pair);
        const std::size_t equals = pair.find('=');
        if (equals != std::string_view::npos && Trimmed(pair.substr(0, equals)) == key)
            return Trimmed(pair.substr(equals + 1));
    }
    return {};
}

// A GFF3 type that names a transcript (mRNA, lnc_RNA, primary_transcript, V_gene_segment, ...)
// rather than a gene or a part of a transcript.
bool IsTranscriptType(std::string_view type) {
    return EndsWith(type, "RNA") || type.find("transcript") != std::string_view::npos ||
           EndsWith(type, "_gene_segment");
}

// How the attributes of a nine-column line are written.
enum class AttributeStyle { None, Gtf, Gff3 };

AttributeStyle StyleOf(std::string_view attributes) {
    attributes = Trimmed(attributes);
    if (attributes.empty() || attributes == ".") return AttributeStyle::None;
    for (char c : attributes) {
        if (c == '=') return AttributeStyle::Gff3;
        if (IsBlank(c) || c == '"') return AttributeStyle::Gtf;
        if (c == ';') break;
    }
    return AttributeStyle::None;
}

std::string Columns(std::size_t n) { return std::to_string(n) + (n == 1 ? " column" : " tab-separated columns"); }

// Closes a descriptor this reader opened.
struct FileCloser {
    int fd = -1;
    ~FileCloser() {
        if (fd >= 0) ::close(fd);
    }
};

// Reads a map file line by line, recognising its format on its first line of data.
class CGeneMapParser {
public:
    explicit CGeneMapParser(std::string shownName) : strName(std::move(shownName)) {}

    // Feeds the next n bytes; false once the reading should stop (an error, or a GFF3 "##FASTA").
    bool Feed(const char* p, std::size_t n);
    bool Failed() const { return !read.strError.empty(); }
    // Ends the text; returns the result.
    GeneMapRead Finish(std::uint64_t nBytes);

private:
    enum class Format { Unknown, Tsv, Gtf, Gff3 };
    // A GFF3 transcript line: its ID as the map gives it and its Parents (as written, decoded).
    struct Gff3Transcript {
        std::string strKey;
        std::string strVersion;
        std::vector<std::string> vParents;
        int iState = 0;  // while resolving: 0 not yet, 1 under way, 2 done
        std::string strGene;
    };

    bool Line(std::string_view line);
    bool Fail(std::string strError) {
        read.strError = std::move(strError);
        return false;
    }
    bool LineFault(const std::string& what) { return Fail(strName + ": line " + std::to_string(iLine) + " " + what); }
    bool Add(std::string_view transcript, std::string_view gene);
    bool TsvLine(const std::vector<std::string_view>& columns);
    bool GtfLine(const std::vector<std::string_view>& columns);
    bool Gff3Line(const std::vector<std::string_view>& columns);
    bool ResolveGff3();
    bool Resolve(std::size_t i, std::size_t depth);

    std::string strName;
    GeneMapRead read;
    Format format = Format::Unknown;
    bool bGff3Directive = false;  // a "##gff-version 3" line came before the data
    bool bStopped = false;        // a "##FASTA" line ended the annotation
    bool bSawData = false;
    std::string strLine;
    std::vector<std::string_view> vColumns;  // of the line being read
    std::string strScratch;                  // a transcript name being looked up
    bool bAfterCR = false;
    std::size_t iLine = 1;

    std::vector<Gff3Transcript> vGff3;
    std::unordered_map<std::string, std::size_t> gff3Index;  // decoded ID as written -> vGff3
};

bool CGeneMapParser::Feed(const char* p, std::size_t n) {
    std::size_t i = 0;
    while (i < n) {
        if (bAfterCR) {
            bAfterCR = false;
            if (p[i] == '\n') {  // the LF of a CR LF
                ++i;
                continue;
            }
        }
        // The rest of the line in this piece, up to its end or a control byte.
        std::size_t end = i;
        while (end < n && p[end] != '\n' && p[end] != '\r' && !IsControlByte(static_cast<unsigned char>(p[end]))) ++end;
        strLine.append(p + i, end - i);
        if (end == n) break;
        if (p[end] != '\n' && p[end] != '\r')
            return Fail(strName + " holds binary data at line " + std::to_string(iLine));
        bAfterCR = p[end] == '\r';
        i = end + 1;
        const bool bGoOn = Line(strLine);
        strLine.clear();
        ++iLine;
        if (!bGoOn) return false;
    }
    return true;
}

bool CGeneMapParser::Line(std::string_view line) {
    const std::string_view text = Trimmed(line);
    if (text.empty()) return true;
    if (text.front() == '#') {
        if (StartsWith(text, "##gff-version") && StartsWith(Trimmed(text.substr(13)), "3") && !bSawData)
            bGff3Directive = true;
        if (StartsWith(text, "##FASTA") && (format == Format::Gff3 || bGff3Directive)) {
            bStopped = true;
            return false;
        }
        return true;
    }
    bSawData = true;
    SplitInto(line, '\t', vColumns);
    const std::vector<std::string_view>& columns = vColumns;
    if (format == Format::Unknown) {
        if (columns.size() == 2 && !bGff3Directive) {
            format = Format::Tsv;
        } else if (columns.size() == 9) {
            const AttributeStyle style = StyleOf(columns[8]);
            if (bGff3Directive || style == AttributeStyle::Gff3)
                format = Format::Gff3;
            else if (style == AttributeStyle::Gtf)
                format = Format::Gtf;
            else
                return true;  // no attributes to tell GTF from GFF3, and nothing to map
        } else if (bGff3Directive) {
            return LineFault("has " + Columns(columns.size()) + ", not 9 (GFF3)");
        } else {
            return LineFault("is not a gene map line: it has " + Columns(columns.size()) +
                             ", where a gene map has 2 (transcript, gene) or 9 (GTF or GFF3)");
        }
        read.strFormat = format == Format::Tsv ? "TSV" : format == Format::Gtf ? "GTF" : "GFF3";
    }
    switch (format) {
        case Format::Tsv: return TsvLine(columns);
        case Format::Gtf: return GtfLine(columns);
        default: return Gff3Line(columns);
    }
}

bool CGeneMapParser::Add(std::string_view transcript, std::string_view gene) {
    strScratch.assign(transcript.data(), transcript.size());
    const auto found = read.map.mapGeneOf.find(strScratch);
    if (found == read.map.mapGeneOf.end()) {
        read.map.mapGeneOf.emplace(strScratch, std::string(gene));
        return true;
    }
    if (found->second != gene)
        return Fail(strName + ": transcript " + strScratch + " is mapped to two genes, " + found->second + " and " +
                    std::string(gene));
    return true;
}

bool CGeneMapParser::TsvLine(const std::vector<std::string_view>& columns) {
    if (columns.size() != 2) return LineFault("has " + Columns(columns.size()) + ", not 2 (transcript, gene)");
    const std::string_view transcript = Trimmed(columns[0]);
    const std::string_view gene = Trimmed(columns[1]);
    if (transcript.empty()) return LineFault("has no transcript name");
    if (gene.empty()) return LineFault("has no gene name");
    return Add(transcript, gene);
}

bool CGeneMapParser::GtfLine(const std::vector<std::string_view>& columns) {
    if (columns.size() != 9) return LineFault("has " + Columns(columns.size()) + ", not 9 (GTF)");
    const std::string_view type = Trimmed(columns[2]);
    if (type != "transcript" && type != "exon") return true;
    std::string_view transcript, gene, version;
    ForEachGtfAttribute(columns[8], [&](std::string_view key, std::string_view value) {
        if (key == "transcript_id" && transcript.empty())
            transcript = value;
        else if (key == "gene_id" && gene.empty())
            gene = value;
        else if (key == "transcript_version" && version.empty())
            version = value;
    });
    if (transcript.empty()) return LineFault("is a GTF " + std::string(type) + " line without a transcript_id");
    if (gene.empty()) return LineFault("is a GTF " + std::string(type) + " line without a gene_id");
    if (!Add(transcript, gene)) return false;
    return version.empty() || Add(std::string(transcript) + "." + std::string(version), gene);
}

bool CGeneMapParser::Gff3Line(const std::vector<std::string_view>& columns) {
    if (columns.size() != 9) return LineFault("has " + Columns(columns.size()) + ", not 9 (GFF3)");
    if (!IsTranscriptType(Trimmed(columns[2]))) return true;
    const std::string_view id = Gff3Attribute(columns[8], "ID");
    const std::string_view parents = Gff3Attribute(columns[8], "Parent");
    if (id.empty() || parents.empty()) return true;
    const std::string strId = PercentDecoded(id);
    const auto found = gff3Index.emplace(strId, vGff3.size());
    if (found.second) {
        vGff3.emplace_back();
        std::string_view key = strId;
        if (StartsWith(key, "transcript:")) key.remove_prefix(11);
        vGff3.back().strKey = std::string(key);
    }
    Gff3Transcript& transcript = vGff3[found.first->second];
    // One feature may span several lines sharing its ID: their Parents and version add up.
    const std::string_view version = Gff3Attribute(columns[8], "version");
    if (!version.empty()) transcript.strVersion = PercentDecoded(version);
    for (std::string_view parent : Split(parents, ','))
        if (!Trimmed(parent).empty()) transcript.vParents.push_back(PercentDecoded(Trimmed(parent)));
    return true;
}

// Resolves the gene of transcript i: its Parent, or the gene of its Parent when that is a
// transcript too; two different genes refuse the map.
bool CGeneMapParser::Resolve(std::size_t i, std::size_t depth) {
    constexpr std::size_t kMaxDepth = 64;
    Gff3Transcript& transcript = vGff3[i];
    if (transcript.iState == 2) return true;
    if (transcript.iState == 1)
        return Fail(strName + ": the Parents of transcript " + transcript.strKey + " lead back to it");
    if (depth > kMaxDepth)
        return Fail(strName + ": transcript " + transcript.strKey + " lies more than " + std::to_string(kMaxDepth) +
                    " transcripts below its gene");
    transcript.iState = 1;
    std::string strGene;
    for (const std::string& parent : transcript.vParents) {
        std::string strParentGene;
        const auto found = gff3Index.find(parent);
        if (found != gff3Index.end()) {
            if (!Resolve(found->second, depth + 1)) return false;
            strParentGene = vGff3[found->second].strGene;
        } else {
            std::string_view gene = parent;
            if (StartsWith(gene, "gene:")) gene.remove_prefix(5);
            strParentGene = std::string(gene);
        }
        if (strGene.empty())
            strGene = strParentGene;
        else if (strParentGene != strGene)
            return Fail(strName + ": transcript " + transcript.strKey + " is mapped to two genes, " + strGene + " and " +
                        strParentGene);
    }
    vGff3[i].strGene = std::move(strGene);
    vGff3[i].iState = 2;
    return true;
}

bool CGeneMapParser::ResolveGff3() {
    for (std::size_t i = 0; i < vGff3.size(); ++i) {
        if (!Resolve(i, 0)) return false;
        const Gff3Transcript& transcript = vGff3[i];
        // A bare "transcript:" ID or "gene:" Parent names nothing, as a line without them.
        if (transcript.strKey.empty() || transcript.strGene.empty()) continue;
        if (!Add(transcript.strKey, transcript.strGene)) return false;
        if (!transcript.strVersion.empty() && !Add(transcript.strKey + "." + transcript.strVersion, transcript.strGene))
            return false;
    }
    return true;
}

GeneMapRead CGeneMapParser::Finish(std::uint64_t nBytes) {
    if (read.strError.empty() && !bStopped && !strLine.empty()) Line(strLine);  // the last line without an end
    if (read.strError.empty() && format == Format::Gff3) ResolveGff3();
    if (!read.strError.empty()) return std::move(read);
    if (nBytes == 0) {
        read.strError = strName + " is empty";
    } else if (!bSawData) {
        read.strError = strName + " holds only comments and blank lines";
    } else if (read.map.mapGeneOf.empty()) {
        const char* what = format == Format::Gtf    ? " (GTF) has no transcript or exon line"
                           : format == Format::Gff3 ? " (GFF3) has no mRNA or other transcript line with an ID and a Parent"
                                                    : " has no line with GTF or GFF3 attributes";
        read.strError = strName + what;
    } else {
        read.bOk = true;
    }
    return std::move(read);
}

}  // namespace

GeneMapRead LoadGeneMap(const std::string& strPath) {
    const bool bStdin = strPath == "-";
    const std::string name = bStdin ? "standard input" : strPath;
    GeneMapRead refused;
    FileCloser file;
    int fd = STDIN_FILENO;
    if (!bStdin) {
        file.fd = fd = ::open(strPath.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            const int error = errno;  // before anything else can change it
            refused.strError = name + ": " + std::strerror(error);
            return refused;
        }
    }
    struct stat info {};
    if (::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
        refused.strError = name + " is a directory";
        return refused;
    }

    CGeneMapParser parser(name);
    std::uint64_t nBytes = 0;
    const TextSourceRead source = ReadTextSource(fd, [&](const char* p, std::size_t n) {
        nBytes += n;
        return parser.Feed(p, n);
    });
    if (source.iErrno != 0) {
        refused.strError = name + ": " + std::strerror(source.iErrno);
        return refused;
    }
    // Damage is reported unless the text before it already refused the map.
    if (!source.strDamage.empty() && !parser.Failed()) {
        refused.strError = name + " is compressed but damaged (" + source.strDamage + ")";
        return refused;
    }
    return parser.Finish(nBytes);
}

GeneMapRead ParseGeneMapText(const std::string& strText, const std::string& strShownName) {
    CGeneMapParser parser(strShownName);
    parser.Feed(strText.data(), strText.size());
    return parser.Finish(strText.size());
}

bool ParseHeaderGeneRule(const std::string& strValue, HeaderGeneRule& rule, std::string& strError) {
    const std::string option = "--gene-from-header";
    if (strValue.empty()) {
        strError = option + ": the value is empty; give a header key (such as gene) or field:N";
        return false;
    }
    if (StartsWith(strValue, "field:")) {
        const std::string digits = strValue.substr(6);
        std::int64_t n = 0;
        bool bNumber = !digits.empty() && digits.size() <= 9;
        for (char c : digits) {
            if (c < '0' || c > '9') bNumber = false;
            if (bNumber) n = n * 10 + (c - '0');
        }
        if (!bNumber || n < 1) {
            strError = option + ": " + strValue + " is not field:N with N a whole number from 1 (the N-th '|'-separated field of the name)";
            return false;
        }
        rule = HeaderGeneRule();
        rule.iField = static_cast<std::int32_t>(n);
        return true;
    }
    for (char c : strValue) {
        if (c == ':' || c == '=' || IsBlank(c) || IsControlByte(static_cast<unsigned char>(c))) {
            strError = option + ": the key \"" + strValue +
                       "\" holds ':', '=', a blank or a control byte; give the key of KEY:VALUE or KEY=VALUE header words, or field:N";
            return false;
        }
    }
    rule = HeaderGeneRule();
    rule.strKey = strValue;
    return true;
}

std::string GeneFromHeader(const HeaderGeneRule& rule, const GeneRecord& record) {
    if (rule.iField > 0) {
        std::string_view name = record.strName;
        for (std::int32_t field = 1; field < rule.iField; ++field) {
            const std::size_t bar = name.find('|');
            if (bar == std::string_view::npos) return "";
            name.remove_prefix(bar + 1);
        }
        return std::string(name.substr(0, name.find('|')));
    }
    if (rule.strKey.empty()) return "";
    // The value of the first KEY:VALUE / KEY=VALUE word of text with key strKey, "" when none.
    auto search = [&rule](std::string_view text) -> std::string_view {
        std::size_t i = 0;
        while (i < text.size()) {
            while (i < text.size() && IsBlank(text[i])) ++i;
            const std::size_t start = i;
            while (i < text.size() && !IsBlank(text[i])) ++i;
            const std::string_view word = text.substr(start, i - start);
            const std::size_t split = word.find_first_of(":=");
            if (split != std::string_view::npos && split + 1 < word.size() && word.substr(0, split) == rule.strKey)
                return word.substr(split + 1);
        }
        return {};
    };
    std::string_view value = search(record.strName);
    if (value.empty()) value = search(record.strDescription);
    return std::string(value);
}

namespace {

// Notes a record that the map or rule did not name: it is a gene of its own.
void NoteUnmapped(TranscriptGeneNames& names, const std::string& strName) {
    if (names.nUnmapped++ == 0) names.strFirstUnmapped = strName;
    names.vGeneOf.push_back(strName);
}

}  // namespace

TranscriptGeneNames NameGenesByMap(const GeneMap& map, const std::vector<GeneRecord>& vRecords) {
    TranscriptGeneNames names;
    names.vGeneOf.reserve(vRecords.size());
    // The map's versioned names without their version -> their gene; "" when two genes share one.
    std::unordered_map<std::string, std::string> versionFree;
    bool bVersionFreeBuilt = false;
    for (const GeneRecord& record : vRecords) {
        auto found = map.mapGeneOf.find(record.strName);
        if (found == map.mapGeneOf.end() && VersionStart(record.strName) != std::string_view::npos)
            found = map.mapGeneOf.find(std::string(WithoutVersion(record.strName)));
        if (found != map.mapGeneOf.end()) {
            names.vGeneOf.push_back(found->second);
            continue;
        }
        if (!bVersionFreeBuilt) {
            bVersionFreeBuilt = true;
            for (const auto& entry : map.mapGeneOf) {
                if (VersionStart(entry.first) == std::string_view::npos) continue;
                const auto added = versionFree.emplace(std::string(WithoutVersion(entry.first)), entry.second);
                if (!added.second && added.first->second != entry.second) added.first->second.clear();
            }
        }
        const auto loose = versionFree.find(std::string(WithoutVersion(record.strName)));
        if (loose != versionFree.end() && !loose->second.empty())
            names.vGeneOf.push_back(loose->second);
        else
            NoteUnmapped(names, record.strName);
    }
    return names;
}

TranscriptGeneNames NameGenesByHeader(const HeaderGeneRule& rule, const std::vector<GeneRecord>& vRecords) {
    TranscriptGeneNames names;
    names.bByHeader = true;
    names.vGeneOf.reserve(vRecords.size());
    std::unordered_map<std::string, std::size_t> firstOfName;  // record name -> its first named record
    for (std::size_t i = 0; i < vRecords.size(); ++i) {
        const GeneRecord& record = vRecords[i];
        std::string strGene = GeneFromHeader(rule, record);
        if (strGene.empty()) {
            NoteUnmapped(names, record.strName);
            continue;
        }
        const auto first = firstOfName.emplace(record.strName, i);
        if (!first.second && names.vGeneOf[first.first->second] != strGene) {
            names.strError = "transcript " + record.strName + " is mapped to two genes, " +
                             names.vGeneOf[first.first->second] + " and " + strGene;
            return names;
        }
        names.vGeneOf.push_back(std::move(strGene));
    }
    return names;
}

std::string UnmappedWarning(const TranscriptGeneNames& names) {
    if (names.nUnmapped == 0) return "";
    const bool bOne = names.nUnmapped == 1;
    std::string text = std::to_string(names.nUnmapped) + (bOne ? " transcript " : " transcripts ");
    if (names.bByHeader)
        text += bOne ? "has no gene in its header and is a gene of its own" : "have no gene in their header and are genes of their own";
    else
        text += bOne ? "is not in the gene map and is a gene of its own" : "are not in the gene map and are genes of their own";
    return text + (bOne ? ": " : " (the first: ") + names.strFirstUnmapped + (bOne ? "" : ")");
}

std::string NameGenesOfRun(const std::string& strMapPath, const std::string& strHeaderRule,
                           const std::vector<GeneRecord>& vTargets, const std::vector<GeneRecord>& vBackground,
                           RunGeneNames& names) {
    names = RunGeneNames();
    if (strMapPath.empty() == strHeaderRule.empty())
        return "--gene-map and --gene-from-header name the genes in two ways: give one of them";
    if (!strMapPath.empty()) {
        const GeneMapRead read = LoadGeneMap(strMapPath);
        if (!read.bOk) return read.strError;
        names.targets = NameGenesByMap(read.map, vTargets);
        names.background = NameGenesByMap(read.map, vBackground);
    } else {
        HeaderGeneRule rule;
        std::string strError;
        if (!ParseHeaderGeneRule(strHeaderRule, rule, strError)) return strError;
        names.targets = NameGenesByHeader(rule, vTargets);
        names.background = NameGenesByHeader(rule, vBackground);
    }
    if (!names.targets.strError.empty()) return names.targets.strError;
    if (!names.background.strError.empty()) return names.background.strError;
    // One warning for the transcripts of both the gene file and the background.
    TranscriptGeneNames unmapped;
    unmapped.nUnmapped = names.targets.nUnmapped + names.background.nUnmapped;
    unmapped.strFirstUnmapped =
        names.targets.nUnmapped > 0 ? names.targets.strFirstUnmapped : names.background.strFirstUnmapped;
    unmapped.bByHeader = names.targets.bByHeader;
    names.strWarning = UnmappedWarning(unmapped);
    return std::string();
}

}  // namespace mirovel
