import contextlib
import io

from conftest import REPO, readme_snippet


def test_the_readmes_python_example_runs(program, examples, monkeypatch):
    monkeypatch.chdir(REPO)
    out = io.StringIO()
    env = {}
    with contextlib.redirect_stdout(out):
        exec(readme_snippet("python-tables"), env)
    assert env["fit"].returncode == 0
    assert len(env["same"].legislators) == len(env["fit"].legislators)
    assert 'the header has no column "congress"' in out.getvalue()
