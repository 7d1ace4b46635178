// Point-to-point messages between the ranks of a cluster run over MPI_COMM_WORLD. Every call is
// checked (errors are returned, not fatal) and a failing one throws MpiFailure naming what failed.
// Waiting is done by probing with short sleeps, so an idle rank leaves its core to the others.
#pragma once

#include <mpi.h>

#include <chrono>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "run/ResultCodec.h"

namespace mirovel {

class MpiFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Message kinds (MPI tags).
enum MpiTag : int {
    kTagSetup = 1,   // 0 -> worker: parameters and gene table
    kTagQuit = 2,    // 0 -> worker: the run is over; int32 exit status
    kTagPass = 3,    // 0 -> worker: a per-gene pass starts
    kTagGene = 4,    // 0 -> worker: int32 genes to design, in order; -1 among them: no more genes in this pass
    kTagResult = 5,  // worker -> 0: one gene's result
    kTagFailed = 6,  // worker -> 0: the worker cannot go on; text
};

struct MpiMessage {
    int iSource = -1;
    int iTag = -1;
    ByteBuffer bytes;
};

class CMpiChannel {
public:
    CMpiChannel();  // sets MPI_ERRORS_RETURN on MPI_COMM_WORLD
    int Rank() const { return iRank; }
    int Size() const { return nRanks; }

    void Send(int iDest, int iTag, const ByteBuffer& bytes);
    void SendInt(int iDest, int iTag, std::int32_t value);
    void SendInts(int iDest, int iTag, const std::vector<std::int32_t>& vValues);
    // Receives one waiting message from iSource (MPI_ANY_SOURCE) with iTag (MPI_ANY_TAG) into
    // message when there is one; false otherwise.
    bool Poll(int iSource, int iTag, MpiMessage& message);
    // Waits for a message from iSource whose tag is one of the two given.
    MpiMessage WaitFor(int iSource, int iTag1, int iTag2);

private:
    void Check(int rc, const std::string& what) const;
    int iRank = 0;
    int nRanks = 1;
};

// The int32 carried by a kTagQuit message.
std::int32_t IntOf(const MpiMessage& message);
// The int32s carried by a kTagGene message (at least one).
std::vector<std::int32_t> IntsOf(const MpiMessage& message);

}  // namespace mirovel
