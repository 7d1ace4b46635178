#!/usr/bin/env bash
# Takes screenshots of the desktop application under a virtual X server: the main window after a
# Design run on a small gene file (docs/mainwindow.png), the Settings dialog (docs/settings.png),
# and the results view after a run on examples/genes.fa: the probe table (docs/results-table.png),
# the gene map of a gene with group probes (docs/results-map.png) and the Tm and GC histograms
# (docs/results-histograms.png).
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
echo "wrote $root/docs/mainwindow.png, settings.png, results-table.png, results-map.png and results-histograms.png"
