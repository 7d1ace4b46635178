#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test; installs the build into a temporary prefix
# and builds the library example against the installed package; then runs the engine tests again
# in a build with AddressSanitizer and UndefinedBehaviorSanitizer; builds everything with clang as
# well (warnings are errors there) and runs each libFuzzer harness for 30 seconds.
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

stage "Engine tests under AddressSanitizer and UndefinedBehaviorSanitizer"
cmake -S "$root" -B "$root/build-sanitize" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMIROVEL_SANITIZE=ON \
      -DMIROVEL_BUILD_UI=OFF -DMIROVEL_BUILD_BENCH=OFF >/dev/null
cmake --build "$root/build-sanitize" -j"$(nproc)" --target mirovel_tests mirovel mirovel-library-example
(cd "$root/build-sanitize" && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
   ctest --output-on-failure -j"$(nproc)")

if command -v clang++ >/dev/null; then
  stage "clang build (warnings are errors) and the pinned reports"
  CC=clang CXX=clang++ cmake -S "$root" -B "$root/build-clang" -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS=-Werror \
        -DMIROVEL_BUILD_BENCH=OFF >/dev/null
  cmake --build "$root/build-clang" -j"$(nproc)"
  (cd "$root/build-clang" && ctest --output-on-failure -j"$(nproc)" -R 'PinnedReport|LibraryExample')

  stage "Fuzz harnesses, 30 seconds each (a finding fails the run)"
  mkdir -p "$root/build-fuzz"
  for harness in FuzzGeneFile FuzzGeneMap FuzzOptions FuzzProbeSet FuzzDesign; do
    log="$root/build-fuzz/$harness.log"
    "$root/scripts/fuzz.sh" "$harness" 0.5 >"$log" 2>&1 || {
      tail -n 60 "$log"
      echo "Fuzz harness $harness found a fault (input kept in build-fuzz/findings/$harness/)"
      exit 1
    }
    echo "$harness: $(grep -E '^Done [0-9]+ runs' "$log" || echo 'ran')"
  done
else
  stage "clang++ not found: the clang build and the fuzz harnesses are skipped"
fi
stage "Done"
