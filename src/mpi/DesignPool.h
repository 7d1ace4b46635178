// Threads of one rank that design the genes handed to it (DesignGene on a context they only
// read) and keep each result, with the messages its design raised, until the rank's MPI thread
// collects it. Only the thread that owns the pool calls MPI.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/MessageLog.h"
#include "design/DesignContext.h"
#include "run/ResultCodec.h"
#include "run/PerGeneDesign.h"

namespace mirovel {

struct FinishedGene {
    std::size_t iSlot = 0;  // the caller's tag of the gene (e.g. its place in the pass)
    GeneDesignResult result;
    std::vector<PlatformEvent> vEvents;
};

class CDesignPool {
public:
    // nThreads (at least 1) threads designing genes of ctx in the given pass; vbyProbeFlags are the
    // genes' flags after the unique pass. Both must outlive the pool.
    CDesignPool(const DesignContext& ctx, const std::vector<std::uint8_t>& vbyProbeFlags, GenePass pass, int nThreads);
    // Stops taking genes and waits for the threads (a gene being designed is finished first).
    ~CDesignPool();
    CDesignPool(const CDesignPool&) = delete;
    CDesignPool& operator=(const CDesignPool&) = delete;

    // Queues gene iGene; its result comes back with iSlot.
    void Add(std::size_t iSlot, std::int32_t iGene);
    // No more genes will be added.
    void Close();
    // Takes the next queued gene away from the threads (to hand it elsewhere); false when none.
    bool Take(std::size_t& iSlot, std::int32_t& iGene);
    // Genes queued and not yet taken by a thread or by Take.
    std::size_t Queued();
    // Moves the finished genes into out, waiting up to wait when there are none yet. Throws
    // std::runtime_error with the reason when a thread failed.
    void Collect(std::vector<FinishedGene>& out, std::chrono::microseconds wait);
    // Closed, and every added gene designed and collected (or taken away).
    bool Drained();

private:
    void Work();

    const DesignContext& ctx;
    const std::vector<std::uint8_t>& vbyProbeFlags;
    const GenePass pass;
    std::mutex mutex;
    std::condition_variable cvWork;      // a gene was queued, or the pool closes or stops
    std::condition_variable cvFinished;  // a gene was finished, or a thread failed
    std::deque<std::pair<std::size_t, std::int32_t>> qGenes;
    std::vector<FinishedGene> vFinished;
    std::size_t nBusy = 0;
    bool bClosed = false;
    bool bStop = false;
    std::string strFailure;
    std::vector<std::thread> vThreads;
};

}  // namespace mirovel
