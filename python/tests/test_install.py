import shutil
import subprocess
import sys

import pytest

from conftest import REPO


def test_pip_installs_the_module_without_a_network(tmp_path):
    # A copy: pip builds in the source folder.
    src = tmp_path / "src"
    shutil.copytree(REPO / "python", src, ignore=shutil.ignore_patterns("build", "*.egg-info", "__pycache__"))
    venv = tmp_path / "venv"
    if subprocess.run([sys.executable, "-m", "venv", "--system-site-packages", str(venv)],
                      capture_output=True).returncode != 0:
        pytest.skip("pip install (python3-venv)")
    # --no-index: nothing from the network (pandas and numpy are the system's).
    r = subprocess.run([str(venv / "bin" / "python"), "-m", "pip", "install", "--no-index", str(src)],
                       capture_output=True, text=True)
    assert r.returncode == 0, r.stdout + r.stderr
    r = subprocess.run([str(venv / "bin" / "python"), "-c", "import kestal; print(kestal.__file__)"],
                       capture_output=True, text=True, cwd=tmp_path)
    assert r.returncode == 0 and str(venv) in r.stdout, r.stderr
