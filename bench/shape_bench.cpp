// mirovel-shape-bench: runs a design program on gene files of hostile shapes (one long gene among
// many short ones, hundreds of thousands of short genes, one long sequence alone, many identical
// copies, a file made of one family) and prints, per run, the wall time, CPU time, peak memory and
// exit status, then the goals these shapes are held to, each with PASS or FAIL.
//
// The gene files are written from a fixed seed, gene by gene, so the bench itself stays small. The
// design program runs as a child process (`PROGRAM design FILE -o OUT --quiet --threads T`); its
// peak resident size and CPU time come from wait4. With --compare-with a second program runs on
// every file as well, and the two reports are compared once the lines that hold times are dropped.
#include <CLI/CLI.hpp>

#include <malloc.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "SplitMix.h"

namespace mirovel::bench {
namespace {

namespace fs = std::filesystem;

constexpr std::uint64_t kSeed = 20261213;

// A run of genes in a file: nGenes random genes of iLength bases each, or (bCopies) nGenes copies
// of one random gene. The names are the prefix and a number.
struct GeneBlock {
    std::string strPrefix;
    int nGenes = 0;
    long iLength = 0;
    bool bCopies = false;
    std::uint64_t iSeed = 0;
};

// One gene file of a case; a row of the table.
struct Shape {
    std::string strCase;  // the case it belongs to (--cases)
    std::string strName;  // the row's name (the case's name unless the case has several files)
    std::vector<GeneBlock> vBlocks;

    long Genes() const {
        long n = 0;
        for (const GeneBlock& block : vBlocks) n += block.nGenes;
        return n;
    }
    long Copies() const {
        long n = 0;
        for (const GeneBlock& block : vBlocks)
            if (block.bCopies) n += block.nGenes;
        return n;
    }
    double TotalMb() const {
        double bases = 0;
        for (const GeneBlock& block : vBlocks) bases += static_cast<double>(block.nGenes) * static_cast<double>(block.iLength);
        return bases / 1e6;
    }
};

const char* const kCaseNames[] = {"long-among-many", "long-5mb-among-many", "short-25k", "short-50k", "short-100k",
                                  "short-200k", "single-5mb", "single-10mb", "single-20mb", "copies-100",
                                  "copies-500", "family-only"};

constexpr const char* kLongGene = "LONG1";  // the long gene of the long-* cases, named by the memory goal

// Every shape at scale dScale: gene counts and the lengths of long genes shrink by that factor;
// the lengths of the short genes stay (a probe is 50 bases).
std::vector<Shape> AllShapes(double dScale) {
    const auto count = [dScale](long n, long least) { return static_cast<int>(std::max(least, std::lround(n * dScale))); };
    const auto length = [dScale](long n) { return std::max(200L, std::lround(n * dScale)); };
    // The same seed for the blocks that the goals compare: the 50k file starts with the 25k file's
    // genes, copies-500 has the same other genes as copies-100.
    const GeneBlock many{"G", count(20000, 2), 500, false, kSeed + 1};
    const GeneBlock other{"OTHER", count(100, 2), 1500, false, kSeed + 4};
    std::vector<Shape> v;
    v.push_back({"long-among-many", "long-among-many", {{kLongGene, 1, length(100000), false, kSeed + 2}, many}});
    v.push_back({"long-5mb-among-many", "long-5mb-among-many", {{kLongGene, 1, length(5000000), false, kSeed + 2}, many}});
    for (long n : {25000L, 50000L, 100000L, 200000L})
        v.push_back({"short-" + std::to_string(n / 1000) + "k", "short-" + std::to_string(n / 1000) + "k",
                     {{"S", count(n, 2), 60, false, kSeed + 3}}});
    for (long mb : {5L, 10L, 20L})
        v.push_back({"single-" + std::to_string(mb) + "mb", "single-" + std::to_string(mb) + "mb",
                     {{"SINGLE", 1, length(mb * 1000000), false, kSeed + 5}}});
    for (long n : {100L, 500L})
        v.push_back({"copies-" + std::to_string(n), "copies-" + std::to_string(n),
                     {{"COPY", count(n, 2), 1500, true, kSeed + 6}, other}});
    // Five copies are few already: only the 500 shrink, to no fewer than five.
    v.push_back({"family-only", "family-only-5", {{"FAM", 5, 1500, true, kSeed + 7}}});
    v.push_back({"family-only", "family-only-500", {{"FAM", count(500, 5), 1500, true, kSeed + 7}}});
    return v;
}

// Writes the shape's gene file, gene by gene, 60 bases a line.
bool WriteGeneFile(const Shape& shape, const std::string& strPath) {
    static constexpr char kBases[4] = {'A', 'C', 'G', 'T'};
    std::FILE* pFile = std::fopen(strPath.c_str(), "wb");
    if (!pFile) {
        std::fprintf(stderr, "mirovel-shape-bench: cannot write %s: %s\n", strPath.c_str(), std::strerror(errno));
        return false;
    }
    std::vector<char> vGene;
    for (const GeneBlock& block : shape.vBlocks) {
        Rng random(block.iSeed);  // the same bases on every platform
        // Six digits at least, so that a gene has the same name in the smaller and the larger files.
        const int nDigits = block.nGenes > 1 ? std::max(6, static_cast<int>(std::to_string(block.nGenes).size())) : 0;
        for (int i = 0; i < block.nGenes; ++i) {
            if (i == 0 || !block.bCopies) {
                vGene.resize(static_cast<std::size_t>(block.iLength));
                std::uint64_t bits = 0;
                for (std::size_t k = 0; k < vGene.size(); ++k) {
                    if (k % 32 == 0) bits = random.Next();
                    vGene[k] = kBases[bits & 3u];
                    bits >>= 2;
                }
            }
            if (nDigits > 0)
                std::fprintf(pFile, ">%s%0*d\n", block.strPrefix.c_str(), nDigits, i + 1);
            else
                std::fprintf(pFile, ">%s\n", block.strPrefix.c_str());
            for (std::size_t k = 0; k < vGene.size(); k += 60) {
                std::fwrite(vGene.data() + k, 1, std::min<std::size_t>(60, vGene.size() - k), pFile);
                std::fputc('\n', pFile);
            }
        }
    }
    const bool bWritten = std::ferror(pFile) == 0;
    if (std::fclose(pFile) != 0 || !bWritten) {
        std::fprintf(stderr, "mirovel-shape-bench: cannot write %s\n", strPath.c_str());
        return false;
    }
    return true;
}

struct Options {
    std::string strProgram;
    std::string strCompareWith;
    std::string strLabel = "after";
    std::string strCompareLabel = "before";
    int iThreads = 2;
    int iWordLength = 0;  // 0: the design's default, no option given
    double dTimeout = 600;
    std::vector<std::string> vCases;
    std::string strMarkdown;
    std::string strWorkDir;
    double dScale = 1;
};

struct RunResult {
    std::string strShape;
    std::string strLabel;
    long nGenes = 0;
    long nCopies = 0;  // genes that are copies of one gene
    double dTotalMb = 0;
    bool bStarted = false;
    bool bTimedOut = false;
    int iStatus = 0;  // from wait4
    double dWall = 0;
    double dCpu = 0;
    long iPeakKb = 0;
    std::string strReport;     // path of the report
    std::string strMessages;   // what the program wrote on stderr (the first 64 KB)
    bool bPreviousKept = false;  // the report written before the run is still there, unchanged
    std::string strSameReport;   // for the compared program: how its report compares
    std::map<std::string, long> summary;  // "N Groups", "N Group Probes" ... from the report

    bool Exited(int iCode) const { return bStarted && !bTimedOut && WIFEXITED(iStatus) && WEXITSTATUS(iStatus) == iCode; }
    bool Ok() const { return Exited(0); }
};

std::string Fmt(const char* szFormat, double d) {
    char text[64];
    std::snprintf(text, sizeof text, szFormat, d);
    return text;
}

std::string ExitText(const RunResult& r, double dTimeout) {
    if (!r.bStarted) return "not started";
    if (r.bTimedOut) return "killed at " + Fmt("%.0f", dTimeout) + " s";
    if (WIFEXITED(r.iStatus)) return std::to_string(WEXITSTATUS(r.iStatus));
    if (WIFSIGNALED(r.iStatus))
        return std::to_string(128 + WTERMSIG(r.iStatus)) + " (signal " + std::to_string(WTERMSIG(r.iStatus)) + ")";
    return "?";
}

std::string WallText(const RunResult& r, double dTimeout) {
    if (r.bTimedOut) return "> " + Fmt("%.0f", dTimeout);
    return r.bStarted ? Fmt("%.2f", r.dWall) : "";
}

// How a run ended, for the goal lines: "exit 0 in 1.23 s", "exit 134 (signal 6) after 12.00 s",
// "killed at the 600 s timeout".
std::string Outcome(const RunResult& r, double dTimeout) {
    if (r.bTimedOut) return "killed at the " + Fmt("%.0f", dTimeout) + " s timeout";
    if (!r.bStarted) return "not started";
    return "exit " + ExitText(r, dTimeout) + (r.Ok() ? " in " : " after ") + Fmt("%.2f", r.dWall) + " s";
}

double TimevalSeconds(const timeval& tv) { return static_cast<double>(tv.tv_sec) + tv.tv_usec * 1e-6; }

std::string ReadHead(const std::string& strPath, std::size_t nMax) {
    std::ifstream in(strPath, std::ios::binary);
    std::string text(nMax, '\0');
    in.read(&text[0], static_cast<std::streamsize>(nMax));
    text.resize(static_cast<std::size_t>(in.gcount()));
    return text;
}

// The "Begin Summary" figures of a report.
std::map<std::string, long> ReadSummary(const std::string& strPath) {
    std::map<std::string, long> summary;
    std::ifstream in(strPath, std::ios::binary);
    std::string line;
    bool bInside = false;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();  // reports end their lines with CR LF
        if (line == "Begin Summary") bInside = true;
        else if (line == "End Summary") break;
        else if (bInside) {
            const std::size_t tab = line.find('\t');
            if (tab != std::string::npos && tab + 1 < line.size()) summary[line.substr(0, tab)] = std::atol(line.c_str() + tab + 1);
        }
    }
    return summary;
}

// The report's lines that hold a time: dropped before two reports are compared (as the tests do).
bool TimeLine(const std::string& line) {
    for (const char* szKey : {"Creation Time\t", "Time Started\t", "Time Finished\t"})
        if (line.rfind(szKey, 0) == 0) return true;
    return false;
}

// "identical" when the two reports have the same lines once the time lines are dropped, else
// where they first differ. Read line by line: the reports of the large cases are large.
std::string CompareReports(const std::string& strA, const std::string& strB) {
    std::ifstream a(strA, std::ios::binary), b(strB, std::ios::binary);
    if (!a || !b) return "no report";
    std::string lineA, lineB;
    long iLine = 0;
    for (;;) {
        bool bHaveA, bHaveB;
        while ((bHaveA = static_cast<bool>(std::getline(a, lineA))) && TimeLine(lineA)) {
        }
        while ((bHaveB = static_cast<bool>(std::getline(b, lineB))) && TimeLine(lineB)) {
        }
        ++iLine;
        if (!bHaveA && !bHaveB) return "identical";
        if (bHaveA != bHaveB || lineA != lineB) return "differs (line " + std::to_string(iLine) + " without times)";
    }
}

// The process group of the running child: on Ctrl-C or SIGTERM it is killed, and the bench stops
// after that run, removes its work folder and exits with 128 + the signal.
volatile sig_atomic_t iChildGroup = 0;
volatile sig_atomic_t iStopSignal = 0;

void StopChild(int iSignal) {
    iStopSignal = iSignal;
    if (iChildGroup > 0) ::kill(-iChildGroup, SIGKILL);
}

// Runs PROGRAM design FILE -o OUT --quiet --threads T in a child process of its own process group
// (so that a timeout also ends whatever the program started); a child still running after
// dTimeout seconds is killed.
RunResult RunProgram(const std::string& strProgram, const std::string& strGeneFile, const std::string& strReport,
                     const std::string& strMessages, int iThreads, int iWordLength, double dTimeout) {
    RunResult r;
    r.strReport = strReport;
    std::fflush(nullptr);
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = ::fork();
    if (pid < 0) {
        std::fprintf(stderr, "mirovel-shape-bench: fork: %s\n", std::strerror(errno));
        return r;
    }
    if (pid == 0) {
        ::setpgid(0, 0);
        ::signal(SIGINT, SIG_DFL);
        ::signal(SIGTERM, SIG_DFL);
        // Out of the terminal's process group the child must not read the terminal.
        std::FILE* pIn = std::freopen("/dev/null", "r", stdin);
        std::FILE* pOut = std::freopen("/dev/null", "w", stdout);
        std::FILE* pErr = std::freopen(strMessages.c_str(), "w", stderr);
        if (!pIn || !pOut || !pErr) ::_exit(127);
        const std::string threads = std::to_string(iThreads);
        const std::string words = std::to_string(iWordLength);
        std::vector<const char*> argv = {strProgram.c_str(), "design", strGeneFile.c_str(), "-o", strReport.c_str(),
                                         "--quiet", "--threads", threads.c_str()};
        if (iWordLength > 0) argv.insert(argv.end(), {"--word-length", words.c_str()});
        argv.push_back(nullptr);
        ::execv(strProgram.c_str(), const_cast<char* const*>(argv.data()));
        std::fprintf(stderr, "mirovel-shape-bench: cannot run %s: %s\n", strProgram.c_str(), std::strerror(errno));
        ::_exit(127);
    }
    ::setpgid(pid, pid);  // also here, so that the group exists before any kill below
    iChildGroup = pid;
    r.bStarted = true;
    rusage usage{};
    double dStep = 0.001;
    for (;;) {
        const pid_t done = ::wait4(pid, &r.iStatus, WNOHANG, &usage);
        if (done == pid) break;
        if (done < 0 && errno != EINTR) {
            r.bStarted = false;
            break;
        }
        const double dLeft = dTimeout - std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (dLeft <= 0) {
            ::kill(-pid, SIGKILL);
            while (::wait4(pid, &r.iStatus, 0, &usage) < 0 && errno == EINTR) {
            }
            r.bTimedOut = true;
            break;
        }
        // Looked at every 20 ms at most (sooner at first): the wall time is exact to that.
        std::this_thread::sleep_for(std::chrono::duration<double>(std::min({dLeft, dStep, 0.02})));
        dStep *= 2;
    }
    r.dWall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    iChildGroup = 0;
    r.dCpu = TimevalSeconds(usage.ru_utime) + TimevalSeconds(usage.ru_stime);
    r.iPeakKb = usage.ru_maxrss;
    r.strMessages = ReadHead(strMessages, 65536);
    return r;
}

std::string ProcessorName() {
    std::ifstream in("/proc/cpuinfo");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("model name", 0) == 0) {
            const std::size_t colon = line.find(':');
            if (colon != std::string::npos) return line.substr(line.find_first_not_of(" \t", colon + 1));
        }
    return "unknown processor";
}

std::string LoadAverage() {
    std::ifstream in("/proc/loadavg");
    std::string a, b, c;
    in >> a >> b >> c;
    return in ? a + " " + b + " " + c : std::string("unknown");
}

std::string Now() {
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    ::gmtime_r(&t, &tm);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M UTC", &tm);
    return text;
}

std::string FirstLine(const std::string& text) {
    std::string line = text.substr(0, text.find('\n'));
    if (line.size() > 200) line = line.substr(0, 200) + "...";
    return line;
}

// One goal: PASS, FAIL, or (bChecked false) what is missing to check it.
struct Goal {
    std::string strLabel;  // program
    std::string strCase;
    bool bChecked = false;
    bool bPass = false;
    std::string strText;
};

class CShapeBench {
public:
    CShapeBench(Options o, std::string strCommand) : o(std::move(o)), strCommand(std::move(strCommand)) {}
    int Run();

private:
    const RunResult* Find(const std::string& strShape, const std::string& strLabel) const {
        for (const RunResult& r : vResults)
            if (r.strShape == strShape && r.strLabel == strLabel) return &r;
        return nullptr;
    }
    std::vector<Goal> Goals(const std::string& strLabel) const;
    std::string TableRow(const RunResult& r, bool bMarkdown) const;

    Options o;
    std::string strCommand;
    std::vector<RunResult> vResults;
};

std::string CShapeBench::TableRow(const RunResult& r, bool bMarkdown) const {
    const std::string cells[] = {r.strShape,
                                 r.strLabel,
                                 std::to_string(r.nGenes),
                                 Fmt("%.2f", r.dTotalMb),
                                 WallText(r, o.dTimeout),
                                 r.bStarted ? Fmt("%.2f", r.dCpu) : "",
                                 r.bStarted ? Fmt("%.1f", r.iPeakKb / 1024.0) : "",
                                 ExitText(r, o.dTimeout),
                                 r.strSameReport};
    const std::size_t nCells = o.strCompareWith.empty() ? 8 : 9;
    std::string row;
    if (bMarkdown) {
        for (std::size_t i = 0; i < nCells; ++i) row += "| " + cells[i] + " ";
        return row + "|";
    }
    static constexpr int kWidths[] = {-20, -8, 7, 9, 9, 9, 9, -16, 0};
    char cell[256];
    for (std::size_t i = 0; i < nCells; ++i) {
        std::snprintf(cell, sizeof cell, "%*s ", kWidths[i], cells[i].c_str());
        row += cell;
    }
    while (!row.empty() && row.back() == ' ') row.pop_back();
    return row;
}

std::string TableHead(bool bCompare, bool bMarkdown) {
    if (bMarkdown)
        return bCompare ? "| shape | program | genes | total Mb | wall s | CPU s | peak MiB | exit status | report |\n"
                          "|---|---|--:|--:|--:|--:|--:|---|---|"
                        : "| shape | program | genes | total Mb | wall s | CPU s | peak MiB | exit status |\n"
                          "|---|---|--:|--:|--:|--:|--:|---|";
    std::string head = "shape                program    genes  total Mb    wall s     CPU s  peak MiB exit status";
    if (bCompare) head += "      report against the first program";
    return head;
}

// The goals of issue 17 for the runs of one program.
std::vector<Goal> CShapeBench::Goals(const std::string& strLabel) const {
    std::vector<Goal> goals;
    // A goal of several runs of which only some were made is listed as not checked; a goal none
    // of whose runs was asked for is left out.
    const auto missing = [&](const char* szCase, const std::vector<std::string>& names) {
        std::string text;
        bool bAny = false;
        for (const std::string& name : names) {
            text += (text.empty() ? "" : ", ") + name;
            bAny = bAny || Find(name, strLabel) != nullptr;
        }
        if (bAny) goals.push_back({strLabel, szCase, false, false, "not checked: needs " + text});
    };
    const auto ran = [&](const RunResult* r) { return r != nullptr && r->bStarted; };
    const auto outcome = [&](const RunResult* r) { return Outcome(*r, o.dTimeout); };

    // 1. One long gene among many: peak memory under 600 MB (10^6 bytes) with the bench's threads.
    if (const RunResult* r = Find("long-among-many", strLabel); ran(r)) {
        const double dMb = r->iPeakKb * 1024.0 / 1e6;
        Goal g{strLabel, "long-among-many", true, r->Ok() && dMb < 600.0, ""};
        g.strText = "peak " + Fmt("%.0f", dMb) + " MB (" + Fmt("%.1f", r->iPeakKb / 1024.0) + " MiB) with " +
                    std::to_string(o.iThreads) + " threads, " + outcome(r) + " (goal: exit 0, peak under 600 MB); " +
                    (r->dWall > 0 && !r->bTimedOut ? Fmt("%.2f", r->dCpu / r->dWall) : std::string("?")) +
                    " cores busy on average";
        goals.push_back(g);
    }

    // 1. A 5 Mb gene among many: no abort. Exit 0, or exit 1 with a message naming the gene and
    // an amount of memory, the previous report kept.
    if (const RunResult* r = Find("long-5mb-among-many", strLabel); ran(r)) {
        Goal g{strLabel, "long-5mb-among-many", true, false, ""};
        if (r->Ok()) {
            g.bPass = true;
            g.strText = outcome(r);
        } else if (r->Exited(1)) {
            static const std::regex amount(R"(\d[\d,.]*\s*(bytes|byte|[KMGT]i?B|kB)\b)");
            const bool bGene = r->strMessages.find(kLongGene) != std::string::npos;
            const bool bAmount = std::regex_search(r->strMessages, amount);
            g.bPass = bGene && bAmount && r->bPreviousKept;
            g.strText = outcome(r) + "; the message " + (bGene ? "names" : "does not name") +
                        " the gene " + kLongGene + " and " + (bAmount ? "gives an" : "gives no") +
                        " amount of memory; previous report " + (r->bPreviousKept ? "kept" : "not kept") +
                        ": \"" + FirstLine(r->strMessages) + "\"";
        } else {
            g.strText = outcome(r) + " (goal: exit 0, or exit 1 with a message naming the memory needed and the gene)";
        }
        goals.push_back(g);
    }

    // 2. and 3. Time per doubling of the file: at most 2.5x (a cost that grows with the square of
    // the file would give 4x).
    const auto doublings = [&](const char* szGoalCase, const std::vector<std::string>& names, std::size_t nGoalSteps,
                               const std::string& strNote) {
        std::string text;
        bool bPass = true;
        bool bAny = false;
        for (std::size_t i = 1; i < names.size(); ++i) {
            const RunResult* a = Find(names[i - 1], strLabel);
            const RunResult* b = Find(names[i], strLabel);
            if (!ran(a) || !ran(b)) continue;
            const bool bGoal = i <= nGoalSteps;
            text += (text.empty() ? "" : "; ") + names[i - 1] + " -> " + names[i] + ": ";
            if (!a->Ok() || !b->Ok()) {
                text += outcome(a) + ", " + outcome(b);
                if (bGoal) bPass = false;
            } else {
                const double dRatio = b->dWall / a->dWall;
                text += Fmt("%.2f", dRatio) + "x (" + Fmt("%.2f", a->dWall) + " s -> " + Fmt("%.2f", b->dWall) + " s)";
                if (bGoal && dRatio > 2.5) bPass = false;
                if (!bGoal) text += ", not a goal";
            }
            if (bGoal) bAny = true;
        }
        if (!bAny) {
            missing(szGoalCase, names);
            return;
        }
        goals.push_back({strLabel, szGoalCase, true, bPass, text + " (goal: each doubling at most 2.5x" + strNote + ")"});
    };
    doublings("short-*", {"short-25k", "short-50k", "short-100k", "short-200k"}, 2, " up to 100k");
    if (const RunResult* r = Find("short-200k", strLabel); ran(r))
        goals.push_back({strLabel, "short-200k", false, false,
                         "the 200,000-gene file: " + outcome(r)});

    // 3. One long sequence alone: 20 Mb in under a minute, time about linear in the length.
    if (const RunResult* r = Find("single-20mb", strLabel); ran(r))
        goals.push_back({strLabel, "single-20mb", true, r->Ok() && r->dWall < 60.0,
                         outcome(r) + " (goal: exit 0 in under 60 s)"});
    doublings("single-*", {"single-5mb", "single-10mb", "single-20mb"}, 2, ", about linear");

    // 4. Copies: read as the time per gene of the file. copies-500 (600 genes) may take at most
    // twice as long per gene as copies-100 (200 genes), so at most 6x the time in all; a cost that
    // grows with the square of the copies gives about 25x.
    {
        const RunResult* a = Find("copies-100", strLabel);
        const RunResult* b = Find("copies-500", strLabel);
        if (ran(a) && ran(b)) {
            Goal g{strLabel, "copies-500", true, false, ""};
            if (a->Ok() && b->Ok()) {
                const double dPerGeneA = a->dWall / static_cast<double>(a->nGenes);
                const double dPerGeneB = b->dWall / static_cast<double>(b->nGenes);
                const double dRatio = dPerGeneB / dPerGeneA;
                g.bPass = dRatio <= 2.0;
                g.strText = "time per gene " + Fmt("%.2f", dRatio) + "x that of copies-100 (" + Fmt("%.4f", dPerGeneB) +
                            " s against " + Fmt("%.4f", dPerGeneA) + " s; in all " + Fmt("%.2f", b->dWall) + " s against " +
                            Fmt("%.2f", a->dWall) + " s, " + Fmt("%.2f", b->dWall / a->dWall) +
                            "x; per copy " +
                            Fmt("%.2f", (b->dWall / static_cast<double>(b->nCopies)) / (a->dWall / static_cast<double>(a->nCopies))) +
                            "x) (goal, read as the time per gene of the file: at most 2x)";
            } else {
                g.strText = "copies-100 " + outcome(a) + ", copies-500 " + outcome(b) + " (goal: both exit 0, time per gene at most 2x)";
            }
            goals.push_back(g);
        } else {
            missing("copies-500", {"copies-100", "copies-500"});
        }
    }

    // 7. A file made of one family: a group with group probes.
    for (const char* szShape : {"family-only-5", "family-only-500"}) {
        const RunResult* r = Find(szShape, strLabel);
        if (!ran(r)) continue;
        Goal g{strLabel, szShape, true, false, ""};
        if (!r->Ok()) {
            g.strText = outcome(r) + " (goal: exit 0, a group with group probes)";
        } else {
            const auto figure = [&](const char* szKey) {
                const auto it = r->summary.find(szKey);
                return it == r->summary.end() ? -1L : it->second;
            };
            const long nGroups = figure("N Groups"), nGroupProbes = figure("N Group Probes");
            g.bPass = nGroups >= 1 && nGroupProbes >= 1;
            g.strText = "N Groups " + std::to_string(nGroups) + ", N Group Probes " + std::to_string(nGroupProbes) +
                        ", N Genes without Probes " + std::to_string(figure("N Genes without Probes")) + " of " +
                        std::to_string(r->nGenes) + " (goal: a group with group probes)";
        }
        goals.push_back(g);
    }
    return goals;
}

int CShapeBench::Run() {
    std::vector<Shape> vShapes;
    for (const Shape& shape : AllShapes(o.dScale))
        if (o.vCases.empty() || std::find(o.vCases.begin(), o.vCases.end(), shape.strCase) != o.vCases.end())
            vShapes.push_back(shape);

    std::vector<std::pair<std::string, std::string>> programs = {{o.strLabel, o.strProgram}};
    if (!o.strCompareWith.empty()) programs.push_back({o.strCompareLabel, o.strCompareWith});

    // The work folder: given, it is kept; otherwise a new one, removed at the end.
    const bool bKeep = !o.strWorkDir.empty();
    std::string strWork = o.strWorkDir;
    if (bKeep) {
        std::error_code error;
        fs::create_directories(strWork, error);
        if (error) {
            std::fprintf(stderr, "mirovel-shape-bench: cannot create %s: %s\n", strWork.c_str(), error.message().c_str());
            return 1;
        }
    } else {
        char szTemplate[] = "/tmp/mirovel-shape-bench-XXXXXX";
        if (!::mkdtemp(szTemplate)) {
            std::fprintf(stderr, "mirovel-shape-bench: cannot create a folder in /tmp: %s\n", std::strerror(errno));
            return 1;
        }
        strWork = szTemplate;
    }

    const std::string strLoadBefore = LoadAverage();
    std::printf("mirovel-shape-bench: %s, %u cores, load average %s\n", ProcessorName().c_str(),
                std::thread::hardware_concurrency(), strLoadBefore.c_str());
    for (const auto& [label, path] : programs) std::printf("  %s: %s\n", label.c_str(), path.c_str());
    std::printf("  --threads %d, timeout %.0f s, work folder %s%s\n", o.iThreads, o.dTimeout, strWork.c_str(),
                bKeep ? "" : " (removed at the end)");
    if (o.iWordLength > 0)
        std::printf("  --word-length %d: the goals are stated for the default word length of 5\n", o.iWordLength);
    if (o.dScale != 1) std::printf("  scale %g: every shape shrunk; the goals are stated for scale 1\n", o.dScale);
    std::printf("\n%s\n", TableHead(programs.size() > 1, false).c_str());

    bool bWriteFailed = false;
    for (const Shape& shape : vShapes) {
        const std::string strGeneFile = strWork + "/" + shape.strName + ".fa";
        bWriteFailed = !WriteGeneFile(shape, strGeneFile);
        if (bWriteFailed || iStopSignal != 0) break;
        // A child's peak memory counts what it shares with the bench until exec: give back the
        // buffer of the file's longest gene first.
        ::malloc_trim(0);
        for (std::size_t iProgram = 0; iProgram < programs.size() && iStopSignal == 0; ++iProgram) {
            const auto& [label, path] = programs[iProgram];
            const std::string strBase = strWork + "/" + shape.strName + "." + label;
            const std::string strReport = strBase + ".out";
            // A report already in place: a run that fails must leave it as it was.
            static const std::string kPrevious = "previous report\n";
            {
                std::ofstream previous(strReport, std::ios::binary | std::ios::trunc);
                previous << kPrevious;
            }
            RunResult r = RunProgram(path, strGeneFile, strReport, strBase + ".err", o.iThreads, o.iWordLength, o.dTimeout);
            if (iStopSignal != 0) break;
            r.strShape = shape.strName;
            r.strLabel = label;
            r.nGenes = shape.Genes();
            r.nCopies = shape.Copies();
            r.dTotalMb = shape.TotalMb();
            r.bPreviousKept = ReadHead(strReport, kPrevious.size() + 1) == kPrevious;
            if (r.Ok()) r.summary = ReadSummary(strReport);
            if (iProgram > 0) {
                const RunResult* first = Find(shape.strName, programs.front().first);
                r.strSameReport = first && first->Ok() && r.Ok() ? CompareReports(first->strReport, strReport)
                                                                  : std::string("not compared (a run failed)");
            }
            vResults.push_back(r);
            std::printf("%s\n", TableRow(vResults.back(), false).c_str());
            std::fflush(stdout);
        }
        // The gene files of the large shapes take tens of megabytes each: not kept unless asked.
        if (!bKeep) {
            std::error_code ignored;
            fs::remove(strGeneFile, ignored);
        }
    }
    if (!bKeep) {
        std::error_code ignored;
        fs::remove_all(strWork, ignored);
    }
    if (iStopSignal != 0) {
        std::fprintf(stderr, "mirovel-shape-bench: stopped by signal %d\n", static_cast<int>(iStopSignal));
        return 128 + iStopSignal;
    }
    if (bWriteFailed) return 1;

    // The messages of the runs that did not end well.
    std::vector<std::string> notes;
    for (const RunResult& r : vResults)
        if (!r.Ok() && !r.strMessages.empty())
            notes.push_back(r.strShape + " (" + r.strLabel + "): \"" + FirstLine(r.strMessages) + "\"");

    std::vector<Goal> goals;
    for (const auto& program : programs) {
        const std::vector<Goal> more = Goals(program.first);
        goals.insert(goals.end(), more.begin(), more.end());
    }
    const auto goalLine = [](const Goal& g) {
        return std::string(g.bChecked ? (g.bPass ? "PASS" : "FAIL") : "    ") + "  " + g.strLabel + "  " + g.strCase +
               ": " + g.strText;
    };
    if (!notes.empty()) {
        std::printf("\nMessages:\n");
        for (const std::string& note : notes) std::printf("  %s\n", note.c_str());
    }
    std::printf("\nGoals:\n");
    for (const Goal& g : goals) std::printf("%s\n", goalLine(g).c_str());

    if (!o.strMarkdown.empty()) {
        std::ofstream out(o.strMarkdown, std::ios::app);
        out << "\n### " << Now() << "\n\n";
        out << "Command: `" << strCommand << "`  \n";
        out << "Machine: " << ProcessorName() << ", " << std::thread::hardware_concurrency() << " cores; load average "
            << strLoadBefore << " before, " << LoadAverage() << " after  \n";
        for (const auto& [label, path] : programs) out << label << ": `" << path << "`  \n";
        if (o.dScale != 1) out << "Scale " << o.dScale << " (every shape shrunk; the goals are stated for scale 1)  \n";
        out << "\n" << TableHead(programs.size() > 1, true) << "\n";
        for (const RunResult& r : vResults) out << TableRow(r, true) << "\n";
        out << "\n";
        for (const std::string& note : notes) out << "- " << note << "\n";
        if (!notes.empty()) out << "\n";
        for (const Goal& g : goals) out << "- " << (g.bChecked ? (g.bPass ? "PASS " : "FAIL ") : "") << g.strLabel << ", " << g.strCase << ": " << g.strText << "\n";
        if (!out) {
            std::fprintf(stderr, "mirovel-shape-bench: cannot append to %s\n", o.strMarkdown.c_str());
            return 1;
        }
    }
    // The status follows the goals of the first program.
    for (const Goal& g : goals)
        if (g.strLabel == o.strLabel && g.bChecked && !g.bPass) return 1;
    return 0;
}

// The mirovel beside this program (../mirovel from bench/), else the one this program was built with.
std::string DefaultProgram() {
    std::error_code error;
    const fs::path self = fs::read_symlink("/proc/self/exe", error);
    if (!error) {
        const fs::path beside = self.parent_path().parent_path() / "mirovel";
        if (::access(beside.c_str(), X_OK) == 0) return beside.string();
    }
#ifdef MIROVEL_PROGRAM
    return MIROVEL_PROGRAM;
#else
    return "mirovel";
#endif
}

}  // namespace
}  // namespace mirovel::bench

int main(int argc, char** argv) {
    using namespace mirovel::bench;
    Options o;
    o.strProgram = DefaultProgram();
    std::string strCaseList;
    for (const char* szName : kCaseNames) strCaseList += std::string(strCaseList.empty() ? "" : ", ") + szName;
    CLI::App app{"mirovel-shape-bench: runs `PROGRAM design FILE -o OUT --quiet --threads T` on generated gene files "
                 "of hostile shapes and prints the wall time, CPU time, peak memory and exit status of each run, "
                 "then the goals of each shape with PASS or FAIL"};
    app.add_option("--program", o.strProgram, "design program to measure (default: the mirovel built beside this bench)")
        ->check(CLI::ExistingFile);
    app.add_option("--compare-with", o.strCompareWith,
                   "also run this program on every file and say whether its report equals the first program's "
                   "once the time lines are dropped")
        ->check(CLI::ExistingFile);
    app.add_option("--label", o.strLabel, "name of --program in the tables (default: after)");
    app.add_option("--compare-label", o.strCompareLabel, "name of --compare-with in the tables (default: before)");
    app.add_option("--threads", o.iThreads, "--threads of every run (default: 2)")->check(CLI::PositiveNumber);
    app.add_option("--word-length", o.iWordLength,
                   "--word-length of every run (default: none given, the design's default of 5)")
        ->check(CLI::Range(3, 11));
    app.add_option("--timeout", o.dTimeout, "kill a run after this many seconds (default: 600)")
        ->check(CLI::PositiveNumber);
    app.add_option("--cases", o.vCases, "cases to run, separated by commas (default: all): " + strCaseList)
        ->delimiter(',')
        ->check(CLI::IsMember(std::vector<std::string>(std::begin(kCaseNames), std::end(kCaseNames))));
    app.add_option("--markdown", o.strMarkdown, "append the table and the goals to FILE");
    app.add_option("--work-dir", o.strWorkDir, "write the gene files, reports and messages into DIR and keep them "
                                               "(default: a temporary folder, removed at the end)");
    // For trying the bench out: every gene count and long length times F.
    app.add_option("--scale", o.dScale)->check(CLI::Range(1e-6, 1.0))->group("");
    CLI11_PARSE(app, argc, argv);
    if (::access(o.strProgram.c_str(), X_OK) != 0) {
        std::fprintf(stderr, "mirovel-shape-bench: cannot run %s: %s (give --program)\n", o.strProgram.c_str(),
                     std::strerror(errno));
        return 2;
    }
    if (!o.strCompareWith.empty() && ::access(o.strCompareWith.c_str(), X_OK) != 0) {
        std::fprintf(stderr, "mirovel-shape-bench: cannot run %s: %s\n", o.strCompareWith.c_str(), std::strerror(errno));
        return 2;
    }
    if (!o.strCompareWith.empty() && o.strLabel == o.strCompareLabel) {
        std::fprintf(stderr, "mirovel-shape-bench: --label and --compare-label must differ\n");
        return 2;
    }

    std::string strCommand = "mirovel-shape-bench";
    for (int i = 1; i < argc; ++i) strCommand += std::string(" ") + argv[i];
    ::signal(SIGINT, StopChild);
    ::signal(SIGTERM, StopChild);
    CShapeBench bench(o, strCommand);
    return bench.Run();
}
