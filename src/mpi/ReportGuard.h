// Rank 0's guard of the previous report: when the run is stopped from outside (the MPI launcher
// or the batch system ends every rank after one of them died, or the job is cancelled), the
// unfinished report beside the target is removed, a message says why, and the rank ends with a
// non-zero status. The report writer builds the report in "<report>.XXXXXX" and renames it into
// place only at the end, so the previous report is never touched.
#pragma once

#include <atomic>
#include <string>
#include <thread>

namespace mirovel {

// Blocks the stop signals (SIGTERM, SIGINT, SIGHUP) in the calling thread and in every thread it
// starts later; call before MPI_Init so that the library's threads inherit the mask.
void BlockStopSignals();
// Unblocks them again in the calling thread (a worker rank simply ends on them).
void UnblockStopSignals();

class CReportGuard {
public:
    // Watches for the stop signals until destroyed; strReportPath is the report the run writes.
    explicit CReportGuard(const std::string& strReportPath);
    ~CReportGuard();
    CReportGuard(const CReportGuard&) = delete;
    CReportGuard& operator=(const CReportGuard&) = delete;

private:
    void Watch();
    std::string strTempPrefix;  // "<canonical report path>."
    std::atomic<bool> bDone{false};
    std::thread watcher;
};

}  // namespace mirovel
