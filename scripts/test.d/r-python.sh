#!/usr/bin/env bash
# The R package (r/: its testthat tests inside R CMD check) and the Python
# module (python/: pytest), against build/kestal. Fails on a real failure;
# says what it skipped, and why, when R or Python's packages are missing.
set -uo pipefail
cd "$(dirname "$0")/../.."
top=$PWD
export KESTAL_BIN=$top/build/kestal
export KESTAL_README=$top/README.md KESTAL_EXAMPLES=$top/examples/csv
if [ ! -x "$KESTAL_BIN" ]; then
  echo "r-python: $KESTAL_BIN is missing (build it first)" >&2
  exit 1
fi
status=0
if ! "$KESTAL_BIN" --version --json | grep -q '"bootstrap"'; then
  echo "skipped: bootstrap (the program has no bootstrap command)"
fi

# R: R CMD build, then R CMD check (offline, no manual) runs the tests.
r_missing=()
command -v R >/dev/null 2>&1 || r_missing+=(R)
for pkg in testthat jsonlite; do
  command -v Rscript >/dev/null 2>&1 && Rscript -e "quit(status = !requireNamespace('$pkg', quietly = TRUE))" \
    >/dev/null 2>&1 || r_missing+=("$pkg")
done
if [ ${#r_missing[@]} -gt 0 ]; then
  echo "skipped: R package (not installed: ${r_missing[*]})"
else
  Rscript -e "quit(status = !requireNamespace('pscl', quietly = TRUE))" >/dev/null 2>&1 ||
    echo "skipped: R tests on pscl's s109 (pscl is not installed)"
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  (cd "$work" && R CMD build --no-build-vignettes "$top/r" >build.log 2>&1) ||
    { cat "$work/build.log"; echo "r-python: R CMD build failed" >&2; exit 1; }
  tarball=$(ls "$work"/kestal_*.tar.gz)
  (cd "$work" && _R_CHECK_FORCE_SUGGESTS_=false R CMD check --no-manual --no-build-vignettes "$tarball" \
     >check.log 2>&1)
  check=$?
  grep -E '^Status:' "$work/check.log" || true
  if [ $check -ne 0 ] || grep -Eq '^Status:.*(ERROR|WARNING)' "$work/check.log"; then
    cat "$work/check.log"
    out="$work/kestal.Rcheck/tests/testthat.Rout.fail"
    [ -f "$out" ] && tail -n 60 "$out"
    echo "r-python: R CMD check failed" >&2
    status=1
  else
    grep -m1 -E '^\[ FAIL' "$work/kestal.Rcheck/tests/testthat.Rout" | sed 's/^/R tests: /'
    echo "R CMD check: no error, no warning"
  fi
fi

# Python: /usr/bin/python3 (Debian's pandas and pytest).
py=/usr/bin/python3
[ -x "$py" ] || py=$(command -v python3 || true)
if [ -z "$py" ] || ! "$py" -c 'import pandas, numpy, pytest' >/dev/null 2>&1; then
  echo "skipped: Python module (pandas, numpy or pytest is not installed for ${py:-python3})"
else
  "$py" -m pytest -q -p no:cacheprovider -rs python/tests || status=1
fi
exit $status
