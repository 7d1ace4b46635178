// Reading a gene file of '>'-headed entries into a gene table (the text rules: input/GeneText.h).
// Files compressed with gzip or bgzip are recognised by their first bytes and read through zlib;
// the path "-" reads standard input (a file named "-" is "./-").
#pragma once

#include <cstdint>
#include <istream>
#include <string>
#include <vector>

#include "input/GeneRecord.h"
#include "input/GeneText.h"

namespace mirovel {

// Why a gene file cannot be used.
enum class GeneFileFault {
    None,
    Unreadable,  // cannot be opened or read: the system's reason
    Directory,   // the path names a directory
    Damaged,     // compressed data that does not decompress to its end
    Binary,      // a control byte outside a header's name within the first kBinaryCheckBytes
    Empty,       // no bytes at all (after decompression)
    NoHeader,    // no line starts with '>', so no gene
};

// Bytes of (decompressed) text, from the start of a file, in which a control byte (IsControlByte)
// outside a header's name refuses the file as binary: a binary file shows itself early, and a
// stray byte further on in a large gene file only reads as N (and is counted in a warning).
constexpr std::uint64_t kBinaryCheckBytes = 65536;

// The established message of the document for a fault, which the caller shows before strError:
// "File Open Failed" when the file could not be read (Unreadable, Directory, Damaged, Binary),
// "No Valid Gene File Loaded." when it was read but holds no gene (Empty, NoHeader), "" for None.
const char* EstablishedMessage(GeneFileFault fault);

// What reading a gene file gave.
struct GeneFileRead {
    // The file was read to its end and the table replaced by its genes (possibly none: Empty,
    // NoHeader). False for Unreadable, Directory, Damaged and Binary, which leave the table as it was.
    bool bOpened = false;
    GeneFileFault fault = GeneFileFault::None;
    // The reason when fault is set, naming the file: "<name>: <system reason>", "<name> is a
    // directory", "<name> is compressed but damaged (<zlib's reason>)", "<name> holds binary data
    // at byte N" (N from 1; counted in the decompressed text, then followed by " (after
    // decompression)"), "<name> is empty", "<name> has no line starting with '>' (is it FASTA?)".
    std::string strError;
    // At most one warning per GeneFileNote (only when the genes were read without fault).
    std::vector<GeneFileWarning> vWarnings;
    std::string strShownName;  // the file as the texts name it: the path, or "standard input" for "-"
    bool bCompressed = false;  // read through zlib
};

// Reads the gene file at strPath ("-": standard input) into vGenes, saying why when it cannot be
// used; vGenes changes only when bOpened.
GeneFileRead LoadGeneFile(const std::string& strPath, std::vector<GeneRecord>& vGenes);

// LoadGeneFile(strPath, vGenes).bOpened: false, leaving vGenes unchanged, when the file cannot be
// read (missing, a directory, damaged, binary); true, with vGenes replaced, otherwise.
bool ReadGeneFile(const std::string& strPath, std::vector<GeneRecord>& vGenes);

// Parses a whole stream of (uncompressed) gene text into genes.
std::vector<GeneRecord> ParseGeneStream(std::istream& in);

}  // namespace mirovel
