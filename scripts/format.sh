#!/usr/bin/env bash
# Formats every C++ source of the project with clang-format (.clang-format).
#   scripts/format.sh          rewrite the files in place
#   scripts/format.sh --check  change nothing; list the files that are not
#                              formatted and fail if there are any
set -euo pipefail
cd "$(dirname "$0")/.."
if ! command -v clang-format >/dev/null 2>&1; then
  echo "format: skipped (clang-format not found; scripts/setup.sh installs it)"
  exit 0
fi
mapfile -t sources < <(git ls-files -- '*.cpp' '*.hpp' 2>/dev/null || find src tests tools bench fuzz -name '*.[ch]pp')
if [ "${1:-}" = "--check" ]; then
  bad=()
  for f in "${sources[@]}"; do
    clang-format --dry-run -Werror "$f" >/dev/null 2>&1 || bad+=("$f")
  done
  if [ ${#bad[@]} -gt 0 ]; then
    echo "format: not formatted (run scripts/format.sh):"
    printf '  %s\n' "${bad[@]}"
    exit 1
  fi
  echo "format: ${#sources[@]} files formatted"
else
  clang-format -i "${sources[@]}"
fi
