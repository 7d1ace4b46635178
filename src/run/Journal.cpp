#include "run/Journal.h"

#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <new>
#include <sstream>

#if defined(__unix__) || defined(__APPLE__)
#include <unistd.h>
#define MIROVEL_HAVE_FSYNC 1
#endif

#include "core/ParamTable.h"
#include "core/Version.h"
#include "run/ResultCodec.h"

namespace mirovel {
namespace {

constexpr char kMagic[8] = {'M', 'R', 'V', 'J', 'R', 'N', 'L', '1'};
constexpr std::size_t kRecordHead = 8;  // payload length and CRC-32
// A record longer than this is taken for damage (no gene's result comes near it).
constexpr std::uint32_t kMaxRecord = 0x7fffffffu;
// Buffered records beyond this are written at once, whatever the interval.
constexpr std::size_t kMaxPending = std::size_t{64} << 20;

std::uint32_t Crc(const char* p, std::size_t n) {
    uLong crc = crc32(0L, Z_NULL, 0);
    while (n > 0) {
        const uInt chunk = static_cast<uInt>(std::min<std::size_t>(n, 1u << 30));
        crc = crc32(crc, reinterpret_cast<const Bytef*>(p), chunk);
        p += chunk;
        n -= chunk;
    }
    return static_cast<std::uint32_t>(crc);
}

void AppendRecord(std::vector<char>& out, const char* payload, std::size_t n) {
    const std::uint32_t length = static_cast<std::uint32_t>(n);
    const std::uint32_t crc = Crc(payload, n);
    const std::size_t old = out.size();
    out.resize(old + kRecordHead + n);
    std::memcpy(out.data() + old, &length, 4);
    std::memcpy(out.data() + old + 4, &crc, 4);
    if (n > 0) std::memcpy(out.data() + old + kRecordHead, payload, n);
}

// 64-bit FNV-1a over the names and sequences of a gene list, each ended by its length.
std::string GenesItem(const std::vector<GeneRecord>& vGenes) {
    std::uint64_t hash = 0xcbf29ce484222325ull, nBases = 0;
    auto add = [&](const void* p, std::size_t n) {
        const unsigned char* bytes = static_cast<const unsigned char*>(p);
        for (std::size_t i = 0; i < n; ++i) hash = (hash ^ bytes[i]) * 0x100000001b3ull;
    };
    for (const GeneRecord& gene : vGenes) {
        const std::uint64_t nName = gene.strName.size(), nSeq = gene.vSequence.size();
        add(gene.strName.data(), nName);
        add(&nName, sizeof nName);
        add(gene.vSequence.data(), nSeq);
        add(&nSeq, sizeof nSeq);
        nBases += nSeq;
    }
    char text[96];
    std::snprintf(text, sizeof text, "%zu genes, %llu bases, hash %016llx", vGenes.size(),
                  static_cast<unsigned long long>(nBases), static_cast<unsigned long long>(hash));
    return text;
}

// Every design parameter by its member name; a new member must be added here.
static_assert(sizeof(DesignParams) == 256 + 5 * 8 + 2 + 2 * (kMaxAddedBases + 1) + 4,
              "DesignParams changed: add the new member to the journal's fingerprint");
#define MIROVEL_PARAMS(X)                                                                                            \
    X(iWordLength) X(iContMatchLimit) X(iMinGroupSimilarity) X(dMaxSimilarity) X(iSelfContMatchCopy)                  \
    X(dMinFreeEnergy) X(dGroupMaxMinFreeEnergy) X(bOptimal) X(bClusterGroups) X(iGroupMinMaxContMatch)                \
    X(iProbeLength) X(dMaxSingleBase) X(dMaxGC) X(dMinGC) X(iSelfContMatch) X(bAllSequences) X(iFirstSequence)        \
    X(iLastSequence) X(iMaxProbeSimilarity) X(dTmRange) X(dMinTm) X(dMaxTm) X(bTmBestRange) X(iSortOrder)             \
    X(iMaxProbesPerTarget) X(bCombinedScore) X(dScoreFair) X(dScoreGood) X(iContMatchGood) X(iContMatchBest)          \
    X(iSimilarityGood) X(iSimilarityBest) X(dFreeEnergyGood) X(iFreeEnergyBest) X(iDistanceGood) X(iDistanceBest)    \
    X(dFreeEnergyWeight) X(dContMatchWeight) X(dSimilarityWeight) X(dDistanceWeight) X(bScoreAverage) X(dScoreBest)

// The shortest text that reads back as the same double.
std::string ValueText(double d) {
    char text[40];
    std::snprintf(text, sizeof text, "%.15g", d);
    if (std::strtod(text, nullptr) != d) std::snprintf(text, sizeof text, "%.17g", d);
    return text;
}

// A parameter as the user knows it: its command-line option and the value as the option takes
// it, when it has one; else the member's name and value.
std::pair<std::string, std::string> ParamItem(const char* szMember, double dValue, const DesignParams& params) {
    const ParamField* field = FindParamField(szMember);
    if (field == nullptr || field->szOption == nullptr) return {szMember, ValueText(dValue)};
    // The pairs the command line takes as one option.
    const std::string member = szMember;
    std::string name = std::string("--") + field->szOption;
    if (member == "dMinGC") name = "--gc-content (from)";
    if (member == "dMaxGC") name = "--gc-content (to)";
    if (member == "iFirstSequence") name = "--sequences (first)";
    if (member == "iLastSequence") name = "--sequences (last)";
    return {name, FormatShown(*field, params)};
}

std::vector<std::pair<std::string, std::string>> ParseItems(const std::string& text) {
    std::vector<std::pair<std::string, std::string>> vItems;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        const std::size_t tab = line.find('\t');
        if (tab == std::string::npos) continue;
        vItems.emplace_back(line.substr(0, tab), line.substr(tab + 1));
    }
    return vItems;
}

std::string SystemReason(int iErrno) { return std::strerror(iErrno); }

}  // namespace

std::string JournalFingerprint::Text() const {
    std::string text;
    for (const auto& [name, value] : vItems) text += name + "\t" + value + "\n";
    return text;
}

JournalFingerprint MakeJournalFingerprint(const std::vector<GeneRecord>& vGenes,
                                          const std::vector<GeneRecord>& vBackground, const DesignParams& params,
                                          bool bAudit) {
    JournalFingerprint fp;
    fp.vItems.emplace_back("program version", MirovelVersion());
    // Records hold values in the machine's own layout.
    const std::uint16_t one = 1;
    const bool bLittle = *reinterpret_cast<const unsigned char*>(&one) == 1;
    fp.vItems.emplace_back("record layout", std::to_string(sizeof(void*) * 8) + "-bit, " +
                                                (bLittle ? "little" : "big") + "-endian, probe record " +
                                                std::to_string(sizeof(ProbeRecord)) + " bytes");
    fp.vItems.emplace_back("gene file", GenesItem(vGenes));
    fp.vItems.emplace_back("background", GenesItem(vBackground));
#define MIROVEL_PARAM_ITEM(member) fp.vItems.push_back(ParamItem(#member, static_cast<double>(params.member), params));
    MIROVEL_PARAMS(MIROVEL_PARAM_ITEM)
#undef MIROVEL_PARAM_ITEM
    // The conditions, strand and added sequences, named only when chosen, so that the fingerprint of
    // a run without them is the one it always was.
    const DesignParams defaults;
    if (params.bHybConditions || params.dSodium != defaults.dSodium || params.dMagnesium != defaults.dMagnesium ||
        params.dFormamide != defaults.dFormamide || params.dProbeConc != defaults.dProbeConc ||
        params.dTargetConc != defaults.dTargetConc) {
#define MIROVEL_PARAM_ITEM(member) fp.vItems.push_back(ParamItem(#member, static_cast<double>(params.member), params));
        MIROVEL_PARAM_ITEM(dSodium) MIROVEL_PARAM_ITEM(dMagnesium) MIROVEL_PARAM_ITEM(dFormamide)
        MIROVEL_PARAM_ITEM(dProbeConc) MIROVEL_PARAM_ITEM(dTargetConc)
#undef MIROVEL_PARAM_ITEM
    }
    if (params.bAntisense) fp.vItems.emplace_back("--probe-strand", "antisense");
    const std::string prefix(params.szProbePrefix, strnlen(params.szProbePrefix, sizeof params.szProbePrefix));
    const std::string suffix(params.szProbeSuffix, strnlen(params.szProbeSuffix, sizeof params.szProbeSuffix));
    if (!prefix.empty()) fp.vItems.emplace_back("--probe-prefix", prefix);
    if (!suffix.empty()) fp.vItems.emplace_back("--probe-suffix", suffix);
    fp.vItems.emplace_back("--audit", bAudit ? "yes" : "no");
    return fp;
}

CCheckpointJournal::CCheckpointJournal(const std::string& strDir, const JournalFingerprint& fingerprint,
                                       double dFlushSeconds)
    : flushEvery(dFlushSeconds) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::create_directories(fs::path(strDir), ec);
    if (ec || !fs::is_directory(fs::path(strDir)))
        throw JournalError("The checkpoint folder " + strDir + " cannot be created: " +
                               (ec ? ec.message() : std::string("a file of that name is in the way")),
                           false);
    strPath = (fs::path(strDir) / "journal").string();
    if (fs::exists(fs::path(strPath), ec) && fs::file_size(fs::path(strPath), ec) > 0)
        ReadExisting(fingerprint, strDir);
    else
        Create(fingerprint);
    if (dFlushSeconds > 0) flusher = std::thread([this] { FlushLoop(); });
}

CCheckpointJournal::~CCheckpointJournal() {
    {
        std::lock_guard<std::mutex> lock(mutex);
        bStop = true;
    }
    cvStop.notify_all();
    if (flusher.joinable()) flusher.join();
    WriteBatch(true);
    if (pFile != nullptr) std::fclose(pFile);
}

void CCheckpointJournal::Create(const JournalFingerprint& fingerprint) {
    pFile = std::fopen(strPath.c_str(), "wb");
    if (pFile == nullptr) throw JournalError("The checkpoint journal " + strPath + " cannot be created: " + SystemReason(errno), false);
    std::vector<char> head(kMagic, kMagic + sizeof kMagic);
    const std::string text = fingerprint.Text();
    AppendRecord(head, text.data(), text.size());
    if (std::fwrite(head.data(), 1, head.size(), pFile) != head.size() || std::fflush(pFile) != 0)
        throw JournalError("The checkpoint journal " + strPath + " cannot be written: " + SystemReason(errno), false);
}

void CCheckpointJournal::ReadExisting(const JournalFingerprint& fingerprint, const std::string& strDir) {
    pFile = std::fopen(strPath.c_str(), "r+b");
    if (pFile == nullptr) throw JournalError("The checkpoint journal " + strPath + " cannot be opened: " + SystemReason(errno), false);
    const auto unreadable = [&](const std::string& why) {
        return JournalError("The checkpoint journal " + strPath + " cannot be read: " + why, false);
    };
    char magic[sizeof kMagic];
    const std::size_t nMagic = std::fread(magic, 1, sizeof magic, pFile);
    if (std::memcmp(magic, kMagic, nMagic) != 0)
        throw unreadable("it is not a Mirovel checkpoint journal (remove it or give another folder)");

    // Whole records, up to the first cut or damaged one.
    std::uint64_t iEnd = nMagic;
    bool bFingerprint = false;
    std::vector<char> payload;
    while (nMagic == sizeof kMagic) {
        std::uint32_t head[2];
        if (std::fread(head, 1, kRecordHead, pFile) != kRecordHead || head[0] > kMaxRecord) break;
        payload.resize(head[0]);
        if (std::fread(payload.data(), 1, payload.size(), pFile) != payload.size()) break;
        if (Crc(payload.data(), payload.size()) != head[1]) break;
        if (!bFingerprint) {
            const std::vector<std::pair<std::string, std::string>> vTheirs =
                ParseItems(std::string(payload.begin(), payload.end()));
            std::string strDiff;
            for (const auto& [name, value] : fingerprint.vItems) {
                std::string theirs = "(none)";
                for (const auto& item : vTheirs)
                    if (item.first == name) theirs = item.second;
                if (theirs != value) strDiff += "\n  " + name + ": " + theirs + " in the journal, " + value + " now";
            }
            for (const auto& item : vTheirs) {
                bool bKnown = false;
                for (const auto& mine : fingerprint.vItems) bKnown = bKnown || mine.first == item.first;
                if (!bKnown) strDiff += "\n  " + item.first + ": " + item.second + " in the journal, (none) now";
            }
            if (!strDiff.empty())
                throw JournalError("The checkpoint folder " + strDir +
                                       " holds the journal of another run; it is not used. What differs:" + strDiff +
                                       "\nGive the same gene files and options, another folder, or remove " + strPath +
                                       " to start afresh.",
                                   true);
            bFingerprint = true;
        } else {
            const std::uint8_t pass = payload.empty() ? 0xff : static_cast<std::uint8_t>(payload[0]);
            if (pass > static_cast<std::uint8_t>(GenePass::kGroup) ||
                (!vEntries.empty() && static_cast<std::uint8_t>(vEntries.back().pass) > pass))
                throw unreadable("record " + std::to_string(vEntries.size() + 1) + " is out of order");
            std::uint64_t nRaw = 0;
            if (payload.size() < 1 + sizeof nRaw) throw unreadable("record " + std::to_string(vEntries.size() + 1) + " is too short");
            std::memcpy(&nRaw, payload.data() + 1, sizeof nRaw);
            vEntries.push_back(Entry{static_cast<GenePass>(pass), iEnd + kRecordHead + 1 + sizeof nRaw,
                                     static_cast<std::uint32_t>(head[0] - 1 - sizeof nRaw), nRaw});
        }
        iEnd += kRecordHead + head[0];
    }
    // A journal cut within its fingerprint holds no gene: start it again.
    if (!bFingerprint) {
        std::fclose(pFile);
        pFile = nullptr;
        Create(fingerprint);
        return;
    }
    std::error_code ec;
    const std::uint64_t iSize = std::filesystem::file_size(std::filesystem::path(strPath), ec);
    if (!ec && iSize > iEnd) {
        iCutBytes = iSize - iEnd;
        std::fflush(pFile);
        std::filesystem::resize_file(std::filesystem::path(strPath), iEnd, ec);
        if (ec) throw unreadable("its cut tail cannot be removed: " + ec.message());
    }
    if (std::fseek(pFile, static_cast<long>(iEnd), SEEK_SET) != 0) throw unreadable(SystemReason(errno));
}

std::size_t CCheckpointJournal::JournaledGenes(GenePass pass) const {
    std::size_t n = 0;
    for (const Entry& entry : vEntries) n += entry.pass == pass;
    return n;
}

bool CCheckpointJournal::ReadNext(GenePass pass, GeneDesignResult& gene, std::vector<PlatformEvent>& vEvents) {
    if (iNextEntry >= vEntries.size() || vEntries[iNextEntry].pass != pass) return false;
    const Entry& entry = vEntries[iNextEntry];
    std::lock_guard<std::mutex> write(writeMutex);
    const long iAppendAt = std::ftell(pFile);
    ByteBuffer packed(entry.nLength);
    const bool bRead = std::fseek(pFile, static_cast<long>(entry.iOffset), SEEK_SET) == 0 &&
                       std::fread(packed.data(), 1, packed.size(), pFile) == packed.size();
    const bool bBack = std::fseek(pFile, iAppendAt, SEEK_SET) == 0;
    if (!bRead || !bBack) throw JournalError("The checkpoint journal " + strPath + " cannot be read: " + SystemReason(errno), false);
    ByteBuffer bytes(static_cast<std::size_t>(entry.nRaw));
    uLongf nRaw = static_cast<uLongf>(entry.nRaw);
    if (uncompress(reinterpret_cast<Bytef*>(bytes.data()), &nRaw, reinterpret_cast<const Bytef*>(packed.data()),
                   static_cast<uLong>(packed.size())) != Z_OK ||
        nRaw != entry.nRaw)
        throw JournalError("The checkpoint journal " + strPath + " cannot be read: record " +
                               std::to_string(iNextEntry + 1) + " does not unpack",
                           false);
    try {
        DecodeResult(bytes, gene, vEvents);
    } catch (const MessageFormatError& e) {
        throw JournalError("The checkpoint journal " + strPath + " cannot be read: record " +
                               std::to_string(iNextEntry + 1) + " does not decode (" + e.what() + ")",
                           false);
    }
    ++iNextEntry;
    return true;
}

void CCheckpointJournal::Record(GenePass pass, const GeneDesignResult& gene, const std::vector<PlatformEvent>& vEvents) {
    bool bNow = flushEvery.count() <= 0;
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (bFailed) return;
        vPending.emplace_back(pass, EncodeResult(gene, vEvents));
        nPendingBytes += vPending.back().second.size();
        bNow = bNow || nPendingBytes >= kMaxPending;
    }
    if (bNow) WriteBatch(false);
}

void CCheckpointJournal::Flush() { WriteBatch(true); }

std::string CCheckpointJournal::TakeFailure() {
    std::lock_guard<std::mutex> lock(mutex);
    if (!bFailed || bFailureTaken) return std::string();
    bFailureTaken = true;
    return strFailure;
}

void CCheckpointJournal::WriteBatch(bool bSync) {
    std::lock_guard<std::mutex> write(writeMutex);
    std::vector<std::pair<GenePass, ByteBuffer>> vBatch;
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (bFailed || pFile == nullptr) return;
        vBatch.swap(vPending);
        nPendingBytes = 0;
    }
    // The records are compressed here, on the writing thread (gene results shrink about 4x).
    std::vector<char> bytes, payload;
    bool bOk = true;
    try {
    for (auto& [pass, result] : vBatch) {
        const std::uint64_t nRaw = result.size();
        uLongf nPacked = compressBound(static_cast<uLong>(nRaw));
        payload.resize(1 + sizeof nRaw + nPacked);
        payload[0] = static_cast<char>(pass);
        std::memcpy(payload.data() + 1, &nRaw, sizeof nRaw);
        if (compress2(reinterpret_cast<Bytef*>(payload.data() + 1 + sizeof nRaw), &nPacked,
                      reinterpret_cast<const Bytef*>(result.data()), static_cast<uLong>(nRaw), 1) != Z_OK) {
            bOk = false;
            errno = ENOMEM;
            break;
        }
        AppendRecord(bytes, payload.data(), 1 + sizeof nRaw + nPacked);
        ByteBuffer().swap(result);
    }
    } catch (const std::bad_alloc&) {
        bOk = false;
        errno = ENOMEM;
    }
    bOk = bOk && (bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), pFile) == bytes.size());
    bOk = bOk && std::fflush(pFile) == 0;
#ifdef MIROVEL_HAVE_FSYNC
    if (bOk && bSync) bOk = fsync(fileno(pFile)) == 0;
#endif
    if (!bOk) {
        const int iErrno = errno;
        std::lock_guard<std::mutex> lock(mutex);
        bFailed = true;
        vPending.clear();
        strFailure = "The checkpoint journal " + strPath + " could not be written: " + SystemReason(iErrno) +
                     ". The run goes on; a later run resumes from the genes journaled before.";
    }
}

void CCheckpointJournal::FlushLoop() {
    std::unique_lock<std::mutex> lock(mutex);
    while (!bStop) {
        cvStop.wait_for(lock, flushEvery, [&] { return bStop; });
        if (bStop) return;
        lock.unlock();
        WriteBatch(true);
        lock.lock();
    }
}

}  // namespace mirovel
