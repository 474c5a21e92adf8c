import csv
import os
import shutil
import subprocess

import pandas as pd
import pytest

import kestal

RESULT_FILES = ["legislators.csv", "paths.csv", "rollcalls.csv", "fit.csv"]


def cli_run(program, args):
    subprocess.run([program] + [str(a) for a in args], check=True, capture_output=True)


def example_tables(examples):
    return (pd.read_csv(examples / "members.csv"), pd.read_csv(examples / "votes.csv.gz"))


def test_a_fit_from_the_example_tables_returns_the_command_lines_results(program, examples, tmp_path):
    m, v = example_tables(examples)
    fit = kestal.fit(members=m, votes=v, out=tmp_path / "py", quiet=True, converge=False)
    cli = tmp_path / "cli"
    cli_run(program, ["import", "--members", examples / "members.csv",
                      "--votes", examples / "votes.csv.gz", "--out", cli])
    cli_run(program, ["run", cli, "--quiet", "--columns", "extended"])
    for f in RESULT_FILES:
        assert (tmp_path / "py" / f).read_bytes() == (cli / f).read_bytes(), f
    # The positions are the file's values exactly (pandas' default parser is
    # off in the last digit for some of them).
    with open(cli / "legislators.csv", encoding="utf-8") as f:
        rows = list(csv.DictReader(f))
    for col in ("dim1", "dim2", "se1"):
        assert fit.legislators[col].tolist() == [float(r[col]) for r in rows]
    assert fit.legislators["name"].tolist() == [r["name"] for r in rows]
    assert fit.returncode == 0 and "LNL" in fit.console

    again = kestal.read(fit.dir)
    for k in ("legislators", "paths", "rollcalls", "fit"):
        pd.testing.assert_frame_equal(getattr(again, k), getattr(fit, k))
    s = fit.summary()
    assert list(s.fit["pass"]) == [1, 2, 3]
    # The program's summary table and the medians of the positions agree.
    if s.program is not None:
        from kestal._fit import _party_medians
        cols = ["congress", "party", "members", "dim1", "dim2"]
        pd.testing.assert_frame_equal(s.party_medians[cols], _party_medians(fit.legislators)[cols],
                                      check_dtype=False, rtol=1e-7)


def test_the_schema_types_the_columns_and_the_extended_set_is_the_default(program, examples, tmp_path):
    from kestal import _program
    from kestal._fit import _earlier_files
    cols = {c["name"]: c for c in _program.schema_columns("legislators.csv")}
    assert [cols[c]["type"] for c in ("name", "dim1", "se1", "votes", "at_bound")] == \
        ["text", "real", "double", "integer", "flag"]
    assert cols["degree"]["set"] == "extended" and cols["dim1"]["set"] == "standard"
    # Every bootstrap file counts as a result an import would remove.
    assert {"bootstrap_weights.csv", "bootstrap_parties.csv", "bootstrap_convergence.csv"} <= \
        set(_earlier_files()[1])
    m, v = example_tables(examples)
    ext = kestal.fit(members=m, votes=v, out=tmp_path / "ext", quiet=True, converge=False)
    leg = ext.legislators
    assert leg["chamber"].isna().all() and leg["at_bound"].isin([0, 1]).all()
    assert leg["degree"].tolist() == ext.paths.set_index("id")["degree"].reindex(leg["id"]).tolist()
    assert ext.run["columns"] == "extended"
    # An all-NA text column is text, an all-NA real one a number.
    assert leg["chamber"].dtype == object and ext.rollcalls["gmp"].dtype == float
    std = kestal.fit(members=m, votes=v, out=tmp_path / "std", quiet=True, converge=False, columns="standard")
    assert not {"degree", "at_bound", "chamber"} & set(std.legislators.columns)
    assert "columns" not in std.run
    pd.testing.assert_frame_equal(std.legislators, leg.drop(columns=["degree", "at_bound", "chamber"]))


def test_progress_passes_through_unless_quiet(program, examples, capfd):
    args = dict(members=str(examples / "members.csv"), votes=str(examples / "votes.csv.gz"),
                dims=1, degree=0, passes=1, converge=False)
    kestal.fit(**args)
    assert "pass 1/1" in capfd.readouterr().err
    kestal.fit(quiet=True, **args)
    assert capfd.readouterr().err == ""


@pytest.mark.parametrize("case", ["members without congress", "votes without congress", "bad cast code"])
def test_a_failure_of_the_program_raises_kestal_error_with_its_message(program, examples, case):
    m, v = example_tables(examples)
    house = int((v["chamber"] == "House").idxmax())
    if case == "members without congress":
        m, want = m.drop(columns="congress"), 'members.csv, line 1: the header has no column "congress"'
    elif case == "votes without congress":
        v, want = v.drop(columns="congress"), 'votes.csv, line 1: the header has no column "congress"'
    else:
        v = v.copy()
        v.loc[house, "cast_code"] = 11
        want = f"votes.csv, line {house + 2}"
    with pytest.raises(kestal.KestalError) as e:
        kestal.fit(members=m, votes=v, quiet=True)
    assert want in str(e.value)
    assert e.value.returncode == 2


def test_read_needs_the_results_of_a_run(tmp_path):
    with pytest.raises(FileNotFoundError, match="no legislators.csv"):
        kestal.read(tmp_path)


S109_EXPORT = r"""
data(s109, package = "pscl")
ld <- s109$legis.data
x <- data.frame(icpsr = ld$icpsrLegis, name = rownames(s109$votes), party_code = ld$partyCode,
                state_icpsr = ld$icpsrState, district_code = ld$cd, state_abbrev = ld$state,
                s109$votes, check.names = FALSE)
write.csv(x, commandArgs(TRUE)[1], fileEncoding = "UTF-8")
"""


def test_pscl_s109_as_a_matrix_separates_the_parties(program, rscript_with_pscl, tmp_path):
    # pscl's vote matrix as R writes it: a row-name column and the vote
    # columns "1-1" .. "1-645".
    out = tmp_path / "s109.csv"
    r = subprocess.run([rscript_with_pscl, "-e", S109_EXPORT, str(out)], capture_output=True)
    if r.returncode != 0:
        pytest.skip("pscl's s109 (R package pscl)")
    x = pd.read_csv(out, index_col=0)
    fit = kestal.fit(matrix=x, congress=109, dims=1, degree=0, quiet=True, converge=False)
    leg = fit.legislators
    assert set(leg["id"]) <= set(x["icpsr"]) and len(leg) >= 100
    dem = leg.loc[leg["party"] == 100, "dim1"].to_numpy()
    rep = leg.loc[leg["party"] == 200, "dim1"].to_numpy()
    ordered = (dem[:, None] < rep[None, :]).mean()
    assert max(ordered, 1 - ordered) > 0.99  # Chafee and Nelson cross over


def test_a_bootstrap_adds_bootstrap_csv(program, examples):
    if not kestal.has_command("bootstrap"):
        pytest.skip("bootstrap (the program has no bootstrap command)")
    fit = kestal.fit(members=str(examples / "members.csv"), votes=str(examples / "votes.csv.gz"),
                     dims=1, degree=0, passes=1, quiet=True, converge=False)
    boot = kestal.bootstrap(fit, replicates=2, seed=1, quiet=True)
    assert len(boot.bootstrap) == len(fit.legislators)
    assert {"dim1_lo", "dim1_hi"} <= set(boot.bootstrap.columns)
    # The parties' medians and their distance, with intervals.
    d = boot.bootstrap_parties[boot.bootstrap_parties.statistic == "distance_dim1"]
    assert len(d) == fit.legislators.congress.nunique()
    assert (d.lo <= d.hi).all()


def test_read_takes_full_names_from_members_csv_and_the_verdict_from_run_json(program, examples, tmp_path,
                                                                            monkeypatch):
    fit = kestal.fit(members=str(examples / "members.csv"), votes=str(examples / "votes.csv.gz"),
                     dims=1, degree=0, passes=1, quiet=True, converge=False)
    d = tmp_path / "read"
    d.mkdir()
    for f in RESULT_FILES:
        shutil.copy(os.path.join(fit.dir, f), d / f)
    leg = fit.legislators
    full = ["PERDAVALLE, Jos\u00e9 Mar\u00eda", "LONGNAME, Ann Elizabeth"]
    lines = ["congress,id,name,state_abbrev,party,party_name"] + [
        f'{leg.congress[i]},{leg.id[i]},"{full[i]}",XX,{leg.party[i]},Democrat' for i in (0, 1)]
    (d / "members.csv").write_text("\n".join(lines) + "\n", encoding="utf-8")
    (d / "run.json").write_text(
        '{"program": "kestal", "passes_run": 1, "converged": false, "started": "2026-01-02T10:00:00Z",'
        ' "ended": "2026-01-02T10:01:30Z", "status": "finished", "exit_status": 0}', encoding="utf-8")
    got = kestal.read(d)
    assert got.legislators["name"].tolist() == full + leg["name"].tolist()[2:]
    assert got.legislators["dim1"].equals(leg["dim1"])
    # Read and summarised where the program is not installed.
    monkeypatch.setenv("KESTAL_BIN", str(tmp_path / "no-such-kestal"))
    assert got.run["converged"] is False and got.summary().converged is False
    monkeypatch.undo()
    assert got.returncode == 0 and got.elapsed == 90
    (d / "members.csv").unlink()
    (d / "run.json").unlink()
    bare = kestal.read(d)
    assert bare.legislators["name"].tolist() == leg["name"].tolist()
    assert bare.run is None and bare.returncode is None


def test_a_run_that_stops_with_the_models_message_raises_it(program, examples):
    fit = kestal.fit(members=str(examples / "members.csv"), votes=str(examples / "votes.csv.gz"),
                     dims=1, degree=0, passes=1, quiet=True, converge=False)
    # One digit of the roll-call vote file changed: the two vote files disagree.
    path = os.path.join(fit.dir, "RCVOTES.DAT")
    lines = open(path).read().split("\n")
    lines[0] = lines[0][:10] + ("6" if lines[0][10] == "1" else "1") + lines[0][11:]
    open(path, "w").write("\n".join(lines))
    with pytest.raises(kestal.KestalError) as e:
        kestal._program.run(["run", fit.dir, "--quiet"], quiet=True, what="run")
    assert e.value.returncode == 1
    assert str(e.value).splitlines() == ["kestal run failed (exit status 1):",
                                         "kestal: MISMATCH ON NON-MISSING DATA  101    1    1"]
