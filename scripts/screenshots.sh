#!/usr/bin/env bash
# Takes screenshots of the desktop application under a virtual X server: the main window after a
# Design run on a small gene file (docs/mainwindow.png), the Settings dialog (docs/settings.png),
# and the results view after a run on examples/genes.fa: the probe table (docs/results-table.png),
# the gene map of a gene with group probes (docs/results-map.png) and the Tm and GC histograms
# (docs/results-histograms.png); and the probe table of a run with a gene map
# (docs/results-transcripts.png).
#
# Debian packages: cmake g++ make qt6-base-dev qt6-qpa-plugins libgtest-dev xvfb xauth fonts-dejavu-core
# (libgtest-dev only because the top-level configure looks for GoogleTest).
#
# Usage: scripts/screenshots.sh [BUILD_DIR]   (default: build-ui; configured and built when needed)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-ui}
gui=$build/src/ui/mirovel-gui

if [[ ! -x $gui ]]; then
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMIROVEL_BUILD_UI=ON
fi
cmake --build "$build" --target mirovel-gui -j"$(nproc)"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cat > "$work/genes.txt" <<'GENES'
>geneA
ATGCGTACGTTAGCCTAGGCTAACGTTGCAGTCCGATGCAATGCGTTAGCATGCCGATAGCTAGGATCCAGT
>geneB
TTGACCGATGCATGCAAGTCGATCGGATCGATTACGGCTAGCTAGGCATCGATCGGCTAAGCTTGCATGCCA
>geneC
GGCATCGATGCTAGCTAGCCGATCGATGCATCGTAGCTAGCTAGGCATGCATCGATCGTAGCTAGCATGCAT
GENES
cp "$root/examples/genes.fa" "$work/genes.fa"

mkdir -p "$root/docs"
# A private settings folder, so the recent-file list of the user stays as it is.
run() {
  XDG_CONFIG_HOME="$work/config" QT_QPA_PLATFORM=xcb \
    xvfb-run -a -s "-screen 0 1280x1024x24" "$gui" "$@"
}
run "$work/genes.txt" --design \
  --screenshot "$root/docs/mainwindow.png" --screenshot-settings "$root/docs/settings.png"
run "$work/genes.fa" --design \
  --screenshot-table "$root/docs/results-table.png" --screenshot-map "$root/docs/results-map.png" \
  --screenshot-histogram "$root/docs/results-histograms.png"
# Genes of two and three transcripts made of shared and alternative exons, with their gene map: the
# probe table then lists genes and the share of their transcripts holding each probe.
python3 - "$work" <<'PY'
import random, sys
rng = random.Random(7)
exon = lambda n: "".join(rng.choice("ACGT") for _ in range(n))
with open(sys.argv[1] + "/transcripts.fa", "w") as fa, open(sys.argv[1] + "/transcripts.map", "w") as tsv:
    for g in range(1, 7):
        exons = [exon(rng.randint(120, 400)) for _ in range(4)]
        picks = [[0, 1, 2, 3], [0, 2, 3], [0, 1, 3]][: 2 + g % 2]
        for t, pick in enumerate(picks, 1):
            fa.write(f">GENE{g}-T{t}\n" + "".join(exons[i] for i in pick) + "\n")
            tsv.write(f"GENE{g}-T{t}\tGENE{g}\n")
PY
run "$work/transcripts.fa" --gene-map "$work/transcripts.map" --design \
  --screenshot-table "$root/docs/results-transcripts.png"
echo "wrote $root/docs/mainwindow.png, settings.png, results-table.png, results-map.png, results-histograms.png and results-transcripts.png"
