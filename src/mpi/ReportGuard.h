// Rank 0's guard of the previous report: when the run is stopped from outside (the MPI launcher
// or the batch system ends every rank after one of them died, or the job is cancelled), the
// unfinished report beside the target is removed, a message says why, and the rank ends with a
// non-zero status. The report writer builds the report in "<report>.XXXXXX" and renames it into
// place only at the end, so the previous report is never touched.
//
// The launcher may follow its SIGTERM with SIGKILL within milliseconds, so the signal handler
// itself does the work, with system calls only: no thread has to wake up first.
#pragma once

#include <string>

namespace mirovel {

// Blocks the stop signals (SIGTERM, SIGINT, SIGHUP) in the calling thread and in every thread it
// starts later; call before MPI_Init. Until a guard is set up a stop signal stays pending (or
// ends the rank in a thread of the MPI library that leaves it open).
void BlockStopSignals();
// Unblocks them again in the calling thread (a worker rank simply ends on them).
void UnblockStopSignals();

class CReportGuard {
public:
    // Catches the stop signals until destroyed, in every thread the calling thread starts from
    // now on; strReportPath is the report the run writes. One guard at a time.
    explicit CReportGuard(const std::string& strReportPath);
    ~CReportGuard();
    CReportGuard(const CReportGuard&) = delete;
    CReportGuard& operator=(const CReportGuard&) = delete;
};

}  // namespace mirovel
