// Shared helpers of the engine tests: a platform that records what the engine shows, documents
// built from gene texts, and scratch folders.
#pragma once

#include <string>
#include <vector>

#include "core/MirovelDoc.h"
#include "core/Platform.h"

namespace mirovel::test {

// Records every message, refresh and trace, in order.
class CRecordingPlatform : public CPlatform {
public:
    void MessageBox(const std::string& strText) override { vMessages.push_back(strText); }
    void RefreshViews(int iCurrentGene) override { vRefreshes.push_back(iCurrentGene); }
    void Trace(const std::string& strText) override { vTraces.push_back(strText); }
    std::vector<std::string> vMessages;
    std::vector<int> vRefreshes;
    std::vector<std::string> vTraces;
};

// A fresh folder under the system's temporary folder, removed when the object goes away.
class CScratchDir {
public:
    CScratchDir();
    ~CScratchDir();
    const std::string& Path() const { return strPath; }
    std::string File(const std::string& name) const { return strPath + "/" + name; }

private:
    std::string strPath;
};

// Lowers the largest file this process may write, so that writes beyond it fail (EFBIG) instead
// of raising SIGXFSZ; restores both on destruction.
class CFileSizeLimit {
public:
    explicit CFileSizeLimit(unsigned long long bytes);
    ~CFileSizeLimit();
    CFileSizeLimit(const CFileSizeLimit&) = delete;
    CFileSizeLimit& operator=(const CFileSizeLimit&) = delete;

private:
    unsigned long long iSavedCurrent = 0;
    void (*pPreviousHandler)(int) = nullptr;
};

// The report with the three time lines (which name the wall-clock time) blanked out.
std::string WithoutTimes(const std::string& report);

void WriteText(const std::string& path, const std::string& text);
std::string ReadText(const std::string& path);

// Genes from a FASTA-style text.
std::vector<GeneRecord> GenesFromText(const std::string& text);

// A random sequence of codes 0..3 from a fixed seed.
std::vector<BaseCode> RandomBases(std::size_t n, unsigned seed);
std::string CodesToText(const std::vector<BaseCode>& codes);

// Plain dynamic-programming edit distance of the probe against the best-matching stretch of the
// text (free start and end in the text): the reference for the aligner's users.
int PlainDistance(const std::vector<BaseCode>& probe, const std::vector<BaseCode>& text);

}  // namespace mirovel::test
