#!/usr/bin/env python3
"""Reads the tidy CSV files of a finished run with Python's csv module and
checks them against the fixed-column files of the same run's last pass.

Usage: check_csv.py DIR NS NDEG NPASSES KESTAL
The headers, the types and the missing values are checked against the results
schema that `KESTAL schema --json` prints.
Prints one line per difference and exits 1 when there is any.
"""
import csv
import json
import math
import struct
import subprocess
import sys

d, ns, ndeg, npasses = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])
schema = {f["name"]: f for f in json.loads(subprocess.run([sys.argv[5], "schema", "--json"], check=True,
                                                          capture_output=True, text=True).stdout)["files"]}
# Rows have standard errors where the paths keep variance terms, in one
# dimension as in two.
with_se = ndeg in (0, 1)
errors = []


def err(msg):
    if len(errors) < 40:
        errors.append(msg)


def read(name):
    with open(f"{d}/{name}", newline="", encoding="utf-8") as f:
        rows = list(csv.reader(f, strict=True))
    header, body = rows[0], rows[1:]
    for k, r in enumerate(body):
        if len(r) != len(header):
            err(f"{name} line {k + 2}: {len(r)} fields, header {len(header)}")
    check_schema(name, header, body)
    return [dict(zip(header, r)) for r in body], header


def check_schema(name, header, body):
    """The header is the schema's standard columns (and the optional sets
    whose columns it has, whole and in their place); every field is of its
    column's type, NA only where the column may be missing."""
    cols = schema[name]["columns"]
    sets = {c["set"] for c in cols if c["name"] in header}
    want = [c["name"] for c in cols if c["set"] == "standard" or c["set"] in sets - {"standard"}]
    if header != want:
        err(f"{name} header {header}, the schema's {want}")
        return
    by = {c["name"]: c for c in cols}
    for k, r in enumerate(body):
        for h, v in zip(header, r):
            c = by[h]
            if v == "NA":
                if c["missing"] != "NA":
                    err(f"{name} line {k + 2}: NA in {h}, which the schema says is never missing")
                continue
            try:
                if c["type"] in ("integer", "flag"):
                    if str(int(v)) != v or (c["type"] == "flag" and v not in ("0", "1")):
                        raise ValueError
                elif c["type"] in ("real", "double"):
                    if not math.isfinite(float(v)):
                        raise ValueError
            except ValueError:
                err(f"{name} line {k + 2}: {h} = {v!r} is not of type {c['type']}")


def lines(name):
    with open(f"{d}/{name}", encoding="utf-8", errors="surrogateescape") as f:
        return f.read().split("\n")[:-1]


def single(v):
    return struct.unpack("f", struct.pack("f", float(v)))[0]


def fixed(v, w, p):
    """A value as the fixed-column writer prints it (Fw.p, no minus on zero)."""
    s = "%.*f" % (p, v)
    if float(s) == 0:
        s = s.lstrip("-")
    return s.rjust(w)


def same(name, what, csv_value, fixed_text, w=7, p=3, exact_single=True):
    if csv_value == "NA":
        err(f"{name}: {what}: NA where the fixed-column file has {fixed_text!r}")
        return
    v = single(csv_value) if exact_single else float(csv_value)
    if fixed(v, w, p).strip() != fixed_text.strip():
        err(f"{name}: {what}: csv {csv_value} -> {fixed(v, w, p)!r}, fixed {fixed_text!r}")


# ---- legislators.csv against the last block of the legislator result file
leg, head = read("legislators.csv")
legres = lines("LEGRESULT.DAT")
if len(legres) != npasses * len(leg):
    err(f"LEGRESULT.DAT has {len(legres)} lines, legislators.csv {len(leg)} rows, {npasses} passes")
block = legres[len(legres) - len(leg):]
for k, (row, rec) in enumerate(zip(leg, block)):
    where = f"legislators.csv row {k + 1}"
    if int(row["pass"]) != npasses:
        err(f"{where}: pass {row['pass']}")
    if int(row["congress"]) != int(rec[0:4]) or int(row["id"]) != int(rec[4:10]):
        err(f"{where}: congress/id {row['congress']}/{row['id']} vs {rec[0:10]!r}")
    if row["name"] != rec[29:40].rstrip():
        err(f"{where}: name {row['name']!r} vs {rec[29:40]!r}")
    if int(row["party"]) != int(rec[24:28]) or int(row["district"]) != int(rec[13:15]):
        err(f"{where}: party/district")
    same(where, "dim1", row["dim1"], rec[40:47])
    if ns == 2:
        same(where, "dim2", row["dim2"], rec[47:54])
        if with_se:
            same(where, "se1", row["se1"], rec[54:61], exact_single=False)
            same(where, "se2", row["se2"], rec[61:68], exact_single=False)
        elif (row["se1"], row["se2"]) != ("NA", "NA"):
            err(f"{where}: degree {ndeg}: se1, se2 {row['se1']}, {row['se2']} instead of NA")
        ll2, nv2, nv4, g2 = rec[94:106], rec[111:116], rec[121:126], rec[133:140]
    else:
        if row["dim2"] != "NA" or row["se2"] != "NA":
            err(f"{where}: one dimension: dim2 {row['dim2']}, se2 {row['se2']}")
        if (row["se1"] == "NA") == with_se:
            err(f"{where}: one dimension, degree {ndeg}: se1 {row['se1']}")
        ll2, nv2, nv4, g2 = rec[59:71], rec[76:81], rec[86:91], rec[98:105]
    same(where, "loglik", row["loglik"], ll2, 12, 5)
    if int(row["votes"]) != int(nv2) or int(row["errors"]) != int(nv4):
        err(f"{where}: votes/errors {row['votes']}/{row['errors']} vs {nv2}/{nv4}")
    if int(row["votes"]) > 0:
        same(where, "gmp", row["gmp"], g2)

# ---- rollcalls.csv against the coordinates, tallies and estimates
rc, head = read("rollcalls.csv")
coords = lines("RCRESULT.DAT")
nrctot = len(coords) // npasses
last_coords = {(int(l[0:3]), int(l[3:8])): l for l in coords[len(coords) - nrctot:]}
tally = lines("KESTL29.DAT")
tally = tally[len(tally) - len(rc):]
est = lines("KESTL28.DAT")
n_est = sum(1 for r in rc if r["estimated"] == "1")
est = est[len(est) - 2 * n_est:]
q = 0
for k, row in enumerate(rc):
    where = f"rollcalls.csv row {k + 1}"
    key = (int(row["congress"]), int(row["rollcall"]))
    l = last_coords.get(key)
    if l is None:
        err(f"{where}: no coordinate record for {key}")
        continue
    same(where, "spread1", row["spread1"], l[8:15])
    same(where, "midpoint1", row["midpoint1"], l[15:22])
    if ns == 2:
        same(where, "spread2", row["spread2"], l[22:29])
        same(where, "midpoint2", row["midpoint2"], l[29:36])
    t = tally[k]
    if (int(row["not_voting"]), int(row["yeas"]), int(row["nays"])) != (int(t[9:13]), int(t[13:17]), int(t[17:21])):
        err(f"{where}: tallies {row['not_voting']},{row['yeas']},{row['nays']} vs {t[9:21]!r}")
    if row["estimated"] == "1":
        kern, fin = est[q], est[q + 1]
        q += 2
        if int(row["correct_start"]) != int(kern[17:21]) or int(row["correct"]) != int(fin[17:21]):
            err(f"{where}: correct {row['correct_start']}/{row['correct']} vs {kern[17:21]}/{fin[17:21]}")
        same(where, "gmp", row["gmp"], fin[37:44])
    elif row["correct"] != "NA":
        err(f"{where}: not estimated but correct = {row['correct']}")

# ---- fit.csv against the console's fit lines and the run log's weights
fit, head = read("fit.csv")
if [(r["pass"], r["phase"]) for r in fit] != [(str(p), ph) for p in range(1, npasses + 1)
                                               for ph in ("weights", "rollcalls", "legislators")]:
    err(f"fit.csv passes and phases {[(r['pass'], r['phase']) for r in fit]}")
console = lines("console.out")
fits = []  # the fit line after each summary, in order: roll calls, legislators, ...
for k, l in enumerate(console):
    if l.startswith(" NUMBER RCs") or l.startswith(" UNIQUE LEGISLATORS"):
        fits.append(console[k + 2])
phase_rows = [r for r in fit if r["phase"] != "weights"]
if len(fits) != len(phase_rows):
    err(f"{len(fits)} fit lines on the console, {len(phase_rows)} rows")
for r, l in zip(phase_rows, fits):
    where = f"fit.csv pass {r['pass']} {r['phase']}"
    if not l.startswith(" LNL"):
        err(f"{where}: console line {l!r}")
        continue
    if int(r["votes"]) != int(l[4:14]) or int(r["correct"]) != int(l[14:24]):
        err(f"{where}: votes/correct {r['votes']}/{r['correct']} vs {l[4:24]!r}")
    same(where, "loglik", r["loglik"], l[24:39], 15, 3, exact_single=False)
    same(where, "proportion", r["proportion_correct"], l[39:47], 8, 4, exact_single=False)
    same(where, "gmp", r["gmp"], l[47:55], 8, 4)
# The proportional reduction of error after the roll calls is the roll-call
# summary's second figure.
summaries = [console[k + 1] for k, l in enumerate(console) if l.startswith(" NUMBER RCs")]
for r, l in zip([r for r in fit if r["phase"] == "rollcalls"], summaries):
    same(f"fit.csv pass {r['pass']} rollcalls", "apre", r["apre"], l[38:46], 8, 4, exact_single=False)
for r in fit:
    if r["phase"] == "weights":
        for col in ("correct", "proportion_correct", "apre", "loglik_change", "r_previous"):
            if r[col] != "NA":
                err(f"fit.csv pass {r['pass']} weights: {col} {r[col]} (not computed for the weights)")
    elif r["apre"] == "NA" or not -1 <= float(r["apre"]) <= 1:
        err(f"fit.csv pass {r['pass']} {r['phase']}: apre {r['apre']}")
# The relative change of the log-likelihood after the legislators, in double.
after = [r for r in fit if r["phase"] == "legislators"]
for k, r in enumerate(after):
    for col in ("loglik_change", "r_previous") if k == 0 else ():
        if r[col] != "NA":
            err(f"fit.csv pass {r['pass']}: {col} {r[col]} on the first pass")
    if k > 0:
        prev = float(after[k - 1]["loglik"])
        want_change = (float(r["loglik"]) - prev) / abs(prev)
        if float(r["loglik_change"]) != want_change:
            err(f"fit.csv pass {r['pass']}: loglik_change {r['loglik_change']}, want {want_change!r}")
        if not 0 < float(r["r_previous"]) <= 1:
            err(f"fit.csv pass {r['pass']}: r_previous {r['r_previous']}")
for r in fit:
    if r["phase"] == "rollcalls" and (r["loglik_change"], r["r_previous"]) != ("NA", "NA"):
        err(f"fit.csv pass {r['pass']} rollcalls: convergence figures on a phase row")
log = lines("KESTL21.DAT")
wlines = [l for l in log if l.startswith(" " * 10) and l[10:].strip() and all(
    c in "0123456789.- " for c in l) and len(l) == 10 + 10 * (ns + 1)]
after_sigmas = wlines[ns - 1::ns]
for r in fit:
    p = int(r["pass"])
    if p > len(after_sigmas):
        break
    w = after_sigmas[p - 1]
    got = [r["weight1"]] + ([r["weight2"]] if ns == 2 else []) + [r["beta"]]
    for k, g in enumerate(got):
        same(f"fit.csv pass {p} {r['phase']}", f"weight {k + 1}", g, w[10 + 10 * k:20 + 10 * k], 10, 6)

# ---- paths.csv against the last block of the time-path file
paths, head = read("paths.csv")
tp = lines("KESTL26.DAT")
headers = [k for k, l in enumerate(tp) if l[0:3].strip()]
last = headers[len(headers) - len(paths):]
for row, h in zip(paths, last):
    where = f"paths.csv id {row['id']}"
    hl, sl = tp[h], tp[h + 1]
    if int(row["id"]) != int(hl[11:17]) or int(row["congresses"]) != int(hl[0:3]) or int(row["votes"]) != int(hl[3:11]):
        err(f"{where}: id/congresses/votes vs {hl[0:17]!r}")
    m = int(row["degree"])
    ncoef = (len(hl) - 54) // 7
    if ncoef != (m + 1) * ns:
        err(f"{where}: degree {m} but {ncoef} coefficients")
    same(where, "gmp", row["gmp"], hl[47:54])
    for j in range(m + 1):
        for dd in range(ns):
            p = j * ns + dd
            same(where, f"dim{dd + 1}_coef{j}", row[f"dim{dd + 1}_coef{j}"], hl[54 + 7 * p:61 + 7 * p])
            same(where, f"dim{dd + 1}_se{j}", row[f"dim{dd + 1}_se{j}"], sl[54 + 7 * p:61 + 7 * p], exact_single=False)
    for j in range(m + 1, 4):
        if row[f"dim1_coef{j}"] != "NA":
            err(f"{where}: dim1_coef{j} beyond degree {m}")
    # The row standard errors of dimension 1 from the path's covariance line,
    # which prints var(constant), cov, cov, var(linear) for degree 1 (3
    # decimals, so the check allows their rounding); degree 0: the
    # constant's standard error itself.
    if with_se and ns == 1:
        mine = [r for r in leg if r["id"] == row["id"]]
        for r in mine:
            if m == 0:
                same(f"{where} congress {r['congress']}", "se1 (degree 0)", r["se1"], sl[54:61], exact_single=False)
            else:
                cov = [float(tp[h + 2][54 + 7 * k:61 + 7 * k]) for k in range(4)]
                t = float(r["time"])
                want_var = cov[0] + t * t * cov[3] + 2 * t * cov[1]
                bound = 0.0005 * (1 + t * t + 2 * abs(t)) + 1e-9
                if abs(float(r["se1"]) ** 2 - abs(want_var)) > bound:
                    err(f"{where} congress {r['congress']}: se1 {r['se1']}, covariance line {tp[h + 2][54:]!r}")
    first, lastc = int(row["first_congress"]), int(row["last_congress"])
    if not first <= lastc or lastc - first + 1 < int(row["congresses"]):
        err(f"{where}: congresses {first}-{lastc}, served {row['congresses']}")

for e in errors:
    print(e)
sys.exit(1 if errors else 0)
