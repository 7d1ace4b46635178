#include "mpi/ReportGuard.h"

#include <dirent.h>
#include <limits.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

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

// Removes the files this process holds open whose name is prefix followed by six characters
// (the report writer's temporary report).
void RemoveOpenTemporaries(const std::string& prefix) {
    DIR* fds = opendir("/proc/self/fd");
    if (fds == nullptr) return;
    while (const dirent* entry = readdir(fds)) {
        char link[PATH_MAX];
        const std::string path = std::string("/proc/self/fd/") + entry->d_name;
        const ssize_t n = readlink(path.c_str(), link, sizeof link - 1);
        if (n <= 0) continue;
        const std::string target(link, static_cast<std::size_t>(n));
        if (target.size() == prefix.size() + 6 && target.compare(0, prefix.size(), prefix) == 0)
            unlink(target.c_str());
    }
    closedir(fds);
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

CReportGuard::CReportGuard(const std::string& strReportPath)
    : strTempPrefix(Canonical(strReportPath) + "."), watcher([this] { Watch(); }) {}

CReportGuard::~CReportGuard() {
    bDone = true;
    watcher.join();
}

void CReportGuard::Watch() {
    const sigset_t set = StopSignals();
    const timespec tick{0, 100 * 1000 * 1000};
    while (!bDone) {
        siginfo_t info;
        const int signal = sigtimedwait(&set, &info, &tick);
        if (signal <= 0) continue;
        RemoveOpenTemporaries(strTempPrefix);
        std::fprintf(stderr,
                     "mirovel-mpi: the run was stopped from outside (signal %d): a rank ended or the job was "
                     "cancelled. No report was written; the previous report is untouched.\n",
                     signal);
        std::fflush(stderr);
        _exit(1);
    }
}

}  // namespace mirovel
