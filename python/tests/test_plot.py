"""Fit.plot() through the program's figures and Fit.coef() from paths.csv."""

import os

import pytest

import kestal

from test_fit import example_tables


@pytest.fixture(scope="module")
def fits(tmp_path_factory, examples_dir):
    """The example fitted in two dimensions at degree 1 and in one at degree 0."""
    try:
        kestal.path()
    except kestal.KestalError:
        pytest.skip("the kestal program (set KESTAL_BIN to build/kestal)")
    m, v = example_tables(examples_dir)
    base = tmp_path_factory.mktemp("plot")
    return {(dims, degree): kestal.fit(members=m, votes=v, dims=dims, degree=degree, passes=1, converge=False,
                                       out=base / f"d{dims}g{degree}", quiet=True)
            for dims, degree in ((2, 1), (1, 0))}


@pytest.fixture(scope="module")
def examples_dir():
    from conftest import REPO
    d = REPO / "examples" / "csv"
    if not (d / "members.csv").is_file():
        pytest.skip("the example tables examples/csv")
    return d


def names(files):
    return sorted(os.path.basename(f) for f in files)


@pytest.mark.parametrize("dims, kind, options, expected", [
    (2, None, {}, ["congress-{c}.png", "dots-{c}.png", "fit.png", "parties.png", "paths.png"]),
    (1, None, {}, ["dots-{c}.png", "fit.png", "parties.png", "paths.png"]),
    (2, "fit", {"format": ["svg", "pdf"]}, ["fit.pdf", "fit.svg"]),
    (2, ["dots", "congress"], {"congress": ["{f}", "{c}"]},
     ["congress-{f}.png", "congress-{c}.png", "dots-{f}.png", "dots-{c}.png"]),
    (1, "paths", {"format": "svg", "dim": 1}, ["paths.svg"]),
])
def test_plot_writes_the_figures_asked_for_and_returns_them(fits, tmp_path, dims, kind, options, expected):
    fit = fits[(dims, 1 if dims == 2 else 0)]
    first, last = int(fit.legislators["congress"].min()), int(fit.legislators["congress"].max())
    fill = lambda s: s.format(f=first, c=last)  # noqa: E731
    options = {k: [fill(x) for x in v] if isinstance(v, list) and k == "congress" else v
               for k, v in options.items()}
    out = tmp_path / "figures" / "here"
    files = fit.plot(kind=kind, out=out, **options)
    assert names(files) == sorted(fill(e) for e in expected)
    # Only those, nonempty, where the list says; no drawing folder left behind.
    assert sorted(os.listdir(out)) == names(files)
    assert all(os.path.dirname(f) == str(out) and os.path.getsize(f) > 0 for f in files)
    with open(files[0], "rb") as f:
        head = f.read(8)
    assert head.startswith({".png": b"\x89PNG", ".svg": b"<", ".pdf": b"%PDF"}[os.path.splitext(files[0])[1]])


def test_plot_draws_into_the_runs_plots_folder_by_default(fits):
    fit = fits[(2, 1)]
    files = fit.plot(kind="parties")
    assert files == [os.path.join(fit.dir, "plots", "parties.png")] and os.path.isfile(files[0])


@pytest.mark.parametrize("options, message", [
    ({"congress": 1}, "is not in the results"),
    ({"dim": 3}, "--dim 3"),
    ({"format": "gif"}, "--format gif"),
])
def test_plot_with_a_bad_option_raises_the_programs_error_and_writes_nothing(fits, tmp_path, options, message):
    out = tmp_path / "new"
    with pytest.raises(kestal.KestalError) as e:
        fits[(2, 1)].plot(out=out, **options)
    assert e.value.returncode == 2 and message in str(e.value)
    assert not out.exists()
    kept = tmp_path / "kept"
    kept.mkdir()
    (kept / "fit.png").write_bytes(b"earlier")
    with pytest.raises(kestal.KestalError):
        fits[(2, 1)].plot(out=kept, **options)
    assert os.listdir(kept) == ["fit.png"] and (kept / "fit.png").read_bytes() == b"earlier"


def test_plot_refuses_an_unknown_kind(fits, tmp_path):
    with pytest.raises(ValueError, match="kind map"):
        fits[(2, 1)].plot(kind="map", out=tmp_path / "x")
    assert not (tmp_path / "x").exists()


@pytest.mark.parametrize("dims, degree", [(2, 1), (1, 0)])
def test_coef_holds_every_term_up_to_each_legislators_degree(fits, dims, degree):
    fit = fits[(dims, degree)]
    c = fit.coef()
    assert list(c.columns) == ["id", "name", "party", "degree", "dim", "term", "coef", "se"]
    p = fit.paths.set_index("id")
    # One row per legislator, dimension and term 0..degree (the rule may lower it).
    assert len(c) == dims * (p["degree"] + 1).sum()
    assert set(c["dim"]) == set(range(1, dims + 1)) and (c["term"] <= c["degree"]).all()
    assert (p["degree"] <= degree).all()
    for _, r in c.iterrows():
        assert r["coef"] == p.at[r["id"], f"dim{r['dim']}_coef{r['term']}"]
        se = p.at[r["id"], f"dim{r['dim']}_se{r['term']}"]
        assert r["se"] == se or (se != se and r["se"] != r["se"])
    assert c["coef"].notna().all()
    assert list(dict.fromkeys(c["id"])) == list(fit.paths["id"])
