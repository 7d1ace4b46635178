// Round trips of the cluster messages and journal records, and refusal of damaged ones.
#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <random>
#include <vector>

#include "run/ResultCodec.h"

namespace mirovel {
namespace {

GeneDesignResult SampleResult(std::mt19937& rng, std::size_t nBases, int nProbes, int nOligos) {
    GeneDesignResult result;
    result.iGene = static_cast<std::int32_t>(rng() % 1000);
    result.bFiltered = true;
    result.audit.nCandidates = static_cast<std::int32_t>(nBases);
    result.audit.bTooShort = nBases == 0;
    for (std::int32_t& n : result.audit.vRemoved) n = static_cast<std::int32_t>(rng() % 9);
    result.audit.nKeptUnique = nProbes;
    result.audit.iClosestGene = static_cast<std::int32_t>(rng() % 1000);
    result.audit.nClosestGeneCount = 3;
    for (std::size_t i = 0; i < nBases; ++i) {
        result.vbLocalPass.push_back(rng() % 2 == 0);
        result.vbCrossPass.push_back(rng() % 3 == 0);
    }
    for (int i = 0; i < nProbes; ++i) {
        ProbeRecord p;
        p.iStart = static_cast<std::int32_t>(rng() % 5000);
        p.iGene = result.iGene;
        p.iMinDistance = static_cast<std::int16_t>(rng() % 50);
        p.iMaxContMatch = static_cast<std::int16_t>(rng() % 60);
        p.iMismatchDev = static_cast<std::int16_t>(-static_cast<int>(rng() % 25));
        p.dFreeEnergy = -static_cast<double>(rng() % 10000) / 97.0;
        p.dTm = 70.0 + static_cast<double>(rng() % 3000) / 101.0;
        p.bKept = static_cast<std::uint8_t>(i % 2);
        result.vProbes.push_back(p);
    }
    for (int i = 0; i < nOligos; ++i) {
        GroupOligo o;
        o.i1stO = 2 + i;
        o.iY1 = static_cast<std::int32_t>(rng() % 5000);
        o.sMinODistance = static_cast<std::int16_t>(rng() % 40);
        o.sDistanceGap = static_cast<std::int16_t>(-static_cast<int>(rng() % 40));
        o.iGene1 = result.iGene;
        o.bSelected = 1;
        o.iGroup = -7;
        o.dTm = 81.25;
        o.fMaxOFreeEnergy = -12.5f;
        o.fFreeEnergyGap = 3.75f;
        o.sMaxOContMatch = 17;
        o.sContMatchGap = -4;
        for (int m = 0; m < o.i1stO; ++m) {
            GroupMember member;
            member.iGene = static_cast<std::int32_t>(rng() % 1000);
            member.sDistance = static_cast<std::int16_t>(m);
            member.sPosition = static_cast<std::int16_t>(rng() % 3000);
            member.sContMatch = 50;
            member.fFreeEnergy = -40.5f;
            o.vMembers.Edit().push_back(member);
        }
        result.vGroupCandidates.push_back(o);
    }
    return result;
}

// Field by field: the bytes between fields are not carried.
void ExpectSameProbe(const ProbeRecord& a, const ProbeRecord& b) {
    EXPECT_EQ(a.iStart, b.iStart);
    EXPECT_EQ(a.iGene, b.iGene);
    EXPECT_EQ(a.iMinDistance, b.iMinDistance);
    EXPECT_EQ(a.dFreeEnergy, b.dFreeEnergy);
    EXPECT_EQ(a.iMaxContMatch, b.iMaxContMatch);
    EXPECT_EQ(a.iMismatchDev, b.iMismatchDev);
    EXPECT_EQ(a.bKept, b.bKept);
    EXPECT_EQ(a.dTm, b.dTm);
}

void ExpectSameMember(const GroupMember& a, const GroupMember& b) {
    EXPECT_EQ(a.iGene, b.iGene);
    EXPECT_EQ(a.sDistance, b.sDistance);
    EXPECT_EQ(a.sPosition, b.sPosition);
    EXPECT_EQ(a.sContMatch, b.sContMatch);
    EXPECT_EQ(a.fFreeEnergy, b.fFreeEnergy);
}

void ExpectSameOligo(const GroupOligo& a, const GroupOligo& b) {
    EXPECT_EQ(a.i1stO, b.i1stO);
    EXPECT_EQ(a.iY1, b.iY1);
    EXPECT_EQ(a.sMinODistance, b.sMinODistance);
    EXPECT_EQ(a.sDistanceGap, b.sDistanceGap);
    EXPECT_EQ(a.iGene1, b.iGene1);
    EXPECT_EQ(a.bSelected, b.bSelected);
    EXPECT_EQ(a.iGroup, b.iGroup);
    EXPECT_EQ(a.dTm, b.dTm);
    EXPECT_EQ(a.fMaxOFreeEnergy, b.fMaxOFreeEnergy);
    EXPECT_EQ(a.fFreeEnergyGap, b.fFreeEnergyGap);
    EXPECT_EQ(a.sMaxOContMatch, b.sMaxOContMatch);
    EXPECT_EQ(a.sContMatchGap, b.sContMatchGap);
    ASSERT_EQ(a.vMembers.size(), b.vMembers.size());
    for (std::size_t m = 0; m < a.vMembers.size(); ++m) ExpectSameMember(a.vMembers[m], b.vMembers[m]);
}

TEST(ResultCodec, ResultsRoundTripWhateverTheirShape) {
    std::mt19937 rng(7);
    // Bit counts on and off byte boundaries, empty lists, many records.
    const struct {
        std::size_t nBases;
        int nProbes, nOligos;
    } cases[] = {{0, 0, 0}, {1, 0, 1}, {8, 1, 0}, {13, 3, 2}, {4097, 40, 25}};
    for (const auto& c : cases) {
        const GeneDesignResult sent = SampleResult(rng, c.nBases, c.nProbes, c.nOligos);
        const std::vector<PlatformEvent> events = {{PlatformEvent::Kind::kTrace, 0, "G1=3"},
                                                   {PlatformEvent::Kind::kMessage, 0, std::string("Too\tmany\0x", 10)},
                                                   {PlatformEvent::Kind::kRefresh, 42, ""}};
        GeneDesignResult got;
        got.vProbes.resize(5);  // stale content must not survive
        std::vector<PlatformEvent> gotEvents(9);
        DecodeResult(EncodeResult(sent, events), got, gotEvents);
        EXPECT_EQ(sent.iGene, got.iGene);
        EXPECT_EQ(sent.bFiltered, got.bFiltered);
        EXPECT_EQ(sent.vbLocalPass, got.vbLocalPass);
        EXPECT_EQ(sent.vbCrossPass, got.vbCrossPass);
        ASSERT_EQ(sent.vProbes.size(), got.vProbes.size());
        for (std::size_t i = 0; i < sent.vProbes.size(); ++i) ExpectSameProbe(sent.vProbes[i], got.vProbes[i]);
        EXPECT_EQ(sent.audit.nCandidates, got.audit.nCandidates);
        EXPECT_EQ(sent.audit.vRemoved, got.audit.vRemoved);
        EXPECT_EQ(sent.audit.bTooShort, got.audit.bTooShort);
        EXPECT_EQ(sent.audit.nKeptUnique, got.audit.nKeptUnique);
        EXPECT_EQ(sent.audit.iClosestGene, got.audit.iClosestGene);
        EXPECT_EQ(sent.audit.nClosestGeneCount, got.audit.nClosestGeneCount);
        ASSERT_EQ(sent.vGroupCandidates.size(), got.vGroupCandidates.size());
        for (std::size_t i = 0; i < sent.vGroupCandidates.size(); ++i)
            ExpectSameOligo(sent.vGroupCandidates[i], got.vGroupCandidates[i]);
        ASSERT_EQ(events.size(), gotEvents.size());
        for (std::size_t i = 0; i < events.size(); ++i) {
            EXPECT_EQ(events[i].kind, gotEvents[i].kind);
            EXPECT_EQ(events[i].iValue, gotEvents[i].iValue);
            EXPECT_EQ(events[i].strText, gotEvents[i].strText);
        }
    }
}

// The same records give the same bytes whatever the bytes between their fields hold (the journal of
// two runs of the same inputs is the same file).
TEST(ResultCodec, BytesBetweenFieldsDoNotReachTheMessage) {
    std::mt19937 rng(5);
    const GeneDesignResult sample = SampleResult(rng, 30, 4, 3);
    ByteBuffer encoded[2];
    for (int k = 0; k < 2; ++k) {
        GeneDesignResult result = sample;
        for (ProbeRecord& p : result.vProbes) {
            const ProbeRecord fields = p;
            std::memset(static_cast<void*>(&p), k == 0 ? 0x00 : 0xA5, sizeof p);
            p.iStart = fields.iStart, p.iGene = fields.iGene, p.iMinDistance = fields.iMinDistance;
            p.dFreeEnergy = fields.dFreeEnergy, p.iMaxContMatch = fields.iMaxContMatch;
            p.iMismatchDev = fields.iMismatchDev, p.bKept = fields.bKept, p.dTm = fields.dTm;
        }
        for (GroupOligo& o : result.vGroupCandidates)
            for (GroupMember& m : o.vMembers.Edit()) {
                const GroupMember fields = m;
                std::memset(static_cast<void*>(&m), k == 0 ? 0x00 : 0x5A, sizeof m);
                m.iGene = fields.iGene, m.sDistance = fields.sDistance, m.sPosition = fields.sPosition;
                m.sContMatch = fields.sContMatch, m.fFreeEnergy = fields.fFreeEnergy;
            }
        const GeneAudit fields = result.audit;
        std::memset(static_cast<void*>(&result.audit), k == 0 ? 0x00 : 0xC3, sizeof result.audit);
        result.audit.nCandidates = fields.nCandidates, result.audit.bTooShort = fields.bTooShort;
        result.audit.vRemoved = fields.vRemoved, result.audit.nKeptUnique = fields.nKeptUnique;
        result.audit.iClosestGene = fields.iClosestGene, result.audit.nClosestGeneCount = fields.nClosestGeneCount;
        encoded[k] = EncodeResult(result, {});
    }
    EXPECT_EQ(encoded[0], encoded[1]);
}

TEST(ResultCodec, DamagedMessagesAreRefused) {
    std::mt19937 rng(11);
    const ByteBuffer good = EncodeResult(SampleResult(rng, 100, 3, 2), {{PlatformEvent::Kind::kTrace, 0, "x"}});
    GeneDesignResult result;
    std::vector<PlatformEvent> events;
    for (const std::size_t cut : {std::size_t{0}, std::size_t{3}, good.size() / 2, good.size() - 1}) {
        const ByteBuffer shortened(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(cut));
        EXPECT_THROW(DecodeResult(shortened, result, events), MessageFormatError) << "cut at " << cut;
    }
    ByteBuffer longer = good;
    longer.push_back('\0');
    EXPECT_THROW(DecodeResult(longer, result, events), MessageFormatError);
    // A pass message is not a result.
    EXPECT_THROW(DecodeResult(EncodePass(PassMessage()), result, events), MessageFormatError);
}

TEST(ResultCodec, SetupAndPassCarryWhatTheWorkersNeed) {
    // The parameters travel as raw bytes and are compared as such: both sides are built on zeroed
    // storage, so that bytes of padding, which no assignment need copy, compare equal.
    alignas(DesignParams) unsigned char sentStorage[sizeof(DesignParams)] = {};
    alignas(DesignParams) unsigned char gotStorage[sizeof(DesignParams)] = {};
    DesignParams& sent = *new (sentStorage) DesignParams;
    sent.iProbeLength = 40;
    sent.dMaxSimilarity = 77.5;
    sent.bOptimal = 1;
    sent.iSortOrder = 4;
    std::vector<GeneRecord> sentGenes(3);
    sentGenes[0].strName = "geneA";
    sentGenes[0].vSequence = {0, 1, 2, 3, 4, 0};
    sentGenes[2].strName = "geneC";
    sentGenes[2].vSequence.assign(1000, 2);

    DesignParams& got = *new (gotStorage) DesignParams;
    std::vector<GeneRecord> gotGenes;
    const SetupMessage setup = DecodeSetup(EncodeSetup(sent, sentGenes, {3, HitScoreMethod::kDense}), got, gotGenes);
    EXPECT_EQ(3, setup.iThreads);
    EXPECT_EQ(HitScoreMethod::kDense, setup.eHitScoreMethod);
    EXPECT_EQ(0, std::memcmp(&sent, &got, sizeof(DesignParams)));
    ASSERT_EQ(3u, gotGenes.size());
    for (std::size_t g = 0; g < 3; ++g) {
        EXPECT_EQ(sentGenes[g].strName, gotGenes[g].strName);
        EXPECT_EQ(sentGenes[g].vSequence, gotGenes[g].vSequence);
    }

    EXPECT_EQ(3, setup.nTargetGenes);  // no background: every gene is a target

    PassMessage pass;
    pass.pass = GenePass::kGroup;
    pass.vbyProbeFlags = {0, kHasUniqueProbe, 0};
    const PassMessage gotPass = DecodePass(EncodePass(pass));
    EXPECT_EQ(GenePass::kGroup, gotPass.pass);
    ASSERT_EQ(3u, gotPass.vbyProbeFlags.size());
    EXPECT_EQ(kHasUniqueProbe, gotPass.vbyProbeFlags[1]);
    EXPECT_EQ(0, gotPass.vbyProbeFlags[0]);
}

// A run with a background sends one table, targets first, and the number of targets; a set-up that
// names more targets than it holds is refused.
TEST(ResultCodec, SetupCarriesTheTargetsThenTheBackground) {
    const auto genes = [](const std::string& prefix, int n) {
        std::vector<GeneRecord> list(static_cast<std::size_t>(n));
        for (int g = 0; g < n; ++g) {
            GeneRecord& gene = list[static_cast<std::size_t>(g)];
            gene.strName = prefix + std::to_string(g);
            gene.vSequence.assign(static_cast<std::size_t>(10 + g), static_cast<BaseCode>(g % 4));
        }
        return list;
    };
    const struct {
        int nTargets, nBackground;
    } cases[] = {{2, 3}, {0, 1}, {4, 0}};
    const DesignParams params;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.nTargets << " targets, " << c.nBackground << " background");
        const std::vector<GeneRecord> targets = genes("t", c.nTargets), background = genes("b", c.nBackground);
        SetupMessage sent;
        sent.bAudit = true;
        DesignParams got;
        std::vector<GeneRecord> table = genes("stale", 7);
        const SetupMessage setup = DecodeSetup(EncodeSetup(params, targets, background, sent), got, table);
        EXPECT_EQ(setup.nTargetGenes, c.nTargets);
        EXPECT_TRUE(setup.bAudit);
        ASSERT_EQ(table.size(), targets.size() + background.size());
        for (std::size_t g = 0; g < table.size(); ++g) {
            const GeneRecord& want = g < targets.size() ? targets[g] : background[g - targets.size()];
            EXPECT_EQ(table[g].strName, want.strName);
            EXPECT_EQ(table[g].vSequence, want.vSequence);
        }
    }

    // The target count follows the tag, the parameters, the threads and two flag bytes.
    ByteBuffer bytes = EncodeSetup(params, genes("t", 2), genes("b", 1), SetupMessage());
    const std::size_t at = sizeof(std::uint32_t) + sizeof(DesignParams) + sizeof(std::int32_t) + 2;
    for (const std::uint64_t nTargets : {std::uint64_t{3}, std::uint64_t{4}}) {
        std::memcpy(bytes.data() + at, &nTargets, sizeof nTargets);
        DesignParams got;
        std::vector<GeneRecord> table;
        if (nTargets == 3)
            EXPECT_EQ(DecodeSetup(bytes, got, table).nTargetGenes, 3);
        else
            EXPECT_THROW(DecodeSetup(bytes, got, table), MessageFormatError);
    }
}

}  // namespace
}  // namespace mirovel
