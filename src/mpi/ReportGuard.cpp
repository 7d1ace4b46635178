#include "mpi/ReportGuard.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>

namespace mirovel {
namespace {

sigset_t StopSignals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGHUP);
    return set;
}

// The file a path names: through symbolic links, with an absolute folder.
std::string Canonical(const std::string& path) {
    if (char* resolved = realpath(path.c_str(), nullptr)) {
        std::string text = resolved;
        std::free(resolved);
        return text;
    }
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (char* resolved = realpath(folder.c_str(), nullptr)) {
        std::string text = resolved;
        std::free(resolved);
        return (text == "/" ? "" : text) + "/" + name;
    }
    return path;
}

// What the signal handler reads: "<canonical report path>.", set before the handler is installed
// and left alone while it is. A handler can reach nothing but static storage.
char aTempPrefix[PATH_MAX];
std::size_t nTempPrefix = 0;

void WriteAll(const char* text, std::size_t n) {
    while (n > 0) {
        const ssize_t done = write(STDERR_FILENO, text, n);
        if (done <= 0) return;
        text += done;
        n -= static_cast<std::size_t>(done);
    }
}

// Removes the files this process holds open whose name is the prefix followed by six characters
// (the report writer's temporary report). System calls only: it runs inside the signal handler.
void RemoveOpenTemporaries() {
    const int dir = open("/proc/self/fd", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return;
    alignas(8) char entries[4096];
    for (;;) {
        const long n = syscall(SYS_getdents64, dir, entries, sizeof entries);
        if (n <= 0) break;
        for (long at = 0; at < n;) {
            // struct linux_dirent64: ino (8), off (8), reclen (2), type (1), name
            unsigned short nRecord = 0;
            std::memcpy(&nRecord, entries + at + 16, sizeof nRecord);
            const char* name = entries + at + 19;
            at += nRecord;
            char path[64] = "/proc/self/fd/";
            const std::size_t nName = std::strlen(name);
            if (nName + 15 > sizeof path) continue;
            std::memcpy(path + 14, name, nName + 1);
            char target[PATH_MAX];
            const ssize_t nTarget = readlink(path, target, sizeof target - 1);
            if (nTarget <= 0 || static_cast<std::size_t>(nTarget) != nTempPrefix + 6) continue;
            target[nTarget] = '\0';
            if (std::memcmp(target, aTempPrefix, nTempPrefix) == 0) unlink(target);
        }
    }
    close(dir);
}

void OnStopSignal(int iSignal) {
    RemoveOpenTemporaries();
    char number[4] = {static_cast<char>('0' + iSignal / 10 % 10), static_cast<char>('0' + iSignal % 10), ')', ':'};
    static const char kHead[] = "mirovel-mpi: the run was stopped from outside (signal ";
    static const char kTail[] =
        " a rank ended or the job was cancelled. No report was written; the previous report is untouched.\n";
    WriteAll(kHead, sizeof kHead - 1);
    if (iSignal >= 10) {
        WriteAll(number, 4);
    } else {
        WriteAll(number + 1, 3);
    }
    WriteAll(kTail, sizeof kTail - 1);
    _exit(1);
}

void SetStopHandler(void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    // The other stop signals wait while the handler runs: it ends the process.
    action.sa_mask = StopSignals();
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGHUP, &action, nullptr);
}

}  // namespace

void BlockStopSignals() {
    const sigset_t set = StopSignals();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

void UnblockStopSignals() {
    const sigset_t set = StopSignals();
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

CReportGuard::CReportGuard(const std::string& strReportPath) {
    const std::string prefix = Canonical(strReportPath) + ".";
    nTempPrefix = prefix.size() < sizeof aTempPrefix ? prefix.size() : 0;
    std::memcpy(aTempPrefix, prefix.data(), nTempPrefix);
    SetStopHandler(OnStopSignal);
    UnblockStopSignals();
}

CReportGuard::~CReportGuard() {
    // The report is in place or dropped: a stop signal now ends the rank as it would unguarded.
    BlockStopSignals();
    SetStopHandler(SIG_DFL);
}

}  // namespace mirovel
