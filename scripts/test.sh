#!/usr/bin/env bash
# Sets everything up, builds with warnings as errors (the benchmarks too,
# without running them, so that they cannot rot), runs clang-tidy on src/
# (skipped, and said so, when it is missing) and the whole test suite twice:
# once in Release, once under AddressSanitizer and
# UndefinedBehaviorSanitizer; then the tests that run the estimation on
# several threads under ThreadSanitizer, and each fuzz target for 15 s
# (skipped, and said so, when clang is missing); last, each
# scripts/test.d/*.sh in order (the R and Python packages, the one-node Slurm
# cluster, the browser report: each says when it skipped, and why).
set -euo pipefail
cd "$(dirname "$0")/.."
# Every build of the test command treats warnings as errors.
export KESTAL_WERROR=ON
# Each leg ends with its wall-clock time ("== leg: N s").
leg_name="" leg_start=$SECONDS
leg() {
  [ -n "$leg_name" ] && echo "== $leg_name: $((SECONDS - leg_start)) s"
  leg_name=$1 leg_start=$SECONDS
  [ -n "$leg_name" ] && echo "== $leg_name"
  return 0
}
leg "setup (Release build)"
scripts/setup.sh
jobs=$(nproc 2>/dev/null || echo 2)

leg "benchmarks (built, not run)"
cmake --build build -j"$jobs" --target benchmarks

leg "tests (Release)"
ctest --test-dir build --output-on-failure -j"$jobs"

leg "format (.clang-format)"
scripts/format.sh --check

leg "clang-tidy (.clang-tidy: bugprone, performance) on src/"
if command -v clang-tidy >/dev/null 2>&1; then
  # The compile commands of build/; the compiler's own warnings are left to
  # the compiler. Only findings are printed, and any finding fails.
  find src -name '*.cpp' | sort | xargs -P"$jobs" -n4 clang-tidy -p build --quiet --extra-arg=-Wno-error \
    2> >(grep -v ' warnings\? generated\.$' >&2)
else
  echo "clang-tidy is not installed: skipped"
fi

leg "tests (AddressSanitizer + UndefinedBehaviorSanitizer)"
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESTAL_SANITIZE=ON -DKESTAL_WERROR=ON >/dev/null
cmake --build build-asan -j"$jobs"
ASAN_OPTIONS=detect_leaks=0:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-asan --output-on-failure -j"$jobs"

leg "tests that cross threads (ThreadSanitizer)"
cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESTAL_TSAN=ON -DKESTAL_WERROR=ON >/dev/null
cmake --build build-tsan -j"$jobs" --target kestal test_driver test_parallel
TSAN_OPTIONS=halt_on_error=1 ctest --test-dir build-tsan --output-on-failure -j"$jobs" -R '^(Threads|Workers)\.'

leg "fuzzing (libFuzzer, 15 s per target)"
scripts/fuzz.sh 15

for part in scripts/test.d/*.sh; do
  [ -e "$part" ] || continue
  leg "$(basename "$part" .sh)"
  bash "$part"
done
leg ""
