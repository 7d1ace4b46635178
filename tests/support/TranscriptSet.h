// Deterministic generator of a transcriptome-like gene file: genes of 1 to 6 transcripts built
// from shared and alternative exons, alternative ends and retained introns, and paralog families
// across genes (a gene's exons copied into the next genes with a few substitutions). The same
// shape gives the same set on every platform.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace mirovel::bench {

struct TranscriptSetShape {
    int nGenes = 100;
    std::uint64_t iSeed = 20261215;
    double dFamilyShare = 0.2;  // chance that a gene starts a paralog family (of 2 or 3 genes)
    double dParalogChange = 0.04;  // share of a paralog's bases substituted
};

struct GeneratedTranscript {
    std::string strName;  // "T<gene>_<k>"
    std::string strGene;  // "G<gene>"
    std::string strSequence;
};

struct GeneratedGene {
    std::string strName;
    bool bParalog = false;        // in a family of near-identical genes
    std::string strConstitutive;  // the bases every transcript of the gene holds (its first exon and those no transcript skips)
    std::vector<std::string> vConstitutiveStretches;  // each constitutive exon on its own
};

struct TranscriptSet {
    std::vector<GeneratedTranscript> vTranscripts;  // genes' transcripts interleaved in file order
    std::vector<GeneratedGene> vGenes;
};

TranscriptSet MakeTranscriptSet(const TranscriptSetShape& shape);

// The set as a gene file (">T1_1 gene:G1") and as a two-column map ("T1_1\tG1").
std::string TranscriptSetFasta(const TranscriptSet& set);
std::string TranscriptSetMap(const TranscriptSet& set);

}  // namespace mirovel::bench
