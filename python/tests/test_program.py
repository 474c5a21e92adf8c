
import pytest

import kestal


def test_the_program_is_found_by_set_path_then_kestal_bin_then_the_path(tmp_path, monkeypatch):
    on_path = tmp_path / "bin" / "kestal"
    on_path.parent.mkdir()
    on_path.write_text("")
    on_path.chmod(0o755)
    other = tmp_path / "other"
    other.write_text("")
    other.chmod(0o755)
    monkeypatch.setenv("PATH", str(on_path.parent))
    monkeypatch.delenv("KESTAL_BIN", raising=False)
    try:
        assert kestal.path() == str(on_path)
        monkeypatch.setenv("KESTAL_BIN", str(other))
        assert kestal.path() == str(other)
        kestal.set_path(on_path)
        assert kestal.path() == str(on_path)
        kestal.set_path(None)
        monkeypatch.delenv("KESTAL_BIN")
        monkeypatch.setenv("PATH", str(tmp_path))
        with pytest.raises(kestal.KestalError, match="set_path.*KESTAL_BIN"):
            kestal.path()
        monkeypatch.setenv("KESTAL_BIN", str(tmp_path / "no-such-kestal"))
        with pytest.raises(kestal.KestalError, match="does not exist"):
            kestal.path()
        with pytest.raises(kestal.KestalError, match="not the path of the kestal program"):
            kestal.set_path(tmp_path)
    finally:
        kestal.set_path(None)


def test_version_is_the_programs_version_line(program):
    assert kestal.version().startswith("kestal ")
