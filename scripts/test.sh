#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test; installs the build into a temporary prefix
# and builds the library example against the installed package; then runs the engine tests again
# in a build with AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/setup.sh"
"$root/scripts/build.sh"
(cd "$root/build" && ctest --output-on-failure -j"$(nproc)")

echo "== Installed package: programs and the library example built against it =="
prefix="$(mktemp -d)"
trap 'rm -rf "$prefix"' EXIT
cmake --install "$root/build" --prefix "$prefix/usr" >/dev/null
for program in mirovel mirovel-gui mirovel-mpi; do
  [ -x "$prefix/usr/bin/$program" ] && "$prefix/usr/bin/$program" --version
done
cmake -S "$root/examples" -B "$prefix/example" -DCMAKE_PREFIX_PATH="$prefix/usr" >/dev/null
cmake --build "$prefix/example" -j"$(nproc)" >/dev/null
"$prefix/example/library-example" "$root/examples/genes.fa"

echo "== Engine tests under AddressSanitizer and UndefinedBehaviorSanitizer =="
cmake -S "$root" -B "$root/build-sanitize" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMIROVEL_SANITIZE=ON \
      -DMIROVEL_BUILD_UI=OFF -DMIROVEL_BUILD_BENCH=OFF >/dev/null
cmake --build "$root/build-sanitize" -j"$(nproc)" --target mirovel_tests mirovel mirovel-library-example
(cd "$root/build-sanitize" && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
   ctest --output-on-failure -j"$(nproc)")
