"""Fitting: write the inputs, import them, run, read the results."""

import datetime
import io
import json
import math
import os
import shutil
import tempfile
import warnings

import pandas as pd

from . import _program
from ._input import extra_options, input_files, number_vote_columns

# The text columns by name, for a program without the results schema.
TEXT_COLUMNS = ("name", "state_name", "state_abbrev", "party_name", "phase")


def _column_types(name, header):
    """The dtypes of a result file's columns from the program's results schema:
    text as str, real and double as float (a column all NA too); integer and
    flag columns as pandas reads them (int64, float64 with NA)."""
    cols = _program.schema_columns(name)
    if cols is None:
        return {c: str for c in TEXT_COLUMNS if c in header}
    kinds = {"text": str, "real": float, "double": float}
    return {c["name"]: kinds[c["type"]] for c in cols if c["name"] in header and c["type"] in kinds}


def _read_csv(path):
    """A tidy CSV of the program: its values exactly (pandas' round-trip float
    parser), only "NA" missing, typed by the results schema; None when absent."""
    if not os.path.isfile(path):
        return None
    header = pd.read_csv(path, nrows=0).columns
    return pd.read_csv(path, float_precision="round_trip", keep_default_na=False,
                       na_values=["NA"], dtype=_column_types(os.path.basename(path), header))


def _full_names(df, members, congress_col):
    # Full names from the member table the import wrote, by congress and id
    # (a legislator's path by his last congress).
    if df is None or members is None or not {"congress", "id", "name"} <= set(members.columns):
        return df
    names = members.drop_duplicates(["congress", "id"]).set_index(["congress", "id"])["name"]
    key = pd.MultiIndex.from_arrays([df[congress_col], df["id"]])
    full = pd.Series(names.reindex(key).to_numpy(), index=df.index)
    df = df.copy()
    df["name"] = full.where(full.notna(), df["name"])
    return df


def _with_chambers(df, members, congress_col):
    # A run of more than one chamber made without --columns extended: the
    # chamber of each row from members.csv's chamber column, by congress and
    # id (a legislator's path by his last congress).
    if df is None or members is None or "chamber" not in members.columns:
        return df
    if "chamber" in df.columns and df["chamber"].notna().any():
        return df
    chambers = members.drop_duplicates(["congress", "id"]).set_index(["congress", "id"])["chamber"]
    key = pd.MultiIndex.from_arrays([df[congress_col], df["id"]])
    df = df.copy()
    df["chamber"] = pd.Series(chambers.reindex(key).to_numpy(), index=df.index, dtype=object)
    return df


def _in_chamber(values, chamber):
    """Whether each row's chambers ("House", "Senate", "House;Senate") hold
    ``chamber``."""
    return values.fillna("").astype(str).str.split(";").apply(lambda parts: chamber in parts)


def _seconds(run):
    try:
        start = datetime.datetime.fromisoformat(run["started"].replace("Z", "+00:00"))
        end = datetime.datetime.fromisoformat(run["ended"].replace("Z", "+00:00"))
    except (KeyError, TypeError, AttributeError, ValueError):
        return None
    return (end - start).total_seconds()


class Summary:
    """The fit at the end of each pass, the convergence verdict and per congress
    the party medians (the program's own table from ``kestal summary --csv``
    when it has that command, else the medians of the positions it returned)."""

    def __init__(self, fit, chamber=None):
        self.dir = fit.dir
        self.chamber = chamber
        f = fit.fit
        self.fit = None if f is None else f[f["phase"] == "legislators"].reset_index(drop=True)
        self.has_run = fit.run is not None
        self.converged = (fit.run or {}).get("converged")
        self.program = None
        self.party_medians = None
        try:
            has_summary = _program.has_command("summary")
        except _program.KestalError:  # a fit read where the program is not installed
            has_summary = False
        if has_summary:
            code, out, err, _ = _program.run(["summary", fit.dir, "--csv"], quiet=True, check=False)
            # The program's warnings (a run not finished, files that disagree) as Python's.
            for line in err.splitlines():
                if line.startswith("kestal: warning: "):
                    warnings.warn(line[len("kestal: warning: "):], stacklevel=3)
            if code == 0 and out.strip():
                try:
                    self.program = pd.read_csv(io.StringIO(out), float_precision="round_trip")
                    if "party" in self.program.columns:  # NA: the whole congress
                        self.program["party"] = self.program["party"].astype("Int64")
                except (ValueError, pd.errors.ParserError):
                    self.program = None
        leg = fit.legislators
        if chamber is not None:
            if leg is None or "chamber" not in leg.columns or not leg["chamber"].notna().any():
                raise ValueError(f"summary(chamber={chamber!r}): the run has no chambers "
                                 "(members.csv without a chamber column)")
            leg = leg[_in_chamber(leg["chamber"], chamber)]
            if self.program is not None and "chamber" in self.program.columns:
                self.program = self.program[self.program["chamber"] == chamber].reset_index(drop=True)
        if self.program is None:
            self.party_medians = _party_medians(leg)
        else:
            self.party_medians = _program_medians(self.program)

    def __str__(self):
        lines = [f"kestal fit in {self.dir}"]
        if self.fit is not None:
            cols = [c for c in ("pass", "loglik", "proportion_correct", "gmp", "apre",
                                "loglik_change", "r_previous", "weight2", "beta")
                    if c in self.fit.columns and self.fit[c].notna().any()]
            lines += ["", "Fit at the end of each pass:", self.fit[cols].to_string(index=False)]
        conv = self.converged
        if conv is None:
            conv = "not tested (no tolerance)" if self.has_run else "unknown (no run.json)"
        lines += ["", f"Converged: {conv}"]
        if self.program is not None:
            lines += ["", "Summary by the program (kestal summary --csv):",
                      self.program.to_string(index=False)]
        elif self.party_medians is not None:
            lines += ["", "Party medians by congress (medians of the positions):",
                      self.party_medians.to_string(index=False)]
        return "\n".join(lines)

    __repr__ = __str__


def _position_columns(leg):
    return [c for c in ("dim1", "dim2") if c in leg.columns and leg[c].notna().any()]


def _program_medians(tab):
    """The party rows of the program's summary table (congress, party,
    party_name, members, dim1_median, ...; party NA is the whole congress) in
    the layout of _party_medians()."""
    if not {"congress", "party"} <= set(tab.columns):
        return None
    rows = tab[tab["party"].notna()].astype({"party": int})
    out = rows[[c for c in ("congress", "chamber", "party", "party_name", "members")
                if c in rows.columns]].copy()
    for d in ("dim1", "dim2"):
        if f"{d}_median" in rows.columns and rows[f"{d}_median"].notna().any():
            out[d] = rows[f"{d}_median"]
    return out.reset_index(drop=True)


def _party_medians(leg):
    dims = _position_columns(leg)
    if not dims or leg.empty:
        return None
    g = leg.groupby(["congress", "party"], sort=True)
    out = g[dims].median()
    out.insert(0, "members", g.size())
    if "party_name" in leg.columns:
        out.insert(0, "party_name", g["party_name"].first())
    return out.reset_index()


class Fit:
    """The results of a run: DataFrames ``legislators``, ``paths``,
    ``rollcalls``, ``fit`` (the program's CSV files), ``members``,
    ``bootstrap``, ``bootstrap_parties`` and ``run`` (members.csv,
    bootstrap.csv, bootstrap_parties.csv, run.json when the run has them;
    else None), ``console``, ``returncode``, ``elapsed``, ``dir``."""

    def __init__(self, dir):
        dir = os.path.abspath(os.fspath(dir))
        if not os.path.isdir(dir):
            raise FileNotFoundError(f"kestal.read(): no directory {dir}")
        p = lambda name: os.path.join(dir, name)  # noqa: E731
        if not os.path.isfile(p("legislators.csv")):
            raise FileNotFoundError(f"kestal.read(): {dir} holds no legislators.csv (the results of a run)")
        self.dir = dir
        self.members = _read_csv(p("members.csv"))
        self.legislators = _with_chambers(
            _full_names(_read_csv(p("legislators.csv")), self.members, "congress"), self.members, "congress")
        self.paths = _with_chambers(
            _full_names(_read_csv(p("paths.csv")), self.members, "last_congress"), self.members, "last_congress")
        self.rollcalls = _read_csv(p("rollcalls.csv"))
        self.fit = _read_csv(p("fit.csv"))
        self.bootstrap = _read_csv(p("bootstrap.csv"))
        self.bootstrap_parties = _read_csv(p("bootstrap_parties.csv"))
        self.run = None
        if os.path.isfile(p("run.json")):
            with open(p("run.json"), encoding="utf-8") as f:
                self.run = json.load(f)
        self.console = None
        self.messages = None
        self.returncode = (self.run or {}).get("exit_status")
        self.elapsed = _seconds(self.run or {})

    def summary(self, chamber=None):
        """The Summary; ``chamber`` ("House", "Senate") narrows a run of more
        than one chamber to that chamber's party medians (a member of both in
        a congress counts in each)."""
        return Summary(self, chamber)

    def __repr__(self):
        leg = self.legislators
        lines = [f"kestal fit in {self.dir}",
                 f"  {len(leg)} legislator-congress rows, {leg['id'].nunique()} legislators, "
                 f"congresses {leg['congress'].min()}-{leg['congress'].max()}, "
                 f"{len(_position_columns(leg))} dimension(s)"]
        if self.fit is not None:
            f = self.fit[self.fit["phase"] == "legislators"]
            if len(f):
                last = f.iloc[-1]
                lines.append(f"  pass {last['pass']}: log-likelihood {last['loglik']:.3f}, "
                             f"proportion correct {last['proportion_correct']:.4f}, gmp {last['gmp']:.4f}")
        if self.run is not None and "converged" in self.run:
            lines.append(f"  converged: {self.run['converged']}")
        if self.returncode is not None:
            lines.append(f"  exit status {self.returncode}"
                         + (f", {self.elapsed:.1f} s" if self.elapsed is not None else ""))
        if self.bootstrap is not None:
            lines.append("  bootstrap: bootstrap.csv present")
        return "\n".join(lines)


def read(dir):
    """The Fit of a finished run in ``dir``."""
    return Fit(dir)


# The files of an earlier import or run (as the import sees them): the
# fixed-column ones, and the CSV files of the program's results schema
# (these lists for a program without it).
EARLIER_INPUTS = ("KESTALSTART.DAT", "CONGRESS.DAT", "RCSTART.DAT", "RCVOTES.DAT", "LEGSTART.DAT",
                  "LEGVOTES.DAT", "import_report.txt", "members.csv")
EARLIER_RESULTS = ("KESTL21.DAT", "KESTL26.DAT", "KESTL28.DAT", "KESTL29.DAT", "KESTL40.DAT",
                   "RCRESULT.DAT", "LEGRESULT.DAT", "fort.27", "legislators.csv", "paths.csv",
                   "rollcalls.csv", "fit.csv", "run.json", "bootstrap.csv", "bootstrap_paths.csv",
                   "bootstrap_rollcalls.csv", "bootstrap_weights.csv")


def _earlier_files():
    """The inputs and the results of an earlier import or run."""
    run, boot, imp = (_program.schema_files(w) for w in ("run", "bootstrap", "import"))
    if run is None:
        return EARLIER_INPUTS, EARLIER_RESULTS
    return (EARLIER_INPUTS[:7] + tuple(imp),
            EARLIER_RESULTS[:8] + tuple(run) + ("run.json",) + tuple(boot))


def _check_earlier_run(out):
    """Raises KestalError (returncode 2, as the import would) when ``out`` holds
    an earlier input or run, before anything is written there."""
    if not os.path.isdir(out):
        return
    earlier_inputs, earlier_results = _earlier_files()
    inputs = [n for n in earlier_inputs if os.path.exists(os.path.join(out, n))]
    results = [n for n in earlier_results if os.path.exists(os.path.join(out, n))]
    if not inputs and not results:
        return
    what = []
    if inputs:
        what.append(f"the input of a run ({', '.join(inputs)})")
    if results:
        what.append(f"results of a run ({', '.join(results)})")
    raise _program.KestalError(
        f"kestal.fit(): {out} holds {' and '.join(what)}: a fit there would replace them (its "
        "tables/ too); give another out, or force=True (the import's --force) to replace the input "
        "and remove those results", returncode=2)


def _converge_options(converge, accelerate):
    """The options of ``kestal run`` for converge (True: the program's
    tolerance, a number: that tolerance, False: every pass) and accelerate
    (with converge)."""
    number = isinstance(converge, (int, float)) and not isinstance(converge, bool)
    if not (converge is True or converge is False or (number and math.isfinite(converge) and converge > 0)):
        raise ValueError("converge must be True, False or a tolerance (a number above 0, e.g. 0.001)")
    if not isinstance(accelerate, bool):
        raise ValueError("accelerate must be True or False")
    if converge is False:
        return []
    return (["--converge"] if converge is True else [f"--converge={float(converge)!r}"]) + (
        ["--accelerate"] if accelerate else [])


def fit(members=None, votes=None, matrix=None, dims=2, degree=1, passes=None, threads=None,
        out=None, quiet=False, congress=None, converge=True, accelerate=True, columns="extended",
        keep=False, **options):
    """Writes the tables (or the vote matrix) as clean CSV files into ``out``,
    runs ``kestal import`` and ``kestal run`` there and returns the Fit.

    members, votes: the member and vote tables (DataFrames, paths, or lists of
    either); matrix: a vote matrix instead; congress: the congress of a vote
    matrix without a congress column; converge: True (until the program's
    rule holds at its tolerance), a tolerance, or False (every pass);
    accelerate: with converge, the program's acceleration; columns: "extended"
    (the default: legislators' degree, at_bound and chamber, the chamber of
    paths and rollcalls; ``kestal run --columns extended``) or "standard";
    passes: the passes
    (with converge the most; default 500, else 3); out: the run's directory
    (default a new temporary one, removed when the fit fails unless keep=True);
    options: further options of ``kestal import`` by name (chamber="Senate",
    first=, last=, orient=, with_president=True, column={"icpsr": "member_id"},
    force=True).
    """
    tables_given = members is not None or votes is not None
    if tables_given + (matrix is not None) != 1:
        raise ValueError("give the member and vote tables (members, votes) or a vote matrix (matrix), "
                         "one of them")
    if tables_given and (members is None or votes is None):
        raise ValueError("give both the member table (members) and the vote table (votes)")
    if congress is not None and tables_given:
        raise ValueError("congress is the congress of a vote matrix without a congress column; "
                         "the member and vote tables carry theirs (choose with first=, last=)")
    run_converge = _converge_options(converge, accelerate)
    if columns not in ("extended", "standard"):
        raise ValueError('columns must be "extended" or "standard"')
    # The extended columns where the program has them (its contract tells).
    if columns == "extended" and _program.has_option("run", "--columns"):
        run_converge = run_converge + ["--columns", "extended"]
    if passes is None:
        passes = 3 if converge is False else 500
    extra = extra_options(options)
    temporary = out is None
    if temporary:
        out = tempfile.mkdtemp(prefix="kestal")
    else:
        out = os.path.abspath(os.fspath(out))
        # Nothing is written into a directory that holds a run unless forced.
        if not options.get("force"):
            _check_earlier_run(out)
    try:
        result = _fit_in(out, tables_given, members, votes, matrix, congress, dims, degree, passes,
                         threads, quiet, extra, run_converge)
    except _program.KestalError as e:
        log = os.path.join(out, "KESTL21.DAT")  # the run log
        if temporary and not keep:
            had_log = os.path.exists(log)
            shutil.rmtree(out, ignore_errors=True)
            e.args = (f"{e}\n(the fit's temporary directory {out} is removed"
                      + (", with the program's log" if had_log else "") + "; keep=True keeps it)",)
        elif e.command and len(e.command) > 1 and e.command[1] == "run" and os.path.exists(log):
            e.args = (f"{e}\n(the program's log: {log})",)
            e.log = log
        e.dir = out
        raise
    except BaseException:
        if temporary and not keep:
            shutil.rmtree(out, ignore_errors=True)
        raise
    return result


def _fit_in(out, tables_given, members, votes, matrix, congress, dims, degree, passes, threads, quiet,
            extra, run_converge):
    tables = os.path.join(out, "tables")
    os.makedirs(tables, exist_ok=True)
    if tables_given:
        inputs = (["--members"] + input_files(members, tables, "members")
                  + ["--votes"] + input_files(votes, tables, "votes"))
    else:
        def prepare(df):
            if congress is not None and "congress" not in df.columns:
                df.insert(0, "congress", congress)
            return number_vote_columns(df, quiet)

        inputs = ["--matrix"] + input_files(matrix, tables, "matrix", prepare)
    _, _, imp_err, imp_secs = _program.run(
        ["import"] + inputs + ["--out", out, "--dims", dims, "--degree", degree, "--passes", passes]
        + extra, quiet=quiet, what="import")
    run_args = ["run", out] + (["--threads", threads] if threads is not None else [])
    code, console, run_err, run_secs = _program.run(run_args + (["--quiet"] if quiet else [])
                                                    + run_converge, quiet=quiet, what="run",
                                                    record=os.path.join(out, "run.json"))
    result = Fit(out)
    result.console = console
    result.messages = imp_err + run_err
    result.returncode = code
    result.elapsed = imp_secs + run_secs
    return result


def bootstrap(fit, replicates, seed=None, threads=None, quiet=False, **options):
    """Runs ``kestal bootstrap`` on the directory of a finished run (a Fit or a
    path) and returns the Fit read again, with ``bootstrap`` from bootstrap.csv."""
    dir = fit.dir if isinstance(fit, Fit) else os.fspath(fit)
    if not os.path.isdir(dir):
        raise FileNotFoundError(f"kestal.bootstrap(): no directory {dir}")
    if not _program.has_command("bootstrap"):
        raise _program.KestalError(f"the kestal program {_program.path()} has no bootstrap command "
                                   "(its --version --json does not list it); build a newer kestal")
    args = ["bootstrap", dir, "--replicates", replicates]
    args += ["--seed", seed] if seed is not None else []
    args += ["--threads", threads] if threads is not None else []
    args += (["--quiet"] if quiet else []) + extra_options(options)
    _, console, _, _ = _program.run(args, quiet=quiet, what="bootstrap")
    result = Fit(dir)
    if isinstance(fit, Fit):
        result.console, result.messages = fit.console, fit.messages
    result.bootstrap_console = console
    return result
