"""Finding the kestal program and running it."""

import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

_state = {"path": None, "help": None, "help_of": None, "schema": None, "schema_of": None}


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


def run(args, quiet=False, check=True, what=None):
    """Runs the program; its standard error passes through as it comes unless
    quiet. Returns (returncode, stdout, stderr, seconds)."""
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
        raise _error(code, stdout, stderr, command, what)
    return code, stdout, stderr, seconds


def _error(code, stdout, stderr, command, what):
    # The program's own messages: the lines of standard error it starts with
    # "kestal", else the model's stops on the console (" MISMATCH ON ...",
    # " MAJOR ERROR"), else the end of its output.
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


def has_command(name):
    """Whether the program has the command ``name`` (its --help lists it)."""
    p = path()
    if _state["help_of"] != p:
        _state["help"] = run(["--help"], quiet=True, check=False)[1]
        _state["help_of"] = p
    return re.search(r"(?m)^\s+" + re.escape(name) + r"(\s|$)", _state["help"]) is not None


def schema():
    """The program's results schema (``kestal schema --json``: every result
    file's columns with their types, missing rules and sets), or None for a
    program without the command (or none found). Read once per program."""
    try:
        p = path()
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
