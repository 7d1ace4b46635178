#include "report/OutputFile.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <fcntl.h>
#include <limits.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/Platform.h"
#include "core/TimeText.h"
#include "design/TranscriptStarts.h"
#include "report/TextFile.h"

namespace mirovel {
namespace {

// printf-style append.
void AppendF(std::string& out, const char* szFormat, ...) __attribute__((format(printf, 2, 3)));
void AppendF(std::string& out, const char* szFormat, ...) {
    char buffer[512];
    va_list args;
    va_start(args, szFormat);
    const int n = std::vsnprintf(buffer, sizeof buffer, szFormat, args);
    va_end(args);
    if (n < 0) return;
    if (static_cast<std::size_t>(n) < sizeof buffer) {
        out.append(buffer, static_cast<std::size_t>(n));
        return;
    }
    std::string big(static_cast<std::size_t>(n) + 1, '\0');
    va_start(args, szFormat);
    std::vsnprintf(&big[0], big.size(), szFormat, args);
    va_end(args);
    big.resize(static_cast<std::size_t>(n));
    out += big;
}

// A double with two decimals and a point, whatever the process locale (the desktop front end
// switches to the user's locale, which may use a decimal comma).
std::string Fixed2(double value) {
    char buffer[400];
    const std::to_chars_result r = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 2);
    if (r.ec != std::errc()) return std::string();
    return std::string(buffer, r.ptr);
}

// The shortest decimal that reads back as the value, without an exponent, with a point whatever
// the process locale ("50", "0.5", "1000000").
std::string Shortest(double value) {
    char buffer[400];
    const std::to_chars_result r = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    if (r.ec != std::errc()) return std::string();
    return std::string(buffer, r.ptr);
}

int RoundPercent(double fraction) { return static_cast<int>(std::lround(fraction * 100.0)); }

// Letters and GC% of the L bases of seq from iStart.
std::string ProbeText(const std::vector<BaseCode>& seq, int iStart, int L, int& gcPercent) {
    std::string text = BasesToText(seq, static_cast<std::size_t>(iStart), static_cast<std::size_t>(L));
    int gc = 0;
    for (char c : text)
        if (c == 'G' || c == 'C') ++gc;
    gcPercent = (gc * 100) / L;
    return text;
}

std::string ProgramFolder() {
    char buffer[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0) return ".";
    std::string path(buffer, static_cast<std::size_t>(n));
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Gives the unnamed file fd a fresh name beside target and stores it in strName. Returns 0, or
// the error number.
int NameUnnamed(int fd, const std::string& target, std::string& strName) {
    const std::string proc = "/proc/self/fd/" + std::to_string(fd);
    for (int attempt = 0; attempt < 100; ++attempt) {
        // A name no file has at this moment; another process may still take it first.
        std::string pattern = target + ".XXXXXX";
        const int probe = mkstemp(&pattern[0]);
        if (probe < 0) return errno;
        close(probe);
        unlink(pattern.c_str());
        if (linkat(AT_FDCWD, proc.c_str(), AT_FDCWD, pattern.c_str(), AT_SYMLINK_FOLLOW) == 0) {
            strName = pattern;
            return 0;
        }
        if (errno != EEXIST) return errno;
    }
    return EEXIST;
}

// The target can be replaced: it does not exist yet, or it is a regular file we may write.
bool TargetWritable(const std::string& path) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) return errno == ENOENT;
    if (!S_ISREG(info.st_mode)) return false;
    return access(path.c_str(), W_OK) == 0;
}

// Permission bits for the new report: those of the report it replaces, or what creating a new
// file would give (0666 less the process umask, read without changing it).
mode_t ReportMode(const std::string& path) {
    struct stat info {};
    if (stat(path.c_str(), &info) == 0) return info.st_mode & 07777;
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.compare(0, 6, "Umask:") == 0)
            return static_cast<mode_t>(0666 & ~std::strtoul(line.c_str() + 6, nullptr, 8));
    }
    return 0644;
}

}  // namespace

COutputFile::~COutputFile() { Abandon(); }

bool COutputFile::Open(const std::string& strPathIn, CPlatform& platform) {
    Abandon();
    strPath = strPathIn.empty() ? ProgramFolder() + "/output.txt" : strPathIn;
    // A report reached through a symbolic link is written to the linked file; the link stays.
    strTargetPath = strPath;
    struct stat link {};
    if (lstat(strPath.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
        if (char* resolved = realpath(strPath.c_str(), nullptr)) {
            strTargetPath = resolved;
            std::free(resolved);
        }
    }
    // What the path names now, so that Close can tell whether another run replaced it meanwhile.
    struct stat existing {};
    bTargetExisted = stat(strTargetPath.c_str(), &existing) == 0;
    targetDevice = bTargetExisted ? existing.st_dev : 0;
    targetInode = bTargetExisted ? existing.st_ino : 0;
    // MIROVEL_REPORT_TEMP=named takes the way of file systems without unnamed files (network and
    // FAT file systems), so that it can be tried on any file system.
    const char* szTemp = std::getenv("MIROVEL_REPORT_TEMP");
    const bool bNamedOnly = szTemp != nullptr && std::strcmp(szTemp, "named") == 0;
    if (TargetWritable(strTargetPath)) {
        // Preferably a file without a name in the target's folder: whatever ends the process
        // (a kill included), nothing is left behind. It is named only when it is finished.
        const int unnamed =
            bNamedOnly ? -1 : open(FolderOf(strTargetPath).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
        if (unnamed >= 0) {
            fchmod(unnamed, ReportMode(strTargetPath));
            pFile = fdopen(unnamed, "wb");
            if (pFile != nullptr) return true;
            close(unnamed);
        }
        // File systems without such files: a named temporary file, removed when the run fails.
        std::string pattern = strTargetPath + ".XXXXXX";
        const int fd = mkstemp(&pattern[0]);
        if (fd >= 0) {
            fchmod(fd, ReportMode(strTargetPath));
            pFile = fdopen(fd, "wb");
            if (pFile != nullptr) {
                strTempPath = pattern;
                return true;
            }
            close(fd);
            unlink(pattern.c_str());
        }
    }
    // An existing report that cannot be written is taken to be in use by another program; any
    // other obstacle (a missing or read-only folder, a directory in the way) is named with the
    // system's reason instead.
    const int err = errno;
    struct stat target {};
    if (stat(strTargetPath.c_str(), &target) == 0 && S_ISREG(target.st_mode) && access(strTargetPath.c_str(), W_OK) != 0) {
        strFailure.clear();
        platform.MessageBox("Please close file" + strPath + " and try again.");
    } else {
        strFailure = strPath + ": " + FileFailureReason(strTargetPath, err);
    }
    return false;
}

void COutputFile::Write(const std::string& text) {
    if (pFile == nullptr) throw ReportWriteError("The report file " + strPath + " is not open.");
    if (std::fwrite(text.data(), 1, text.size(), pFile) != text.size()) {
        const int err = errno;
        throw ReportWriteError("Writing the report " + strPath + " failed: " + std::strerror(err));
    }
}

void COutputFile::WriteText(const std::string& text) { Write(text); }

void COutputFile::Close() {
    if (pFile == nullptr) return;
    int err = 0;
    if (std::fflush(pFile) != 0 || fsync(fileno(pFile)) != 0) err = errno;
    // An unnamed report gets its temporary name now, right before it replaces the target.
    if (err == 0 && strTempPath.empty()) err = NameUnnamed(fileno(pFile), strTargetPath, strTempPath);
    if (std::fclose(pFile) != 0 && err == 0) err = errno;
    pFile = nullptr;
    if (err != 0) {
        if (!strTempPath.empty()) unlink(strTempPath.c_str());
        strTempPath.clear();
        throw ReportWriteError("Writing the report " + strPath + " failed: " + std::strerror(err));
    }
    // Another run (or program) that put its own report in place since Open wins: replacing it
    // would leave a report that says nothing of that run. The check and the rename hold a lock on
    // the folder, so of two runs closing at once the second sees the first one's report.
    const int folder = open(FolderOf(strTargetPath).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) flock(folder, LOCK_EX);
    struct stat now {};
    const bool bReplaced = stat(strTargetPath.c_str(), &now) == 0 &&
                           (!bTargetExisted || now.st_dev != targetDevice || now.st_ino != targetInode);
    const int renamed = bReplaced ? 0 : std::rename(strTempPath.c_str(), strTargetPath.c_str());
    const int renameErr = errno;
    if (folder >= 0) close(folder);
    if (bReplaced || renamed != 0) {
        unlink(strTempPath.c_str());
        strTempPath.clear();
        if (bReplaced)
            throw ReportWriteError(strPath + " was written by another run while this one ran; this run's "
                                             "report was not saved over it.");
        throw ReportWriteError("Saving the report " + strPath + " failed: " + std::strerror(renameErr));
    }
    strTempPath.clear();
}

void COutputFile::Abandon() {
    if (pFile != nullptr) {
        std::fclose(pFile);
        pFile = nullptr;
    }
    if (!strTempPath.empty()) {
        unlink(strTempPath.c_str());
        strTempPath.clear();
    }
}

void COutputFile::WriteHeader(const DesignParams& d, const std::string& strInputPath,
                              const std::vector<std::string>& vBackgroundPaths) {
    std::string s;
    s += "Veltrix Output File\r\n";
    s += "File Version\t1.0\r\n";
    s += "Software Version\t1.0\r\n";
    s += "Creation Time\t" + TimeTextNow() + "\r\n";
    s += "Please cite us\r\n";
    s += "Mirovel oligonucleotide probe design, by the Mirovel developers\r\n";
    s += "Begin Parameters\r\n";
    AppendF(s, "Probe length\t%d\r\n", d.iProbeLength);
    s += "Input file name\t" + strInputPath + "\r\n";
    if (!vBackgroundPaths.empty()) {
        s += "Background file\t";
        for (std::size_t k = 0; k < vBackgroundPaths.size(); ++k) s += (k > 0 ? "; " : "") + vBackgroundPaths[k];
        s += "\r\n";
    }
    if (d.bAllSequences)
        s += "Design probes for all sequences\r\n";
    else
        AppendF(s, "Design probes for sequences\tfrom\t%d\tto\t%d\r\n", d.iFirstSequence, d.iLastSequence);
    s += "Similarity Calaulation\t";
    if (d.bOptimal)
        s += "Optimal\r\n";
    else
        AppendF(s, "Suboptimal\r\nWord Length\t%d\r\n", d.iWordLength);
    AppendF(s, "Maximum contiguous match to non-Target sequences\t%d\r\n", d.iContMatchLimit - 1);
    AppendF(s, "Maximum similarity to non-Tagget sequences (%%)\t%d\r\n", static_cast<int>(d.dMaxSimilarity));
    s += "Minimum free energy\t" + Fixed2(d.dMinFreeEnergy) + "\r\n";
    AppendF(s, "Contiguous match for self binding\t%d\r\n", d.iSelfContMatchCopy);
    AppendF(s, "Maximum percentage of a single base\t%d\r\n", RoundPercent(d.dMaxSingleBase));
    AppendF(s, "Percentage of GC content\tfrom\t%d\tto\t%d\r\n", RoundPercent(d.dMinGC), RoundPercent(d.dMaxGC));
    s += std::string("Group Probes\t") + (d.bClusterGroups ? "Yes\r\n" : "No\r\n");
    AppendF(s, "Minimum Sequence Similarity Within Group(%%)\t%d\r\n", d.iMinGroupSimilarity);
    if (d.bHybConditions)
        s += "Hybridization conditions\tNa+ " + Shortest(d.dSodium) + " mM, Mg2+ " + Shortest(d.dMagnesium) +
             " mM, formamide " + Shortest(d.dFormamide) + " %, probe " + Shortest(d.dProbeConc) + " nM, target " +
             Shortest(d.dTargetConc) + " nM\r\n";
    s += "End Parameters\r\n";
    Write(s);
}

void COutputFile::WriteUniqueProbesHead() {
    Write("\r\nBegin Unique Probes\r\n"
          "GeneID\tStart\tLength\tMax Similarity Appr\tFree Energy Appr\tAvg Dev from Center of Mismatches"
          "\tGC%\tTm\tMax Cont Match\tSequence\r\n");
}

void COutputFile::WriteUniqueProbes(const std::vector<GeneRecord>& vGenes, const DesignParams& params,
                                    const DesignResult& result, const TranscriptLayout* pLayout) {
    const int L = params.iProbeLength;
    for (const ProbeRecord& p : result.vProbes) {
        if (!p.bKept) continue;
        const GeneRecord& gene = vGenes[static_cast<std::size_t>(p.iGene)];
        int gcPercent = 0;
        const std::string text = ProbeText(gene.vSequence, p.iStart, L, gcPercent);
        std::string s = gene.strName;
        AppendF(s, "\t%d\t%d\t", ShownStart(pLayout, gene, p.iGene, p.iStart, L) + 1, L);
        s += Fixed2(static_cast<double>(L - p.iMinDistance) / L) + "\t" + Fixed2(p.dFreeEnergy);
        AppendF(s, "\t%d\t%d\t%d\t%d\t", p.iMismatchDev, gcPercent, static_cast<int>(p.dTm), p.iMaxContMatch);
        s += text;
        s += "\t\n";
        Write(s);
    }
}

void COutputFile::WriteUniqueProbesEnd() { Write("End Unique Probes\r\n"); }

void COutputFile::WriteGroups(const std::vector<GeneRecord>& vGenes, const DesignParams& params,
                              const DesignResult& result, CPlatform& platform, const TranscriptLayout* pLayout) {
    const int L = params.iProbeLength;
    Write("\r\nBegin Group Definition\r\nIndex\tName\tSize\r\n");
    for (std::size_t k = 0; k < result.vGroups.size(); ++k) {
        const GroupOligo& r = result.vGroupCandidates[result.vGroups[k]];
        std::string s;
        AppendF(s, "%d\tGR_", static_cast<int>(k + 1));
        s += r.vMembers.empty() ? std::string() : vGenes[r.vMembers.front().iGene].strName;
        AppendF(s, "\t%d", static_cast<int>(r.vMembers.size()));
        bool templateFound = false;
        for (const GroupMember& m : r.vMembers) {
            s += "\t" + vGenes[m.iGene].strName;
            if (m.iGene == r.iGene1) templateFound = true;
        }
        s += "\r\n";
        if (!templateFound) platform.MessageBox("ASSERT");
        Write(s);
    }
    Write("End Group Definition\r\n\r\n");
    Write("Begin Group Probes\r\n"
          "Group Index\tGroup Name\tTemplate Gene\tStart\tLength\tMin I Similarity Appr\tMax O Similarity Appr"
          "\tMin I Free Energy Appr\tMax O Free Energy Appr\tMin I Min Cont Match\tMax O W Max Cont Match"
          "\tGC%\tTm\tSequence\r\n");
    for (const GroupOligo& r : result.vGroupCandidates) {
        if (!r.bSelected) continue;
        int gcPercent = 0;
        const std::string text = ProbeText(vGenes[r.iGene1].vSequence, r.iY1, L, gcPercent);
        std::string s;
        AppendF(s, "%d\tGR_", r.iGroup + 1);
        s += r.vMembers.empty() ? std::string() : vGenes[r.vMembers.front().iGene].strName;
        s += "\t" + vGenes[r.iGene1].strName;
        AppendF(s, "\t%d\t%d\t", ShownStart(pLayout, vGenes[r.iGene1], r.iGene1, r.iY1, L) + 1, L);
        // The free energies are single precision; their difference is taken in single precision too.
        const float fMinIFreeEnergy = r.fMaxOFreeEnergy - r.fFreeEnergyGap;
        s += Fixed2(static_cast<double>(L - r.sMinODistance + r.sDistanceGap) / L) + "\t" +
             Fixed2(static_cast<double>(L - r.sMinODistance) / L) + "\t" +
             Fixed2(static_cast<double>(fMinIFreeEnergy)) + "\t" + Fixed2(static_cast<double>(r.fMaxOFreeEnergy));
        AppendF(s, "\t%d\t%d\t%d\t%d", r.sMaxOContMatch + r.sContMatchGap, static_cast<int>(r.sMaxOContMatch),
                gcPercent, static_cast<int>(r.dTm));
        s += "\t" + text + "\r\n";
        Write(s);
    }
    Write("End Group Probes\r\n");
}

void COutputFile::WriteSummary(const DesignResult& result) {
    const DesignSummary& d = result.summary;
    std::string s = "\r\nBegin Summary\r\n";
    AppendF(s, "N Genes\t%d\r\n", d.nGenes);
    AppendF(s, "Avg Gene Length\t%d\r\n", d.iAvgGeneLength);
    AppendF(s, "N Genes with Unique Probes\t%d\r\n", d.nGenesWithUnique);
    AppendF(s, "N Genes with Group Probes\t%d\r\n", d.nGenesWithGroup);
    AppendF(s, "N Genes without Probes\t%d\r\n", d.nGenesWithoutProbes);
    AppendF(s, "N Genes with Probes\t%d\r\n", d.nGenesWithProbes);
    AppendF(s, "N Probes\t%d\r\n", d.nProbes);
    AppendF(s, "N Unique Probes\t%d\r\n", d.nUniqueProbes);
    AppendF(s, "N Group Probes\t%d\r\n", d.nGroupProbes);
    AppendF(s, "N Groups\t%d\r\n", d.nGroups);
    AppendF(s, "Avg Group Size\t%d\r\n", d.iAvgGroupSize);
    AppendF(s, "Max Group Size\t%d\r\n", d.iMaxGroupSize);
    AppendF(s, "Min Group Size\t%d\r\n", d.iMinGroupSize);
    s += "Time Started\t" + result.strTimeStarted + "\r\n";
    s += "Time Finished\t" + result.strTimeFinished + "\r\n";
    s += "End Summary\r\n";
    Write(s);
}

void COutputFile::WriteGenesWithoutProbes(const std::vector<GeneRecord>& vGenes, const DesignResult& result) {
    // vGenes are the targets; the flags of a background after them are not read.
    Write("\r\nBegin Genes Without Probes\r\n");
    bool first = true;
    for (std::size_t g = 0; g < vGenes.size(); ++g) {
        if (g < result.vbyProbeFlags.size() && result.vbyProbeFlags[g] != 0) continue;
        Write((first ? "Name\r\n" : "") + vGenes[g].strName + "\r\n");
        first = false;
    }
    Write("End Genes Without Probes\r\n\r\n");
}

}  // namespace mirovel
