#!/usr/bin/python3
"""The checks of a two-chamber run (kestal import --chambers House,Senate):

    tools/chambers_check.py JOINT [HOUSE SENATE]

JOINT is the directory of the run of both chambers (with its members.csv);
HOUSE and SENATE, when given, the runs of each chamber alone on the same
votes. Prints, at the last pass of each run: the correlation of dimension 1
(and 2) of the joint run with each chamber's own run within that chamber
(overall and the lowest of its congresses), whether every member who voted
in both chambers has one path, and the party medians (parties 100 and 200)
of dimension 1 per chamber and congress with the distance between them.
A member of both chambers in one congress counts in the House there.
Needs pandas.
"""
import sys

import pandas as pd


def last_pass(path):
    d = pd.read_csv(path)
    return d[d["pass"] == d["pass"].max()]


def main(argv):
    if len(argv) not in (2, 4):
        sys.exit(__doc__)
    joint = argv[1]
    j = last_pass(joint + "/legislators.csv")
    members = pd.read_csv(joint + "/members.csv")
    if "chamber" not in members.columns:
        sys.exit(joint + "/members.csv has no chamber column: not a two-chamber import")
    j = j.merge(members[["congress", "id", "chamber"]], on=["congress", "id"])
    print(f"joint run: pass {j['pass'].iloc[0]}, {len(j)} rows")
    if len(argv) == 4:
        for chamber, own_dir in (("House", argv[2]), ("Senate", argv[3])):
            own = last_pass(own_dir + "/legislators.csv")
            m = j[j.chamber.str.contains(chamber)].merge(own, on=["congress", "id"], suffixes=("", "_own"))
            line = f"{chamber}: own run pass {own['pass'].iloc[0]}, {len(m)} rows, r dim1 {m.dim1.corr(m.dim1_own):.4f}"
            if m.dim2.notna().any():
                line += f", r dim2 {m.dim2.corr(m.dim2_own):.4f}"
            per = m.groupby("congress")[["dim1", "dim1_own"]].corr().xs("dim1", level=1)["dim1_own"]
            print(line + f"; lowest per congress r dim1 {per.min():.4f} (congress {per.idxmin()})")
    chambers = members.groupby("id").chamber.apply(lambda s: set(";".join(s).split(";")))
    bridges = chambers[chambers.apply(lambda s: {"House", "Senate"} <= s)].index
    paths = last_pass(joint + "/paths.csv")
    per_id = paths[paths.id.isin(bridges)].groupby("id").size()
    print(f"members of both chambers: {len(bridges)}, with one path each: {(per_id == 1).sum()}")
    j["in"] = j.chamber.where(j.chamber != "House;Senate", "House")
    med = j[j.party.isin([100, 200])].groupby(["congress", "in", "party"]).dim1.median().unstack(["in", "party"])
    med.columns = [f"{c}_{p}" for c, p in med.columns]
    for c in ("House", "Senate"):
        if f"{c}_100" in med and f"{c}_200" in med:
            med[c + "_distance"] = med[c + "_200"] - med[c + "_100"]
    print("party medians of dimension 1 (100, 200) per chamber and congress:")
    print(med.round(3).to_string())


if __name__ == "__main__":
    main(sys.argv)
