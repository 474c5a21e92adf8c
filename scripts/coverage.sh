#!/usr/bin/env bash
# The calibration study of `kestal bootstrap` on simulated legislatures
# (known truth), as the README's table: for each case,
#   - the Monte Carlo spread: M fresh vote matrices drawn from the true
#     positions, roll calls and weights (every cast vote of an estimated roll
#     call redrawn, non-votes kept), each estimated exactly as the original
#     run; the standard deviation of each row's estimates over the M. It is
#     computed by the bootstrap itself on a copy of the run whose results are
#     replaced by the truth, so the draws are the bootstrap's own;
#   - the bootstrap's dimN_sd on the original run against that spread: the
#     median ratio over the rows;
#   - the coverage of the true positions by the bootstrap's 95 % intervals,
#     by the Monte Carlo intervals, and by the outer-product intervals
#     (dimN +- 1.96 seN of legislators.csv, where the run has them), with the
#     estimator's bias beside it (the median |mean of the M estimates - truth|
#     and the slope of the run's estimates on the truth: its stretch).
#
# and a second table, for each interval kind of `kestal bootstrap --interval`
# (percentile, basic, aligned): the share of rows whose reported point
# estimate (the run's own) lies inside the interval, the coverage of the
# true positions, and the median width against the Monte Carlo interval's.
#
#   scripts/coverage.sh [--quick] [-M N] [-B N] [--passes P]
#                       [--shape senate|house]... [--case "D C L R"]...
#                       [--converge[=T]]
#
# --quick: one tiny case, 4 replicates, 1 pass (the test command's leg, a few
# seconds). Default: M = B = 100, 5 passes, the cases below in one and two
# dimensions. --shape: instead, legislatures shaped like the shipped Senate
# or House 100-108 (their congresses, members and roll calls a congress,
# turnover, abstention, and the converged fit's beta and weight), in two
# dimensions at degree 1, as those runs are. --case: instead, D dimensions,
# C congresses, L members and R roll calls a congress. --converge: every fit (the run,
# its replicates and the Monte Carlo ones) to the verdict at tolerance T
# (default 0.005), with --passes the maximum (default 400 then). Threads:
# KESTAL_THREADS (default: every processor). Needs build/kestal,
# build/kestal-simulate and Debian's python3-pandas.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
kestal=$root/build/kestal simulate=$root/build/kestal-simulate
mc=100 boots=100 passes= quick=0 converge= shapes=()
usage="usage: $0 [--quick] [-M N] [-B N] [--passes P] [--shape senate|house]... [--case \"D C L R\"]... [--converge[=T]]"
own=()
while [ $# -gt 0 ]; do
  case "$1" in
    --quick) quick=1 mc=4 boots=4 passes=${passes:-1} ;;
    -M) mc=$2; shift ;;
    -B) boots=$2; shift ;;
    --passes) passes=$2; shift ;;
    --shape)
      case "${2:-}" in senate | house) shapes+=("$2") ;; *) echo "$usage" >&2; exit 2 ;; esac
      shift ;;
    --case)
      [[ "${2:-}" =~ ^[12]\ [0-9]+\ [0-9]+\ [0-9]+$ ]] || { echo "$usage" >&2; exit 2; }
      own+=("$2")
      shift ;;
    --converge) converge=--converge ;;
    --converge=*) converge=$1 ;;
    *) echo "$usage" >&2; exit 2 ;;
  esac
  shift
done
if [ -z "$passes" ]; then
  if [ -n "$converge" ]; then passes=400; else passes=5; fi
fi
[ -x "$kestal" ] && [ -x "$simulate" ] || { echo "$0: build kestal and kestal-simulate first" >&2; exit 2; }
py=/usr/bin/python3
if ! "$py" -c 'import pandas' 2>/dev/null; then
  echo "skipped: the calibration study (python3-pandas is not installed)"
  exit 0
fi
# dims congresses legislators rollcalls [turnover abstain beta weight2]
if [ "$quick" -eq 1 ]; then
  cases=("1 3 20 30")
elif [ ${#shapes[@]} -gt 0 ] || [ ${#own[@]} -gt 0 ]; then
  cases=("${own[@]}")
  for s in "${shapes[@]}"; do
    # The shipped 100-108 sets: members and roll calls a congress (means),
    # the share of seats changing hands from one congress to the next, the
    # share of votes not cast, and beta and the weight of their converged
    # exact runs.
    case $s in
      senate) cases+=("2 9 101 691 0.121 0.046 7.83 0.5") ;;
      house) cases+=("2 9 442 1080 0.155 0.067 6.58 0.5") ;;
    esac
  done
else
  cases=("1 5 60 120" "2 5 60 120" "1 3 40 60" "2 3 40 60" "1 5 100 200" "2 5 100 200")
fi
kinds=percentile,basic,aligned
work=$(mktemp -d /tmp/kestal-coverage-XXXXXX)
trap 'rm -rf "$work"' EXIT

echo "| dims | congresses x members x roll calls | rows | boot sd dim1 | ratio dim1 | ratio dim2 | boot cover dim1 | MC cover dim1 | boot cover dim2 | MC cover dim2 | OP cover dim1 | OP/MC dim1 | median abs bias dim1 | stretch dim1 | beta run |"
echo "|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|"
n=0
for c in "${cases[@]}"; do
  read -r dims congs legs rcs turnover abstain beta weight2 <<<"$c"
  n=$((n + 1))
  d=$work/case$n
  shape=()
  [ -n "${turnover:-}" ] && shape=(--turnover "$turnover" --abstain "$abstain" --beta "$beta" --weight2 "$weight2")
  "$simulate" --seed $((40 + n)) --dims "$dims" --congresses "$congs" --legislators "$legs" --rollcalls "$rcs" \
    "${shape[@]}" --passes "$passes" --out "$d/run" >/dev/null
  # The run's rule (run.json) is the replicates' rule too.
  "$kestal" run "$d/run" --quiet $converge >/dev/null
  cp -r "$d/run" "$d/truth"
  # The truth in place of the last pass's estimates: the bootstrap of this
  # copy draws from the true model.
  "$py" - "$d/truth" "$dims" <<'PY'
import sys, numpy as np, pandas as pd
d, dims = sys.argv[1], int(sys.argv[2])
def f9(v):
    return "NA" if pd.isna(v) else "%.9g" % np.float32(v)
leg = pd.read_csv(f"{d}/legislators.csv", dtype=str, keep_default_na=False)
tl = pd.read_csv(f"{d}/TRUTH_LEGISLATORS.csv")
key = tl.set_index(["congress", "id"])
for k in range(len(leg)):
    i = (int(leg.at[k, "congress"]), int(leg.at[k, "id"]))
    if i in key.index:
        leg.at[k, "dim1"] = f9(key.at[i, "x1"])
        if dims == 2: leg.at[k, "dim2"] = f9(key.at[i, "x2"])
leg.to_csv(f"{d}/legislators.csv", index=False, lineterminator="\n")
rc = pd.read_csv(f"{d}/rollcalls.csv", dtype=str, keep_default_na=False)
tr = pd.read_csv(f"{d}/TRUTH_ROLLCALLS.csv").set_index(["congress", "rcnum"])
for k in range(len(rc)):
    i = (int(rc.at[k, "congress"]), int(rc.at[k, "rollcall"]))
    rc.at[k, "spread1"], rc.at[k, "midpoint1"] = f9(tr.at[i, "spr1"]), f9(tr.at[i, "mid1"])
    if dims == 2: rc.at[k, "spread2"], rc.at[k, "midpoint2"] = f9(tr.at[i, "spr2"]), f9(tr.at[i, "mid2"])
rc.to_csv(f"{d}/rollcalls.csv", index=False, lineterminator="\n")
fit = pd.read_csv(f"{d}/fit.csv", dtype=str, keep_default_na=False)
tp = pd.read_csv(f"{d}/TRUTH_PARAMS.csv").iloc[0]
fit.at[len(fit) - 1, "beta"] = f9(tp["beta"])
if dims == 2: fit.at[len(fit) - 1, "weight2"] = f9(tp["weight2"])
fit.to_csv(f"{d}/fit.csv", index=False, lineterminator="\n")
PY
  "$kestal" bootstrap "$d/truth" --replicates "$mc" --seed 101 --quiet
  "$kestal" bootstrap "$d/run" --replicates "$boots" --seed 202 --quiet --interval "$kinds"
  "$py" - "$d" "$dims" "$congs x $legs x $rcs" "$work/kinds.md" <<'PY'
import sys, glob, gzip, json, warnings, numpy as np, pandas as pd
warnings.simplefilter("ignore", RuntimeWarning)
d, dims, size, kinds_md = sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4]
run = pd.read_csv(f"{d}/run/legislators.csv")
boot = pd.read_csv(f"{d}/run/bootstrap.csv")
mc = pd.read_csv(f"{d}/truth/bootstrap.csv")
truth = pd.read_csv(f"{d}/run/TRUTH_LEGISLATORS.csv")
t = run.merge(truth, on=["congress", "id"], how="inner")
# The Monte Carlo estimates, replicate by replicate, for the bias.
def estimates(path):
    opener = gzip.open if path.endswith(".gz") else open
    with opener(path, "rt") as fh:
        lines = fh.read().split("\n")
    k = next(i for i, l in enumerate(lines) if l.startswith("legislators,"))
    n = int(lines[k].split(",")[1])
    rows = [l.split(",") for l in lines[k + 1:k + 1 + n]]
    return np.array([[float(r[1]) if r[0] == "1" and r[1] != "NA" else np.nan,
                      float(r[2]) if r[0] == "1" and r[2] != "NA" else np.nan] for r in rows])
files = sorted(glob.glob(f"{d}/truth/bootstrap/replicate-*/replicate.txt*"))
mean_est = np.nanmean(np.stack([estimates(f) for f in files]), axis=0)
ok = (boot["replicates"] > 0) & (mc["replicates"] > 0)
key = pd.MultiIndex.from_frame(run[["congress", "id"]])
tk = truth.set_index(["congress", "id"])
xt = np.array([[tk.at[i, "x1"], tk.at[i, "x2"]] if i in tk.index else [np.nan, np.nan] for i in key])
ok &= ~np.isnan(xt[:, 0])
def pct(v): return "%.0f %%" % (100 * np.mean(v)) if len(v) else "NA"
out = {}
for k in (1, 2):
    if k > dims:
        out[k] = dict(ratio="NA", bc="NA", mc="NA")
        continue
    sd_b, sd_m = boot[f"dim{k}_sd"][ok], mc[f"dim{k}_sd"][ok]
    x = xt[ok.values, k - 1]
    out[k] = dict(ratio="%.2f" % np.median(sd_b / sd_m),
                  bc=pct((boot[f"dim{k}_lo"][ok] <= x) & (x <= boot[f"dim{k}_hi"][ok])),
                  mc=pct((mc[f"dim{k}_lo"][ok] <= x) & (x <= mc[f"dim{k}_hi"][ok])))
x1 = xt[ok.values, 0]
se = run["se1"][ok]
if se.notna().any():
    lo, hi = run["dim1"][ok] - 1.96 * se, run["dim1"][ok] + 1.96 * se
    op = pct((lo <= x1) & (x1 <= hi)); opr = "%.2f" % np.median(se / mc["dim1_sd"][ok])
else:
    op = opr = "NA"
bias = np.median(np.abs(mean_est[ok.values, 0] - x1))
stretch = np.polyfit(x1, run["dim1"][ok], 1)[0]
beta = pd.read_csv(f"{d}/run/fit.csv").iloc[-1]["beta"]
print(f"| {dims} | {size} | {int(ok.sum())} | {np.median(boot['dim1_sd'][ok]):.3f} | {out[1]['ratio']} | {out[2]['ratio']} | "
      f"{out[1]['bc']} | {out[1]['mc']} | {out[2]['bc']} | {out[2]['mc']} | {op} | {opr} | {bias:.3f} | {stretch:.2f} | {beta:.2f} |")
# Each interval kind on dimension 1: does it hold the run's own estimate,
# does it cover the truth, and how wide is it against the Monte Carlo
# interval (the estimator's own 2.5-97.5 % spread)?
est = run["dim1"][ok].values
mc_width = (mc["dim1_hi"] - mc["dim1_lo"])[ok].values
def verdicts(rundir):
    try:
        r = json.load(open(f"{rundir}/run.json"))
    except (OSError, ValueError):
        return "NA"
    if r.get("converge_tolerance") is None:
        return "no rule"
    conv = glob.glob(f"{rundir}/bootstrap_convergence.csv")
    reps = "NA"
    if conv:
        c = pd.read_csv(conv[0])
        reps = "%d of %d" % (int((c["converged"] == 1).sum()), len(c))
    return "run %s at pass %d, replicates converged %s" % (
        "converged" if r.get("converged") else "not converged", r["passes_run"], reps)
with open(kinds_md, "a") as fh:
    for kind in ("percentile", "basic", "aligned"):
        lo_c, hi_c = ("dim1_lo", "dim1_hi") if kind == "percentile" else (f"dim1_{kind}_lo", f"dim1_{kind}_hi")
        lo, hi = boot[lo_c][ok].values, boot[hi_c][ok].values
        fh.write(f"| {dims} | {size} | {kind} | {pct((lo <= est) & (est <= hi))} | {pct((lo <= x1) & (x1 <= hi))} | "
                 f"{np.median((hi - lo) / mc_width):.2f} | {verdicts(d + '/run')} |\n")
PY
done
echo
echo "M = $mc Monte Carlo matrices, B = $boots bootstrap replicates, $passes passes${converge:+ at most, to the verdict ($converge)}, started as kestal-simulate starts them."
echo
echo "| dims | congresses x members x roll calls | interval | holds its estimate dim1 | covers the truth dim1 | width / MC width dim1 | fits |"
echo "|---|---|---|---|---|---|---|"
cat "$work/kinds.md"
