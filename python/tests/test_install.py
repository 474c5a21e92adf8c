import os
import shlex
import shutil
import subprocess

import pytest

from conftest import REPO, readme_snippet


def test_the_readmes_offline_install_works_in_a_fresh_virtual_environment(tmp_path):
    # The README's commands as written, ENV a new folder and ./python a copy
    # (pip builds in the source folder); --no-index: nothing from the network.
    src = tmp_path / "python"
    shutil.copytree(REPO / "python", src, ignore=shutil.ignore_patterns("build", "*.egg-info", "__pycache__"))
    venv = tmp_path / "ENV"
    env = {k: v for k, v in os.environ.items() if k != "PYTHONPATH"}  # the module as installed only
    commands = [shlex.split(line.split("#", 1)[0]) for line in readme_snippet("python-install").splitlines()
                if line.split("#", 1)[0].strip()]
    assert len(commands) == 2 and commands[0][1:3] == ["-m", "venv"] and "--no-index" in commands[1]
    if not shutil.which(commands[0][0]):
        pytest.skip(f"the offline install ({commands[0][0]} is not installed)")
    for i, cmd in enumerate(commands):
        cmd = [str(venv) + c[3:] if c.startswith("ENV") else str(src) if c == "./python" else c for c in cmd]
        r = subprocess.run(cmd, capture_output=True, text=True, cwd=tmp_path, env=env)
        if i == 0 and r.returncode != 0:
            pytest.skip(f"the offline install: {' '.join(cmd)} failed (Debian: python3-venv): {r.stderr.strip()}")
        assert r.returncode == 0, r.stdout + r.stderr
    r = subprocess.run([str(venv / "bin" / "python"), "-c", "import kestal; print(kestal.__file__)"],
                       capture_output=True, text=True, cwd=venv, env=env)
    assert r.returncode == 0 and str(venv / "lib") in r.stdout, r.stdout + r.stderr
