#include "TranscriptSet.h"
#include "SplitMix.h"

#include <algorithm>

namespace mirovel::bench {
namespace {

std::string RandomText(Rng& rng, int n) {
    static const char kBases[] = "ACGT";
    std::string text(static_cast<std::size_t>(n), 'A');
    for (char& c : text) c = kBases[rng.Next() % 4];
    return text;
}

std::string Mutated(Rng& rng, const std::string& text, double dShare) {
    static const char kBases[] = "ACGT";
    std::string out = text;
    for (char& c : out)
        if (rng.Uniform() < dShare) {
            char b;
            do b = kBases[rng.Next() % 4]; while (b == c);
            c = b;
        }
    return out;
}

// A gene's parts: exons with the introns after them, and an alternative last exon.
struct GeneParts {
    std::vector<std::string> vExons;
    std::vector<std::string> vIntrons;  // after exon i (the last one unused)
    std::string strAltLast;
};

GeneParts RandomParts(Rng& rng) {
    GeneParts parts;
    const int nExons = rng.Range(3, 7);
    for (int e = 0; e < nExons; ++e) {
        parts.vExons.push_back(RandomText(rng, e == 0 ? rng.Range(150, 300) : rng.Range(60, 260)));
        parts.vIntrons.push_back(RandomText(rng, rng.Range(60, 200)));
    }
    parts.strAltLast = RandomText(rng, rng.Range(80, 250));
    return parts;
}

GeneParts MutatedParts(Rng& rng, const GeneParts& from, double dShare) {
    GeneParts parts;
    for (const std::string& exon : from.vExons) parts.vExons.push_back(Mutated(rng, exon, dShare));
    for (const std::string& intron : from.vIntrons) parts.vIntrons.push_back(Mutated(rng, intron, dShare));
    parts.strAltLast = Mutated(rng, from.strAltLast, dShare);
    return parts;
}

}  // namespace

TranscriptSet MakeTranscriptSet(const TranscriptSetShape& shape) {
    Rng rng(shape.iSeed);
    TranscriptSet set;
    GeneParts family;
    int nFamilyLeft = 0;
    for (int g = 1; g <= shape.nGenes; ++g) {
        GeneratedGene gene;
        gene.strName = "G" + std::to_string(g);
        GeneParts parts;
        if (nFamilyLeft > 0) {
            parts = MutatedParts(rng, family, shape.dParalogChange);
            gene.bParalog = true;
            set.vGenes.back().bParalog = true;
            --nFamilyLeft;
        } else {
            parts = RandomParts(rng);
            if (rng.Uniform() < shape.dFamilyShare) {
                family = parts;
                nFamilyLeft = rng.Range(1, 2);
            }
        }
        const int nExons = static_cast<int>(parts.vExons.size());
        // Each transcript: which exons it skips, whether it ends in the alternative last exon,
        // which intron it retains (-1 none).
        struct Plan {
            std::vector<bool> vSkip;
            bool bAltEnd = false;
            int iRetained = -1;
        };
        // 1 to 6, the smaller counts more often (about 2.5 on average, as in annotated genomes).
        const int nTranscripts = 1 + std::min(rng.Range(0, 5), rng.Range(0, 5));
        std::vector<Plan> vPlans;
        for (int t = 0; t < nTranscripts; ++t) {
            Plan plan;
            plan.vSkip.assign(static_cast<std::size_t>(nExons), false);
            if (t > 0) {
                switch (rng.Range(0, 2)) {
                    case 0: plan.vSkip[static_cast<std::size_t>(rng.Range(1, nExons - 2))] = true; break;
                    case 1: plan.bAltEnd = true; break;
                    default: plan.iRetained = rng.Range(0, nExons - 2); break;
                }
            }
            vPlans.push_back(plan);
        }
        for (int e = 0; e < nExons; ++e) {
            bool bEverywhere = true;
            for (const Plan& plan : vPlans)
                bEverywhere = bEverywhere && !plan.vSkip[static_cast<std::size_t>(e)] && !(e == nExons - 1 && plan.bAltEnd);
            if (bEverywhere) {
                gene.strConstitutive += parts.vExons[static_cast<std::size_t>(e)];
                gene.vConstitutiveStretches.push_back(parts.vExons[static_cast<std::size_t>(e)]);
            }
        }
        for (int t = 0; t < nTranscripts; ++t) {
            const Plan& plan = vPlans[static_cast<std::size_t>(t)];
            std::string sequence;
            for (int e = 0; e < nExons; ++e) {
                if (plan.vSkip[static_cast<std::size_t>(e)]) continue;
                const bool bLast = e == nExons - 1;
                sequence += bLast && plan.bAltEnd ? parts.strAltLast : parts.vExons[static_cast<std::size_t>(e)];
                if (e == plan.iRetained) sequence += parts.vIntrons[static_cast<std::size_t>(e)];
            }
            set.vTranscripts.push_back(
                GeneratedTranscript{"T" + std::to_string(g) + "_" + std::to_string(t + 1), gene.strName, sequence});
        }
        set.vGenes.push_back(std::move(gene));
    }
    // Transcripts of neighbouring genes interleave in the file, as annotation files often list
    // them: every second gene's last transcript moves after the next gene's first one.
    for (std::size_t i = 1; i + 1 < set.vTranscripts.size(); ++i) {
        if (set.vTranscripts[i].strGene != set.vTranscripts[i + 1].strGene && (i % 2) == 0)
            std::swap(set.vTranscripts[i], set.vTranscripts[i + 1]);
    }
    return set;
}

std::string TranscriptSetFasta(const TranscriptSet& set) {
    std::string text;
    for (const GeneratedTranscript& t : set.vTranscripts) {
        text += ">" + t.strName + " gene:" + t.strGene + "\n";
        for (std::size_t i = 0; i < t.strSequence.size(); i += 60) text += t.strSequence.substr(i, 60) + "\n";
    }
    return text;
}

std::string TranscriptSetMap(const TranscriptSet& set) {
    std::string text = "# transcript\tgene\n";
    for (const GeneratedTranscript& t : set.vTranscripts) text += t.strName + "\t" + t.strGene + "\n";
    return text;
}

}  // namespace mirovel::bench
