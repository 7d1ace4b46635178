#!/usr/bin/env bash
# The example workflow on two small gene files (one plain, one compressed): each gets its report,
# probe files and audit, and a check table against a newer gene file that equals `mirovel check`
# run by hand; a second run has nothing left to do.
set -euo pipefail
mirovel="$1"
source="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/genes"
awk '/^>/ { n++ } n <= 15' "$source/examples/genes.fa" > "$work/genes/first.fa"
awk '/^>/ { n++ } n > 15' "$source/examples/genes.fa" | gzip -n > "$work/genes/second.fa.gz"
cp "$source/examples/genes.fa" "$work/newer.fa"

run() {
  snakemake -s "$source/examples/workflow/Snakefile" --cores 2 --directory "$work" --quiet "$@" \
    --config genes="$work/genes" newer="$work/newer.fa" out="$work/results" mirovel="$mirovel"
}
run

for name in first second; do
  for file in report.txt probes.tsv probes.fa audit.tsv check.tsv; do
    [ -s "$work/results/$name/$file" ] || { echo "missing or empty: results/$name/$file"; exit 1; }
  done
  [ "$(tail -n +2 "$work/results/$name/probes.tsv" | wc -l)" -gt 0 ] || { echo "no probe for $name"; exit 1; }
  "$mirovel" check "$work/results/$name/probes.tsv" "$work/newer.fa" -o "$work/by-hand.tsv" --quiet
  cmp "$work/by-hand.tsv" "$work/results/$name/check.tsv"
done

# Everything is up to date: a dry run lists no job.
if run --dry-run 2>&1 | grep -q "^rule "; then
  echo "a second run would run jobs again"
  exit 1
fi
echo "workflow: 2 gene files designed and checked"
