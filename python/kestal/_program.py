"""Finding the kestal program and running it."""

import json
import os
import shutil
import subprocess
import sys
import tempfile
import time

_state = {"path": None, "contract": None, "contract_of": None, "schema": None, "schema_of": None}


class KestalError(Exception):
    """A failure of the kestal program (or of finding it).

    The message is the program's own (file, line and column where they
    apply); ``returncode``, ``stdout``, ``stderr`` and ``command`` are what
    it was run with and said (``returncode`` None: it could not be started).
    A failed fit adds ``dir``, its directory, and ``log``, the program's log
    when it is kept.
    """

    def __init__(self, message, returncode=None, stdout="", stderr="", command=None):
        super().__init__(message)
        self.returncode = returncode
        self.stdout = stdout
        self.stderr = stderr
        self.command = command
        self.dir = None
        self.log = None


def set_path(path=None):
    """Use the program at ``path`` (``None``: forget it, back to KESTAL_BIN and the PATH)."""
    if path is None:
        _state["path"] = None
        return None
    path = os.fspath(path)
    if not os.path.isfile(path):
        raise KestalError(
            f"set_path(): {path} is not the path of the kestal program (build/kestal of its source tree)"
        )
    _state["path"] = os.path.abspath(path)
    return _state["path"]


def path():
    """The program: the one given to set_path(), else KESTAL_BIN, else kestal on the PATH."""
    p = _state["path"] or os.environ.get("KESTAL_BIN") or shutil.which("kestal")
    if not p:
        raise KestalError(
            "the kestal program was not found. Build it from the kestal source tree "
            "(scripts/setup.sh builds build/kestal), then point to it with "
            'kestal.set_path("/path/to/build/kestal") or the environment variable KESTAL_BIN, '
            "or put kestal on the PATH"
        )
    if not os.path.isfile(p):
        raise KestalError(
            f"the kestal program {p} does not exist; give the path of build/kestal with "
            "kestal.set_path() or KESTAL_BIN"
        )
    if not os.access(p, os.X_OK):
        raise KestalError(
            f"the kestal program {p} is not executable (chmod +x it, or give the path of "
            "build/kestal with kestal.set_path() or KESTAL_BIN)"
        )
    return os.path.abspath(p)


def run(args, quiet=False, check=True, what=None, record=None):
    """Runs the program; its standard error passes through as it comes unless
    quiet. Returns (returncode, stdout, stderr, seconds). ``record``: the
    run.json of a run, whose message says why the run stopped."""
    command = [path()] + [str(a) for a in args]
    t0 = time.monotonic()
    with tempfile.TemporaryFile() as out:
        try:
            proc = subprocess.Popen(command, stdout=out, stderr=subprocess.PIPE)
        except OSError as e:  # not a program (exec format error), gone since path() looked
            raise KestalError(f"cannot start the kestal program {command[0]}: {e.strerror or e}",
                              command=command) from e
        err = []
        try:
            for line in proc.stderr:
                err.append(line)
                if not quiet:
                    sys.stderr.write(line.decode("utf-8", "replace"))
                    sys.stderr.flush()
        except BaseException:
            # An interrupt (a notebook's stop button) stops the program too
            # instead of leaving it running behind the session.
            proc.terminate()
            proc.wait()
            raise
        finally:
            proc.stderr.close()
        code = proc.wait()
        out.seek(0)
        stdout = out.read().decode("utf-8", "replace")
    stderr = b"".join(err).decode("utf-8", "replace")
    seconds = time.monotonic() - t0
    if check and code != 0:
        raise _error(code, stdout, stderr, command, what, record)
    return code, stdout, stderr, seconds


def stop_message(record):
    """"kestal: MESSAGE" of a run's record (run.json) that says the run
    stopped (status "stopped" or "interrupted", with a message), else None."""
    try:
        with open(record, encoding="utf-8") as f:
            run = json.load(f)
    except (OSError, TypeError, ValueError):
        return None
    if not isinstance(run, dict) or run.get("status") in ("finished", "running"):
        return None
    message = run.get("message")
    return f"kestal: {message}" if isinstance(message, str) else None


def _error(code, stdout, stderr, command, what, record=None):
    # The program's own message: for a run that stopped, the message its
    # record (run.json) keeps; else the lines of standard error it starts
    # with "kestal" (a command that stops before a run has a record); else
    # the end of its output.
    said = [m for m in [stop_message(record) if record else None] if m]
    if not said:
        said = [l for l in stderr.splitlines() if l.startswith("kestal")]
    if not said:
        said = [l.strip() for l in stdout.splitlines() if "MISMATCH" in l or "MAJOR ERROR" in l]
    if not said:
        said = [l for l in (stdout + "\n" + stderr).splitlines() if l.strip()][-5:]
    name = "kestal" + (" " + what if what else "")
    message = f"{name} failed (exit status {code}):\n" + "\n".join(said)
    return KestalError(message, returncode=code, stdout=stdout, stderr=stderr, command=command)


def version():
    """The program's version line, e.g. ``kestal 0.1 (commit 19d4b5f)``."""
    return run(["--version"], quiet=True)[1].strip()


def contract():
    """The program's contract (``kestal --version --json``): its version, its
    commands with their arguments and options, its features; None for a
    program too old to give one. Read once per program."""
    p = path()
    if _state["contract_of"] != p:
        code, out, _, _ = run(["--version", "--json"], quiet=True, check=False)
        try:
            _state["contract"] = json.loads(out) if code == 0 else None
        except ValueError:
            _state["contract"] = None
        _state["contract_of"] = p
    return _state["contract"]


def has_command(name):
    """Whether the program has the command ``name`` (its contract lists it)."""
    return name in ((contract() or {}).get("commands") or {})


def has_option(command, option):
    """Whether the program's command ``command`` takes ``option`` (e.g. "--accelerate")."""
    commands = (contract() or {}).get("commands") or {}
    return option in ((commands.get(command) or {}).get("options") or [])


def schema():
    """The program's results schema (``kestal schema --json``: every result
    file's columns with their types, missing rules and sets), or None for a
    program without the command (or none found). Read once per program."""
    try:
        p = path()
        if not has_command("schema"):
            return None
    except KestalError:
        return None
    if _state["schema_of"] != p:
        code, out, _, _ = run(["schema", "--json"], quiet=True, check=False)
        try:
            _state["schema"] = json.loads(out) if code == 0 else None
        except ValueError:
            _state["schema"] = None
        _state["schema_of"] = p
    return _state["schema"]


def schema_columns(name):
    """The columns (dicts of name, type, missing, set, meaning) of result file
    ``name`` in the schema, or None."""
    for f in (schema() or {}).get("files", []):
        if f["name"] == name:
            return f["columns"]
    return None


def schema_files(writer):
    """The files of the schema that ``writer`` ("run", "bootstrap", "import")
    writes, or None without the schema."""
    s = schema()
    if s is None:
        return None
    return [f["name"] for f in s["files"] if f["writer"] == writer]
