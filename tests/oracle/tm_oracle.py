#!/usr/bin/env python3
"""Melting temperatures by Biopython, the oracle of tests/MeltingTemp_test.cpp.

  tm_oracle.py              reads lines "SEQUENCE NA MG FORMAMIDE PROBE TARGET" (tab-separated;
                            mM, mM, %, nM, nM) and prints each Tm (degrees C, full precision)
  tm_oracle.py --table N    prints N random cases with their Tm as such lines plus a seventh
                            field (the stored table tests/data/tm_oracle.tsv is --table 200)

Tm = Tm_NN(seq, nn_table=DNA_NN3, dnac1=P, dnac2=T, Na=, Mg=, saltcorr=7), then
chem_correction(tm, fmd=F); Mirovel takes dnac1 as the higher of the two concentrations.
"""
import random
import sys

from Bio.SeqUtils import MeltingTemp as mt


def tm(seq, na, mg, fmd, probe, target):
    high, low = max(probe, target), min(probe, target)
    value = mt.Tm_NN(seq, nn_table=mt.DNA_NN3, dnac1=high, dnac2=low, Na=na, Mg=mg, saltcorr=7)
    return mt.chem_correction(value, fmd=fmd)


def random_case(rng):
    seq = "".join(rng.choice("ACGT") for _ in range(rng.randint(8, 120)))
    kind = rng.randrange(6)
    na = [rng.uniform(10, 1000), 1000.0, 0.0, rng.uniform(10, 200), rng.uniform(1, 50), 50.0][kind]
    mg = [0.0, 0.0, rng.uniform(0.5, 50), rng.uniform(0.1, 10), rng.uniform(5, 100), 0.0][kind]
    fmd = rng.choice([0.0, rng.uniform(0, 50), 30.0])
    probe = rng.choice([500.0, rng.uniform(1, 2000)])
    target = rng.choice([500.0, 0.0, rng.uniform(0, probe)])
    return seq, round(na, 3), round(mg, 3), round(fmd, 3), round(probe, 3), round(target, 3)


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "--table":
        rng = random.Random(29)
        for _ in range(int(sys.argv[2])):
            case = random_case(rng)
            print("\t".join(str(v) for v in case) + "\t" + repr(tm(*case)))
        return
    for line in sys.stdin:
        fields = line.split()
        if not fields:
            continue
        print(repr(tm(fields[0], *(float(v) for v in fields[1:6]))))


if __name__ == "__main__":
    main()
