#include "run/ResultCodec.h"

#include <cstring>
#include <type_traits>


namespace mirovel {
namespace {

static_assert(std::is_trivially_copyable_v<DesignParams>, "parameters travel as raw bytes");
// Records travel field by field, so that no padding byte reaches a message or the journal (two runs
// of the same inputs write the same bytes). A new field must be added to its Fields list below.
static_assert(sizeof(ProbeRecord) == 32, "ProbeRecord changed: update its Fields list");
static_assert(sizeof(GroupMember) == 16, "GroupMember changed: update its Fields list");
static_assert(sizeof(GeneAudit) == 4 * (kAuditStageCount + 5), "GeneAudit changed: update its Fields list");
static_assert(sizeof(GroupOligo) == 48 + sizeof(CMemberList), "GroupOligo changed: update its Fields list");

// Each record's fields in message order, handed to f one by one (const or not: the same list
// serves the writer and the reader).
template <class P, class F>
void ProbeFields(P& p, F&& f) {
    f(p.dFreeEnergy), f(p.dTm), f(p.iGene), f(p.iStart), f(p.iMinDistance), f(p.iMaxContMatch), f(p.iMismatchDev);
    f(p.bKept);
}
constexpr std::size_t kProbeBytes = 2 * 8 + 2 * 4 + 3 * 2 + 1;

template <class M, class F>
void MemberFields(M& m, F&& f) {
    f(m.iGene), f(m.sDistance), f(m.sPosition), f(m.sContMatch), f(m.fFreeEnergy);
}
constexpr std::size_t kMemberBytes = 4 + 3 * 2 + 4;

template <class A, class F>
void AuditFields(A& a, F&& f) {
    f(a.nCandidates), f(a.bTooShort);
    for (auto& n : a.vRemoved) f(n);
    f(a.nKeptUnique), f(a.iClosestGene), f(a.nClosestGeneCount);
}

// The oligo's fields but its member list.
template <class O, class F>
void OligoFields(O& o, F&& f) {
    f(o.i1stO), f(o.iY1), f(o.sMinODistance), f(o.sDistanceGap), f(o.iGene1), f(o.bSelected), f(o.iGroup), f(o.dTm);
    f(o.fMaxOFreeEnergy), f(o.fFreeEnergyGap), f(o.sMaxOContMatch), f(o.sContMatchGap);
}

constexpr std::uint32_t kSetupTag = 0x4d525332;  // "MRS2": with the number of target genes
constexpr std::uint32_t kPassTag = 0x4d525031;   // "MRP1"
constexpr std::uint32_t kResultTag = 0x4d525234; // "MRR4": records field by field, 31-byte probes, 12 audit stages

class CWriter {
public:
    explicit CWriter(ByteBuffer& buffer) : buffer(buffer) {}
    void Raw(const void* p, std::size_t n) {
        if (n == 0) return;
        const std::size_t old = buffer.size();
        buffer.resize(old + n);
        std::memcpy(buffer.data() + old, p, n);
    }
    template <class T>
    void Put(const T& value) {
        static_assert(std::is_trivially_copyable_v<T>);
        Raw(&value, sizeof value);
    }
    void Count(std::size_t n) { Put(static_cast<std::uint64_t>(n)); }
    void String(const std::string& s) {
        Count(s.size());
        Raw(s.data(), s.size());
    }
    template <class T>
    void Array(const std::vector<T>& v) {
        static_assert(std::is_trivially_copyable_v<T>);
        Count(v.size());
        if (!v.empty()) Raw(v.data(), v.size() * sizeof(T));
    }
    // A record given by its fields (ProbeFields and the like).
    template <class T, class Fields>
    void Record(const T& record, Fields fields) {
        CWriter& self = *this;
        fields(record, [&self](const auto& field) { self.Put(field); });
    }
    template <class T, class Fields>
    void Records(const std::vector<T>& v, Fields fields) {
        Count(v.size());
        for (const T& record : v) Record(record, fields);
    }
    void Bits(const std::vector<bool>& v) {
        Count(v.size());
        std::uint8_t byte = 0;
        for (std::size_t i = 0; i < v.size(); ++i) {
            if (v[i]) byte |= static_cast<std::uint8_t>(1u << (i % 8));
            if (i % 8 == 7 || i + 1 == v.size()) {
                Put(byte);
                byte = 0;
            }
        }
    }

private:
    ByteBuffer& buffer;
};

class CReader {
public:
    explicit CReader(const ByteBuffer& buffer) : buffer(buffer) {}
    void Raw(void* p, std::size_t n) {
        if (n > buffer.size() - iPos) throw MessageFormatError("a message of a cluster run is cut short");
        if (n > 0) std::memcpy(p, buffer.data() + iPos, n);
        iPos += n;
    }
    template <class T>
    T Get() {
        static_assert(std::is_trivially_copyable_v<T>);
        T value;
        Raw(&value, sizeof value);
        return value;
    }
    // A count of items of itemSize bytes each that must still fit in the message.
    std::size_t Count(std::size_t itemSize) {
        const std::uint64_t n = Get<std::uint64_t>();
        if (itemSize > 0 && n > (buffer.size() - iPos) / itemSize)
            throw MessageFormatError("a message of a cluster run holds an impossible count");
        return static_cast<std::size_t>(n);
    }
    std::string String() {
        std::string s(Count(1), '\0');
        Raw(s.data(), s.size());
        return s;
    }
    template <class T>
    void Array(std::vector<T>& v) {
        v.resize(Count(sizeof(T)));
        if (!v.empty()) Raw(v.data(), v.size() * sizeof(T));
    }
    template <class T, class Fields>
    void Record(T& record, Fields fields) {
        CReader& self = *this;
        fields(record, [&self](auto& field) { field = self.Get<std::remove_reference_t<decltype(field)>>(); });
    }
    // Records of at least itemBytes bytes each.
    template <class T, class Fields>
    void Records(std::vector<T>& v, std::size_t itemBytes, Fields fields) {
        v.resize(Count(itemBytes));
        for (T& record : v) Record(record, fields);
    }
    void Bits(std::vector<bool>& v) {
        const std::uint64_t n = Get<std::uint64_t>();
        if (n / 8 > buffer.size() - iPos) throw MessageFormatError("a message of a cluster run holds an impossible count");
        v.assign(static_cast<std::size_t>(n), false);
        std::uint8_t byte = 0;
        for (std::size_t i = 0; i < v.size(); ++i) {
            if (i % 8 == 0) byte = Get<std::uint8_t>();
            v[i] = ((byte >> (i % 8)) & 1u) != 0;
        }
    }
    void Expect(std::uint32_t tag) {
        if (Get<std::uint32_t>() != tag) throw MessageFormatError("a message of a cluster run has the wrong kind");
    }
    void End() const {
        if (iPos != buffer.size()) throw MessageFormatError("a message of a cluster run has bytes left over");
    }

private:
    const ByteBuffer& buffer;
    std::size_t iPos = 0;
};

const auto kProbeFields = [](auto& p, auto&& f) { ProbeFields(p, f); };
const auto kMemberFields = [](auto& m, auto&& f) { MemberFields(m, f); };
const auto kAuditFields = [](auto& a, auto&& f) { AuditFields(a, f); };
const auto kOligoFields = [](auto& o, auto&& f) { OligoFields(o, f); };

void PutOligo(CWriter& w, const GroupOligo& o) {
    w.Record(o, kOligoFields);
    w.Records(o.vMembers.Items(), kMemberFields);
}

void GetOligo(CReader& r, GroupOligo& o) {
    r.Record(o, kOligoFields);
    r.Records(o.vMembers.Edit(), kMemberBytes, kMemberFields);
}

}  // namespace

ByteBuffer EncodeSetup(const DesignParams& params, const std::vector<GeneRecord>& vGenes, const SetupMessage& setup) {
    return EncodeSetup(params, vGenes, {}, setup);
}

ByteBuffer EncodeSetup(const DesignParams& params, const std::vector<GeneRecord>& vGenes,
                       const std::vector<GeneRecord>& vBackground, const SetupMessage& setup) {
    ByteBuffer buffer;
    CWriter w(buffer);
    w.Put(kSetupTag);
    w.Put(params);
    w.Put(setup.iThreads);
    w.Put(static_cast<std::uint8_t>(setup.eHitScoreMethod));
    w.Put(static_cast<std::uint8_t>(setup.bAudit));
    w.Count(vGenes.size());  // the targets: the first genes of the table
    w.Count(vGenes.size() + vBackground.size());
    for (const std::vector<GeneRecord>* pList : {&vGenes, &vBackground})
        for (const GeneRecord& gene : *pList) {
            w.String(gene.strName);
            w.Array(gene.vSequence);
        }
    w.Put(static_cast<std::uint8_t>(setup.pLayout != nullptr));
    if (setup.pLayout != nullptr) {
        w.Put(setup.pLayout->iSpacer);
        w.Count(setup.pLayout->vSegments.size());
        for (const std::vector<TranscriptSegment>& segments : setup.pLayout->vSegments) {
            w.Count(segments.size());
            for (const TranscriptSegment& segment : segments) {
                w.String(segment.strName);
                w.Put(segment.iOffset);
                w.Put(segment.iLength);
                w.Put(static_cast<std::uint8_t>(segment.bBackground));
            }
        }
    }
    return buffer;
}

SetupMessage DecodeSetup(const ByteBuffer& buffer, DesignParams& params, std::vector<GeneRecord>& vGenes) {
    CReader r(buffer);
    r.Expect(kSetupTag);
    params = r.Get<DesignParams>();
    SetupMessage setup;
    setup.iThreads = r.Get<std::int32_t>();
    const std::uint8_t method = r.Get<std::uint8_t>();
    if (method > static_cast<std::uint8_t>(HitScoreMethod::kSparse)) throw MessageFormatError("unknown word-hit method");
    setup.eHitScoreMethod = static_cast<HitScoreMethod>(method);
    setup.bAudit = r.Get<std::uint8_t>() != 0;
    const std::uint64_t nTargets = r.Get<std::uint64_t>();
    vGenes.clear();
    vGenes.resize(r.Count(2 * sizeof(std::uint64_t)));
    if (nTargets > vGenes.size()) throw MessageFormatError("a set-up names more target genes than it holds");
    setup.nTargetGenes = static_cast<std::int32_t>(nTargets);
    for (GeneRecord& gene : vGenes) {
        gene.strName = r.String();
        r.Array(gene.vSequence);
    }
    setup.bLayout = r.Get<std::uint8_t>() != 0;
    if (setup.bLayout) {
        setup.layout.iSpacer = r.Get<std::int32_t>();
        setup.layout.vSegments.resize(r.Count(sizeof(std::uint64_t)));
        if (setup.layout.vSegments.size() != vGenes.size()) throw MessageFormatError("a set-up's layout names another number of genes");
        for (std::vector<TranscriptSegment>& segments : setup.layout.vSegments) {
            segments.resize(r.Count(sizeof(std::uint64_t) + 2 * sizeof(std::int32_t) + 1));
            for (TranscriptSegment& segment : segments) {
                segment.strName = r.String();
                segment.iOffset = r.Get<std::int32_t>();
                segment.iLength = r.Get<std::int32_t>();
                segment.bBackground = r.Get<std::uint8_t>() != 0;
            }
        }
    }
    r.End();
    return setup;
}

ByteBuffer EncodePass(const PassMessage& pass) {
    ByteBuffer buffer;
    CWriter w(buffer);
    w.Put(kPassTag);
    w.Put(static_cast<std::uint8_t>(pass.pass));
    w.Array(pass.vbyProbeFlags);
    return buffer;
}

PassMessage DecodePass(const ByteBuffer& buffer) {
    CReader r(buffer);
    r.Expect(kPassTag);
    PassMessage pass;
    const std::uint8_t kind = r.Get<std::uint8_t>();
    if (kind > static_cast<std::uint8_t>(GenePass::kGroup)) throw MessageFormatError("unknown pass");
    pass.pass = static_cast<GenePass>(kind);
    r.Array(pass.vbyProbeFlags);
    r.End();
    return pass;
}

ByteBuffer EncodeResult(const GeneDesignResult& result, const std::vector<PlatformEvent>& vEvents) {
    ByteBuffer buffer;
    CWriter w(buffer);
    w.Put(kResultTag);
    w.Put(result.iGene);
    w.Put(static_cast<std::uint8_t>(result.bFiltered));
    w.Bits(result.vbLocalPass);
    w.Bits(result.vbCrossPass);
    w.Records(result.vProbes, kProbeFields);
    w.Count(result.vGroupCandidates.size());
    for (const GroupOligo& oligo : result.vGroupCandidates) PutOligo(w, oligo);
    w.Record(result.audit, kAuditFields);
    w.Count(vEvents.size());
    for (const PlatformEvent& event : vEvents) {
        w.Put(static_cast<std::uint8_t>(event.kind));
        w.Put(event.iValue);
        w.String(event.strText);
    }
    return buffer;
}

void DecodeResult(const ByteBuffer& buffer, GeneDesignResult& result, std::vector<PlatformEvent>& vEvents) {
    CReader r(buffer);
    r.Expect(kResultTag);
    result.iGene = r.Get<std::int32_t>();
    result.bFiltered = r.Get<std::uint8_t>() != 0;
    r.Bits(result.vbLocalPass);
    r.Bits(result.vbCrossPass);
    r.Records(result.vProbes, kProbeBytes, kProbeFields);
    result.vGroupCandidates.resize(r.Count(40));
    for (GroupOligo& oligo : result.vGroupCandidates) GetOligo(r, oligo);
    r.Record(result.audit, kAuditFields);
    vEvents.resize(r.Count(1 + 4 + 8));
    for (PlatformEvent& event : vEvents) {
        const std::uint8_t kind = r.Get<std::uint8_t>();
        if (kind > 2) throw MessageFormatError("a message of a cluster run holds an unknown event");
        event.kind = static_cast<PlatformEvent::Kind>(kind);
        event.iValue = r.Get<std::int32_t>();
        event.strText = r.String();
    }
    r.End();
}

}  // namespace mirovel
