#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test; installs the build into a temporary prefix
# and builds the library example against the installed package; makes the Debian package and runs
# it; then builds everything again with clang under AddressSanitizer and UndefinedBehaviorSanitizer
# (warnings are errors there) and runs every test in that build; last, runs each libFuzzer harness
# for 30 seconds.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
# Each stage's title gives the seconds since the start, so a log shows where the time goes.
stage() { echo "== $1 == (at ${SECONDS} s)"; }
stage "Set-up"
"$root/scripts/setup.sh"
stage "Build"
"$root/scripts/build.sh"
stage "Tests"
(cd "$root/build" && ctest --output-on-failure -j"$(nproc)")

stage "Installed package: programs and the library example built against it"
prefix="$(mktemp -d)"
trap 'rm -rf "$prefix"' EXIT
cmake --install "$root/build" --prefix "$prefix/usr" >/dev/null
for program in mirovel mirovel-gui mirovel-mpi; do
  [ -x "$prefix/usr/bin/$program" ] && "$prefix/usr/bin/$program" --version
done
cmake -S "$root/examples" -B "$prefix/example" -DCMAKE_PREFIX_PATH="$prefix/usr" >/dev/null
cmake --build "$prefix/example" -j"$(nproc)" >/dev/null
"$prefix/example/library-example" "$root/examples/genes.fa"

stage "Debian package: the programs and the Python module run from the unpacked package; lintian"
rm -f "$root"/build/mirovel_*.deb
(cd "$root/build" && cpack -G DEB >/dev/null)
deb="$(ls "$root"/build/mirovel_*.deb)"
dpkg -x "$deb" "$prefix/deb"
"$prefix/deb/usr/bin/mirovel" --version
"$prefix/deb/usr/bin/mirovel" design "$root/examples/genes.fa" -o "$prefix/deb.out" --quiet --threads 2
"$root/build/mirovel" design "$root/examples/genes.fa" -o "$prefix/build.out" --quiet --threads 2
cmp <(grep -v '^Time \|^Creation Time' "$prefix/deb.out") <(grep -v '^Time \|^Creation Time' "$prefix/build.out")
if [ -d "$prefix/deb/usr/lib/python3/dist-packages" ]; then
  (cd "$prefix" && PYTHONPATH="$prefix/deb/usr/lib/python3/dist-packages" /usr/bin/python3 -c \
    "import sys, mirovel; r = mirovel.design(sys.argv[1], threads=2); print('python: import mirovel,', len(r.probes), 'probes')" \
    "$root/examples/genes.fa")
fi
lintian --fail-on error "$deb"
echo "$(basename "$deb"): lintian reports no error"

if command -v clang++ >/dev/null; then
  # One clang tree serves the sanitizers and clang's warnings: every program and test (the desktop
  # app's too) built with clang, warnings as errors, under AddressSanitizer (leaks included) and
  # UndefinedBehaviorSanitizer; every test runs there, the pinned reports among them. Line tables
  # are enough for the sanitizers' stack traces and build much faster than full debug information.
  stage "clang build under AddressSanitizer and UndefinedBehaviorSanitizer (warnings are errors); every test"
  CC=clang CXX=clang++ cmake -S "$root" -B "$root/build-sanitize" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -gline-tables-only -DNDEBUG" -DCMAKE_CXX_FLAGS=-Werror \
        -DMIROVEL_SANITIZE=ON -DMIROVEL_BUILD_BENCH=OFF >/dev/null
  cmake --build "$root/build-sanitize" -j"$(nproc)"
  (cd "$root/build-sanitize" && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
     ctest --output-on-failure -j"$(nproc)")

  # The harnesses are built once, then run side by side, one per core, 30 seconds each.
  stage "Fuzz harnesses, 30 seconds each (a finding fails the run)"
  harnesses="FuzzGeneFile FuzzGeneMap FuzzOptions FuzzProbeSet FuzzDesign"
  "$root/scripts/fuzz.sh" --build
  mkdir -p "$root/build-fuzz"
  # shellcheck disable=SC2086
  if ! printf '%s\n' $harnesses | MIROVEL_FUZZ_BUILT=1 xargs -P "$(nproc)" -I{} \
         sh -c '"$1" {} 0.5 >"$2/{}.log" 2>&1' sh "$root/scripts/fuzz.sh" "$root/build-fuzz"; then
    for harness in $harnesses; do
      log="$root/build-fuzz/$harness.log"
      if ! grep -qE '^Done [0-9]+ runs' "$log"; then
        tail -n 60 "$log"
        echo "Fuzz harness $harness found a fault (input kept in build-fuzz/findings/$harness/)"
      fi
    done
    exit 1
  fi
  for harness in $harnesses; do
    echo "$harness: $(grep -E '^Done [0-9]+ runs' "$root/build-fuzz/$harness.log")"
  done
else
  # Without clang: the sanitizers with gcc; the clang warnings and the fuzz harnesses are skipped.
  stage "Engine tests under AddressSanitizer and UndefinedBehaviorSanitizer (gcc: clang++ not found)"
  cmake -S "$root" -B "$root/build-sanitize" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMIROVEL_SANITIZE=ON \
        -DMIROVEL_BUILD_UI=OFF -DMIROVEL_BUILD_BENCH=OFF >/dev/null
  cmake --build "$root/build-sanitize" -j"$(nproc)" --target mirovel_tests mirovel mirovel-library-example
  (cd "$root/build-sanitize" && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
     ctest --output-on-failure -j"$(nproc)")
  stage "clang++ not found: the clang build and the fuzz harnesses are skipped"
fi
stage "Done"
