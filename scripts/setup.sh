#!/usr/bin/env bash
# Installs what the build needs from Debian's packages (only what is missing)
# and builds in Release into build/: the given targets, or everything. One
# line per step; the package manager's own output goes to build/setup.log.
#
# Each scripts/setup.d/*.sh is sourced after the required packages are in:
# it installs what one optional part of the project needs (the R and Python
# packages, a one-node Slurm cluster, a browser) with install_optional, which
# says so and goes on when a package cannot be had; the tests of that part
# then say that they skipped.
set -euo pipefail
cd "$(dirname "$0")/.."

# clang builds the fuzz targets (scripts/fuzz.sh).
packages=(g++ cmake make pkg-config liblapack-dev libblas-dev libgtest-dev libbenchmark-dev
          libcli11-dev libcsv-dev nlohmann-json3-dev zlib1g-dev libcairo2-dev librsvg2-bin clang clang-format clang-tidy)
sudo_cmd=""
[ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
mkdir -p build
# One setup at a time in this checkout: a second one waits for the first
# (each would build in build/ and write its log).
exec 9>build/.setup.lock
if ! flock -n 9; then
  echo "setup: waiting for the other setup of this checkout to finish"
  flock 9
fi
setup_log=$PWD/build/setup.log
: >"$setup_log"
# shellcheck source=scripts/lib/apt.sh
. scripts/lib/apt.sh
missing_of() {
  local p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || echo "$p"
  done
}
# Required packages: a failure stops the setup with the end of the log.
install_missing() {
  local missing
  mapfile -t missing < <(missing_of "$@")
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "setup: installing ${missing[*]}"
  if ! apt_install "${missing[@]}"; then
    echo "setup: could not install ${missing[*]}; the end of $setup_log:" >&2
    tail -n 20 "$setup_log" >&2
    exit 2
  fi
}
# Optional packages: a failure is said and the setup goes on.
install_optional() {
  local missing
  mapfile -t missing < <(missing_of "$@")
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "setup: installing ${missing[*]}"
  apt_install "${missing[@]}" ||
    echo "setup: could not install ${missing[*]} (see $setup_log); the tests that need them skip"
}
install_missing "${packages[@]}"
# Some releases ship clang's libFuzzer runtime in a package of its own.
if command -v clang++ >/dev/null 2>&1 &&
   [ "$(clang++ -print-file-name=libclang_rt.fuzzer-x86_64.a)" = libclang_rt.fuzzer-x86_64.a ]; then
  major=$(clang++ -dumpversion | cut -d. -f1)
  install_missing "libclang-rt-$major-dev"
fi
for part in scripts/setup.d/*.sh; do
  [ -e "$part" ] || continue
  # shellcheck source=/dev/null
  . "$part"
done

jobs=$(nproc 2>/dev/null || echo 2)
echo "setup: configuring build/ (Release)"
# KESTAL_WERROR=ON (the test command sets it) makes every warning an error;
# KESTAL_CHECKS=ON (the test command too) keeps assert() on. Without them
# build/ is the plain Release build the benchmarks and speed scripts need.
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DKESTAL_WERROR="${KESTAL_WERROR:-OFF}" \
  -DKESTAL_CHECKS="${KESTAL_CHECKS:-OFF}" >>"$setup_log" 2>&1 ||
  { tail -n 30 "$setup_log" >&2; exit 2; }
targets=()
for t in "$@"; do targets+=(--target "$t"); done
echo "setup: building ${*:-everything}"
cmake --build build -j"$jobs" "${targets[@]}" >>"$setup_log" 2>&1 ||
  { grep -E 'error|Error' "$setup_log" | tail -n 40 >&2; exit 2; }
echo "setup: done (build/kestal, build/kestal-simulate)"
