#!/usr/bin/env bash
# Regenerates the stored reports under tests/data/ that tests/PinnedReport_test.cpp compares with,
# from the built command-line program. Run it only when a change of the report is intended (a new
# column, a changed rule or default), then review `git diff tests/data/` before committing: that
# diff is the change every user of the program will see. Never run it to silence a failing test
# whose change nobody meant.
# Usage: scripts/pin_reports.sh [BUILD_DIR]   (default: the source folder's build/)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
cli="$build/mirovel"
[[ -x "$cli" ]] || { echo "no program at $cli; build the target mirovel first" >&2; exit 1; }

scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT

# pin STORED_FILE [OPTIONS...]: the report with the three time lines cut after their tab, as the
# tests' WithoutTimes does (the line's '\r' goes with the time). The program runs from the source
# folder with a relative gene-file path, because the report names the path as given.
pin() {
    local stored="$1"
    shift
    (cd "$root" && "$cli" design examples/genes.fa -o "$scratch/report.out" --quiet --threads 2 "$@" >/dev/null)
    LC_ALL=C sed -E 's/^(Creation Time|Time Started|Time Finished)\t.*/\1\t/' "$scratch/report.out" \
        >"$root/tests/data/$stored"
    echo "wrote tests/data/$stored"
}

# Keep in step with kPinnedCases in tests/PinnedReport_test.cpp.
pin genes.fa.screened.out
pin genes.fa.exhaustive.out --optimal
pin genes.fa.sequences-16-30.out --sequences 16 30
