#include "input/GeneFile.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "input/TextSource.h"

namespace mirovel {
namespace {

// Closes a descriptor this reader opened.
struct FileCloser {
    int fd = -1;
    ~FileCloser() {
        if (fd >= 0) ::close(fd);
    }
};

// read with the fault and its reason, and without warnings (the reason says what matters).
GeneFileRead& Refuse(GeneFileRead& read, GeneFileFault fault, std::string strError) {
    read.fault = fault;
    read.strError = std::move(strError);
    read.vWarnings.clear();
    return read;
}

}  // namespace

const char* EstablishedMessage(GeneFileFault fault) {
    switch (fault) {
        case GeneFileFault::None: return "";
        case GeneFileFault::Empty:
        case GeneFileFault::NoHeader: return "No Valid Gene File Loaded.";
        default: return "File Open Failed";
    }
}

GeneFileRead LoadGeneFile(const std::string& strPath, std::vector<GeneRecord>& vGenes) {
    GeneFileRead read;
    const bool bStdin = strPath == "-";
    read.strShownName = bStdin ? "standard input" : strPath;
    const std::string name = read.strShownName;

    FileCloser file;
    int fd = STDIN_FILENO;
    if (!bStdin) {
        file.fd = fd = ::open(strPath.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            const int error = errno;  // before anything else can change it
            return Refuse(read, GeneFileFault::Unreadable, name + ": " + std::strerror(error));
        }
    }
    struct stat info {};
    if (::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode))
        return Refuse(read, GeneFileFault::Directory, name + " is a directory");

    // Reading stops at a control byte in the first kBinaryCheckBytes: the file is refused anyway.
    CGeneTextParser parser;
    const TextSourceRead source = ReadTextSource(fd, [&parser](const char* p, std::size_t n) {
        parser.Feed(p, n);
        return parser.FirstControlByte() >= kBinaryCheckBytes;
    });
    read.bCompressed = source.bCompressed;
    if (source.iErrno != 0)
        return Refuse(read, GeneFileFault::Unreadable, name + ": " + std::strerror(source.iErrno));
    if (parser.FirstControlByte() < kBinaryCheckBytes)
        return Refuse(read, GeneFileFault::Binary,
                      name + " holds binary data at byte " + std::to_string(parser.FirstControlByte() + 1) +
                          (source.bCompressed ? " (after decompression)" : ""));
    if (!source.strDamage.empty())
        return Refuse(read, GeneFileFault::Damaged,
                      name + " is compressed but damaged (" + source.strDamage + ")");
    parser.Finish();

    // Read to its end: the table becomes the file's genes, even when there are none.
    read.bOpened = true;
    read.vWarnings = parser.Warnings(name);
    vGenes = std::move(parser.Genes());
    if (parser.Bytes() == 0)
        Refuse(read, GeneFileFault::Empty, name + " is empty");
    else if (vGenes.empty())
        Refuse(read, GeneFileFault::NoHeader, name + " has no line starting with '>' (is it FASTA?)");
    return read;
}

bool ReadGeneFile(const std::string& strPath, std::vector<GeneRecord>& vGenes) {
    return LoadGeneFile(strPath, vGenes).bOpened;
}

std::vector<GeneRecord> ParseGeneStream(std::istream& in) {
    CGeneTextParser parser;
    std::vector<char> buffer(std::size_t{1} << 16);
    while (in) {
        in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        if (in.gcount() > 0) parser.Feed(buffer.data(), static_cast<std::size_t>(in.gcount()));
    }
    parser.Finish();
    return std::move(parser.Genes());
}

}  // namespace mirovel
