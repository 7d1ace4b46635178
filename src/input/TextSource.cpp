#include "input/TextSource.h"

#include <cerrno>
#include <vector>

#include <unistd.h>
#include <zlib.h>

namespace mirovel {
namespace {

constexpr std::size_t kInputChunk = std::size_t{1} << 16;
constexpr std::size_t kOutputChunk = std::size_t{1} << 18;

// read() that retries when a signal interrupts it: bytes read, 0 at the end, -1 on failure.
ssize_t ReadSome(int fd, unsigned char* buffer, std::size_t size) {
    for (;;) {
        const ssize_t got = ::read(fd, buffer, size);
        if (got >= 0 || errno != EINTR) return got;
    }
}

// Frees the inflate state however the decompression ends.
struct InflateGuard {
    z_stream& stream;
    ~InflateGuard() { inflateEnd(&stream); }
};

}  // namespace

TextSourceRead ReadTextSource(int fd, const std::function<bool(const char*, std::size_t)>& consume) {
    TextSourceRead read;
    std::vector<unsigned char> input(kInputChunk);

    // The first two bytes tell gzip from text; a pipe may deliver them in separate reads.
    std::size_t have = 0;
    bool bEnd = false;
    while (have < 2 && !bEnd) {
        const ssize_t got = ReadSome(fd, input.data() + have, input.size() - have);
        if (got < 0) {
            read.iErrno = errno;
            return read;
        }
        bEnd = got == 0;
        have += static_cast<std::size_t>(got);
    }
    read.bCompressed = have >= 2 && input[0] == 0x1f && input[1] == 0x8b;

    if (!read.bCompressed) {
        if (have > 0 && !consume(reinterpret_cast<const char*>(input.data()), have)) return read;
        while (!bEnd) {
            const ssize_t got = ReadSome(fd, input.data(), input.size());
            if (got < 0) {
                read.iErrno = errno;
                return read;
            }
            bEnd = got == 0;
            if (got > 0 && !consume(reinterpret_cast<const char*>(input.data()), static_cast<std::size_t>(got)))
                return read;
        }
        return read;
    }

    // gzip members one after another: each ends with its own check; after the end of one, the
    // next byte must begin another (inflate reports anything else as a bad header).
    z_stream stream{};
    if (inflateInit2(&stream, 15 + 16) != Z_OK) {  // 15: largest window; +16: gzip wrapper only
        read.strDamage = stream.msg != nullptr ? stream.msg : "cannot start decompression";
        return read;
    }
    InflateGuard guard{stream};
    std::vector<unsigned char> output(kOutputChunk);
    stream.next_in = input.data();
    stream.avail_in = static_cast<uInt>(have);
    bool bInMember = false;    // a member has begun and not yet ended
    bool bOutputFull = false;  // the last call filled the output: it may hold more without new input
    for (;;) {
        if (stream.avail_in == 0 && !bOutputFull) {
            if (bEnd) break;
            const ssize_t got = ReadSome(fd, input.data(), input.size());
            if (got < 0) {
                read.iErrno = errno;
                return read;
            }
            if (got == 0) break;
            stream.next_in = input.data();
            stream.avail_in = static_cast<uInt>(got);
        }
        bInMember = true;
        stream.next_out = output.data();
        stream.avail_out = static_cast<uInt>(output.size());
        const int status = inflate(&stream, Z_NO_FLUSH);
        const std::size_t produced = output.size() - stream.avail_out;
        bOutputFull = stream.avail_out == 0;
        if (produced > 0 && !consume(reinterpret_cast<const char*>(output.data()), produced)) return read;
        if (status == Z_STREAM_END) {
            bInMember = false;
            inflateReset(&stream);
        } else if (status != Z_OK && status != Z_BUF_ERROR) {  // Z_BUF_ERROR: needs more input
            read.strDamage = stream.msg != nullptr ? stream.msg : zError(status);
            return read;
        }
    }
    // The input ended inside a member (zlib's own words for it when reading through gzread).
    if (bInMember) read.strDamage = "unexpected end of file";
    return read;
}

}  // namespace mirovel
