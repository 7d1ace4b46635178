#include "input/GeneFile.h"

#include <fstream>
#include <sys/stat.h>

namespace mirovel {
namespace {

// Whitespace of the gene file: space, \t, \n, \v, \f, \r.
inline bool IsBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

void ParseLine(const std::string& line, std::vector<GeneRecord>& genes) {
    std::size_t i = 0;
    const std::size_t n = line.size();
    while (i < n && IsBlank(line[i])) ++i;
    if (i == n) return;
    if (line[i] == '>') {
        std::size_t end = ++i;
        while (end < n && !IsBlank(line[end])) ++end;
        genes.emplace_back();
        genes.back().strName = line.substr(i, end - i);
        return;
    }
    if (genes.empty()) return;  // sequence before the first header
    std::vector<BaseCode>& seq = genes.back().vSequence;
    for (; i < n && !IsBlank(line[i]); ++i) seq.push_back(EncodeBase(line[i]));
}

}  // namespace

std::vector<GeneRecord> ParseGeneStream(std::istream& in) {
    std::vector<GeneRecord> genes;
    std::string line;
    while (std::getline(in, line)) ParseLine(line, genes);
    return genes;
}

bool ReadGeneFile(const std::string& strPath, std::vector<GeneRecord>& vGenes) {
    struct stat info {};
    if (stat(strPath.c_str(), &info) != 0 || S_ISDIR(info.st_mode)) return false;
    std::ifstream in(strPath, std::ios::binary);
    if (!in) return false;
    std::vector<GeneRecord> genes = ParseGeneStream(in);
    if (in.bad()) return false;
    vGenes = std::move(genes);
    return true;
}

}  // namespace mirovel
