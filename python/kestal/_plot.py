"""The program's figures and the time paths' coefficients of a fit: attached
to Fit as ``plot()`` and ``coef()``."""

import os
import shutil
import tempfile

import pandas as pd

from . import _program
from ._fit import Fit

# The figures of `kestal plot`, by the start of their file names.
KINDS = ("paths", "dots", "parties", "congress", "fit")

COEF_COLUMNS = ("id", "name", "party", "degree", "dim", "term", "coef", "se")


def _kind_of(filename):
    stem = filename.split(".", 1)[0]
    return stem.split("-", 1)[0]


def _plot(self, kind=None, out=None, format="png", ids=None, names=None, dim=None, congress=None,
          label=None, cutlines=None, chamber=None, quiet=True):
    """Draws the program's figures (``kestal plot``) and returns the paths of
    the files written, sorted.

    kind: None (every figure) or one of, or a list of, "paths", "dots",
    "parties", "congress" (two dimensions only) and "fit"; only those are
    written. out: the folder (default DIR/plots, created when missing).
    format: "svg", "png", "pdf" or a list of them (default "png"). ids,
    names: members of the time paths; dim: their dimension; congress: the
    congresses of the dot plots and maps; label: members named on them;
    cutlines: "all", "none" or a count; chamber: "House" or "Senate", the
    chamber of the dot plots and maps of a run of more than one (as the
    command's options). A bad
    option raises KestalError with the program's message, and nothing is
    written."""
    kinds = [kind] if isinstance(kind, str) else list(kind) if kind is not None else list(KINDS)
    unknown = [k for k in kinds if k not in KINDS]
    if unknown:
        raise ValueError(f"plot(): kind {', '.join(map(str, unknown))}: not one of {', '.join(KINDS)}")
    formats = [format] if isinstance(format, str) else list(format)
    out = os.path.abspath(os.fspath(out)) if out is not None else os.path.join(self.dir, "plots")

    def listed(v):
        return ",".join(str(x) for x in ([v] if isinstance(v, (str, int)) else v))

    args = ["--format", ",".join(formats)]
    for option, value in (("--id", ids), ("--name", names), ("--congress", congress), ("--label", label)):
        if value is not None:
            args += [option, listed(value)]
    if dim is not None:
        args += ["--dim", dim]
    if cutlines is not None:
        args += ["--cutlines", cutlines]
    if chamber is not None:
        args += ["--chamber", chamber]
    created = not os.path.isdir(out)
    os.makedirs(out, exist_ok=True)
    # Drawn into a folder of their own inside out (the program replaces or
    # writes nothing there when it fails), then the figures asked for moved in.
    tmp = tempfile.mkdtemp(prefix=".kestal-plot-", dir=out)
    try:
        _program.run(["plot", self.dir, "--out", tmp] + args, quiet=quiet, what="plot")
        written = []
        for f in sorted(os.listdir(tmp)):
            if _kind_of(f) in kinds:
                os.replace(os.path.join(tmp, f), os.path.join(out, f))
                written.append(os.path.join(out, f))
    except BaseException:
        shutil.rmtree(tmp, ignore_errors=True)
        if created:  # an out made for this call goes with it
            shutil.rmtree(out, ignore_errors=True)
        raise
    shutil.rmtree(tmp, ignore_errors=True)
    return written


def _coef(self):
    """The time paths' Legendre coefficients of paths.csv, one row per
    legislator, dimension and term up to the degree he was estimated at (the
    five-congress rule may have lowered it): id, name, party, degree, dim (1
    or 2), term (0 constant, 1 linear, 2 quadratic, 3 cubic), coef, se (NA
    where the program gives none)."""
    p = self.paths
    if p is None:
        raise ValueError(f"{self.dir} holds no paths.csv")
    parts = []
    for d in (1, 2):
        if f"dim{d}_coef0" not in p or p[f"dim{d}_coef0"].isna().all():
            continue
        for m in range(4):
            rows = p[p["degree"] >= m]
            parts.append(pd.DataFrame({
                "id": rows["id"], "name": rows["name"], "party": rows["party"], "degree": rows["degree"],
                "dim": d, "term": m, "coef": rows[f"dim{d}_coef{m}"], "se": rows[f"dim{d}_se{m}"]}))
    if not parts:
        return pd.DataFrame(columns=list(COEF_COLUMNS))
    tab = pd.concat(parts)
    order = {i: k for k, i in enumerate(dict.fromkeys(p["id"]))}
    tab = tab.assign(_o=tab["id"].map(order)).sort_values(["_o", "dim", "term"], kind="stable")
    return tab.drop(columns="_o").reset_index(drop=True)


Fit.plot = _plot
Fit.coef = _coef
