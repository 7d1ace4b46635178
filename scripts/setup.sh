#!/usr/bin/env bash
# Installs the Debian packages that building and testing Mirovel needs, when any is missing.
set -euo pipefail
packages=(build-essential cmake pkg-config libgtest-dev libgmock-dev libbenchmark-dev libcli11-dev
          libedlib-dev zlib1g-dev qt6-base-dev qt6-qpa-plugins libopenmpi-dev openmpi-bin
          clang libclang-rt-14-dev  # clang: the second compiler; libclang-rt-14-dev: libFuzzer and sanitizers
          python3-biopython  # the oracle of the melting-temperature test (Bio.SeqUtils.MeltingTemp)
          python3-dev python3-pybind11 pybind11-dev python3-pytest python3-pandas  # the Python module and its tests
          help2man lintian  # man pages from --help; the check of the Debian package
          snakemake)  # the example workflow's test
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}" >/dev/null
fi
