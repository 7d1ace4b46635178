#include "mpi/DesignPool.h"

#include <algorithm>
#include <exception>
#include <stdexcept>

#include "run/GenePasses.h"

namespace mirovel {

CDesignPool::CDesignPool(const DesignContext& ctxIn, const std::vector<std::uint8_t>& vbyProbeFlagsIn, GenePass passIn,
                         int nThreads)
    : ctx(ctxIn), vbyProbeFlags(vbyProbeFlagsIn), pass(passIn) {
    // As many threads as asked, within the memory budget of the threaded design.
    const int n = static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(std::max(nThreads, 1)),
                                                         std::max<std::size_t>(MaxDesignWorkers(ctx), 1)));
    vThreads.reserve(static_cast<std::size_t>(n));
    try {
        for (int t = 0; t < n; ++t) vThreads.emplace_back([this] { Work(); });
    } catch (...) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            bStop = true;
        }
        cvWork.notify_all();
        for (std::thread& thread : vThreads) thread.join();
        throw;
    }
}

CDesignPool::~CDesignPool() {
    {
        std::lock_guard<std::mutex> lock(mutex);
        bStop = true;
    }
    cvWork.notify_all();
    for (std::thread& thread : vThreads) thread.join();
}

void CDesignPool::Add(std::size_t iSlot, std::int32_t iGene) {
    {
        std::lock_guard<std::mutex> lock(mutex);
        qGenes.emplace_back(iSlot, iGene);
    }
    cvWork.notify_one();
}

void CDesignPool::Close() {
    {
        std::lock_guard<std::mutex> lock(mutex);
        bClosed = true;
    }
    cvWork.notify_all();
}

bool CDesignPool::Take(std::size_t& iSlot, std::int32_t& iGene) {
    std::lock_guard<std::mutex> lock(mutex);
    if (qGenes.empty()) return false;
    iSlot = qGenes.front().first;
    iGene = qGenes.front().second;
    qGenes.pop_front();
    return true;
}

void CDesignPool::Collect(std::vector<FinishedGene>& out, std::chrono::microseconds wait) {
    std::unique_lock<std::mutex> lock(mutex);
    if (vFinished.empty() && strFailure.empty() && wait.count() > 0)
        cvFinished.wait_for(lock, wait, [&] { return !vFinished.empty() || !strFailure.empty(); });
    if (!strFailure.empty()) throw std::runtime_error(strFailure);
    for (FinishedGene& finished : vFinished) out.push_back(std::move(finished));
    vFinished.clear();
}

std::size_t CDesignPool::Queued() {
    std::lock_guard<std::mutex> lock(mutex);
    return qGenes.size();
}

bool CDesignPool::Drained() {
    std::lock_guard<std::mutex> lock(mutex);
    return bClosed && qGenes.empty() && nBusy == 0 && vFinished.empty();
}

void CDesignPool::Work() {
    GeneDesignWork work;
    CRecordingPlatform platform;
    for (;;) {
        FinishedGene finished;
        std::int32_t iGene = 0;
        {
            std::unique_lock<std::mutex> lock(mutex);
            cvWork.wait(lock, [&] { return bStop || !qGenes.empty() || bClosed; });
            if (bStop || !strFailure.empty() || qGenes.empty()) return;
            finished.iSlot = qGenes.front().first;
            iGene = qGenes.front().second;
            qGenes.pop_front();
            ++nBusy;
        }
        platform.vEvents.clear();
        std::string failure;
        try {
            DesignGene(ctx, vbyProbeFlags, iGene, pass, work, platform, finished.result);
            finished.vEvents.swap(platform.vEvents);
        } catch (const std::exception& e) {
            failure = "designing gene " + std::to_string(iGene + 1) + " failed: " + e.what();
        } catch (...) {
            failure = "designing gene " + std::to_string(iGene + 1) + " failed";
        }
        {
            std::lock_guard<std::mutex> lock(mutex);
            --nBusy;
            if (failure.empty())
                vFinished.push_back(std::move(finished));
            else if (strFailure.empty())
                strFailure = failure;
        }
        cvFinished.notify_all();
        if (!failure.empty()) return;
    }
}

}  // namespace mirovel
