"""Vote-level values of a fit: the program's ``kestal probabilities`` table
(one row per vote cast in the last pass), the probabilities alone, and the
run's log-likelihood with its number of parameters. Attached to Fit as
``predict()``, ``fitted()``, ``loglik()`` and ``n_parameters()``."""

import collections
import os
import tempfile

import pandas as pd

from . import _program
from ._fit import Fit

COLUMNS = ("congress", "rollcall", "id", "vote", "probability", "predicted", "correct")

LogLik = collections.namedtuple("LogLik", ["value", "df", "nobs"])
LogLik.__doc__ = """The run's log-likelihood at the end of its last pass (fit.csv), the
number of parameters estimated (df) and the votes in the likelihood (nobs).
The estimator is joint maximum likelihood with a parameter for every
legislator and roll call: information criteria from these are indicative
only."""


def probabilities(dir, congress=None, threads=None):
    """The program's table of every vote cast in the last pass of the finished
    run in ``dir`` (all congresses, or one): congress, rollcall, id, vote (1
    yea, 0 nay), probability (of the vote cast), predicted (1 yea, 0 nay),
    correct (1 when predicted is the vote cast)."""
    if not _program.has_command("probabilities"):
        raise _program.KestalError(f"the kestal program {_program.path()} has no probabilities command "
                                   "(its --version --json does not list it); build a newer kestal")
    with tempfile.TemporaryDirectory(prefix="kestal-probabilities") as tmp:
        out = os.path.join(tmp, "probabilities.csv.gz")
        args = ["probabilities", os.fspath(dir), "--out", out, "--quiet"]
        args += ["--congress", congress] if congress is not None else []
        args += ["--threads", threads] if threads is not None else []
        _program.run(args, quiet=True, what="probabilities")
        return pd.read_csv(out, float_precision="round_trip",
                           dtype={c: "int64" for c in COLUMNS if c != "probability"})


def _predict(self, congress=None, threads=None):
    """The table of every vote cast in the last pass (see probabilities())."""
    return probabilities(self.dir, congress=congress, threads=threads)


def _fitted(self, congress=None, threads=None):
    """The model's probability of every vote cast, in the order of predict()."""
    return _predict(self, congress=congress, threads=threads)["probability"]


def _n_parameters(self):
    """The parameters the run estimated: the dimensions times (degree + 1)
    time-path coefficients of every legislator (paths.csv's degree, which the
    five-congress rule may have lowered), a spread and a midpoint per dimension
    for every estimated roll call, and the weights (beta, and the second
    dimension's): the count ``kestal compare`` states."""
    if self.paths is None or self.rollcalls is None:
        return None
    dims = int((self.run or {}).get("control", {}).get("dimensions", 0)) or \
        sum(1 for c in ("dim1", "dim2") if c in self.legislators and self.legislators[c].notna().any())
    return int(dims * (self.paths["degree"] + 1).sum() + 2 * dims * (self.rollcalls["estimated"] == 1).sum()
               + dims)


def _loglik(self):
    """LogLik(value, df, nobs) at the end of the last pass."""
    if self.fit is None:
        raise ValueError(f"{self.dir} holds no fit.csv")
    f = self.fit[self.fit["phase"] == "legislators"]
    if not len(f):
        raise ValueError(f"{self.dir}: no pass finished")
    last = f.iloc[-1]
    return LogLik(float(last["loglik"]), _n_parameters(self), int(last["votes"]))


Fit.predict = _predict
Fit.fitted = _fitted
Fit.loglik = _loglik
Fit.n_parameters = _n_parameters
