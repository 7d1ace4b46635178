#include "mpi/MpiChannel.h"

#include <climits>
#include <cstring>
#include <thread>

namespace mirovel {

CMpiChannel::CMpiChannel() {
    Check(MPI_Comm_set_errhandler(MPI_COMM_WORLD, MPI_ERRORS_RETURN), "setting the error handler");
    Check(MPI_Comm_rank(MPI_COMM_WORLD, &iRank), "asking for the rank");
    Check(MPI_Comm_size(MPI_COMM_WORLD, &nRanks), "asking for the number of ranks");
}

void CMpiChannel::Check(int rc, const std::string& what) const {
    if (rc == MPI_SUCCESS) return;
    char text[MPI_MAX_ERROR_STRING] = {};
    int length = 0;
    if (MPI_Error_string(rc, text, &length) != MPI_SUCCESS) std::strcpy(text, "unknown MPI error");
    throw MpiFailure("rank " + std::to_string(iRank) + ": " + what + " failed: " + text);
}

void CMpiChannel::Send(int iDest, int iTag, const ByteBuffer& bytes) {
    if (bytes.size() > static_cast<std::size_t>(INT_MAX))
        throw MpiFailure("rank " + std::to_string(iRank) + ": a message of " + std::to_string(bytes.size()) +
                         " bytes is too large to send");
    Check(MPI_Send(bytes.data(), static_cast<int>(bytes.size()), MPI_BYTE, iDest, iTag, MPI_COMM_WORLD),
          "sending a message to rank " + std::to_string(iDest));
}

void CMpiChannel::SendInt(int iDest, int iTag, std::int32_t value) {
    ByteBuffer bytes(sizeof value);
    std::memcpy(bytes.data(), &value, sizeof value);
    Send(iDest, iTag, bytes);
}

void CMpiChannel::SendInts(int iDest, int iTag, const std::vector<std::int32_t>& vValues) {
    ByteBuffer bytes(vValues.size() * sizeof(std::int32_t));
    if (!bytes.empty()) std::memcpy(bytes.data(), vValues.data(), bytes.size());
    Send(iDest, iTag, bytes);
}

bool CMpiChannel::Poll(int iSource, int iTag, MpiMessage& message) {
    int flag = 0;
    MPI_Message handle;
    MPI_Status status;
    Check(MPI_Improbe(iSource, iTag, MPI_COMM_WORLD, &flag, &handle, &status), "probing for messages");
    if (!flag) return false;
    int count = 0;
    Check(MPI_Get_count(&status, MPI_BYTE, &count), "sizing a message");
    message.iSource = status.MPI_SOURCE;
    message.iTag = status.MPI_TAG;
    message.bytes.assign(static_cast<std::size_t>(count), '\0');
    Check(MPI_Mrecv(message.bytes.data(), count, MPI_BYTE, &handle, &status),
          "receiving a message from rank " + std::to_string(message.iSource));
    return true;
}

MpiMessage CMpiChannel::WaitFor(int iSource, int iTag1, int iTag2) {
    MpiMessage message;
    auto pause = std::chrono::microseconds(50);
    for (;;) {
        if (Poll(iSource, iTag1, message) || Poll(iSource, iTag2, message)) return message;
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, std::chrono::microseconds(2000));
    }
}

std::int32_t IntOf(const MpiMessage& message) {
    std::int32_t value = 0;
    if (message.bytes.size() != sizeof value) throw MessageFormatError("a message of a cluster run is not a number");
    std::memcpy(&value, message.bytes.data(), sizeof value);
    return value;
}

}  // namespace mirovel

namespace mirovel {

std::vector<std::int32_t> IntsOf(const MpiMessage& message) {
    if (message.bytes.empty() || message.bytes.size() % sizeof(std::int32_t) != 0)
        throw MessageFormatError("a message of a cluster run is not a list of numbers");
    std::vector<std::int32_t> vValues(message.bytes.size() / sizeof(std::int32_t));
    std::memcpy(vValues.data(), message.bytes.data(), message.bytes.size());
    return vValues;
}

}  // namespace mirovel
