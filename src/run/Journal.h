// The checkpoint journal of a Design run (--checkpoint DIR): each gene's result of each per-gene
// pass, with the messages and traces its design raised, is appended to DIR/journal as the gene is
// merged. A later run of the same inputs and options reads the journal back and merges the
// journaled genes in place of designing them, so its result equals an uninterrupted run's.
//
// The file: the 8 bytes "MRVJRNL1", then records, each a 32-bit payload length, the CRC-32 of the
// payload and the payload. The first record is the fingerprint of the run (text lines
// "name<TAB>value"); each later one is the pass (one byte) and the gene's EncodeResult message.
// Genes are merged in gene order and a pass ends before the next starts, so the records of a
// journal are always the first genes of the unique pass, then the first genes of the group pass.
// A tail cut by a kill or a full disk is read up to the last whole record and cut off there.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/DesignParams.h"
#include "core/MessageLog.h"
#include "input/GeneRecord.h"
#include "run/GenePasses.h"
#include "run/ResultCodec.h"

namespace mirovel {

// What a run's results depend on: program version and data layout, the targets and the background
// (counts and a hash of names and sequences), every design parameter and the audit switch. Threads,
// ranks, kernels and output paths are left out: they do not change a result.
struct JournalFingerprint {
    std::vector<std::pair<std::string, std::string>> vItems;  // name, value
    std::string Text() const;                                 // "name\tvalue\n" per item
};
JournalFingerprint MakeJournalFingerprint(const std::vector<GeneRecord>& vGenes,
                                          const std::vector<GeneRecord>& vBackground, const DesignParams& params,
                                          bool bAudit);

// A journal that cannot be used. bMismatch: the journal belongs to another run (other inputs,
// options or program version); otherwise it cannot be read, created or written.
class JournalError : public std::runtime_error {
public:
    JournalError(const std::string& strWhat, bool bMismatch) : std::runtime_error(strWhat), bMismatch(bMismatch) {}
    bool bMismatch;
};

class CCheckpointJournal final : public CGeneJournal {
public:
    // Opens DIR/journal (creating DIR and the journal when missing) for a run with this
    // fingerprint. Journaled records are kept after a check of their checksums; a cut tail is
    // removed from the file. New records are written at least every dFlushSeconds (0: as each gene
    // is merged). Throws JournalError naming the folder and the reason, or what differs.
    CCheckpointJournal(const std::string& strDir, const JournalFingerprint& fingerprint, double dFlushSeconds);
    // Writes what is still buffered.
    ~CCheckpointJournal() override;
    CCheckpointJournal(const CCheckpointJournal&) = delete;
    CCheckpointJournal& operator=(const CCheckpointJournal&) = delete;

    const std::string& Path() const { return strPath; }
    // Genes of the pass the journal held when it was opened.
    std::size_t JournaledGenes(GenePass pass) const;
    // Whole bytes cut off the end of the file when it was opened (a cut record).
    std::uint64_t CutBytes() const { return iCutBytes; }

    // The next journaled gene of the pass, in journal order; false when the pass has no more.
    // Throws JournalError when a record does not decode.
    bool ReadNext(GenePass pass, GeneDesignResult& gene, std::vector<PlatformEvent>& vEvents);
    // Appends a merged gene (buffered; see the constructor). Called by the merging thread only.
    void Record(GenePass pass, const GeneDesignResult& gene, const std::vector<PlatformEvent>& vEvents) override;
    // Writes everything buffered and asks the system to keep it (end of a pass, end of a run).
    void Flush();
    // Why a write failed, once (later records are dropped: the journal ends at the last whole one).
    std::string TakeFailure();

private:
    struct Entry {
        GenePass pass;
        std::uint64_t iOffset;  // of the compressed result in the file
        std::uint32_t nLength;  // its bytes
        std::uint64_t nRaw;     // bytes of the encoded result
    };
    void ReadExisting(const JournalFingerprint& fingerprint, const std::string& strDir);
    void Create(const JournalFingerprint& fingerprint);
    void WriteBatch(bool bSync);
    void FlushLoop();

    std::string strPath;
    std::FILE* pFile = nullptr;
    std::vector<Entry> vEntries;  // the records found on opening
    std::size_t iNextEntry = 0;
    std::uint64_t iCutBytes = 0;
    const std::chrono::duration<double> flushEvery;

    std::mutex writeMutex;  // one writer of the file at a time
    std::mutex mutex;       // guards the members below
    std::condition_variable cvStop;
    std::vector<std::pair<GenePass, ByteBuffer>> vPending;  // encoded results not yet written
    std::size_t nPendingBytes = 0;
    std::string strFailure;
    bool bFailed = false;
    bool bFailureTaken = false;
    bool bStop = false;
    std::thread flusher;
};

}  // namespace mirovel
