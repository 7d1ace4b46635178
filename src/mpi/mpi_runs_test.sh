#!/usr/bin/env bash
# Whole cluster runs under mpirun, against `mirovel design` on the same generated gene file.
#   mpi_runs_test.sh CASE MPIRUN MIROVEL MIROVEL_MPI GENESET WORKDIR
# same-report-N: the report (time texts aside), the audit, the probe file and the messages equal
#              mirovel's for 1, 2 and 3
#              ranks and several thread counts, in configuration N: 1 screened variant with groups,
#              2 screened without, 3 exhaustive with groups, 4 exhaustive without, on a range, 5 screened
#              with groups under hybridisation conditions, antisense, with added sequences, 6 screened
#              with groups, the kept probes verified (--verify) and the probe file cut to a budget and
#              filled with copies.
# gene-map:    with a gene map (each two neighbouring genes the transcripts of one gene) the
#              report, audit and probe file equal mirovel's on 2 ranks.
# dying-rank:  a rank that dies mid-pass ends the run with a non-zero status, a message (rank 0's
#              or the launcher's), and the previous report untouched (no temporary report left
#              behind).
# bad-message: a cut message from a rank does the same.
# bad-input:   a bad option or an unreadable gene file is reported once, by rank 0.
# resume:      rank 0 killed with SIGKILL at points of both passes, then the run started again on
#              another number of ranks and threads with the same --checkpoint folder: the report
#              equals mirovel's; a journal of other options is refused once, with exit status 2.
set -u
case_name=$1 mpirun=$2 mirovel=$3 mirovel_mpi=$4 geneset=$5 work=$6
export OMPI_ALLOW_RUN_AS_ROOT=1 OMPI_ALLOW_RUN_AS_ROOT_CONFIRM=1
# Called by an absolute path, Open MPI's mpirun takes its folder's parent as --prefix (refused
# when that is "/"); call it by name from its folder instead.
PATH="$(dirname "$mpirun"):$PATH" && mpirun=$(basename "$mpirun")
rm -rf "$work" && mkdir -p "$work" && cd "$work" || exit 1
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
report_body() { grep -av -e '^Creation Time	' -e '^Time Started	' -e '^Time Finished	' "$1"; }
run_mpi() {  # ranks, then mirovel-mpi arguments
    local np=$1; shift
    "$mpirun" --oversubscribe -np "$np" "$mirovel_mpi" "$@"
}

"$geneset" genes.fa 48 20261212 || exit 1

case $case_name in
same-report-[1-6])
    # configuration: flags; the thread counts used for 1, 2 and 3 ranks
    configs=("--suboptimal --clustering-groups|2 1 2"
             "--suboptimal --no-clustering-groups|1 2 1"
             "--optimal --clustering-groups|1 1 2"
             "--optimal --no-clustering-groups --sequences 5 40|2 1 1"
             "--suboptimal --clustering-groups --sodium 150 --magnesium 2 --formamide 20 --probe-strand antisense --probe-prefix TTTTTACGCT --probe-suffix AGGCTAGC|1 2 2"
             "--suboptimal --clustering-groups --verify --probe-budget 1000 --fill replicate|1 2 2")
    for config in "${configs[@]:$((${case_name##*-} - 1)):1}"; do
        flags=${config%%|*} threads=(${config##*|})
        # shellcheck disable=SC2086
        "$mirovel" design genes.fa -o ref.out --audit ref.audit --probes ref.tsv --threads 1 --quiet --verbose $flags 2> ref.err || fail "mirovel $flags"
        for np in 1 2 3; do
            t=${threads[$((np - 1))]}
            # shellcheck disable=SC2086
            if ! run_mpi "$np" design genes.fa -o mpi.out --audit mpi.audit --probes mpi.tsv --threads "$t" --quiet --verbose $flags 2> mpi.err; then
                fail "mirovel-mpi -np $np --threads $t $flags exited with $?"; cat mpi.err; continue
            fi
            cmp -s <(report_body ref.out) <(report_body mpi.out) || { fail "report differs: -np $np --threads $t $flags"; diff <(report_body ref.out) <(report_body mpi.out) | head -20; }
            [ "$(wc -l < ref.out)" -eq "$(wc -l < mpi.out)" ] || fail "line count differs: -np $np $flags"
            cmp -s ref.audit mpi.audit || { fail "audit differs: -np $np --threads $t $flags"; diff ref.audit mpi.audit | head -10; }
            cmp -s ref.tsv mpi.tsv || fail "probe file differs: -np $np --threads $t $flags"
            cmp -s ref.err mpi.err || { fail "messages differ: -np $np --threads $t $flags"; diff ref.err mpi.err | head -10; }
            echo "ok: -np $np --threads $t $flags ($(grep -c . mpi.out) lines)"
        done
    done
    ;;
gene-map)
    grep '^>' genes.fa | cut -c2- | awk '{ print $1 "\tGENE" int((NR - 1) / 2) }' > map.tsv
    "$mirovel" design genes.fa -o ref.out --audit ref.audit --probes ref.tsv --threads 1 --quiet --gene-map map.tsv || fail "mirovel --gene-map"
    if run_mpi 2 design genes.fa -o mpi.out --audit mpi.audit --probes mpi.tsv --threads 1 --quiet --gene-map map.tsv; then
        cmp -s <(report_body ref.out) <(report_body mpi.out) || { fail "report differs with a gene map"; diff <(report_body ref.out) <(report_body mpi.out) | head -20; }
        cmp -s ref.audit mpi.audit || fail "audit differs with a gene map"
        cmp -s ref.tsv mpi.tsv || fail "probe file differs with a gene map"
        grep -q '^GENE0	' ref.out || fail "the report lists no gene of the map"
        echo "ok: -np 2 --gene-map ($(grep -c . mpi.out) lines)"
    else
        fail "mirovel-mpi -np 2 --gene-map exited with $?"
    fi
    ;;
dying-rank | bad-message)
    printf 'previous report\n' > genes.fa.out
    cp genes.fa.out previous.out
    fault=die:2
    [ "$case_name" = dying-rank ] || fault=garble:3
    MIROVEL_MPI_TEST_FAULT=$fault run_mpi 3 design genes.fa --threads 1 --quiet > out.txt 2> err.txt
    status=$?
    [ "$status" -ne 0 ] || fail "fault $fault left exit status 0"
    cmp -s genes.fa.out previous.out || fail "the previous report was changed"
    leftovers=$(ls genes.fa.out.?????? 2>/dev/null)
    [ -z "$leftovers" ] || fail "temporary report left behind: $leftovers"
    if [ "$case_name" = bad-message ]; then
        grep -q 'mirovel-mpi: ' err.txt || fail "no message from mirovel-mpi"
    else
        # Open MPI's mpirun follows its SIGTERM to the other ranks with SIGKILL within
        # milliseconds, so rank 0's own message may not get out; the launcher's names the rank.
        grep -q -e 'mirovel-mpi: ' -e 'rank 1 .*exited on signal' err.txt || fail "no message names the stop"
    fi
    echo "exit status $status; messages:"; cat err.txt
    ;;
bad-input)
    run_mpi 3 design genes.fa --threads 1 --quiet --probe-length 5000 > out.txt 2> err.txt
    status=$?
    [ "$status" -eq 2 ] || fail "bad option: exit status $status, not 2"
    [ "$(grep -c -e '--probe-length' err.txt)" -eq 1 ] || { fail "bad option not reported exactly once"; cat err.txt; }
    run_mpi 3 design missing.fa --threads 1 --quiet > out.txt 2> err2.txt
    status=$?
    [ "$status" -eq 1 ] || fail "missing gene file: exit status $status, not 1"
    [ "$(grep -c 'File Open Failed' err2.txt)" -eq 1 ] || { fail "missing gene file not reported exactly once"; cat err2.txt; }
    [ ! -e missing.fa.out ] || fail "a report was written for a missing gene file"
    ;;
resume)
    "$mirovel" design genes.fa -o ref.out --threads 1 --quiet || fail "mirovel"
    # A whole journaled run gives the report, and the journal's size to aim the kills at; a run
    # without groups the size of the unique pass's part (the records are compressed, so the sizes
    # of two runs differ by a few bytes).
    run_mpi 2 design genes.fa -o whole.out --threads 1 --quiet --checkpoint whole --checkpoint-interval 0 || fail "journaled run"
    cmp -s <(report_body ref.out) <(report_body whole.out) || fail "the journaled run's report differs"
    run_mpi 2 design genes.fa -o unique.out --threads 1 --quiet --no-clustering-groups --checkpoint unique \
        --checkpoint-interval 0 || fail "journaled run without groups"
    full=$(stat -c %s whole/journal) unique=$(stat -c %s unique/journal)
    for target in $((unique / 20)) $((unique / 2)) $((unique + (full - unique) / 4)) $((unique + (full - unique) * 3 / 4)); do
        rm -rf ck
        "$mpirun" --oversubscribe -np 2 "$mirovel_mpi" design genes.fa -o mpi.out --threads 1 --quiet \
            --checkpoint ck --checkpoint-interval 0 2> killed.err &
        launcher=$!
        while kill -0 "$launcher" 2>/dev/null && [ "$(stat -c %s ck/journal 2>/dev/null || echo 0)" -lt "$target" ]; do
            sleep 0.005
        done
        rank0=""
        for pid in $(ps -o pid= --ppid "$launcher" 2>/dev/null); do
            tr '\0' '\n' < "/proc/$pid/environ" 2>/dev/null | grep -qx 'OMPI_COMM_WORLD_RANK=0' && rank0=$pid
        done
        if [ -z "$rank0" ]; then
            fail "the run ended before it could be killed at $target journal bytes"; wait "$launcher"; continue
        fi
        kill -KILL "$rank0"
        wait "$launcher" && fail "the killed run ended with status 0"
        kept=$(stat -c %s ck/journal)
        run_mpi 3 design genes.fa -o mpi.out --threads 2 --checkpoint ck 2> resume.err || { fail "resumed run ($target bytes)"; cat resume.err; }
        grep -q '^Resuming from ck/journal: ' resume.err || fail "no resume note ($target bytes)"
        cmp -s <(report_body ref.out) <(report_body mpi.out) || { fail "resumed report differs ($target bytes)"; diff <(report_body ref.out) <(report_body mpi.out) | head -10; }
        echo "ok: killed at $kept of $full journal bytes; $(grep '^Resuming' resume.err)"
    done
    run_mpi 2 design genes.fa -o other.out --threads 1 --quiet --checkpoint ck --probe-length 40 > out.txt 2> err.txt
    status=$?
    [ "$status" -eq 2 ] || fail "another run's journal: exit status $status, not 2"
    [ "$(grep -c 'holds the journal of another run' err.txt)" -eq 1 ] || { fail "another run's journal not refused exactly once"; cat err.txt; }
    [ ! -e other.out ] || fail "a report was written from another run's journal"
    ;;
*)
    echo "unknown case $case_name"; exit 2 ;;
esac
[ "$failures" -eq 0 ] && echo PASSED || { echo "$failures failure(s)"; exit 1; }
