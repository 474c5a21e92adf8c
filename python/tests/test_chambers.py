"""A run of two chambers read back: the chamber column in the data frames
(legislators.csv's own with --columns extended, else members.csv's), the
summary and the figures of one chamber."""

import shutil
import subprocess

import pandas as pd
import pytest

import kestal

from conftest import REPO


def two_chamber_run(program, dir, extended):
    """The shipped example with members.csv written by hand: the members by id
    alternately House and Senate, one member of the House "House;Senate" in
    the last congress. Returns (the id of that member, the last congress)."""
    for f in (REPO / "examples").glob("*.DAT"):
        shutil.copy(f, dir / f.name)
    subprocess.run([program, "run", str(dir), "--quiet"], check=True, capture_output=True)
    leg = pd.read_csv(dir / "legislators.csv", keep_default_na=False, na_values=["NA"])
    ids = sorted(leg["id"].unique())
    of_id = {i: ("House" if k % 2 == 0 else "Senate") for k, i in enumerate(ids)}
    last = int(leg["congress"].max())
    both = int(leg[(leg["congress"] == last) & (leg["id"].map(of_id) == "House")]["id"].iloc[0])
    members = leg[["congress", "id", "name", "party", "party_name"]].copy()
    members["state_abbrev"] = "NA"
    members["chamber"] = [("House;Senate" if i == both and c == last else of_id[i])
                          for c, i in zip(members["congress"], members["id"])]
    members[["congress", "id", "name", "state_abbrev", "party", "party_name", "chamber"]].to_csv(
        dir / "members.csv", index=False)
    args = [program, "run", str(dir), "--quiet"] + (["--columns", "extended"] if extended else [])
    subprocess.run(args, check=True, capture_output=True)
    return both, last


@pytest.mark.parametrize("extended", [True, False])
def test_the_chamber_column_the_summary_and_the_figures_of_one_chamber(program, tmp_path, extended):
    if not kestal._program.has_option("plot", "--chamber"):
        pytest.skip("plot --chamber (the program draws one chamber only)")
    both, last = two_chamber_run(program, tmp_path, extended)
    fit = kestal.read(tmp_path)
    leg = fit.legislators
    assert "chamber" in leg.columns
    assert set(leg["chamber"]) == {"House", "Senate", "House;Senate"}
    assert leg.loc[(leg["id"] == both) & (leg["congress"] == last), "chamber"].item() == "House;Senate"
    assert "chamber" in fit.paths.columns

    s = fit.summary(chamber="Senate")
    m = s.party_medians
    assert "chamber" not in m.columns or set(m["chamber"]) == {"Senate"}
    senate = leg[leg["chamber"].str.split(";").apply(lambda p: "Senate" in p)]
    direct = senate.groupby(["congress", "party"])["dim1"].median()
    for _, row in m.iterrows():
        assert row["dim1"] == pytest.approx(direct[(row["congress"], row["party"])], abs=1e-12)
    assert len(m) == len(direct)
    # The member of both chambers counts in the Senate's last congress.
    assert m[m["congress"] == last]["members"].sum() == (senate["congress"] == last).sum()

    files = fit.plot(kind="dots", out=tmp_path / "figs", format="svg", chamber="Senate")
    assert [f.rsplit("/", 1)[1] for f in files] == [f"dots-{last}.svg"]


def test_a_run_of_one_chamber_has_no_chamber_summary(program, tmp_path):
    for f in (REPO / "examples").glob("*.DAT"):
        shutil.copy(f, tmp_path / f.name)
    subprocess.run([program, "run", str(tmp_path), "--quiet"], check=True, capture_output=True)
    fit = kestal.read(tmp_path)
    assert "chamber" not in fit.legislators.columns
    with pytest.raises(ValueError, match="the run has no chambers"):
        fit.summary(chamber="Senate")
