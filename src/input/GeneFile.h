// Reading a gene file of '>'-headed entries into a gene table. Only the first word of each line
// counts: a header's first word after '>' is the gene name, a sequence line's first word its bases.
#pragma once

#include <istream>
#include <string>
#include <vector>

#include "input/GeneRecord.h"

namespace mirovel {

// Parses a whole stream into genes (any line length; CR LF and LF alike).
std::vector<GeneRecord> ParseGeneStream(std::istream& in);

// Reads the file at strPath into vGenes. Returns false, leaving vGenes unchanged, when the file
// cannot be opened for reading (a folder counts as unreadable).
bool ReadGeneFile(const std::string& strPath, std::vector<GeneRecord>& vGenes);

}  // namespace mirovel
