#include "GeneSet.h"
#include "SplitMix.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace mirovel::bench {
namespace {

constexpr char kBases[4] = {'A', 'C', 'G', 'T'};

bool Strong(char c) { return c == 'G' || c == 'C'; }

std::string RandomBases(Rng& rng, int n, double gc) {
    std::string s(static_cast<std::size_t>(n), 'A');
    for (char& c : s) {
        const bool strong = rng.Uniform() < gc;
        const bool second = (rng.Next() & 1u) != 0;
        c = strong ? (second ? 'G' : 'C') : (second ? 'A' : 'T');
    }
    return s;
}

// Transcript-like length: a log-normal distribution (median 1,270, shape 0.55) cut to 512..4,560
// bases, given by 33 of its quantiles and linear steps between them, so that only exact arithmetic
// is used. The mean is near 1,500; the features inserted later keep every gene within 500..5,000.
int TranscriptLength(Rng& rng) {
    static constexpr int kQuantiles[33] = {512,  584,  643,  697,  747,  794,  840,  884,  929,  973,  1018,
                                           1063, 1109, 1156, 1204, 1254, 1306, 1360, 1417, 1478, 1542, 1611,
                                           1686, 1768, 1858, 1960, 2077, 2214, 2380, 2592, 2885, 3359, 4560};
    const std::uint64_t u = rng.Next() >> 32;  // 32 random bits: 5 pick the step, 27 the place in it
    const int step = static_cast<int>(u >> 27);
    const std::uint64_t frac = u & ((1u << 27) - 1u);
    const int lo = kQuantiles[step], hi = kQuantiles[step + 1];
    return lo + static_cast<int>((static_cast<std::uint64_t>(hi - lo) * frac) >> 27);
}

// Lengths of a whole transcriptome: a log-normal distribution (median 1,700, shape 0.6) given by
// 31 of its quantiles, with 300 and 12,000 bases as the ends, in the same exact steps.
int TranscriptomeLength(Rng& rng) {
    static constexpr int kQuantiles[33] = {300,  556,  677,  771,  853,  927,  998,  1067, 1134, 1201, 1268,
                                           1335, 1404, 1474, 1547, 1622, 1700, 1782, 1868, 1960, 2058, 2164,
                                           2279, 2406, 2548, 2709, 2895, 3116, 3390, 3749, 4268, 5198, 12000};
    const std::uint64_t u = rng.Next() >> 32;
    const int step = static_cast<int>(u >> 27);
    const std::uint64_t frac = u & ((1u << 27) - 1u);
    const int lo = kQuantiles[step], hi = kQuantiles[step + 1];
    return lo + static_cast<int>((static_cast<std::uint64_t>(hi - lo) * frac) >> 27);
}

// Substitutes each base with probability divergence, then makes a few 1..4-base insertions or
// deletions away from the ends.
std::string Mutate(Rng& rng, const std::string& seq, double divergence, int indels, double gc) {
    std::string s = seq;
    for (char& c : s) {
        if (rng.Uniform() >= divergence || c == 'N') continue;
        char b;
        do b = kBases[rng.Next() % 4]; while (b == c);
        c = b;
    }
    for (int i = 0; i < indels && s.size() > 200; ++i) {
        const int pos = rng.Range(50, static_cast<int>(s.size()) - 50);
        const int len = rng.Range(1, 4);
        if (rng.Next() & 1u)
            s.erase(static_cast<std::size_t>(pos), static_cast<std::size_t>(len));
        else
            s.insert(static_cast<std::size_t>(pos), RandomBases(rng, len, gc));
    }
    return s;
}

struct Gene {
    std::string name, desc, seq;
    std::vector<std::pair<std::size_t, std::size_t>> vKeep;  // inserted features [begin, end)
};

void Insert(Rng& rng, Gene& gene, const std::string& piece) {
    const std::size_t pos = static_cast<std::size_t>(rng.Range(0, static_cast<int>(gene.seq.size())));
    gene.seq.insert(pos, piece);
    for (auto& range : gene.vKeep) {
        if (range.first >= pos) range.first += piece.size();
        if (range.second > pos) range.second += piece.size();
    }
    gene.vKeep.emplace_back(pos, pos + piece.size());
}

bool Kept(const Gene& gene, std::size_t pos) {
    for (const auto& range : gene.vKeep)
        if (pos >= range.first && pos < range.second) return true;
    return false;
}

// Brings the GC share of the known bases into 41..59 % by turning random bases outside the inserted
// features from the over-represented class into the other one.
void BoundGC(Rng& rng, Gene& gene) {
    std::string& s = gene.seq;
    long known = 0, gc = 0, free = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == 'N') continue;
        ++known;
        gc += Strong(s[i]) ? 1 : 0;
        free += Kept(gene, i) ? 0 : 1;
    }
    if (known == 0 || free == 0) return;
    const long lo = (known * 41 + 99) / 100, hi = (known * 59) / 100;
    for (long tries = 0; (gc < lo || gc > hi) && tries < 50 * known; ++tries) {
        const std::size_t i = static_cast<std::size_t>(rng.Next() % s.size());
        if (s[i] == 'N' || Kept(gene, i) || Strong(s[i]) != (gc > hi)) continue;
        const bool second = (rng.Next() & 1u) != 0;
        if (gc > hi) {
            s[i] = second ? 'A' : 'T';
            --gc;
        } else {
            s[i] = second ? 'G' : 'C';
            ++gc;
        }
    }
}

}  // namespace

GeneSetShape FamilyHeavyShape(int nGenes, std::uint64_t iSeed) {
    GeneSetShape shape;
    shape.nGenes = nGenes;
    shape.iSeed = iSeed;
    shape.dFamilyShare = 0.5;
    shape.iMaxMembers = 20;
    shape.dMinIdentity = 0.97;
    shape.dIdentitySpan = 0.029;
    // With families of 11 members on average, a family starts at one gene in 12 for half the genes
    // in families: p * 11 / (p * 11 + 1 - p) = 0.5.
    shape.dFamilyStart = 1.0 / 12.0;
    return shape;
}

std::string MakeGeneSet(const GeneSetShape& setup) {
    Rng rng(setup.iSeed);
    // Shared repeat elements (each inserted, slightly mutated, into a few per cent of genes).
    std::vector<std::string> repeats;
    for (int i = 0; i < 4; ++i) repeats.push_back(RandomBases(rng, rng.Range(150, 300), 0.5));

    const auto length = [&setup](Rng& r) { return setup.bTranscriptomeLengths ? TranscriptomeLength(r) : TranscriptLength(r); };
    std::vector<Gene> genes;
    int family = 0;
    while (static_cast<int>(genes.size()) < setup.nGenes) {
        const double gc = 0.42 + 0.16 * rng.Uniform();
        const int left = setup.nGenes - static_cast<int>(genes.size());
        const double dStart = setup.dFamilyStart > 0 ? setup.dFamilyStart : setup.dFamilyShare / 3.0;
        if (rng.Uniform() < dStart && left >= 2) {
            // A paralog family of 2..iMaxMembers members around one ancestor. Each member diverges from the
            // ancestor by about half the family's divergence, so members are about `identity` alike.
            ++family;
            const int members = std::min(left, rng.Range(2, setup.iMaxMembers));
            const double identity = setup.dMinIdentity + setup.dIdentitySpan * rng.Uniform();
            const std::string ancestor = RandomBases(rng, length(rng), gc);
            for (int m = 0; m < members; ++m) {
                char name[64], desc[96];
                std::snprintf(name, sizeof name, "FAM%04d_%d", family, m + 1);
                std::snprintf(desc, sizeof desc, "paralog family %d, %d%% identity", family,
                              static_cast<int>(identity * 100 + 0.5));
                const double divergence = (1.0 - identity) * (0.4 + 0.2 * rng.Uniform());
                genes.push_back({name, desc, Mutate(rng, ancestor, divergence, rng.Range(0, 3), gc), {}});
            }
            continue;
        }
        char name[64];
        std::snprintf(name, sizeof name, "GENE%05d", static_cast<int>(genes.size()) + 1);
        genes.push_back({name, "single copy", RandomBases(rng, length(rng), gc), {}});
    }
    for (Gene& gene : genes) {
        if (rng.Uniform() < 0.08) {  // a shared repeat element
            const std::string& rep = repeats[rng.Next() % repeats.size()];
            Insert(rng, gene, Mutate(rng, rep, 0.02 + 0.1 * rng.Uniform(), 1, 0.5));
        }
        if (rng.Uniform() < 0.08) {  // low complexity: a poly-A stretch or a microsatellite
            static const char* const kUnits[4] = {"A", "CA", "GGC", "TTA"};
            const char* unit = kUnits[rng.Next() % 4];
            const std::size_t want = static_cast<std::size_t>(rng.Range(20, 80));
            std::string low;
            while (low.size() < want) low += unit;
            Insert(rng, gene, low);
        }
        if (rng.Uniform() < 0.03)  // a run of unknown bases
            Insert(rng, gene, std::string(static_cast<std::size_t>(rng.Range(5, 40)), 'N'));
        BoundGC(rng, gene);
    }
    std::string out;
    for (const Gene& gene : genes) {
        out += ">" + gene.name + " " + gene.desc + "\n";
        for (std::size_t p = 0; p < gene.seq.size(); p += 60) out += gene.seq.substr(p, 60) + "\n";
    }
    return out;
}

}  // namespace mirovel::bench
