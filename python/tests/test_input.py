import pandas as pd
import pytest

from kestal._input import clean_table, extra_options, number_vote_columns, write_table


def test_tables_are_written_without_the_index_and_whole_numbers_as_integers(tmp_path):
    # A column with a missing value reads as float: 49700.0 is not an id.
    df = pd.DataFrame({"icpsr": [49700.0, None], "name": ['O\'BRIEN, "Pat"', "M\u00fcller"]},
                      index=[7, 9])
    path = write_table(clean_table(df, "members"), tmp_path / "m.csv")
    assert path.read_text(encoding="utf-8").splitlines() == [
        "icpsr,name", '49700,"O\'BRIEN, ""Pat"""', "NA,M\u00fcller"]
    # A named index is a column of the table.
    named = clean_table(df.set_index("name"), "members")
    assert list(named.columns) == ["name", "icpsr"]


@pytest.mark.parametrize("names, want", [
    (["1-1", "1-2", "2-1"], ["V1", "V2", "V3"]),     # pscl's names: roll call 1 again
    (["yes", "V2", "V3"], ["V1", "V2", "V3"]),       # a name without a number
    (["V3", "rc7", "12"], ["V3", "rc7", "12"]),      # numbers of their own: kept
])
def test_vote_columns_are_numbered_when_their_names_would_collide(names, want):
    df = pd.DataFrame([[101, 1, "A", 1, 6, 9]], columns=["congress", "icpsr", "name"] + names)
    assert list(number_vote_columns(df).columns) == ["congress", "icpsr", "name"] + want


def test_further_options_become_import_options():
    assert extra_options({"chamber": "Senate", "with_president": True, "first": 101,
                          "keep": False, "column": {"icpsr": "member_id"}}) == [
        "--chamber", "Senate", "--with-president", "--first", "101",
        "--column", "icpsr=member_id"]
