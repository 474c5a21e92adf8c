"""kestal.fit() and its directory and program: the options of convergence as
the run gets them, nothing replaced in the directory of a finished fit, a
temporary directory removed after a failure unless kept, and a program that
cannot be started raising KestalError."""

import os
import re

import pytest

import kestal

from conftest import skip_without_converge
from test_fit import RESULT_FILES, example_tables

# A stand-in for the program: it writes its arguments, one call a line, to
# $FAKE_LOG; `import` succeeds, `run` writes a run log and stops with status 1.
FAKE = """#!/bin/sh
echo "$*" >> "$FAKE_LOG"
if [ "$1" = run ]; then
  echo "THE RUN LOG" > "$2/KESTL21.DAT"
  echo "kestal: the estimation stopped" >&2
  exit 1
fi
exit 0
"""


@pytest.fixture
def fake(tmp_path, monkeypatch):
    program = tmp_path / "bin" / "kestal"
    program.parent.mkdir()
    program.write_text(FAKE)
    program.chmod(0o755)
    log = tmp_path / "calls.txt"
    monkeypatch.setenv("KESTAL_BIN", str(program))
    monkeypatch.setenv("FAKE_LOG", str(log))
    kestal.set_path(None)

    def calls():
        # The program's contract asked first is left out: the stand-in gives none.
        text = log.read_text() if log.exists() else ""
        log.unlink(missing_ok=True)
        return [c for c in text.splitlines() if not c.startswith("--version --json")]

    return calls


def tables(examples):
    return dict(members=str(examples / "members.csv"), votes=str(examples / "votes.csv.gz"))


@pytest.mark.parametrize("given, passes, run_options", [
    ({}, "500", "--converge --accelerate"),
    ({"converge": 0.0005}, "500", "--converge=0.0005 --accelerate"),
    ({"converge": True, "accelerate": False}, "500", "--converge"),
    ({"converge": True, "passes": 40}, "40", "--converge --accelerate"),
    ({"converge": False}, "3", ""),
    ({"converge": False, "accelerate": True, "passes": 7}, "7", ""),
])
def test_converge_and_accelerate_reach_the_run_and_set_the_passes(fake, examples, tmp_path, given, passes,
                                                                   run_options):
    with pytest.raises(kestal.KestalError, match="estimation stopped"):
        kestal.fit(**tables(examples), out=tmp_path / "run", quiet=True, **given)
    imp, run = fake()
    assert re.search(r"--passes (\S+)", imp).group(1) == passes
    assert run == f"run {tmp_path / 'run'} --quiet" + (" " + run_options if run_options else "")


@pytest.mark.parametrize("given", [{"converge": "yes"}, {"converge": -0.001}, {"converge": float("nan")},
                                   {"converge": 0}, {"accelerate": "no"}])
def test_bad_convergence_options_stop_before_anything_runs(fake, examples, tmp_path, given):
    with pytest.raises(ValueError, match="converge|accelerate"):
        kestal.fit(**tables(examples), out=tmp_path / "run", quiet=True, **given)
    assert fake() == [] and not (tmp_path / "run").exists()


def test_a_failed_fit_removes_its_temporary_directory_unless_kept(fake, examples, tmp_path):
    with pytest.raises(kestal.KestalError) as e:
        kestal.fit(**tables(examples), quiet=True)
    assert e.value.dir and not os.path.exists(e.value.dir)
    assert f"the fit's temporary directory {e.value.dir} is removed, with the program's log; keep=True" \
        in str(e.value)
    for kept in ({"keep": True}, {"out": tmp_path / "mine"}):
        with pytest.raises(kestal.KestalError) as e:
            kestal.fit(**tables(examples), quiet=True, **kept)
        log = os.path.join(e.value.dir, "KESTL21.DAT")
        assert e.value.log == log and open(log).read() == "THE RUN LOG\n"
        assert str(e.value).endswith(f"(the program's log: {log})")
        assert os.path.isdir(os.path.join(e.value.dir, "tables"))


def test_a_fit_into_the_directory_of_a_finished_one_replaces_nothing(program, examples, tmp_path):
    out = tmp_path / "run"
    kestal.fit(**tables(examples), out=out, dims=1, degree=0, passes=1, quiet=True, converge=False)
    m, v = example_tables(examples)
    (out / "tables" / "members.csv").write_text("THE EARLIER FIT'S TABLE\n")
    before = {f: (out / f).read_bytes() for f in RESULT_FILES + ["KESTALSTART.DAT"]}
    with pytest.raises(kestal.KestalError, match="holds the input of a run .* force=True") as e:
        kestal.fit(members=m.head(50), votes=v, out=out, quiet=True, converge=False)
    assert e.value.returncode == 2
    assert (out / "tables" / "members.csv").read_text() == "THE EARLIER FIT'S TABLE\n"
    assert {f: (out / f).read_bytes() for f in before} == before


# A program whose --help lists everything and whose contract lists summary
# only; its run leaves a record that says why it stopped, and standard error
# says something else.
SCRIPTED = """#!/bin/sh
if [ "$1" = --version ] && [ "$2" = --json ]; then
  echo '{"program": "kestal", "commands": {"summary": {"arguments": ["DIR"], "options": ["--csv"]}}}'
  exit 0
fi
if [ "$1" = --help ]; then printf '  bootstrap\\n  probabilities\\n  summary\\n'; exit 0; fi
if [ "$1" = run ]; then
  printf '{"status": "stopped", "exit_status": 1, "message": "MISMATCH ON NON-MISSING DATA"}\\n' > "$2/run.json"
  echo 'kestal: something else' >&2
  exit 1
fi
exit 0
"""


def test_commands_and_the_stop_message_come_from_the_contract_and_run_json(tmp_path, monkeypatch):
    program = tmp_path / "bin" / "kestal"
    program.parent.mkdir()
    program.write_text(SCRIPTED)
    program.chmod(0o755)
    monkeypatch.setenv("KESTAL_BIN", str(program))
    kestal.set_path(None)
    assert kestal.has_command("summary") and not kestal.has_command("bootstrap")
    assert kestal._program.has_option("summary", "--csv")
    assert not kestal._program.has_option("summary", "--json")
    run_dir = tmp_path / "run"
    run_dir.mkdir()
    with pytest.raises(kestal.KestalError) as e:
        kestal._program.run(["run", run_dir], quiet=True, what="run", record=run_dir / "run.json")
    assert str(e.value) == "kestal run failed (exit status 1):\nkestal: MISMATCH ON NON-MISSING DATA"
    # A record of a run that finished says nothing: standard error's lines are the message.
    finished = tmp_path / "finished.json"
    finished.write_text('{"status": "finished", "exit_status": 0}\n')
    assert kestal._program.stop_message(finished) is None
    with pytest.raises(kestal.KestalError) as e:
        kestal._program.run(["run", run_dir], quiet=True, what="run", record=finished)
    assert str(e.value) == "kestal run failed (exit status 1):\nkestal: something else"
    # A program too old to give a contract has none of the commands.
    old = tmp_path / "bin" / "old-kestal"
    old.write_text("#!/bin/sh\nexit 2\n")
    old.chmod(0o755)
    monkeypatch.setenv("KESTAL_BIN", str(old))
    assert not kestal.has_command("summary")


def test_a_program_that_cannot_be_started_raises_kestal_error(examples, tmp_path, monkeypatch):
    kestal.set_path(None)
    not_executable = tmp_path / "kestal"
    not_executable.write_text("#!/bin/sh\nexit 0\n")
    not_a_program = tmp_path / "garbage"
    not_a_program.write_bytes(b"\x7fELF not really\n")
    not_a_program.chmod(0o755)
    for path, message in ((not_executable, "is not executable"), (not_a_program, "cannot start")):
        monkeypatch.setenv("KESTAL_BIN", str(path))
        with pytest.raises(kestal.KestalError, match=message) as e:
            kestal.fit(**tables(examples), out=tmp_path / "run", quiet=True)
        assert e.value.returncode is None
        with pytest.raises(kestal.KestalError, match=message):
            kestal.version()


def test_a_fit_with_the_defaults_ends_converged(program, examples):
    skip_without_converge(program)
    fit = kestal.fit(**tables(examples), dims=1, degree=0, quiet=True)
    assert fit.run["converged"] is True
    assert 1 < fit.run["passes_run"] < 500
    assert "--converge" in fit.run["command"] and "--accelerate" in fit.run["command"]


def test_the_summary_passes_on_the_programs_warnings(program, examples, tmp_path):
    if not kestal.has_command("summary"):
        pytest.skip("summary (the program has no summary command)")
    out = tmp_path / "run"
    kestal.fit(**tables(examples), out=out, dims=1, degree=0, passes=1, quiet=True, converge=False)
    record = (out / "run.json").read_text()
    (out / "run.json").write_text(record.replace('"status": "finished"', '"status": "interrupted"'))
    with pytest.warns(UserWarning, match=r"is not finished \(.*run.json: status \"interrupted\"\)"):
        s = kestal.read(out).summary()
    assert s.program is not None
