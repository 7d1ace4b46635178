#!/usr/bin/env bash
# Wall time of mirovel-mpi on a generated gene set with 1 and 2 ranks (one design thread per rank),
# and a check that every run wrote the same report; then `mirovel design` on as many threads as the
# largest cluster run had cores in all, and that run's efficiency against it (threaded time over
# cluster time, the goal being at least 90 %).
#   bench/mpi_bench.sh [BUILD_DIR] [SET]
# SET is S, M or L (mirovel-bench's sets, written by `mirovel-bench --write-sets`; default L) or a
# gene count (written by mirovel-mpi-geneset). RANKS (default "1 2"), THREADS (default 1) and
# EXTRA (more design options, e.g. --optimal) may be set in the environment.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
set_name="${2:-L}"
ranks="${RANKS:-1 2}"
threads="${THREADS:-1}"
extra="${EXTRA:-}"
mpi="$build/src/mpi/mirovel-mpi"
[ -x "$mpi" ] || { echo "mpi_bench: $mpi not built (is Open MPI installed?)" >&2; exit 1; }
if [ "$(id -u)" -eq 0 ]; then export OMPI_ALLOW_RUN_AS_ROOT=1 OMPI_ALLOW_RUN_AS_ROOT_CONFIRM=1; fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
case "$set_name" in
S | M | L)
    "$build/bench/mirovel-bench" --write-sets "$work" --sizes "$set_name" >/dev/null
    genes="$(ls "$work"/genes-"$set_name"*.fa)" ;;
*[!0-9]* | "")
    echo "mpi_bench: SET is S, M, L or a number of genes" >&2; exit 2 ;;
*)
    genes="$work/genes-$set_name.fa"
    "$build/src/mpi/mirovel-mpi-geneset" "$genes" "$set_name" ;;
esac

echo "mirovel-mpi on $(basename "$genes") ($(grep -c '>' "$genes") genes), $threads thread(s) per rank $extra"
printf '%-6s %-8s %10s %8s\n' ranks threads seconds speed-up
first=""
for np in $ranks; do
    start=$(date +%s.%N)
    # shellcheck disable=SC2086
    mpirun --oversubscribe -np "$np" "$mpi" design "$genes" -o "$work/report-$np.out" --threads "$threads" --quiet $extra 2>"$work/err-$np.txt" ||
        { echo "mpi_bench: the run with $np rank(s) failed:" >&2; cat "$work/err-$np.txt" >&2; exit 1; }
    end=$(date +%s.%N)
    seconds=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", b - a }')
    [ -n "$first" ] || first=$seconds
    printf '%-6s %-8s %10.2f %8.2f\n' "$np" "$threads" "$seconds" "$(awk -v a="$first" -v b="$seconds" 'BEGIN { print a / b }')"
    grep -av -e '^Creation Time	' -e '^Time Started	' -e '^Time Finished	' "$work/report-$np.out" >"$work/body-$np.txt"
    cmp -s "$work/body-$np.txt" "$work/body-${ranks%% *}.txt" ||
        { echo "mpi_bench: the report with $np rank(s) differs from the first run's" >&2; exit 1; }
done

# The threaded run with the cores of the largest cluster run.
last=${ranks##* }
cores=$((last * threads))
last_seconds=$seconds
start=$(date +%s.%N)
# shellcheck disable=SC2086
"$build/mirovel" design "$genes" -o "$work/report-threads.out" --threads "$cores" --quiet $extra 2>"$work/err-threads.txt" ||
    { echo "mpi_bench: the threaded run failed:" >&2; cat "$work/err-threads.txt" >&2; exit 1; }
end=$(date +%s.%N)
seconds=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", b - a }')
grep -av -e '^Creation Time	' -e '^Time Started	' -e '^Time Finished	' "$work/report-threads.out" >"$work/body-threads.txt"
cmp -s "$work/body-threads.txt" "$work/body-${ranks%% *}.txt" ||
    { echo "mpi_bench: the threaded report differs from the cluster runs'" >&2; exit 1; }
printf 'mirovel, %d threads: %.2f s; %d ranks x %d thread(s) reach %.0f %% of it\n' "$cores" "$seconds" "$last" "$threads" \
    "$(awk -v a="$seconds" -v b="$last_seconds" 'BEGIN { print 100 * a / b }')"
