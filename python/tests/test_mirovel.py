"""The Python module against the command line of the same build: the same files, the same
refusals, the same check table and melting temperatures; stopping a run; data frames."""
import csv
import gzip
import io
import os
import signal
import subprocess
import threading
import time

import pytest

import mirovel

CLI = os.environ.get("MIROVEL_CLI", "mirovel")
SOURCE = os.environ.get("MIROVEL_SOURCE_DIR", os.path.join(os.path.dirname(__file__), "..", ".."))
GENES = os.path.join(SOURCE, "examples", "genes.fa")
TIME_KEYS = ("Creation Time\t", "Time Started\t", "Time Finished\t")


def cli(*args, check=True):
    done = subprocess.run([CLI, *args], capture_output=True, text=True)
    if check:
        assert done.returncode == 0, done.stderr
    return done


def without_times(data):
    lines = data.split(b"\n")
    return b"\n".join(b"" if any(l.startswith(k.encode()) for k in TIME_KEYS) else l for l in lines)


def read_tsv(path):
    with open(path, newline="") as f:
        return list(csv.DictReader(f, delimiter="\t"))


def same_cell(text, value):
    """A table cell as the command line writes it against the module's value."""
    if value is None:
        return text == ""
    if isinstance(value, (int, float)) and not isinstance(value, bool):
        return text != "" and float(text) == pytest.approx(value, abs=1e-9)
    return text == str(value)


# The probe files of the command line and the format write_probes is given for each.
PROBE_FILES = [("probes.tsv", "tsv"), ("probes.fa", "fasta"), ("probes.bed", "bed"), ("agilent", "agilent")]


@pytest.mark.parametrize("cli_args, options", [
    ([], {}),
    (["--probe-length", "45", "--maximum-similarity", "80", "--no-clustering-groups",
      "--probe-strand", "antisense", "--probe-prefix", "TTTTT", "--sodium", "300"],
     {"probe_length": 45, "maximum_similarity": 80, "clustering_groups": False,
      "probe_strand": "antisense", "probe_prefix": "TTTTT", "sodium": 300}),
    (["--sequences", "16", "30", "--probe-budget", "7", "--verify"],
     {"sequences": (16, 30), "probe_budget": 7, "verify": True}),
    (["--gene-map", "{map}", "--background", "{background}", "--optimal"],
     {"gene_map": "{map}", "background": "{background}", "optimal": True}),
], ids=["defaults", "options", "range-budget-verify", "gene-map-and-background"])
def test_files_equal_the_command_lines(tmp_path, cli_args, options):
    c, p = tmp_path / "cli", tmp_path / "py"
    c.mkdir()
    p.mkdir()
    # A gene map joining transcripts of the example into two genes, and a background holding a copy
    # of one of its genes.
    genes = dict(mirovel.read_genes(GENES))
    (tmp_path / "map.tsv").write_text("FAMA1\tGENEA\nFAMA2\tGENEA\nMIR001\tGENEB\nMIR002\tGENEB\n")
    (tmp_path / "background.fa").write_text(">BG1 copy of MIR005\n" + genes["MIR005"] + "\n")
    files = {"{map}": str(tmp_path / "map.tsv"), "{background}": str(tmp_path / "background.fa")}
    cli_args = [files.get(a, a) for a in cli_args]
    options = {k: files.get(v, v) if isinstance(v, str) else v for k, v in options.items()}
    # --probes-format applies to every --probes file, so the Agilent table comes from a second run.
    cli("design", GENES, "--quiet", "--threads", "2", "-o", str(c / "report"), "--audit", str(c / "audit"),
        "--probes", str(c / "probes.tsv"), "--probes", str(c / "probes.fa"), "--probes", str(c / "probes.bed"),
        *cli_args)
    cli("design", GENES, "--quiet", "--threads", "1", "-o", str(c / "report2"), "--probes-format", "agilent",
        "--probes", str(c / "agilent"), *cli_args)

    result = mirovel.design(GENES, threads=2, **options)
    result.write_report(p / "report")
    result.write_audit(p / "audit")
    for name, fmt in PROBE_FILES:
        result.write_probes(p / name, format=fmt)

    assert without_times((p / "report").read_bytes()) == without_times((c / "report").read_bytes())
    assert without_times((c / "report").read_bytes()) == without_times((c / "report2").read_bytes())
    assert (p / "audit").read_bytes() == (c / "audit").read_bytes()
    for name in ("probes.tsv", "probes.fa", "probes.bed"):
        assert (p / name).read_bytes() == (c / name).read_bytes(), name
    assert (p / "agilent.txt").read_bytes() == (c / "agilent.txt").read_bytes()

    # The rows as values: every probe of the unbudgeted run, numbers as the TSV rounds them.
    tsv = read_tsv(c / "probes.tsv") if "probe_budget" not in options else None
    if "gene_map" in options:
        assert "GENEB" in {p["target"] for p in result.probes}
        assert all(p["transcripts"] and p["transcript_coverage"] for p in result.probes)
    if tsv is not None and "probe_prefix" not in options:
        # Unrounded: Tm as the tm function gives it for the probe, GC% of its bases.
        assert all(p["tm"] == pytest.approx(mirovel.tm(p["sequence"]), abs=1e-9) for p in result.probes)
        assert all(p["gc_percent"] == pytest.approx(100 * sum(b in "GC" for b in p["sequence"]) / len(p["sequence"]))
                   for p in result.probes)
        assert any(p["tm"] != int(p["tm"]) for p in result.probes)
    if tsv is not None:
        assert [list(r) for r in result.probes] == [list(tsv[0])] * len(tsv)
        for row, probe in zip(tsv, result.probes):
            assert isinstance(probe["tm"], float) and isinstance(probe["free_energy"], float)
            assert row["tm"] == str(int(probe["tm"])) and row["gc_percent"] == str(int(probe["gc_percent"]))
            assert row["free_energy"] == f"{probe['free_energy']:.2f}"
            assert row["max_similarity"] == f"{probe['max_similarity']:.2f}"
            assert {k: row[k] for k in row if k not in ("tm", "gc_percent", "free_energy", "max_similarity")} == \
                {k: str(probe[k]) for k in row if k not in ("tm", "gc_percent", "free_energy", "max_similarity")}

    summary = result.summary
    report = (c / "report").read_bytes().decode()
    assert f"N Probes\t{summary['probes']}\r\n" in report
    assert f"N Genes without Probes\t{summary['genes_without_probes']}\r\n" in report
    audit = read_tsv(c / "audit")
    assert [a["gene"] for a in result.audit] == [a["gene"] for a in audit]
    assert all(same_cell(a[k], b[k]) for a, b in zip(audit, result.audit) for k in a)


def test_checkpoint_resumes_and_refuses_other_options(tmp_path):
    first = mirovel.design(GENES, threads=2, sequences=(16, 30), checkpoint=tmp_path / "journal")
    assert list((tmp_path / "journal").iterdir())
    again = mirovel.design(GENES, threads=1, sequences=(16, 30), checkpoint=tmp_path / "journal")
    assert again.probes == first.probes
    assert any(m.startswith("Resuming from") for m in again.messages)
    assert not any(m.startswith("Resuming from") for m in first.messages)
    done = cli("design", GENES, "-o", str(tmp_path / "out"), "--sequences", "16", "29", "--checkpoint",
               str(tmp_path / "journal"), check=False)
    assert done.returncode == 2
    with pytest.raises(ValueError) as refused:
        mirovel.design(GENES, sequences=(16, 29), checkpoint=tmp_path / "journal")
    assert str(refused.value).strip() and str(refused.value) in done.stderr


def test_genes_as_pairs_design_as_the_file():
    genes = mirovel.read_genes(GENES)
    from_file = mirovel.design(GENES, threads=2, sequences=(16, 30))
    from_list = mirovel.design(genes, threads=2, sequences=(16, 30))
    assert from_list.probes == from_file.probes
    assert from_list.probes, "the example designs probes"
    assert from_list.audit == from_file.audit


def test_read_genes_plain_and_compressed(tmp_path):
    text = open(GENES).read()
    expected = []
    for line in text.splitlines():
        if line.startswith(">"):
            expected.append([line[1:].split()[0], ""])
        elif expected:
            expected[-1][1] += line.strip().upper()
    packed = tmp_path / "genes.fa.gz"
    packed.write_bytes(gzip.compress(text.encode()))
    assert mirovel.read_genes(GENES) == [tuple(g) for g in expected]
    assert mirovel.read_genes(packed) == [tuple(g) for g in expected]
    with pytest.raises(OSError, match="missing.fa"):
        mirovel.read_genes(tmp_path / "missing.fa")


@pytest.mark.parametrize("cli_args, options", [
    (["--probe-length", "5"], {"probe_length": 5}),
    (["--gc-content", "70", "30"], {"gc_content": (70, 30)}),
    (["--optimal", "--suboptimal"], {"optimal": True, "suboptimal": True}),
    (["--probe-strand", "up"], {"probe_strand": "up"}),
    (["--sodium", "0"], {"sodium": 0}),
    (["--sequences", "5", "99"], {"sequences": (5, 99)}),
    (["--probe-budget", "0"], {"probe_budget": 0}),
])
def test_refusals_carry_the_command_lines_message(tmp_path, cli_args, options):
    done = cli("design", GENES, "-o", str(tmp_path / "out"), *cli_args, check=False)
    assert done.returncode == 2
    with pytest.raises(ValueError) as refused:
        mirovel.design(GENES, **options)
    assert str(refused.value) in done.stderr
    assert str(refused.value).strip()
    assert not (tmp_path / "out").exists()


def test_output_options_and_bad_inputs_are_refused(tmp_path):
    assert cli("design", GENES, "--no-such-option", "1", check=False).returncode == 2
    with pytest.raises(ValueError, match=r"no_such_option: not an option of `mirovel design` \(--no-such-option\)"):
        mirovel.design(GENES, no_such_option=1)
    for name in ("probes", "audit", "output"):
        with pytest.raises(ValueError, match="write_"):
            mirovel.design(GENES, **{name: str(tmp_path / "x.tsv")})
    with pytest.raises(OSError, match="nothere.fa"):
        mirovel.design(tmp_path / "nothere.fa")
    with pytest.raises(ValueError, match="blank"):
        mirovel.design([("two words", "ACGT" * 30)])
    result = mirovel.design(GENES, sequences=(29, 30))
    with pytest.raises(ValueError, match="format"):
        result.write_probes(tmp_path / "p.txt", format="xlsx")
    for write in (result.write_report, result.write_probes, result.write_audit):
        with pytest.raises(OSError, match="no_dir"):
            write(tmp_path / "no_dir" / "file")
    assert not list(tmp_path.iterdir())


def slow_genes(count=120, length=900, seed=7):
    """Random genes enough for a run of a few seconds with exhaustive similarity."""
    import random
    rng = random.Random(seed)
    return [(f"G{i:03d}", "".join(rng.choice("ACGT") for _ in range(length))) for i in range(count)]


@pytest.fixture(scope="module")
def full_run_seconds():
    """The run of slow_genes left alone, with the progress it reports."""
    genes, done = slow_genes(), []
    start = time.monotonic()
    result = mirovel.design(genes, threads=2, optimal=True, progress=lambda d, t: done.append((d, t)))
    seconds = time.monotonic() - start
    assert done[-1] == (len(genes), len(genes)) and result.summary["genes"] == len(genes)
    return seconds


@pytest.mark.parametrize("how", ["raise", "sigint"])
def test_stop_raises_keyboard_interrupt(tmp_path, how, full_run_seconds):
    genes = slow_genes()
    calls, stopped = [], []

    def progress(done, total):
        calls.append((done, total))
        if done >= 1 and not stopped:
            stopped.append(time.monotonic())
            if how == "raise":
                raise KeyboardInterrupt
            # Ctrl-C from outside the callback: the waiting thread sees the pending signal.
            threading.Timer(0.05, os.kill, (os.getpid(), signal.SIGINT)).start()

    with pytest.raises(KeyboardInterrupt):
        mirovel.design(genes, threads=2, optimal=True, progress=progress)
    interrupted = time.monotonic() - stopped[0]
    assert all(total == len(genes) for _, total in calls)
    assert calls[-1][0] < len(genes)

    # The same run left alone goes on well past the moment the stop came.
    assert interrupted < full_run_seconds / 2, (interrupted, full_run_seconds)
    assert not list(tmp_path.iterdir())


def test_data_frame():
    pandas = pytest.importorskip("pandas")
    result = mirovel.design(GENES, threads=2, sequences=(16, 30))
    frame = result.to_pandas()
    assert isinstance(frame, pandas.DataFrame)
    assert list(frame.columns) == list(result.probes[0])
    assert len(frame) == len(result.probes) == result.summary["probes"]
    assert frame["tm"].dtype.kind == "f" and frame["start"].dtype.kind == "i"
    assert frame["probe_id"].tolist() == [p["probe_id"] for p in result.probes]


def test_check_as_the_command_line(tmp_path):
    result = mirovel.design(GENES, threads=2, sequences=(16, 30))
    probes = tmp_path / "probes.tsv"
    result.write_probes(probes)
    # One probe given another gene's probe: a verdict besides the designed ones.
    changed = [dict(p) for p in result.probes if p["kind"] == "unique"]
    changed[0]["sequence"] = next(p["sequence"] for p in changed if p["target"] != changed[0]["target"])
    edited = tmp_path / "edited.fa"
    edited.write_text("".join(f">{p['probe_id']} target={p['target']}\n{p['sequence']}\n" for p in changed))
    for given, path, options, args in [
        (str(probes), probes, {}, []),
        (result.probes, probes, {"maximum_similarity": 60}, ["--maximum-similarity", "60"]),
        ([(p["probe_id"], p["sequence"], p["target"]) for p in changed], edited, {}, []),
    ]:
        output = cli("check", str(path), GENES, "--quiet", *args).stdout
        table = list(csv.DictReader(io.StringIO(output), delimiter="\t"))
        rows = mirovel.check(given, GENES, **options)
        assert len(rows) == len(table) > 0
        for expected, row in zip(table, rows):
            assert list(row) == list(expected)
            assert [k for k in expected if not same_cell(expected[k], row[k])] == [], (expected, row)
    assert rows[0]["verdict"] == "shared" and rows[0]["found"] == "no"
    assert {r["verdict"] for r in rows[1:]} == {"unique"}
    with pytest.raises(ValueError, match="--maximum-similarity"):
        mirovel.check(str(probes), GENES, maximum_similarity=1000)


@pytest.mark.parametrize("sequence, conditions, args", [
    ("ACGTTGCAAGGCTTACCGATGCATGCAAGTCGATCGGATCCATGCATGCA", {}, []),
    ("GGGCCCGGGCCCATATATGCGCGC", {"sodium": 50, "magnesium": 1.5}, ["--sodium", "50", "--magnesium", "1.5"]),
    ("ATGCATGCATTTAAACCCGGGATATCGCG", {"formamide": 30, "probe_concentration": 500},
     ["--formamide", "30", "--probe-concentration", "500"]),
])
def test_tm_as_the_command_line(sequence, conditions, args):
    expected = cli("tm", sequence, *args).stdout.strip()
    assert f"{mirovel.tm(sequence, **conditions):.2f}" == expected


def test_tm_refusals():
    done = cli("tm", "ACGTACGTACGTACGTACGT", "--sodium", "0", check=False)
    with pytest.raises(ValueError) as refused:
        mirovel.tm("ACGTACGTACGTACGTACGT", sodium=0)
    assert str(refused.value) in done.stderr
    with pytest.raises(ValueError, match="empty"):
        mirovel.tm("")
