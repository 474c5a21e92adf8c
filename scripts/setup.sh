#!/usr/bin/env bash
# Installs what the build needs from Debian's packages (only what is missing)
# and builds in Release into build/: the given targets, or everything.
set -euo pipefail
cd "$(dirname "$0")/.."

# clang builds the fuzz targets (scripts/fuzz.sh).
packages=(g++ cmake make pkg-config liblapack-dev libblas-dev libgtest-dev libbenchmark-dev
          libcli11-dev libcsv-dev zlib1g-dev libcairo2-dev librsvg2-bin clang clang-format clang-tidy)
sudo_cmd=""
[ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
install_missing() {
  local missing=()
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    echo "setup: installing ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    $sudo_cmd apt-get update -qq
    $sudo_cmd apt-get install -y -qq "${missing[@]}"
  fi
}
install_missing "${packages[@]}"
# Some releases ship clang's libFuzzer runtime in a package of its own.
if command -v clang++ >/dev/null 2>&1 &&
   [ "$(clang++ -print-file-name=libclang_rt.fuzzer-x86_64.a)" = libclang_rt.fuzzer-x86_64.a ]; then
  major=$(clang++ -dumpversion | cut -d. -f1)
  install_missing "libclang-rt-$major-dev"
fi

jobs=$(nproc 2>/dev/null || echo 2)
# KESTAL_WERROR=ON (the test command sets it) makes every warning an error.
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DKESTAL_WERROR="${KESTAL_WERROR:-OFF}" >/dev/null
targets=()
for t in "$@"; do targets+=(--target "$t"); done
cmake --build build -j"$jobs" "${targets[@]}"
