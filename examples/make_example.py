#!/usr/bin/env python3
"""Writes examples/genes.fa: 30 genes of 800-2000 bases with a few families of near-identical
genes, so that a design shows unique probes, group probes and genes without probes.
Deterministic: the same file on every run."""
import random
import sys

rng = random.Random(20261212)


def random_seq(n, gc=0.5):
    out = []
    for _ in range(n):
        if rng.random() < gc:
            out.append(rng.choice("GC"))
        else:
            out.append(rng.choice("AT"))
    return "".join(out)


def mutate(seq, identity, indels=0):
    s = list(seq)
    for i in range(len(s)):
        if rng.random() > identity:
            s[i] = rng.choice([b for b in "ACGT" if b != s[i]])
    for _ in range(indels):
        p = rng.randrange(50, len(s) - 50)
        if rng.random() < 0.5:
            del s[p:p + rng.randint(1, 3)]
        else:
            s[p:p] = list(random_seq(rng.randint(1, 3)))
    return "".join(s)


genes = []
n_single = 0


def single(length, **kw):
    global n_single
    n_single += 1
    genes.append((f"MIR{n_single:03d}", "single copy gene", random_seq(length, **kw)))


for _ in range(8):
    single(rng.randint(800, 2000))

# Family A: three paralogs at about 99 % identity (no unique probe possible, one group).
base = random_seq(1400)
for k in range(3):
    genes.append((f"FAMA{k + 1}", "paralog family A, ~99% identity", base if k == 0 else mutate(base, 0.99)))

for _ in range(4):
    single(rng.randint(800, 2000), gc=0.45)

# Family B: two paralogs at about 98 % identity with small insertions and deletions.
base = random_seq(1100)
genes.append(("FAMB1", "paralog family B, ~98% identity", base))
genes.append(("FAMB2", "paralog family B, ~98% identity", mutate(base, 0.985, indels=2)))

# Family C: three more distant paralogs (about 90 % identity).
base = random_seq(1600)
for k in range(3):
    genes.append((f"FAMC{k + 1}", "paralog family C, ~90% identity", mutate(base, 0.90)))

# Family D: two genes sharing one identical 400-base domain, unique elsewhere.
domain = random_seq(400)
for k in range(2):
    genes.append((f"DOMD{k + 1}", "shared domain", random_seq(500) + domain + random_seq(600)))

for _ in range(5):
    single(rng.randint(800, 2000), gc=0.55)

# A gene with a run of unknown bases and a low-complexity stretch.
seq = random_seq(700) + "N" * 25 + random_seq(300) + "A" * 40 + random_seq(500)
genes.append(("MIRLOW", "unknown bases and a poly-A stretch", seq))

# Two short genes: one shorter than a probe, one of exactly 50 bases.
genes.append(("SHORT1", "shorter than a probe", random_seq(40)))
genes.append(("SHORT2", "exactly one probe long", random_seq(50)))

out = sys.stdout if len(sys.argv) < 2 else open(sys.argv[1], "w", newline="\n")
for i, (name, desc, seq) in enumerate(genes):
    out.write(f">{name} {desc}\n")
    if i % 7 == 3:
        seq = seq.lower()
    for p in range(0, len(seq), 60):
        out.write(seq[p:p + 60] + "\n")
