"""Run the kestal roll-call estimator and read its results into pandas.

A thin wrapper of the command line: it writes the tables as clean CSV files,
runs ``kestal import`` and ``kestal run``, and reads the program's CSV
results. Every number comes from the program.
"""

from ._fit import Fit, Summary, bootstrap, fit, read
from . import _plot  # noqa: F401  (attaches Fit.plot and Fit.coef)
from ._predict import LogLik, probabilities
from ._program import KestalError, has_command, path, set_path, version

__all__ = ["Fit", "Summary", "KestalError", "bootstrap", "fit", "read", "set_path", "path",
           "version", "has_command", "probabilities", "LogLik"]
__version__ = "0.1.0"
