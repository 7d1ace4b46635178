#!/usr/bin/env bash
# Runs one libFuzzer harness for a number of minutes: scripts/fuzz.sh HARNESS MINUTES (0.5: 30 s).
# HARNESS is one of FuzzGeneFile, FuzzGeneMap, FuzzOptions, FuzzProbeSet, FuzzDesign (tests/fuzz/). The harnesses
# are built with clang in build-fuzz (or $MIROVEL_FUZZ_BUILD); the inputs found grow a working
# corpus there, seeded from tests/fuzz/corpus/HARNESS. A finding stops the run with a non-zero
# status; the input that caused it is kept in the build folder's findings/ and its path printed.
# scripts/fuzz.sh --build builds every harness and runs none. With MIROVEL_FUZZ_BUILT=1 the
# harness is run as built, without a build step (for runs side by side in one build folder).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
harnesses="FuzzGeneFile FuzzGeneMap FuzzOptions FuzzProbeSet FuzzDesign"
if [ $# -eq 1 ] && [ "$1" = "--build" ]; then
  harness="--build"
elif [ $# -eq 2 ]; then
  harness="$1"
  minutes="$2"
  if [ ! -d "$root/tests/fuzz/corpus/$harness" ]; then
    echo "$0: no harness named $harness (see tests/fuzz/)" >&2
    exit 2
  fi
else
  echo "usage: $0 HARNESS MINUTES | $0 --build" >&2
  exit 2
fi
if ! command -v clang++ >/dev/null; then
  echo "$0: the fuzz harnesses need clang++ (scripts/setup.sh installs it)" >&2
  exit 2
fi
build="${MIROVEL_FUZZ_BUILD:-$root/build-fuzz}"
if [ "${MIROVEL_FUZZ_BUILT:-0}" != 1 ]; then
  CC=clang CXX=clang++ cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMIROVEL_FUZZ=ON \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -gline-tables-only -DNDEBUG" \
    -DMIROVEL_BUILD_UI=OFF -DMIROVEL_BUILD_BENCH=OFF -DMIROVEL_BUILD_TESTS=OFF >/dev/null
  if [ "$harness" = "--build" ]; then
    # shellcheck disable=SC2086
    cmake --build "$build" -j"$(nproc)" --target $harnesses >/dev/null
    exit 0
  fi
  cmake --build "$build" -j"$(nproc)" --target "$harness" >/dev/null
fi
corpus="$build/corpus/$harness"
findings="$build/findings/$harness"
mkdir -p "$corpus" "$findings"
seconds="$(awk -v m="$minutes" 'BEGIN { printf "%d", m * 60 }')"
echo "== $harness for $minutes min (corpus $corpus) =="
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  "$build/tests/fuzz/$harness" -max_total_time="$seconds" -print_final_stats=1 -timeout=60 -rss_limit_mb=4096 \
  -artifact_prefix="$findings/" "$corpus" "$root/tests/fuzz/corpus/$harness"
