import math

import pandas as pd

import kestal
from test_fit import example_tables


def test_predict_fitted_and_loglik_agree_with_the_runs_fit(program, examples, tmp_path):
    if not kestal.has_command("probabilities"):
        import pytest
        pytest.skip("the program has no probabilities command")
    m, v = example_tables(examples)
    fit = kestal.fit(members=m, votes=v, passes=2, out=tmp_path / "run", quiet=True)
    last = fit.fit[fit.fit["phase"] == "legislators"].iloc[-1]
    p = fit.predict()
    assert list(p.columns) == ["congress", "rollcall", "id", "vote", "probability", "predicted", "correct"]
    assert len(p) == last["votes"]
    assert set(p["vote"]) <= {0, 1} and set(p["predicted"]) <= {0, 1}
    assert (p["correct"] == (p["predicted"] == p["vote"]).astype(int)).all()
    assert p["correct"].sum() == last["correct"]
    pd.testing.assert_series_equal(fit.fitted(), p["probability"])

    ll = fit.loglik()
    assert ll.value == last["loglik"] and ll.nobs == last["votes"]
    assert math.isclose(sum(math.log(x) for x in p["probability"]), ll.value, rel_tol=1e-7)
    assert ll.df == (2 * (fit.paths["degree"] + 1).sum() + 4 * (fit.rollcalls["estimated"] == 1).sum() + 2)

    one = fit.predict(congress=105)
    assert (one["congress"] == 105).all()
    assert one["probability"].tolist() == p.loc[p["congress"] == 105, "probability"].tolist()
    try:
        fit.predict(congress=99)
    except kestal.KestalError as e:
        assert "estimated congresses" in str(e) and e.returncode == 2
    else:
        raise AssertionError("no error for a congress the run did not estimate")
