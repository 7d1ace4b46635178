// Reading an open file descriptor to its end as text. Input that starts with the gzip magic bytes
// 1f 8b is decompressed through zlib, every member in turn (gzip writes one, bgzip many, the last
// one empty); any other input is passed on as it is.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace mirovel {

struct TextSourceRead {
    bool bCompressed = false;  // the input started with the gzip magic bytes
    int iErrno = 0;            // a read failed: the system's error number (0: no read failed)
    std::string strDamage;     // the compressed data does not decompress: the reason ("" when it does)
};

// Reads fd to its end and hands the text, in order and in pieces of any size, to consume; stops
// as soon as consume returns false. Text handed over before a read failure or damage is not
// taken back: the caller decides what to keep. fd is neither closed nor rewound.
TextSourceRead ReadTextSource(int fd, const std::function<bool(const char*, std::size_t)>& consume);

}  // namespace mirovel
