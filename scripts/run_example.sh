#!/usr/bin/env bash
# Sets everything up, builds, and runs kestal on the shipped example in a
# scratch directory (run/example), then prints a short summary of the fit.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh kestal kestal-simulate
top=$(pwd)
dir="$top/run/example"
rm -rf "$dir"
mkdir -p "$dir"
cp examples/*.DAT "$dir"/
cd "$dir"
status=0
"$top/build/kestal" > console.txt || status=$?
[ "$status" -eq 0 ] && "$top/build/kestal" plot --quiet
echo
echo "kestal finished with status $status (console output in console.txt). Result files are in $dir:"
ls -1 "$dir"
echo
[ "$status" -eq 0 ] && "$top/build/kestal" summary "$dir"
exit "$status"
