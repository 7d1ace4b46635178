// Fuzzes the gene-file reader (LoadGeneFile) on plain and gzip input. The first byte picks the
// shape: even, the rest is read as it is (which may itself start with the gzip bytes); odd, the rest
// is compressed here first, as one gzip member or, when bit 1 is set too, as two members (bgzip's
// way), so the text rules are fuzzed behind the decompressor as well.
#include <sys/mman.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "input/GeneFile.h"

namespace {

std::string Gzip(const std::uint8_t* data, std::size_t size) {
    z_stream stream{};
    if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) std::abort();
    std::string out(deflateBound(&stream, static_cast<uLong>(size)) + 32, '\0');
    stream.next_in = const_cast<Bytef*>(data);
    stream.avail_in = static_cast<uInt>(size);
    stream.next_out = reinterpret_cast<Bytef*>(&out[0]);
    stream.avail_out = static_cast<uInt>(out.size());
    if (deflate(&stream, Z_FINISH) != Z_STREAM_END) std::abort();
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

// The input as a file: a memory file rewritten for every run, opened again through its /proc path.
int MemoryFile() {
    static const int fd = memfd_create("fuzz-genes", 0);
    if (fd < 0) std::abort();
    return fd;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0 || size > 1 << 20) return 0;
    const std::uint8_t mode = data[0];
    std::string bytes;
    if (mode & 1) {
        const std::size_t half = (mode & 2) ? (size - 1) / 2 : size - 1;
        bytes = Gzip(data + 1, half);
        if (mode & 2) bytes += Gzip(data + 1 + half, size - 1 - half);
    } else {
        bytes.assign(reinterpret_cast<const char*>(data + 1), size - 1);
    }
    const int fd = MemoryFile();
    if (ftruncate(fd, 0) != 0 || pwrite(fd, bytes.data(), bytes.size(), 0) != static_cast<ssize_t>(bytes.size()))
        std::abort();
    std::vector<mirovel::GeneRecord> vGenes;
    const mirovel::GeneFileRead read = mirovel::LoadGeneFile("/proc/self/fd/" + std::to_string(fd), vGenes);
    // What the reader promises: a fault comes with its reason, and only a read file has genes.
    if (read.fault != mirovel::GeneFileFault::None && read.strError.empty()) std::abort();
    if (!read.bOpened && !vGenes.empty()) std::abort();
    if (read.bOpened && read.fault == mirovel::GeneFileFault::None && vGenes.empty()) std::abort();
    for (const mirovel::GeneRecord& gene : vGenes)
        for (mirovel::BaseCode code : gene.vSequence)
            if (static_cast<unsigned>(code) > 4) std::abort();
    return 0;
}
