#include "TestSupport.h"

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include <sys/resource.h>

#include "input/GeneFile.h"

namespace mirovel::test {

void StageSetup::Prepare() {
    DesignTables tables = BuildDesignTables(vGenes, params, nTargetGenes);
    index = std::move(tables.index);
    limits = tables.limits;
    result = DesignResult();
    result.vbyProbeFlags.assign(vGenes.size(), 0);
    result.vGeneFilters.assign(vGenes.size(), GeneFilterBits());
}

CScratchDir::CScratchDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "mirovel-test-XXXXXX").string();
    if (mkdtemp(&pattern[0]) == nullptr) std::abort();
    strPath = pattern;
}

CScratchDir::~CScratchDir() {
    std::error_code ec;
    std::filesystem::permissions(strPath, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(strPath, ec);
}

CFileSizeLimit::CFileSizeLimit(unsigned long long bytes) {
    rlimit limit {};
    getrlimit(RLIMIT_FSIZE, &limit);
    iSavedCurrent = limit.rlim_cur;
    pPreviousHandler = std::signal(SIGXFSZ, SIG_IGN);
    limit.rlim_cur = static_cast<rlim_t>(bytes);
    setrlimit(RLIMIT_FSIZE, &limit);
}

CFileSizeLimit::~CFileSizeLimit() {
    rlimit limit {};
    getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = static_cast<rlim_t>(iSavedCurrent);
    setrlimit(RLIMIT_FSIZE, &limit);
    std::signal(SIGXFSZ, pPreviousHandler);
}

std::string WithoutTimes(const std::string& report) {
    std::istringstream in(report);
    std::string out, line;
    while (std::getline(in, line)) {
        for (const char* key : {"Creation Time\t", "Time Started\t", "Time Finished\t"})
            if (line.rfind(key, 0) == 0) line = key;
        out += line + "\n";
    }
    return out;
}

std::vector<std::string> FolderEntries(const std::string& path) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(path)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

void WriteText(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::vector<GeneRecord> GenesFromText(const std::string& text) {
    std::istringstream in(text);
    return ParseGeneStream(in);
}

std::vector<BaseCode> RandomBases(std::size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    std::vector<BaseCode> bases(n);
    for (auto& b : bases) b = static_cast<BaseCode>(rng() % 4);
    return bases;
}

int PlainDistance(const std::vector<BaseCode>& probe, const std::vector<BaseCode>& text) {
    const std::size_t m = probe.size();
    std::vector<int> prev(m + 1), cur(m + 1);
    for (std::size_t i = 0; i <= m; ++i) prev[i] = static_cast<int>(i);
    int best = prev[m];
    for (BaseCode c : text) {
        cur[0] = 0;
        for (std::size_t i = 1; i <= m; ++i)
            cur[i] = std::min({prev[i - 1] + (probe[i - 1] == c ? 0 : 1), prev[i] + 1, cur[i - 1] + 1});
        best = std::min(best, cur[m]);
        std::swap(prev, cur);
    }
    return best;
}

std::string CodesToText(const std::vector<BaseCode>& codes) { return BasesToText(codes, 0, codes.size()); }

}  // namespace mirovel::test
