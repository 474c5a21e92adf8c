#!/usr/bin/env bash
# Sets everything up, builds with warnings as errors (the benchmarks too,
# without running them, so that they cannot rot), runs clang-tidy on src/
# (a unity batch at a time; skipped, and said so, when it is missing) and
# the whole test suite twice: once in Release, once under AddressSanitizer and
# UndefinedBehaviorSanitizer; then the tests labelled `threads` (those that
# start a thread team) under ThreadSanitizer, and each fuzz target for 15 s
# (skipped, and said so, when clang is missing); last, each
# scripts/test.d/*.sh in order (the R and Python packages, the one-node Slurm
# cluster, the browser report: each says when it skipped, and why).
#
# Asserts (KESTAL_CHECKS) are on in every build of the test command, the
# Release build/ included (they cost the Release tests about a tenth; the
# README has the figures). A plain scripts/setup.sh builds build/ again
# without them, for the benchmarks and the speed scripts.
#
# After the Release build, three lanes run at once, each its legs in order,
# so that one lane's serial stretches (linking, a test's tail, R CMD check)
# leave the cores to the others: the ASan+UBSan build and tests; the TSan
# build and tests, then the fuzz targets; the benchmarks, the Release tests,
# format, clang-tidy and scripts/test.d/*.sh. Each leg's output is kept and
# printed whole when all are done, with its wall-clock time ("== leg: N s"),
# the Release tests last; the command fails if any leg failed. The
# AddressSanitizer build is clang's (GCC's took twenty minutes of the
# twenty-six of that leg on two cores), the others GCC's. The
# instrumented builds are unity builds (each target's files compiled a batch
# at a time; the test programs are so in every build) with line tables only
# (-g1): the sanitizers' reports keep their files and lines, and the builds
# cost less.
set -euo pipefail
cd "$(dirname "$0")/.."
# The builds of the test command treat warnings as errors (clang's
# AddressSanitizer build aside, see asan_build) and keep the asserts on.
export KESTAL_WERROR=ON KESTAL_CHECKS=ON
jobs=$(nproc 2>/dev/null || echo 2)

start=$SECONDS
echo "== setup (Release build)"
scripts/setup.sh
setup_time=$((SECONDS - start))
echo "== setup (Release build): $setup_time s"

legs=build/legs
rm -rf "$legs"
mkdir -p "$legs"
# The share of the cores of each lane: together about the machine, at least
# two each.
share() {
  local n=$((jobs * $1 / 100))
  [ "$n" -lt 2 ] && n=2
  echo "$n"
}
ja=$(share 50) jt=$(share 30) jr=$(share 30)

# leg ID NAME COMMAND...: runs COMMAND (in a shell of its own, so that its
# first failing command ends it) with its output in $legs/ID.log, and
# records its name, time and status there.
leg() {
  local id=$1 name=$2 t0=$SECONDS rc=0
  shift 2
  echo "$name" >"$legs/$id.name"
  bash -euo pipefail -c '"$@"' leg "$@" >"$legs/$id.log" 2>&1 </dev/null &
  wait $! || rc=$?
  echo "$((SECONDS - t0))" >"$legs/$id.time"
  echo "$rc" >"$legs/$id.rc"
  if [ "$rc" -eq 0 ]; then
    echo "== $name: $((SECONDS - t0)) s"
  else
    echo "== $name: $((SECONDS - t0)) s, FAILED (exit $rc)"
  fi
  return "$rc"
}

instrumented() {  # DIR OPTION...: configures an instrumented unity build
  local dir=$1
  shift
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" \
    -DCMAKE_UNITY_BUILD=ON -DKESTAL_WERROR=ON "$@" >/dev/null
}

asan_build() {
  # clang, whose sanitizer builds take a fraction of GCC's; its warnings
  # (more than GCC's, in the tests) are left to GCC's -Werror build/.
  if command -v clang++ >/dev/null 2>&1; then
    # A tree configured earlier with GCC starts again.
    [ ! -f build-asan/CMakeCache.txt ] || grep -q '^CMAKE_CXX_COMPILER:[A-Z]*=.*clang' build-asan/CMakeCache.txt ||
      rm -rf build-asan
    CXX=clang++ CC=clang instrumented build-asan -DKESTAL_SANITIZE=ON -DKESTAL_WERROR=OFF -DCMAKE_CXX_FLAGS=-w
  else
    instrumented build-asan -DKESTAL_SANITIZE=ON
  fi
  # The test programs and the programs they run; not the benchmarks.
  cmake --build build-asan -j"$ja"
}
asan_tests() {
  ASAN_OPTIONS=detect_leaks=0:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --test-dir build-asan --output-on-failure -j"$ja"
}
tsan_build() {
  instrumented build-tsan -DKESTAL_TSAN=ON
  # The programs of the tests labelled `threads` (and what they run) only.
  cmake --build build-tsan -j"$jt" --target threads_tests
}
tsan_tests() {
  TSAN_OPTIONS=halt_on_error=1 ctest --test-dir build-tsan --output-on-failure -j"$jt" -L threads
}
fuzz() {
  KESTAL_FUZZ_JOBS=$jt scripts/fuzz.sh 15
}
benchmarks() {
  cmake --build build -j"$jr" --target benchmarks
}
release_tests() {
  ctest --test-dir build --output-on-failure -j"$jr"
}
tidy() {
  if command -v clang-tidy >/dev/null 2>&1; then
    # A unity configuration of the tree (configured, never built: CMake
    # writes each library's batch files when it generates), inside the tree so
    # that clang-tidy finds .clang-tidy above every file it reads: one parse a
    # batch instead of one a file, about a ninth of the CPU time. The
    # batches of src/'s libraries and program; each .cpp in them is a file
    # that the header filter (src/) reports on. The batch's own #include of a
    # .cpp is the one finding a batch has by construction, so
    # bugprone-suspicious-include is left out here. The compiler's own
    # warnings are left to the compiler. Only findings are printed, and any
    # finding fails. On every core: the longest leg of its lane, whose other
    # legs are light.
    cmake -S . -B build-tidy -DCMAKE_BUILD_TYPE=Release -DCMAKE_UNITY_BUILD=ON -DKESTAL_WERROR=ON >/dev/null
    /usr/bin/python3 - build-tidy/compile_commands.json "$PWD/src/" >build-tidy/batches.txt <<'PY'
import json, re, sys
root = sys.argv[2]
for entry in json.load(open(sys.argv[1])):
    text = open(entry["file"]).read()
    if any(f.startswith(root) for f in re.findall(r'#include "([^"]+)"', text)):
        print(entry["file"])
PY
    [ -s build-tidy/batches.txt ] || { echo "clang-tidy: no batch of src/ in build-tidy" >&2; return 1; }
    xargs -P"$jobs" -n1 clang-tidy -p build-tidy --quiet --checks=-bugprone-suspicious-include \
      --extra-arg=-Wno-error <build-tidy/batches.txt 2> >(grep -v ' warnings\? generated\.$' >&2)
  else
    echo "clang-tidy is not installed: skipped"
  fi
}

export jobs ja jt jr
export -f instrumented asan_build asan_tests tsan_build tsan_tests fuzz benchmarks release_tests tidy

# Lane ASan+UBSan.
(
  leg 10-asan-build "build (AddressSanitizer + UndefinedBehaviorSanitizer)" asan_build &&
    leg 11-asan-tests "tests (AddressSanitizer + UndefinedBehaviorSanitizer)" asan_tests
) &
lane_asan=$!
# Lane TSan, then the fuzz targets.
(
  rc=0
  { leg 20-tsan-build "build (ThreadSanitizer)" tsan_build &&
      leg 21-tsan-tests "tests labelled threads (ThreadSanitizer)" tsan_tests; } || rc=1
  leg 22-fuzz "fuzzing (libFuzzer, 15 s per target)" fuzz || rc=1
  exit $rc
) &
lane_tsan=$!
# Lane Release: what build/ runs.
(
  rc=0
  leg 30-bench "benchmarks (built, not run)" benchmarks || rc=1
  leg 99-release-tests "tests (Release)" release_tests || rc=1
  leg 31-format "format (.clang-format)" scripts/format.sh --check || rc=1
  leg 32-tidy "clang-tidy (.clang-tidy: bugprone, performance) on src/" tidy || rc=1
  n=40
  for part in scripts/test.d/*.sh; do
    [ -e "$part" ] || continue
    leg "$n-$(basename "$part" .sh)" "$(basename "$part" .sh)" bash "$part" || rc=1
    n=$((n + 1))
  done
  exit $rc
) &
lane_release=$!

status=0
for lane in $lane_asan $lane_tsan $lane_release; do
  wait "$lane" || status=1
done

# Every leg's output, in the order of the file names, each after its name
# and time; then the times of all, and the Release tests last.
failed=()
show() {
  local rc
  rc=$(cat "$1.rc")
  echo
  if [ "$rc" -eq 0 ]; then
    echo "== $(cat "$1.name"): $(cat "$1.time") s"
  else
    echo "== $(cat "$1.name"): $(cat "$1.time") s, FAILED (exit $rc)"
  fi
  cat "$1.log"
  [ "$rc" -eq 0 ] || failed+=("$(cat "$1.name")")
}
for log in "$legs"/*.log; do
  [ "$log" = "$legs/99-release-tests.log" ] || show "${log%.log}"
done
echo
echo "== time per leg on $jobs cores (wall clock; the lanes run at once)"
printf '   %5s s  %s\n' "$setup_time" "setup (Release build)"
for id in "$legs"/*.name; do
  id=${id%.name}
  printf '   %5s s  %s\n' "$(cat "$id.time")" "$(cat "$id.name")"
done
echo "   $((SECONDS - start)) s in all, setup included"
show "$legs/99-release-tests"
if [ "$status" -ne 0 ] || [ ${#failed[@]} -gt 0 ]; then
  echo
  echo "test: FAILED: ${failed[*]:-a lane ended early}" >&2
  exit 1
fi
