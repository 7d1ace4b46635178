#!/usr/bin/env bash
# Installs what is missing, builds, and designs probes for the bundled example gene file.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/setup.sh"
"$root/scripts/build.sh"
"$root/build/mirovel" design "$root/examples/genes.fa"
echo "Report: $root/examples/genes.fa.out"
