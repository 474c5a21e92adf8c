import contextlib
import io

from conftest import REPO, readme_snippet, skip_without_converge


def test_the_readmes_python_example_runs(program, examples, monkeypatch):
    skip_without_converge(program)  # the example fits with the defaults: converged
    monkeypatch.chdir(REPO)
    out = io.StringIO()
    env = {}
    with contextlib.redirect_stdout(out):
        exec(readme_snippet("python-tables"), env)
    assert env["fit"].returncode == 0 and env["fit"].run["converged"] is True
    assert len(env["same"].legislators) == len(env["fit"].legislators)
    assert 'the header has no column "congress"' in out.getvalue()
