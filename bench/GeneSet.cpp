/*
 * Builds a reproducible FASTA text of synthetic genes for the benchmarks. One splitmix64
 * generator, seeded from the spec, makes every draw. Single-copy genes are random bases, and
 * paralog families are mutated copies of one shared ancestor. Afterwards a few genes get a shared
 * repeat, a low-complexity stretch or a run of N inserted. All draws come from that one generator
 * in a fixed order, so a seed always gives the same text, and moving or adding any draw changes
 * every gene after it.
 */
#include "GeneSet.h"

#include <cmath>
#include <vector>

namespace mirovel::bench {
namespace {

// splitmix64: small, fast and identical everywhere.
class Rng {
public:
    explicit Rng(std::uint64_t seed) : state(seed) {}
    // Each call advances the state by a fixed step and mixes it with two xor-shift-multiply
    // rounds, so the state alone fixes the whole sequence.
    std::uint64_t Next() {
        std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Keeps the top 53 of the 64 bits and scales them by the reciprocal of 2^53, so the result
    // lies in [0, 1) and never reaches 1.
    double Uniform() { return static_cast<double>(Next() >> 11) * (1.0 / 9007199254740992.0); }
    int Range(int lo, int hi) {  // inclusive
        // Both ends can occur: Range(50, 60) takes Next() % 11 and adds 50.
        return lo + static_cast<int>(Next() % static_cast<std::uint64_t>(hi - lo + 1));
    }

private:
    std::uint64_t state;
};

std::string RandomBases(Rng& rng, int n, double gc) {
    std::string s(static_cast<std::size_t>(n), 'A');
    for (char& c : s) {
        // Each base costs two draws: the first picks G or C with probability gc, the second picks
        // which letter of the pair, so gc 0.5 gives each letter a quarter of the time.
        const bool strong = rng.Uniform() < gc;
        const bool second = (rng.Next() & 1u) != 0;
        c = strong ? (second ? 'G' : 'C') : (second ? 'A' : 'T');
    }
    return s;
}

// Transcript-like length: log-normal around 1,300, clipped to 500..5,000 (mean near 1,500).
int TranscriptLength(Rng& rng) {
    // u1 is kept away from zero so that log(u1) stays finite; u1 and u2 then feed a Box–Muller
    // step that yields one standard normal value.
    const double u1 = std::max(rng.Uniform(), 1e-12), u2 = rng.Uniform();
    const double normal = std::sqrt(-2.0 * std::log(u1)) * std::cos(6.283185307179586 * u2);
    // A normal value of +1 gives about 2,250 bases and -1 about 750.
    const double len = std::exp(std::log(1300.0) + 0.55 * normal);
    // Clipped first, then truncated: a normal value of +3 (about 6,800 bases) becomes 5,000.
    return static_cast<int>(std::min(5000.0, std::max(500.0, len)));
}

std::string Mutate(Rng& rng, const std::string& seq, double identity, int indels, double gc) {
    static const char kBases[4] = {'A', 'C', 'G', 'T'};
    std::string s = seq;
    for (char& c : s) {
        // Each base survives with probability identity; N bases are never substituted, so runs of
        // unknown bases stay intact.
        if (rng.Uniform() < identity || c == 'N') continue;
        char b;
        // Redraws until the base differs from the old one, so every substitution really changes
        // the base.
        do b = kBases[rng.Next() % 4]; while (b == c);
        c = b;
    }
    // The length is rechecked before each indel, so a deletion that drops it to 200 or below stops
    // the rest; positions stay at least 50 from either end.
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

void Insert(std::string& s, std::size_t pos, const std::string& piece) {
    // A position past the end becomes an append.
    s.insert(std::min(pos, s.size()), piece);
}

}  // namespace

std::string MakeGeneSet(const GeneSetSpec& spec) {
    Rng rng(spec.iSeed);
    // Shared repeat elements (each inserted, slightly mutated, into a few per cent of genes).
    std::vector<std::string> repeats;
    // Drawn before any gene, so for a given seed the four repeats are the same whatever the gene
    // count.
    for (int i = 0; i < 4; ++i) repeats.push_back(RandomBases(rng, rng.Range(150, 320), 0.5));

    struct Gene {
        std::string name, desc, seq;
    };
    std::vector<Gene> genes;
    int family = 0;
    while (static_cast<int>(genes.size()) < spec.nGenes) {
        // Drawn on every step, even before the family decision, so it shifts all later draws.
        const double gc = 0.4 + 0.2 * rng.Uniform();
        const int left = spec.nGenes - static_cast<int>(genes.size());
        // Each step starts a family with probability dFamilyShare / 3, and only while at least two
        // genes are still missing; a family adds 2 to 6 genes, four on average.
        if (rng.Uniform() < spec.dFamilyShare / 3.0 && left >= 2) {
            // A paralog family of 2..6 members around one ancestor.
            ++family;
            // Capped by the genes still missing, so the loop ends with exactly nGenes genes.
            const int members = std::min(left, rng.Range(2, 6));
            const double identity = 0.85 + 0.14 * rng.Uniform();
            const std::string ancestor = RandomBases(rng, TranscriptLength(rng), gc);
            for (int m = 0; m < members; ++m) {
                char name[64], desc[96];
                std::snprintf(name, sizeof name, "FAM%04d_%d", family, m + 1);
                std::snprintf(desc, sizeof desc, "paralog family %d, %.0f%% identity", family, identity * 100);
                // Each member keeps between the family identity and halfway to 1: with identity
                // 0.90 it keeps each base with probability 0.90 to 0.95, then gets up to three
                // indels.
                const double own = identity + (1.0 - identity) * 0.5 * rng.Uniform();
                genes.push_back({name, desc, Mutate(rng, ancestor, own, rng.Range(0, 3), gc)});
            }
            continue;
        }
        char name[64];
        // Numbered by list position, so single-copy numbers skip family slots: GENE00001, then
        // after a three-member family GENE00005.
        std::snprintf(name, sizeof name, "GENE%05d", static_cast<int>(genes.size()) + 1);
        genes.push_back({name, "single copy", RandomBases(rng, TranscriptLength(rng), gc)});
    }
    for (Gene& gene : genes) {
        std::string& s = gene.seq;
        // One roll per gene: below 0.06 a repeat, 0.06 to 0.12 a low-complexity stretch, 0.12 to
        // 0.14 a run of N, otherwise nothing.
        const double roll = rng.Uniform();
        if (roll < 0.06) {  // a shared repeat element
            const std::string& rep = repeats[rng.Next() % repeats.size()];
            Insert(s, static_cast<std::size_t>(rng.Range(0, static_cast<int>(s.size()))),
                   Mutate(rng, rep, 0.88 + 0.1 * rng.Uniform(), 1, 0.5));
        } else if (roll < 0.12) {  // low complexity: a microsatellite or a poly-A stretch
            std::string low;
            const int kind = rng.Range(0, 2);
            const int n = rng.Range(20, 60);
            // n copies of a unit of 1, 2 or 3 bases: 20 to 60 bases of A, 40 to 120 of CA or 60 to
            // 180 of GGC.
            for (int i = 0; i < n; ++i) low += kind == 0 ? "A" : (kind == 1 ? "CA" : "GGC");
            Insert(s, static_cast<std::size_t>(rng.Range(0, static_cast<int>(s.size()))), low);
        } else if (roll < 0.14) {  // a run of unknown bases
            Insert(s, static_cast<std::size_t>(rng.Range(0, static_cast<int>(s.size()))),
                   std::string(static_cast<std::size_t>(rng.Range(5, 40)), 'N'));
        }
    }
    std::string out;
    for (const Gene& gene : genes) {
        out += ">" + gene.name + " " + gene.desc + "\n";
        // Lines hold 60 bases and the last one holds the remainder; an empty sequence gives only
        // the header.
        for (std::size_t p = 0; p < gene.seq.size(); p += 60) out += gene.seq.substr(p, 60) + "\n";
    }
    return out;
}

}  // namespace mirovel::bench
