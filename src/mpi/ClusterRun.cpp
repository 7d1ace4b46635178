#include "mpi/ClusterRun.h"

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "design/DesignContext.h"
#include "design/GeneCopies.h"
#include "run/GenePasses.h"
#include "mpi/DesignPool.h"
#include "run/ResultCodec.h"

namespace mirovel {
namespace {

// A rank holds up to this many genes per design thread: one in design, the rest queued, so that its
// threads still find work while rank 0 is busy merging, and it is handed new genes in batches once
// it has used up at least one per thread.
constexpr int kGenesPerThread = 3;

int ThreadsOf(std::int32_t iThreadsOption) {
    return iThreadsOption > 0 ? iThreadsOption : static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

// A test-only fault of rank 1, from MIROVEL_MPI_TEST_FAULT: "die:N" kills the rank, "garble:N"
// sends a cut message in place of a result, once it has sent N results.
struct TestFault {
    enum class Kind { kNone, kDie, kGarble } kind = Kind::kNone;
    long nAfter = 0;
};

TestFault TestFaultOf(int iRank) {
    TestFault fault;
    const char* text = std::getenv("MIROVEL_MPI_TEST_FAULT");
    if (iRank != 1 || text == nullptr) return fault;
    const std::string strFault = text;
    const std::size_t colon = strFault.find(':');
    if (colon == std::string::npos) return fault;
    const std::string kind = strFault.substr(0, colon);
    fault.nAfter = std::strtol(strFault.c_str() + colon + 1, nullptr, 10);
    if (kind == "die") fault.kind = TestFault::Kind::kDie;
    if (kind == "garble") fault.kind = TestFault::Kind::kGarble;
    return fault;
}

// One pass on rank 0: genes go out biggest first, to the local threads and, in batches, to the
// workers as they use up theirs; DesignGenes (on this thread, one gene at a time) asks for them in
// gene order. Every rank is assumed to run iThreads design threads.
class CPassCoordinator {
public:
    CPassCoordinator(CMpiChannel& channel, const DesignContext& ctx, const std::vector<std::uint8_t>& vbyProbeFlags,
                     GenePass pass, const std::vector<std::int32_t>& vGenes, int iThreads)
        : channel(channel), nGenes(static_cast<std::int32_t>(ctx.vGenes.size())),
          vResults(ctx.vGenes.size()), vPending(ctx.vGenes.size(), 0), vOutstanding(static_cast<std::size_t>(channel.Size()), 0),
          vEnded(static_cast<std::size_t>(channel.Size()), false), nThreadsPerRank(std::max(iThreads, 1)),
          nDepth(nThreadsPerRank * kGenesPerThread), pool(ctx, vbyProbeFlags, pass, nThreadsPerRank) {
        std::vector<std::int32_t> vOrder = vGenes;
        std::stable_sort(vOrder.begin(), vOrder.end(), [&](std::int32_t a, std::int32_t b) {
            return ctx.vGenes[static_cast<std::size_t>(a)].vSequence.size() >
                   ctx.vGenes[static_cast<std::size_t>(b)].vSequence.size();
        });
        for (const std::int32_t g : vOrder) {
            vPending[static_cast<std::size_t>(g)] = 1;
            pool.Add(static_cast<std::size_t>(g), g);
        }
        pool.Close();
        for (int rank = 1; rank < channel.Size(); ++rank) HandOut(rank, nDepth);
    }

    // DesignGenes' designer: waits until gene g is designed (here or elsewhere), hands its result
    // over and tells its messages to platform.
    void Fetch(std::int32_t g, CPlatform& platform, GeneDesignResult& result) {
        if (g < 0 || g >= nGenes || vPending[static_cast<std::size_t>(g)] == 0)
            throw std::runtime_error("the pass asked for gene " + std::to_string(g + 1) + ", which was not handed out");
        std::optional<FinishedGene>& slot = vResults[static_cast<std::size_t>(g)];
        // Answer the workers between any two merges, also when gene g is here already.
        Pump(false);
        while (!slot) Pump(true);
        result = std::move(slot->result);
        ReplayEvents(slot->vEvents, platform);
        slot.reset();
        vPending[static_cast<std::size_t>(g)] = 0;
    }

private:
    // Gives a worker up to nWanted more genes in one message, and no more than an even share of
    // the genes still queued (so the last, smallest genes spread over the ranks); or tells it once
    // that the pass has no more.
    void HandOut(int rank, int nWanted) {
        const std::size_t nShare = std::max<std::size_t>(1, (pool.Queued() + channel.Size() - 1) / channel.Size());
        std::vector<std::int32_t> vBatch;
        std::size_t iSlot = 0;
        std::int32_t g = 0;
        while (vBatch.size() < std::min<std::size_t>(static_cast<std::size_t>(std::max(nWanted, 1)), nShare) &&
               pool.Take(iSlot, g))
            vBatch.push_back(g);
        if (!vBatch.empty()) {
            channel.SendInts(rank, kTagGene, vBatch);
            vOutstanding[static_cast<std::size_t>(rank)] += static_cast<int>(vBatch.size());
        } else if (!vEnded[static_cast<std::size_t>(rank)]) {
            channel.SendInts(rank, kTagGene, {-1});
            vEnded[static_cast<std::size_t>(rank)] = true;
        }
    }

    // Takes in what the workers sent and what the local threads finished, and refills the workers
    // that have used up at least one gene per thread; waits a little when nothing came and bMayWait.
    void Pump(bool bMayWait) {
        bool bProgress = false;
        MpiMessage message;
        while (channel.Poll(MPI_ANY_SOURCE, MPI_ANY_TAG, message)) {
            bProgress = true;
            const std::string from = "rank " + std::to_string(message.iSource);
            if (message.iTag == kTagFailed)
                throw std::runtime_error(from + ": " + std::string(message.bytes.begin(), message.bytes.end()));
            if (message.iTag != kTagResult) throw MessageFormatError(from + " sent an unexpected message");
            FinishedGene finished;
            try {
                DecodeResult(message.bytes, finished.result, finished.vEvents);
            } catch (const MessageFormatError& e) {
                throw MessageFormatError(from + " sent a damaged result: " + e.what());
            }
            const std::int32_t g = finished.result.iGene;
            int& outstanding = vOutstanding[static_cast<std::size_t>(message.iSource)];
            if (g < 0 || g >= nGenes || vPending[static_cast<std::size_t>(g)] == 0 ||
                vResults[static_cast<std::size_t>(g)] || outstanding == 0)
                throw MessageFormatError(from + " sent a result for a gene it was not given");
            --outstanding;
            vResults[static_cast<std::size_t>(g)] = std::move(finished);
            if (outstanding <= nDepth - nThreadsPerRank) HandOut(message.iSource, nDepth - outstanding);
        }
        vFinished.clear();
        pool.Collect(vFinished, bProgress || !bMayWait ? std::chrono::microseconds(0) : std::chrono::microseconds(1000));
        for (FinishedGene& finished : vFinished) vResults[finished.iSlot] = std::move(finished);
    }

    CMpiChannel& channel;
    const std::int32_t nGenes;
    std::vector<std::optional<FinishedGene>> vResults;  // per gene: designed, not yet fetched
    std::vector<std::uint8_t> vPending;                 // per gene: handed out, not yet fetched
    std::vector<int> vOutstanding;                      // per rank: genes sent, results not back
    std::vector<bool> vEnded;                           // per rank: told that the pass has no more genes
    const int nThreadsPerRank;
    const int nDepth;  // genes a rank holds at most
    std::vector<FinishedGene> vFinished;
    CDesignPool pool;
};

}  // namespace

void CClusterCoordinator::Setup(const DesignParams& params, const std::vector<GeneRecord>& vGenes,
                                const RunOptions& options, std::int32_t iThreadsOption) {
    Setup(params, vGenes, {}, options, iThreadsOption);
}

void CClusterCoordinator::Setup(const DesignParams& params, const std::vector<GeneRecord>& vGenes,
                                const std::vector<GeneRecord>& vBackground, const RunOptions& options,
                                std::int32_t iThreadsOption) {
    iThreads = options.iThreads;
    SetupMessage setup;
    setup.iThreads = iThreadsOption;
    setup.eHitScoreMethod = options.kernels.eHitScoreMethod;
    setup.bAudit = options.bAudit;
    setup.pLayout = options.pLayout;
    const ByteBuffer bytes = EncodeSetup(params, vGenes, vBackground, setup);
    for (int rank = 1; rank < channel.Size(); ++rank) channel.Send(rank, kTagSetup, bytes);
}

void CClusterCoordinator::RunPass(const DesignContext& ctx, GenePass pass, const std::vector<std::int32_t>& vGenes,
                                  DesignResult& result, CPlatform& platform) {
    PassMessage message;
    message.pass = pass;
    message.vbyProbeFlags = result.vbyProbeFlags;
    const ByteBuffer bytes = EncodePass(message);
    for (int rank = 1; rank < channel.Size(); ++rank) channel.Send(rank, kTagPass, bytes);
    // The flags stay as they are during the pass (the unique pass reads none, the group pass sets
    // none), so the local threads read the result's own.
    CPassCoordinator coordinator(channel, ctx, result.vbyProbeFlags, pass, vGenes, iThreads);
    // One thread in DesignGenes: it shows, fetches and merges the genes in order on this thread,
    // the only one that talks to the other ranks.
    DesignGenes(ctx, pass, vGenes, result, platform, 1,
                [&](const DesignContext&, const std::vector<std::uint8_t>&, std::int32_t g, GenePass, GeneDesignWork&,
                    CPlatform& platformOfGene, GeneDesignResult& gene) { coordinator.Fetch(g, platformOfGene, gene); },
                pJournal);
}

void CClusterCoordinator::Quit(std::int32_t iExitStatus) {
    for (int rank = 1; rank < channel.Size(); ++rank) channel.SendInt(rank, kTagQuit, iExitStatus);
}

int RunWorker(CMpiChannel& channel) {
    // What a gene's design says goes back to rank 0 with its result.
    DesignParams params;
    std::vector<GeneRecord> vGenes;
    DesignTables tables;
    GeneCopies copies;
    KernelOptions kernels;
    bool bAudit = false;
    std::int32_t nTargetGenes = 0;  // the first genes of the table; the rest is background
    std::optional<TranscriptLayout> layout;  // genes of several transcripts
    MpiMessage message = channel.WaitFor(0, kTagSetup, kTagQuit);
    if (message.iTag == kTagQuit) return IntOf(message);

    // Failures before the first pass are told to rank 0 when it starts one.
    std::string strSetupFailure;
    int nThreads = 1;
    try {
        const SetupMessage setup = DecodeSetup(message.bytes, params, vGenes);
        nThreads = ThreadsOf(setup.iThreads);
        kernels.eHitScoreMethod = setup.eHitScoreMethod;
        bAudit = setup.bAudit;
        nTargetGenes = setup.nTargetGenes;
        if (setup.bLayout) layout = setup.layout;
        tables = BuildDesignTables(vGenes, params, nTargetGenes);
        copies = FindGeneCopies(vGenes);
    } catch (const std::exception& e) {
        strSetupFailure = std::string("setting up failed: ") + e.what();
    }

    const TestFault fault = TestFaultOf(channel.Rank());
    long nSent = 0;
    const auto fail = [&](const std::string& text) {
        const std::string report = text.empty() ? std::string("failed") : text;
        channel.Send(0, kTagFailed, ByteBuffer(report.begin(), report.end()));
    };
    for (;;) {
        message = channel.WaitFor(0, kTagPass, kTagQuit);
        if (message.iTag == kTagQuit) return IntOf(message);
        if (!strSetupFailure.empty()) {
            fail(strSetupFailure);
            continue;  // rank 0 ends the run
        }
        try {
            const PassMessage pass = DecodePass(message.bytes);
            if (pass.vbyProbeFlags.size() != vGenes.size())
                throw MessageFormatError("a pass of a cluster run names another number of genes");
            DesignContext ctx{vGenes, tables.index, params, tables.limits, kernels, bAudit, nTargetGenes};
            ctx.pCopies = &copies;
            ctx.pLayout = layout ? &*layout : nullptr;
            CDesignPool pool(ctx, pass.vbyProbeFlags, pass.pass, nThreads);
            bool bClosed = false;
            std::vector<FinishedGene> vFinished;
            while (!bClosed || !pool.Drained()) {
                bool bProgress = false;
                MpiMessage gene;
                // The end mark is the pass's last gene message: what follows it belongs to the next
                // pass, whose start message may not have been read yet.
                while (!bClosed && channel.Poll(0, kTagGene, gene)) {
                    bProgress = true;
                    for (const std::int32_t g : IntsOf(gene)) {
                        if (bClosed) {
                            throw MessageFormatError("rank 0 handed out a gene after the end of the pass");
                        } else if (g < 0) {
                            pool.Close();
                            bClosed = true;
                        } else if (g >= static_cast<std::int32_t>(vGenes.size())) {
                            throw MessageFormatError("rank 0 handed out a gene that does not exist");
                        } else if (g >= nTargetGenes) {
                            throw MessageFormatError("rank 0 handed out a background gene");
                        } else {
                            pool.Add(static_cast<std::size_t>(g), g);
                        }
                    }
                }
                vFinished.clear();
                pool.Collect(vFinished, bProgress ? std::chrono::microseconds(0) : std::chrono::microseconds(1000));
                for (const FinishedGene& finished : vFinished) {
                    ByteBuffer bytes = EncodeResult(finished.result, finished.vEvents);
                    if (fault.kind != TestFault::Kind::kNone && nSent >= fault.nAfter) {
                        if (fault.kind == TestFault::Kind::kDie) std::raise(SIGKILL);
                        bytes.resize(bytes.size() / 2);
                    }
                    channel.Send(0, kTagResult, bytes);
                    ++nSent;
                }
            }
        } catch (const MpiFailure&) {
            throw;  // the channel itself failed: nothing more can be sent
        } catch (const std::exception& e) {
            fail(e.what());
        }
    }
}

}  // namespace mirovel
