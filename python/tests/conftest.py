import re
import shutil
import sys
from pathlib import Path

import pytest

REPO = Path(__file__).resolve().parents[2]
sys.path.insert(0, str(REPO / "python"))

import kestal  # noqa: E402


@pytest.fixture
def program():
    """The program (KESTAL_BIN or the PATH); the test skips without it."""
    try:
        return kestal.path()
    except kestal.KestalError:
        pytest.skip("the kestal program (set KESTAL_BIN to build/kestal)")


def skip_without_converge(program):
    """Skips unless the program's contract lists --accelerate for `kestal run`
    (kestal.fit()'s defaults, converge=True and accelerate=True, need it and
    --converge without a value)."""
    if not kestal._program.has_option("run", "--accelerate"):
        pytest.skip("converge and accelerate (kestal --version --json does not list --accelerate for run: "
                    "the program has no value-less --converge nor --accelerate yet)")


@pytest.fixture
def examples():
    d = REPO / "examples" / "csv"
    if not (d / "members.csv").is_file():
        pytest.skip("the example tables examples/csv")
    return d


def readme_snippet(name):
    """The fenced block after the marker comment `<!-- test: NAME -->` of README.md."""
    text = (REPO / "README.md").read_text(encoding="utf-8")
    m = re.search(r"<!-- test: " + re.escape(name) + r" -->\s*```\w*\n(.*?)```", text, re.S)
    assert m, f"README.md has no snippet {name}"
    return m.group(1)


@pytest.fixture
def rscript_with_pscl():
    if shutil.which("Rscript") is None:
        pytest.skip("R (Rscript) for pscl's s109")
    return shutil.which("Rscript")
