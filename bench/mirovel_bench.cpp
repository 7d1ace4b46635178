// mirovel-bench: designs probes for generated gene sets of fixed sizes and prints, per run, the
// wall time, CPU time, peak memory, genes per second and the time of each design stage, then the
// ratios the speed goals are stated in (thread scaling, screened unique pass against the dense
// reference scan, growth of the time with the total length, SIMD against the portable kernel).
// On request it projects the time of transcriptome-sized files from the growth (--project) and
// measures what longer words of the word-hit screen change (--word-lengths).
//
// Every run designs in a child process of its own, so that its peak memory (ru_maxrss) and CPU
// time (user + system) are its own and exact; the parent collects them with wait4.
#include <CLI/CLI.hpp>

#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "GeneSet.h"
#include "compare/BatchAligner.h"
#include "check/ProbeCheck.h"
#include "check/ProbeSet.h"
#include "compare/WordHitScore.h"
#include "doc/MirovelDoc.h"

namespace mirovel::bench {
namespace {

constexpr std::uint64_t kSeed = 20261212;  // the same sets every time
constexpr int kScalingGenes = 4000;  // the largest set a one-thread scaling run goes on without M (L)

struct SetSize {
    std::string strName;  // "S", "M", "L", "XL", "XXL", "FAM" or the gene count of a custom size
    int nGenes = 0;
    bool bFamilies = false;  // the family-heavy shape: kept out of the growth fits
    bool bTranscriptome = false;  // a whole transcriptome's lengths (300 b to 12 kb)
};

// What one run does.
struct RunSpec {
    std::string strRole;  // what the run is for, shown in the tables
    std::size_t iSet = 0;
    int iThreads = 1;
    bool bExhaustive = false;
    bool bPortable = false;  // exhaustive variant with the portable aligner kernel
    bool bDense = false;     // dense reference best-start scan
    bool bTable = false;     // both passes read the word-hit table at every start (no sweep)
    bool bGroups = true;
    bool bAudit = false;     // with the per-gene audit of where candidates are removed
    bool bVerify = false;    // the kept probes verified with the exhaustive measures (--verify)
    int iWordLength = 5;     // of the word-hit screen (the default unless a --word-lengths run)
    std::string strProbeList;  // where the child lists the kept probes per gene (empty: nowhere)
    bool bConfirm = false;     // the kept unique probes measured as `mirovel check` does
};

// What a child sends back through its pipe (plain data).
struct ChildReport {
    int iOutcome = -1;  // DesignOutcome, or -1 when the file could not be read
    double dLoad = 0;   // reading the gene file
    double dDesign = 0; // the Design run
    DesignStageTimes stages;
    long iBaseRssKb = 0;  // peak resident size before reading the file
    int nGenes = 0;
    long iTotalLength = 0;
    int nProbes = 0;
    int nUniqueProbes = 0;
    int nGroupProbes = 0;
    int nGenesWithProbes = 0;
    int nVerifyMeasured = 0;  // probes the verification measured
    int nVerifyDropped = 0;   // probes it dropped
    int nUniqueConfirmed = -1;  // kept unique probes that pass the exhaustive measures (-1: not measured)
    double dConfirm = 0;        // seconds of that measure (not part of the design time)
    double dConfirmCpu = 0;     // its CPU time, taken off the run's CPU time
    int nMessages = 0;
    int nRefreshes = 0;
    char szLastMessage[64] = {};
    char szKernel[16] = {};  // aligner kernel that ran
};

constexpr int kOutOfMemory = -2;  // ChildReport::iOutcome of a run that hit the memory limit

struct RunResult {
    RunSpec setup;
    ChildReport report;
    bool bFinished = false;  // the child reported and exited normally
    bool bTimedOut = false;
    double dElapsed = 0;     // wall time of the child from fork to exit
    double dCpu = 0;         // user + system time of the child
    long iPeakRssKb = 0;
};

// Counts what the engine says; nothing is shown.
class CCountingPlatform final : public CPlatform {
public:
    void MessageBox(const std::string& strText) override {
        ++nMessages;
        strLast = strText;
    }
    void RefreshViews(int) override { ++nRefreshes; }
    void Trace(const std::string&) override {}
    int nMessages = 0;
    int nRefreshes = 0;
    std::string strLast;
};

double Seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

double TimevalSeconds(const timeval& tv) { return static_cast<double>(tv.tv_sec) + tv.tv_usec * 1e-6; }

bool WriteAll(int fd, const void* data, std::size_t size) {
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd, p, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// The kept probes of a run, one line per gene that has any: "gene<TAB>key key ...", a unique probe
// as "u<start>", a group probe as "g<template>:<start>" on the line of each member.
void WriteProbeList(const std::string& path, const CMirovelDoc& doc) {
    std::map<std::int32_t, std::vector<std::string>> genes;
    for (const ProbeRecord& probe : doc.result.vProbes)
        if (probe.bKept) genes[probe.iGene].push_back("u" + std::to_string(probe.iStart));
    for (const GroupOligo& oligo : doc.result.vGroupCandidates)
        if (oligo.bSelected)
            for (const GroupMember& member : oligo.vMembers)
                genes[member.iGene].push_back("g" + std::to_string(oligo.iGene1) + ":" + std::to_string(oligo.iY1));
    std::ofstream out(path);
    for (auto& [gene, keys] : genes) {
        std::stable_sort(keys.begin(), keys.end());
        out << gene << '\t';
        for (const std::string& key : keys) out << key << ' ';
        out << '\n';
    }
}

// The list WriteProbeList wrote: per gene, its probe keys.
std::map<std::int32_t, std::vector<std::string>> ReadProbeList(const std::string& path) {
    std::map<std::int32_t, std::vector<std::string>> genes;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::int32_t gene = 0;
        fields >> gene;
        std::string key;
        while (fields >> key) genes[gene].push_back(key);
    }
    return genes;
}

// How many kept unique probes of the run pass every threshold of the exhaustive measures against
// every other gene, as `mirovel check` measures them.
int ConfirmedUniqueProbes(const CMirovelDoc& doc, int iThreads) {
    std::vector<ProbeEntry> vEntries;
    const std::size_t L = static_cast<std::size_t>(doc.iProbeLength);
    for (const ProbeRecord& probe : doc.result.vProbes) {
        if (!probe.bKept) continue;
        const GeneRecord& gene = doc.vGenes[static_cast<std::size_t>(probe.iGene)];
        ProbeEntry entry;
        entry.strId = "P" + std::to_string(vEntries.size() + 1);
        entry.strTarget = gene.strName;
        entry.vTargetNames = {gene.strName};
        entry.strSequence.reserve(L);
        for (std::size_t i = 0; i < L; ++i) entry.strSequence += BaseLetter(gene.vSequence[static_cast<std::size_t>(probe.iStart) + i]);
        vEntries.push_back(std::move(entry));
    }
    CCountingPlatform platform;
    CheckRunOptions options;
    options.iThreads = iThreads;
    int nConfirmed = 0;
    for (const ProbeCheck& check : CheckProbeSet(doc.vGenes, vEntries, doc, options, platform))
        nConfirmed += check.byFailed == 0 && check.vFailingGenes.empty() ? 1 : 0;
    return nConfirmed;
}

// The child's work: read the file, design, report through fd.
[[noreturn]] void RunChild(const std::string& strGeneFile, const RunSpec& setup, double dMemoryGiB, int fd) {
    // A run that needs more address space than allowed fails on allocation instead of pushing the
    // machine into swapping or the out-of-memory killer.
    if (dMemoryGiB > 0) {
        const rlimit limit{static_cast<rlim_t>(dMemoryGiB * 1073741824.0), static_cast<rlim_t>(dMemoryGiB * 1073741824.0)};
        ::setrlimit(RLIMIT_AS, &limit);
    }
    ChildReport report;
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    report.iBaseRssKb = usage.ru_maxrss;

    CCountingPlatform platform;
    CMirovelDoc doc;
    doc.SetPlatform(&platform);
    doc.runOptions.iThreads = setup.iThreads;
    doc.bOptimal = setup.bExhaustive ? 1 : 0;
    doc.bClusterGroups = setup.bGroups ? 1 : 0;
    doc.runOptions.kernels.eHitScoreMethod = setup.bDense ? HitScoreMethod::kDense : HitScoreMethod::kSparse;
    doc.runOptions.kernels.bScreenSweep = !setup.bDense && !setup.bTable;
    doc.runOptions.kernels.eSimdKernel = setup.bPortable ? SimdKernel::Portable : SimdKernel::Auto;
    doc.runOptions.bAudit = setup.bAudit;
    doc.runOptions.bVerify = setup.bVerify;
    doc.iWordLength = setup.iWordLength;
    std::snprintf(report.szKernel, sizeof report.szKernel, "%s",
                  SimdKernelName(ResolveSimdKernel(doc.runOptions.kernels.eSimdKernel)));

    const auto t0 = std::chrono::steady_clock::now();
    const bool bOpened = doc.OnOpenDocument(strGeneFile);
    const auto t1 = std::chrono::steady_clock::now();
    report.dLoad = Seconds(t1 - t0);
    if (bOpened) {
        try {
            report.iOutcome = static_cast<int>(doc.OnDesign());
        } catch (const std::bad_alloc&) {
            report.iOutcome = kOutOfMemory;
        }
        report.dDesign = Seconds(std::chrono::steady_clock::now() - t1);
    }
    report.stages = doc.result.stageTimes;
    report.nGenes = static_cast<int>(doc.vGenes.size());
    for (const GeneRecord& gene : doc.vGenes) report.iTotalLength += static_cast<long>(gene.vSequence.size());
    report.nProbes = doc.result.summary.nProbes;
    report.nUniqueProbes = doc.result.summary.nUniqueProbes;
    report.nGroupProbes = doc.result.summary.nGroupProbes;
    report.nGenesWithProbes = doc.result.summary.nGenesWithProbes;
    const VerifySummary& verification = doc.result.verification;
    report.nVerifyMeasured = verification.nUniqueMeasured + verification.nGroupMeasured;
    report.nVerifyDropped = verification.nUniqueDropped + verification.nGroupDropped;
    report.nMessages = platform.nMessages;
    report.nRefreshes = platform.nRefreshes;
    std::snprintf(report.szLastMessage, sizeof report.szLastMessage, "%s", platform.strLast.c_str());
    if (!setup.strProbeList.empty() && report.iOutcome == static_cast<int>(DesignOutcome::Completed))
        WriteProbeList(setup.strProbeList, doc);
    if (setup.bConfirm && report.iOutcome == static_cast<int>(DesignOutcome::Completed)) {
        const auto c0 = std::chrono::steady_clock::now();
        rusage before{}, after{};
        ::getrusage(RUSAGE_SELF, &before);
        report.nUniqueConfirmed = ConfirmedUniqueProbes(doc, setup.iThreads);
        ::getrusage(RUSAGE_SELF, &after);
        report.dConfirm = Seconds(std::chrono::steady_clock::now() - c0);
        report.dConfirmCpu = TimevalSeconds(after.ru_utime) + TimevalSeconds(after.ru_stime) -
                             TimevalSeconds(before.ru_utime) - TimevalSeconds(before.ru_stime);
    }
    const bool bSent = WriteAll(fd, &report, sizeof report);
    ::close(fd);
    ::_exit(bSent ? 0 : 3);
}

// Runs one design in a child process; a child still running after dTimeout seconds (0: no limit)
// is killed and the run marked as timed out.
RunResult RunOne(const std::string& strGeneFile, const RunSpec& setup, double dTimeout, double dMemoryGiB) {
    RunResult result;
    result.setup = setup;
    int fds[2];
    if (::pipe(fds) != 0) {
        std::perror("pipe");
        return result;
    }
    std::fflush(nullptr);
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = ::fork();
    if (pid < 0) {
        std::perror("fork");
        ::close(fds[0]);
        ::close(fds[1]);
        return result;
    }
    if (pid == 0) {
        ::close(fds[0]);
        RunChild(strGeneFile, setup, dMemoryGiB, fds[1]);
    }
    ::close(fds[1]);

    std::size_t got = 0;
    char* dest = reinterpret_cast<char*>(&result.report);
    for (;;) {
        int waitMs = -1;
        if (dTimeout > 0) {
            const double left = dTimeout - Seconds(std::chrono::steady_clock::now() - start);
            if (left <= 0) {
                ::kill(pid, SIGKILL);
                result.bTimedOut = true;
                break;
            }
            waitMs = static_cast<int>(std::min(left * 1000.0 + 1.0, 60000.0));
        }
        pollfd p{fds[0], POLLIN, 0};
        const int ready = ::poll(&p, 1, waitMs);
        if (ready < 0 && errno == EINTR) continue;
        if (ready == 0) continue;
        if (ready < 0) break;
        const ssize_t n = ::read(fds[0], dest + got, sizeof(ChildReport) - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;  // end of file: the child is done (or died)
        got += static_cast<std::size_t>(n);
    }
    ::close(fds[0]);

    int status = 0;
    rusage usage{};
    while (::wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    result.dElapsed = Seconds(std::chrono::steady_clock::now() - start);
    result.dCpu = TimevalSeconds(usage.ru_utime) + TimevalSeconds(usage.ru_stime);
    if (result.report.nUniqueConfirmed >= 0) result.dCpu -= result.report.dConfirmCpu;
    result.iPeakRssKb = usage.ru_maxrss;
    result.bFinished = !result.bTimedOut && got == sizeof(ChildReport) && WIFEXITED(status) &&
                       WEXITSTATUS(status) == 0;
    if (!result.bFinished && !result.bTimedOut)
        std::fprintf(stderr, "mirovel-bench: run \"%s\" ended abnormally (status %d)\n", setup.strRole.c_str(), status);
    return result;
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

// The first three fields of /proc/loadavg: other work on the machine shows in the figures.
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

std::string Fmt(const char* format, double value) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// time = exp(dLogScale) x length ^ dExponent, fitted by least squares on the logarithms.
struct GrowthFit {
    double dExponent = 0;
    double dLogScale = 0;
    double At(double dLength) const { return std::exp(dLogScale + dExponent * std::log(dLength)); }
};

GrowthFit FitGrowth(const std::vector<double>& lengths, const std::vector<double>& times) {
    const std::size_t n = lengths.size();
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const double x = std::log(lengths[i]), y = std::log(times[i]);
        sx += x;
        sy += y;
        sxx += x * x;
        sxy += x * y;
    }
    const double den = n * sxx - sx * sx;
    GrowthFit fit;
    fit.dExponent = den != 0 ? (n * sxy - sx * sy) / den : 0.0;
    fit.dLogScale = n > 0 ? (sy - fit.dExponent * sx) / n : 0.0;
    return fit;
}

double GrowthExponent(const std::vector<double>& lengths, const std::vector<double>& times) {
    return FitGrowth(lengths, times).dExponent;
}

// A duration in the unit that reads best: seconds, minutes, hours or days.
std::string Duration(double dSeconds) {
    char text[48];
    if (dSeconds < 120) std::snprintf(text, sizeof text, "%.0f s", dSeconds);
    else if (dSeconds < 7200) std::snprintf(text, sizeof text, "%.0f min", dSeconds / 60);
    else if (dSeconds < 172800) std::snprintf(text, sizeof text, "%.1f h", dSeconds / 3600);
    else std::snprintf(text, sizeof text, "%.1f days", dSeconds / 86400);
    return text;
}

// Design threads one process runs on a file (run/GenePasses.cpp MaxDesignWorkers, screened
// variant): 1.5 GiB over 2 bytes x (total length + (longest gene + 1) x genes) per thread.
double ThreadsWithinBudget(double dTotal, double dLongest, double nGenes) {
    return std::max(1.0, std::floor(1610612736.0 / (2.0 * (dTotal + (dLongest + 1) * nGenes) + 1)));
}

struct Options {
    std::vector<std::string> vSizes;
    std::vector<int> vGenes;
    int iThreads = 0;
    bool bExhaustive = true;
    bool bReference = false;
    bool bPortable = false;
    bool bTable = false;
    bool bAudit = false;
    bool bVerify = false;
    bool bProject = false;
    bool bWordLengths = false;
    std::string strWordLengthsOn = "L";
    std::string strReferenceOn;
    double dTimeout = 0;
    double dMemoryGiB = 8;
    std::string strWriteSets;
    std::string strOutput;
};

class CBench {
public:
    CBench(const Options& options, std::string strCommand) : o(options), strCommand(std::move(strCommand)) {}
    int Run();

private:
    bool ChooseSets();
    std::string SetFile(std::size_t iSet);
    std::vector<RunSpec> Plan() const;
    void PrintRun(const RunResult& r) const;
    std::string RunLabel(const RunSpec& setup) const;
    std::vector<std::string> Ratios() const;
    std::string Markdown(const std::vector<std::string>& ratios) const;
    const RunResult* Find(std::size_t iSet, const char* role, int threads = 0) const;

    Options o;
    std::string strCommand;
    int iThreads = 1;
    std::vector<SetSize> vSets;
    std::size_t iExhaustiveSet = 0, iScalingSet = 0, iReferenceSet = 0, iWordLengthSet = 0;
    std::vector<std::string> ProjectionLines() const;
    std::vector<std::string> WordLengthLines() const;
    std::string strTempDir;
    std::string strLoadBefore;
    std::vector<std::string> vFiles;
    std::vector<RunResult> vResults;
};

bool CBench::ChooseSets() {
    for (const std::string& name : o.vSizes) {
        int n = 0;
        if (name == "S") n = 200;
        else if (name == "M") n = 1000;
        else if (name == "L") n = 4000;
        else if (name == "XL") n = 16000;
        else if (name == "XXL") {
            vSets.push_back({name, 30000, false, true});
            continue;
        } else if (name == "FAM") {
            vSets.push_back({name, 2000, true});
            continue;
        } else {
            std::fprintf(stderr, "mirovel-bench: unknown size \"%s\" (S, M, L, XL, XXL or FAM)\n", name.c_str());
            return false;
        }
        vSets.push_back({name, n});
    }
    for (int n : o.vGenes) vSets.push_back({std::to_string(n), n});
    std::stable_sort(vSets.begin(), vSets.end(), [](const SetSize& a, const SetSize& b) { return a.nGenes < b.nGenes; });
    if (vSets.empty()) {
        std::fprintf(stderr, "mirovel-bench: no gene set to run\n");
        return false;
    }
    // The exhaustive variant goes on S, the thread scaling and the reference scan on M; without
    // them, on the smallest set of the run (the thread scaling only where that set is no larger
    // than L: a one-thread run of XL takes most of an hour).
    const auto index = [&](const std::string& name) -> std::size_t {
        for (std::size_t i = 0; i < vSets.size(); ++i)
            if (vSets[i].strName == name) return i;
        return vSets.size();
    };
    iExhaustiveSet = index("S") < vSets.size() ? index("S") : 0;
    iScalingSet = index("M") < vSets.size() ? index("M") : 0;
    iReferenceSet = iScalingSet;
    if (index("M") == vSets.size() && vSets[0].nGenes > kScalingGenes) iScalingSet = vSets.size();
    if (o.bWordLengths) {
        iWordLengthSet = index(o.strWordLengthsOn);
        if (iWordLengthSet == vSets.size()) {
            std::fprintf(stderr, "mirovel-bench: --word-lengths-on %s is not a set of this run\n",
                         o.strWordLengthsOn.c_str());
            return false;
        }
    }
    if (!o.strReferenceOn.empty()) {
        iReferenceSet = index(o.strReferenceOn);
        if (iReferenceSet == vSets.size()) {
            std::fprintf(stderr, "mirovel-bench: --reference-on %s is not a set of this run\n", o.strReferenceOn.c_str());
            return false;
        }
    }
    return true;
}

std::string CBench::SetFile(std::size_t iSet) {
    const SetSize& set = vSets[iSet];
    const std::string dir = o.strWriteSets.empty() ? strTempDir : o.strWriteSets;
    const std::string path = dir + "/genes-" + set.strName + (set.strName == std::to_string(set.nGenes) ? "" : "-" + std::to_string(set.nGenes)) + ".fa";
    GeneSetShape setup;
    setup.nGenes = set.nGenes;
    setup.iSeed = kSeed;
    if (set.bFamilies) setup = FamilyHeavyShape(set.nGenes, kSeed);
    setup.bTranscriptomeLengths = set.bTranscriptome;
    std::ofstream out(path, std::ios::binary);
    out << MakeGeneSet(setup);
    out.close();
    if (!out) {
        std::fprintf(stderr, "mirovel-bench: cannot write %s\n", path.c_str());
        return std::string();
    }
    return path;
}

std::vector<RunSpec> CBench::Plan() const {
    std::vector<RunSpec> plan;
    for (std::size_t i = 0; i < vSets.size(); ++i) {
        RunSpec base;
        base.iSet = i;
        base.iThreads = iThreads;
        RunSpec run = base;
        run.strRole = "screened";
        plan.push_back(run);
        const std::size_t iDefaultRun = plan.size() - 1;
        if (o.bAudit) {
            run.strRole = "screened, audited";
            run.bAudit = true;
            plan.push_back(run);
        }
        if (o.bTable) {
            // Right after the default run, so that both see the same load of the machine.
            run = base;
            run.strRole = "screened, table at every start";
            run.bTable = true;
            plan.push_back(run);
        }
        if (o.bVerify) {
            // Right after the default run, so that both see the same load of the machine.
            run = base;
            run.strRole = "screened, verified";
            run.bVerify = true;
            plan.push_back(run);
        }
        if (i == iExhaustiveSet && o.bExhaustive) {
            run = base;
            run.strRole = "exhaustive";
            run.bExhaustive = true;
            plan.push_back(run);
            if (o.bPortable) {
                run.strRole = "exhaustive, portable kernel";
                run.bPortable = true;
                plan.push_back(run);
            }
        }
        if (i == iScalingSet && iThreads > 1) {
            run = base;
            run.strRole = "screened";
            run.iThreads = 1;
            plan.push_back(run);
        }
        if (i == iWordLengthSet && o.bWordLengths) {
            // The default run of the set lists its probes too; each longer word is compared with it.
            plan[iDefaultRun].strProbeList = strTempDir + "/probes-" + std::to_string(i) + "-w5.txt";
            plan[iDefaultRun].bConfirm = true;
            for (int w : {6, 7, 8}) {
                run = base;
                run.strRole = "screened, word length " + std::to_string(w);
                run.iWordLength = w;
                run.bConfirm = true;
                run.strProbeList = strTempDir + "/probes-" + std::to_string(i) + "-w" + std::to_string(w) + ".txt";
                plan.push_back(run);
            }
        }
        if (i == iReferenceSet && o.bReference) {
            // Only the unique pass is compared, so the reference run skips the group stages.
            run = base;
            run.strRole = "dense reference scan, no groups";
            run.bDense = true;
            run.bGroups = false;
            plan.push_back(run);
        }
    }
    return plan;
}

std::string CBench::RunLabel(const RunSpec& setup) const {
    const SetSize& set = vSets[setup.iSet];
    return set.strName + " (" + std::to_string(set.nGenes) + " genes) " + setup.strRole;
}

void CBench::PrintRun(const RunResult& r) const {
    const ChildReport& c = r.report;
    std::printf("%s, %d thread%s, %s kernel\n", RunLabel(r.setup).c_str(), r.setup.iThreads, r.setup.iThreads == 1 ? "" : "s",
                r.bFinished ? r.report.szKernel : "?");
    if (r.bTimedOut) {
        std::printf("  killed after %.1f s (time limit)\n\n", r.dElapsed);
        return;
    }
    if (!r.bFinished) {
        std::printf("  failed\n\n");
        return;
    }
    if (c.iOutcome == kOutOfMemory)
        std::printf("  ran out of memory (limit %.0f GiB)\n", o.dMemoryGiB);
    else if (c.iOutcome != static_cast<int>(DesignOutcome::Completed))
        std::printf("  design did not complete (outcome %d, last message \"%s\")\n", c.iOutcome, c.szLastMessage);
    std::printf("  %d genes, %ld bases; load %.2f s\n", c.nGenes, c.iTotalLength, c.dLoad);
    std::printf("  wall %.2f s  CPU %.2f s  peak memory %.1f MiB (%.1f MiB before loading)  %.1f genes/s\n",
                c.dDesign, r.dCpu, r.iPeakRssKb / 1024.0, c.iBaseRssKb / 1024.0,
                c.dDesign > 0 ? c.nGenes / c.dDesign : 0.0);
    const DesignStageTimes& s = c.stages;
    std::printf("  stages: word index %.2f  unique pass %.2f  group pass %.2f  selection %.2f  group design %.2f"
                "  report %.2f s\n",
                s.dWordIndex, s.dUniquePass, s.dGroupPass, s.dSelection, s.dGroupDesign, s.dReport);
    if (r.setup.bVerify)
        std::printf("  verify %.2f s: %d probes measured, %d dropped\n", s.dVerify, c.nVerifyMeasured, c.nVerifyDropped);
    if (c.nUniqueConfirmed >= 0)
        std::printf("  %d of %d unique probes pass the exhaustive measures (%.2f s after the design)\n", c.nUniqueConfirmed,
                    c.nUniqueProbes, c.dConfirm);
    std::printf("  %d probes (%d unique, %d group), %d genes with probes\n\n", c.nProbes, c.nUniqueProbes,
                c.nGroupProbes, c.nGenesWithProbes);
    std::fflush(stdout);
}

// The completed run of a set and role (and thread count, unless 0).
const RunResult* CBench::Find(std::size_t iSet, const char* role, int threads) const {
    for (const RunResult& r : vResults)
        if (r.setup.iSet == iSet && r.setup.strRole == role && (threads == 0 || r.setup.iThreads == threads) && r.bFinished &&
            r.report.iOutcome == static_cast<int>(DesignOutcome::Completed))
            return &r;
    return nullptr;
}

std::vector<std::string> CBench::Ratios() const {
    std::vector<std::string> lines;
    // Thread scaling.
    const RunResult* many = Find(iScalingSet, "screened", iThreads);
    const RunResult* one = iThreads > 1 ? Find(iScalingSet, "screened", 1) : nullptr;
    if (many && one)
        lines.push_back("Threads on " + vSets[iScalingSet].strName + ": " + std::to_string(many->setup.iThreads) +
                        " threads " + Fmt("%.2f", one->report.dDesign / many->report.dDesign) +
                        "x faster than 1 thread (" + Fmt("%.2f", one->report.dDesign) + " s against " +
                        Fmt("%.2f", many->report.dDesign) + " s; the " + std::to_string(many->setup.iThreads) +
                        "-thread run kept " + Fmt("%.2f", many->dCpu / many->dElapsed) +
                        " cores busy on average; goal: 2 threads at least 1.8x)");
    // Screened unique pass against the dense reference scan.
    const RunResult* screened = Find(iReferenceSet, "screened", iThreads);
    const RunResult* dense = Find(iReferenceSet, "dense reference scan, no groups");
    if (screened && dense)
        lines.push_back("Unique pass on " + vSets[iReferenceSet].strName + ": screened " +
                        Fmt("%.1f", dense->report.stages.dUniquePass / screened->report.stages.dUniquePass) +
                        "x faster than the dense reference scan (" + Fmt("%.2f", screened->report.stages.dUniquePass) +
                        " s against " + Fmt("%.2f", dense->report.stages.dUniquePass) + " s; goal: at least 10x)");
    // The sweep of all starts of a gene against the word-hit table read at every start.
    for (std::size_t i = 0; i < vSets.size(); ++i) {
        const RunResult* swept = Find(i, "screened", iThreads);
        const RunResult* table = Find(i, "screened, table at every start", iThreads);
        if (swept && table)
            lines.push_back("Unique pass on " + vSets[i].strName + ": the sweep " +
                            Fmt("%.2f", table->report.stages.dUniquePass / swept->report.stages.dUniquePass) +
                            "x faster than the table at every start (" + Fmt("%.2f", swept->report.stages.dUniquePass) +
                            " s against " + Fmt("%.2f", table->report.stages.dUniquePass) + " s; whole run " +
                            Fmt("%.2f", swept->report.dDesign) + " s against " + Fmt("%.2f", table->report.dDesign) +
                            " s; " + std::to_string(swept->report.nUniqueProbes) + " and " +
                            std::to_string(table->report.nUniqueProbes) + " unique probes)");
    }
    for (const RunResult& r : vResults)
        if (r.setup.strRole == "dense reference scan, no groups" && r.bTimedOut)
            lines.push_back("Dense reference scan on " + vSets[r.setup.iSet].strName + " killed after " +
                            Fmt("%.0f", r.dElapsed) + " s: no ratio.");
    // Growth with the total length.
    std::vector<double> lengths, times;
    std::string names;
    for (std::size_t i = 0; i < vSets.size(); ++i)
        if (const RunResult* r = vSets[i].bFamilies ? nullptr : Find(i, "screened", iThreads)) {
            lengths.push_back(static_cast<double>(r->report.iTotalLength));
            times.push_back(r->report.dDesign);
            names += (names.empty() ? "" : " -> ") + vSets[i].strName;
        }
    if (lengths.size() >= 2) {
        std::string text = "Growth " + names + ": time ~ total length ^ " + Fmt("%.2f", GrowthExponent(lengths, times));
        if (lengths.size() > 2) {
            text += " (steps:";
            for (std::size_t i = 1; i < lengths.size(); ++i)
                text += " " + Fmt("%.2f", std::log(times[i] / times[i - 1]) / std::log(lengths[i] / lengths[i - 1]));
            text += ")";
        }
        lines.push_back(text);
    }
    // What --verify adds to the default design, per set (the two runs back to back).
    for (std::size_t i = 0; i < vSets.size(); ++i) {
        const RunResult* plain = Find(i, "screened", iThreads);
        const RunResult* verified = Find(i, "screened, verified", iThreads);
        if (plain == nullptr || verified == nullptr) continue;
        lines.push_back("--verify on " + vSets[i].strName + ": " +
                        Fmt("%+.1f", 100.0 * (verified->report.dDesign / plain->report.dDesign - 1.0)) +
                        " % wall (" + Fmt("%.2f", verified->report.dDesign) + " s against " +
                        Fmt("%.2f", plain->report.dDesign) + " s; the verify stage " +
                        Fmt("%.2f", verified->report.stages.dVerify) + " s, " +
                        Fmt("%.1f", 100.0 * verified->report.stages.dVerify / plain->report.dDesign) +
                        " % of the default run), " + Fmt("%+.1f", 100.0 * (verified->dCpu / plain->dCpu - 1.0)) +
                        " % CPU; " + std::to_string(verified->report.nVerifyMeasured) + " probes measured, " +
                        std::to_string(verified->report.nVerifyDropped) + " dropped (goal: at most 15 %)");
    }
    // SIMD against the portable kernel.
    const RunResult* simd = Find(iExhaustiveSet, "exhaustive");
    const RunResult* portable = Find(iExhaustiveSet, "exhaustive, portable kernel");
    if (simd && portable)
        lines.push_back("Exhaustive variant on " + vSets[iExhaustiveSet].strName + ": " +
                        SimdKernelName(ResolveSimdKernel(SimdKernel::Auto)) + " kernel " +
                        Fmt("%.2f", portable->report.dDesign / simd->report.dDesign) + "x faster (wall, " +
                        std::to_string(simd->setup.iThreads) + " threads each), " +
                        Fmt("%.2f", portable->dCpu / simd->dCpu) +
                        "x less CPU time than the portable kernel (goal: at least 3x per thread)");
    for (const std::string& line : WordLengthLines()) lines.push_back(line);
    if (o.bProject)
        for (const std::string& line : ProjectionLines()) lines.push_back(line);
    return lines;
}

// Each longer word against word length 5 on the same set: time, and how many kept probes and genes
// (a gene counts when its unique probes or the group probes covering it are not the same) differ.
std::vector<std::string> CBench::WordLengthLines() const {
    std::vector<std::string> lines;
    const RunResult* base = Find(iWordLengthSet, "screened", iThreads);
    if (!o.bWordLengths || base == nullptr) return lines;
    const auto vBase = ReadProbeList(base->setup.strProbeList);
    // Every probe once: a unique probe by its gene and start, a group probe by template and start.
    const auto probesOf = [](const std::map<std::int32_t, std::vector<std::string>>& genes) {
        std::set<std::string> probes;
        for (const auto& [gene, keys] : genes)
            for (const std::string& key : keys) probes.insert(key[0] == 'u' ? std::to_string(gene) + key : key);
        return probes;
    };
    const std::set<std::string> baseProbes = probesOf(vBase);
    // Quality beside speed: the unique probes of each word length that the exhaustive measures
    // of `mirovel check` confirm.
    const auto confirmed = [](const RunResult& r) {
        const ChildReport& c = r.report;
        if (c.nUniqueConfirmed < 0) return std::string();
        return "; " + std::to_string(c.nUniqueConfirmed) + " of its " + std::to_string(c.nUniqueProbes) +
               " unique probes pass the exhaustive measures (" +
               Fmt("%.2f", c.nUniqueProbes > 0 ? 100.0 * c.nUniqueConfirmed / c.nUniqueProbes : 100.0) + " %)";
    };
    lines.push_back("Word length 5 on " + vSets[iWordLengthSet].strName + ": " + Fmt("%.2f", base->report.dDesign) +
                    " s, " + std::to_string(base->report.nProbes) + " probes" + confirmed(*base));
    for (int w : {6, 7, 8}) {
        const RunResult* r = Find(iWordLengthSet, ("screened, word length " + std::to_string(w)).c_str(), iThreads);
        if (r == nullptr) continue;
        const auto vOther = ReadProbeList(r->setup.strProbeList);
        std::set<std::int32_t> genes;
        for (const auto& [gene, keys] : vBase) genes.insert(gene);
        for (const auto& [gene, keys] : vOther) genes.insert(gene);
        std::size_t nGenesDiffer = 0;
        for (const std::int32_t gene : genes) {
            const auto a = vBase.find(gene), b = vOther.find(gene);
            if (a == vBase.end() || b == vOther.end() || a->second != b->second) ++nGenesDiffer;
        }
        const std::set<std::string> otherProbes = probesOf(vOther);
        std::vector<std::string> vOnlyBase, vOnlyOther;
        std::set_difference(baseProbes.begin(), baseProbes.end(), otherProbes.begin(), otherProbes.end(),
                            std::back_inserter(vOnlyBase));
        std::set_difference(otherProbes.begin(), otherProbes.end(), baseProbes.begin(), baseProbes.end(),
                            std::back_inserter(vOnlyOther));
        lines.push_back("Word length " + std::to_string(w) + " on " + vSets[iWordLengthSet].strName + ": " +
                        Fmt("%.2f", r->report.dDesign) + " s against " + Fmt("%.2f", base->report.dDesign) +
                        " s with 5 (" + Fmt("%.2f", base->report.dDesign / r->report.dDesign) + "x); " +
                        std::to_string(r->report.nProbes) + " probes against " + std::to_string(base->report.nProbes) +
                        "; " + std::to_string(vOnlyBase.size()) + " of the " + std::to_string(baseProbes.size()) +
                        " probes of word length 5 are gone, " + std::to_string(vOnlyOther.size()) + " are new; " +
                        std::to_string(nGenesDiffer) + " of " +
                        std::to_string(r->report.nGenes) + " genes with other probes" + confirmed(*r));
    }
    return lines;
}

// The time of 20,000 and 30,000 genes of 2 kb (40 and 60 Mb) on 1, 8 and 64 cores, from the growth
// of the CPU time (the work) over the sets of this run: fitted over all of them, and from the last
// step alone (the steeper, for files far beyond the largest set). Cores divide the work at the
// efficiency the largest run kept (CPU time / (threads x wall time)).
std::vector<std::string> CBench::ProjectionLines() const {
    std::vector<std::string> lines;
    std::vector<double> lengths, works;
    std::string names;
    const RunResult* largest = nullptr;
    for (std::size_t i = 0; i < vSets.size(); ++i)
        if (const RunResult* r = vSets[i].bFamilies ? nullptr : Find(i, "screened", iThreads)) {
            lengths.push_back(static_cast<double>(r->report.iTotalLength));
            works.push_back(r->dCpu);
            names += (names.empty() ? "" : " -> ") + vSets[i].strName;
            largest = r;
        }
    if (lengths.size() < 2) {
        lines.push_back("Projection: needs the default run of at least two sets");
        return lines;
    }
    const GrowthFit all = FitGrowth(lengths, works);
    const std::size_t n = lengths.size();
    const GrowthFit last = FitGrowth({lengths[n - 2], lengths[n - 1]}, {works[n - 2], works[n - 1]});
    const double dEfficiency =
        std::min(1.0, largest->dCpu / (largest->setup.iThreads * std::max(largest->dElapsed, 1e-9)));
    lines.push_back("Projection from the CPU time of " + names + ": work ~ total length ^ " +
                    Fmt("%.2f", all.dExponent) + " over all sets, ^ " + Fmt("%.2f", last.dExponent) +
                    " over the last step; cores at the " + Fmt("%.0f", dEfficiency * 100) +
                    " % efficiency of the largest run (" + std::to_string(largest->setup.iThreads) + " threads)");
    for (const int nGenes : {20000, 30000}) {
        const double dLength = 2000.0 * nGenes;
        std::string text = "  " + std::to_string(nGenes / 1000) + ",000 genes of 2 kb (" + Fmt("%.0f", dLength / 1e6) +
                           " Mb):";
        for (const int nCores : {1, 8, 64}) {
            const double dDivide = nCores == 1 ? 1.0 : nCores * dEfficiency;
            text += std::string(nCores == 1 ? " " : "; ") + std::to_string(nCores) + (nCores == 1 ? " core " : " cores ") +
                    Duration(all.At(dLength) / dDivide) + " (last step: " + Duration(last.At(dLength) / dDivide) + ")";
        }
        text += "; one process runs at most " + Fmt("%.0f", ThreadsWithinBudget(dLength, 2000.0, nGenes)) +
                " design threads on it (memory budget), more cores need mirovel-mpi ranks";
        lines.push_back(text);
    }
    return lines;
}

std::string CBench::Markdown(const std::vector<std::string>& ratios) const {
    std::ostringstream md;
    md << "\n### " << Now() << "\n\n";
    md << "Command: `" << strCommand << "`  \n";
    md << "Machine: " << ProcessorName() << ", " << std::thread::hardware_concurrency() << " cores; widest aligner kernel "
       << SimdKernelName(ResolveSimdKernel(SimdKernel::Auto)) << "; load average " << strLoadBefore << " before, "
       << LoadAverage() << " after\n\n";
    md << "| set | genes | bases | run | threads | wall s | CPU s | peak MiB | genes/s | word index | unique pass | "
          "group pass | selection | group design | report |\n";
    md << "|---|--:|--:|---|--:|--:|--:|--:|--:|--:|--:|--:|--:|--:|--:|\n";
    for (const RunResult& r : vResults) {
        const ChildReport& c = r.report;
        const SetSize& set = vSets[r.setup.iSet];
        md << "| " << set.strName << " | " << set.nGenes << " | ";
        if (!r.bFinished || c.iOutcome == kOutOfMemory) {
            md << " | " << r.setup.strRole << " | " << r.setup.iThreads << " | "
               << (r.bTimedOut                   ? "killed after " + Fmt("%.0f", r.dElapsed) + " s"
                   : c.iOutcome == kOutOfMemory ? "out of memory (" + Fmt("%.0f", o.dMemoryGiB) + " GiB)"
                                                : std::string("failed"))
               << " | | | | | | | | | |\n";
            continue;
        }
        const DesignStageTimes& s = c.stages;
        md << c.iTotalLength << " | " << r.setup.strRole << " | " << r.setup.iThreads << " | " << Fmt("%.2f", c.dDesign)
           << " | " << Fmt("%.2f", r.dCpu) << " | " << Fmt("%.1f", r.iPeakRssKb / 1024.0) << " | "
           << Fmt("%.1f", c.dDesign > 0 ? c.nGenes / c.dDesign : 0.0) << " | " << Fmt("%.2f", s.dWordIndex) << " | "
           << Fmt("%.2f", s.dUniquePass) << " | " << Fmt("%.2f", s.dGroupPass) << " | " << Fmt("%.2f", s.dSelection)
           << " | " << Fmt("%.2f", s.dGroupDesign) << " | " << Fmt("%.2f", s.dReport) << " |\n";
    }
    if (!ratios.empty()) {
        md << "\n";
        for (const std::string& line : ratios) md << "- " << line << "\n";
    }
    return md.str();
}

int CBench::Run() {
    iThreads = o.iThreads > 0 ? o.iThreads : static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    if (o.vSizes.empty() && o.vGenes.empty()) o.vSizes = {"S", "M", "L"};
    if (!ChooseSets()) return 2;

    if (!o.strWriteSets.empty()) {
        ::mkdir(o.strWriteSets.c_str(), 0777);
        for (std::size_t i = 0; i < vSets.size(); ++i) {
            const std::string path = SetFile(i);
            if (path.empty()) return 1;
            std::printf("%s\n", path.c_str());
        }
        return 0;
    }

    char tmpl[] = "/tmp/mirovel-bench-XXXXXX";
    if (!::mkdtemp(tmpl)) {
        std::perror("mkdtemp");
        return 1;
    }
    strTempDir = tmpl;
    strLoadBefore = LoadAverage();
    std::printf("mirovel-bench: %s, %u cores, %d worker threads, widest aligner kernel %s, load average %s\n\n",
                ProcessorName().c_str(), std::thread::hardware_concurrency(), iThreads,
                SimdKernelName(ResolveSimdKernel(SimdKernel::Auto)), strLoadBefore.c_str());

    vFiles.assign(vSets.size(), std::string());
    int failures = 0;
    for (const RunSpec& setup : Plan()) {
        std::string& file = vFiles[setup.iSet];
        if (file.empty()) file = SetFile(setup.iSet);  // generated when first needed, kept for the set's other runs
        if (file.empty()) return 1;
        vResults.push_back(RunOne(file, setup, o.dTimeout, o.dMemoryGiB));
        const RunResult& r = vResults.back();
        if (!r.bFinished || r.report.iOutcome != static_cast<int>(DesignOutcome::Completed)) ++failures;
        PrintRun(r);
    }
    const std::vector<std::string> ratios = Ratios();
    // The folder also holds the probe lists and the temporary report of a run killed while writing.
    std::error_code ignored;
    std::filesystem::remove_all(strTempDir, ignored);
    for (const std::string& line : ratios) std::printf("%s\n", line.c_str());
    if (!o.strOutput.empty()) {
        std::ofstream out(o.strOutput, std::ios::app);
        out << Markdown(ratios);
        if (!out) {
            std::fprintf(stderr, "mirovel-bench: cannot append to %s\n", o.strOutput.c_str());
            return 1;
        }
    }
    return failures == 0 ? 0 : 1;
}

}  // namespace
}  // namespace mirovel::bench

int main(int argc, char** argv) {
    using namespace mirovel::bench;
    Options o;
    CLI::App app{"mirovel-bench: designs probes for generated gene sets (S = 200, M = 1,000, L = 4,000, XL = 16,000, "
                 "XXL = 30,000 genes) with the default settings and prints the time, memory and stage figures of each run"};
    app.add_option("--sizes", o.vSizes,
                   "sets to run, among S, M, L, XL, XXL and FAM (default: S, M and L, unless --genes is given; XL, XXL and "
                   "FAM only on request; XXL: 30,000 genes of a transcriptome's lengths, 300 b to 12 kb with a median of "
                   "1.7 kb, about 64 Mb; FAM: 2,000 genes, half of them in families of up to 20 near-identical members)")
        ->delimiter(',');
    app.add_option("--genes", o.vGenes, "also run a set of this many genes (repeatable)")
        ->check(CLI::Range(1, 1000000));
    app.add_option("--threads", o.iThreads, "worker threads (default: all cores)")->check(CLI::NonNegativeNumber);
    app.add_flag("--exhaustive,!--no-exhaustive", o.bExhaustive,
                 "also run the exhaustive variant on S (default: on)");
    app.add_flag("--reference", o.bReference,
                 "also run the dense reference scan for the unique pass on M (or on --reference-on)");
    app.add_option("--reference-on", o.strReferenceOn, "set for the reference scan: S, M, L or a --genes count");
    app.add_flag("--table-screen", o.bTable,
                 "also run each set with both passes reading the word-hit table at every start instead of "
                 "screening all starts of a gene at once, right after its default run");
    app.add_flag("--portable", o.bPortable, "also run the exhaustive variant with the portable aligner kernel");
    app.add_flag("--verify", o.bVerify,
                 "also run each set screened with --verify, right after its default run (goal: at most 15 % more "
                 "time on M and L)");
    app.add_flag("--audit", o.bAudit, "also run each set screened with the per-gene audit (what --audit and the run "
                                      "summary of mirovel design cost)");
    app.add_option("--timeout", o.dTimeout, "kill a run after this many seconds (default: no limit)")
        ->check(CLI::NonNegativeNumber);
    app.add_option("--memory-limit", o.dMemoryGiB, "address space of a run in GiB, 0 for no limit (default: 8)")
        ->check(CLI::NonNegativeNumber);
    app.add_option("--write-sets", o.strWriteSets, "write the gene files of the sets into DIR and stop");
    app.add_option("--output", o.strOutput, "append the figures as a markdown table to FILE");
    app.add_flag("--project", o.bProject,
                 "fit the growth of the time over the sets run and project 20,000 and 30,000 genes of 2 kb on 1, 8 "
                 "and 64 cores");
    app.add_flag("--word-lengths", o.bWordLengths,
                 "also run one set (--word-lengths-on, default L) with word lengths 6, 7 and 8 and compare time and "
                 "probes with word length 5; each run's unique probes are then measured as mirovel check does, to "
                 "count how many pass the exhaustive measures");
    app.add_option("--word-lengths-on", o.strWordLengthsOn, "set for --word-lengths: S, M, L, XL, XXL or a --genes count");
    CLI11_PARSE(app, argc, argv);
    if (o.bPortable) o.bExhaustive = true;

    std::string command = "mirovel-bench";
    for (int i = 1; i < argc; ++i) command += std::string(" ") + argv[i];
    CBench bench(o, command);
    return bench.Run();
}
