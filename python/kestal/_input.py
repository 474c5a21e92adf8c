"""Writing the inputs of ``kestal import``: clean CSV files (no index, whole
numbers as integers, numbered vote columns)."""

import os
import re

import pandas as pd

# The columns of a vote matrix that are not roll calls (the rest are).
MATRIX_MEMBER_COLUMNS = {"congress", "icpsr", "name", "bioname", "party_code", "state_icpsr",
                         "district_code", "state_abbrev", "chamber"}


def clean_table(df, what):
    """A DataFrame as written: no default index, whole-number floats (a column
    with a missing value reads as float) as integers."""
    if not isinstance(df, pd.DataFrame):
        raise TypeError(f"{what} must be a DataFrame or the paths of CSV files")
    # A named index (df.set_index("icpsr")) is a column of the table; the
    # default one is not written (the program would read it as a roll call).
    df = df.reset_index(drop=all(n is None for n in df.index.names)).copy()
    for col in df.columns:
        s = df[col]
        if pd.api.types.is_float_dtype(s):
            v = s.dropna()
            if len(v) and (v == v.round()).all() and v.abs().max() < 2**53:
                df[col] = s.astype("Int64")
    return df


def number_vote_columns(df, quiet=True):
    """Vote columns named V1..Vn by their place unless every name already ends
    in a roll-call number of its own (the program numbers a roll call by the
    digits its column name ends with; pscl's "1-1", "2-1" would collide)."""
    vote = [c for c in df.columns if str(c) not in MATRIX_MEMBER_COLUMNS]
    numbers = [re.search(r"(\d+)$", str(c)) for c in vote]
    distinct = {int(m.group(1)) for m in numbers if m}
    if vote and (any(m is None for m in numbers) or len(distinct) < len(vote)):
        df = df.rename(columns={c: f"V{i + 1}" for i, c in enumerate(vote)})
        if not quiet:
            print(f"kestal.fit(): the vote columns do not each end in a roll-call number of "
                  f"their own; numbered V1..V{len(vote)} by their place")
    return df


def write_table(df, path):
    df.to_csv(path, index=False, na_rep="NA", encoding="utf-8")
    return path


def input_files(x, tables, what, prepare=lambda df: df):
    """The files of one input: DataFrames written into ``tables``, paths as given."""
    items = x if isinstance(x, (list, tuple)) else [x]
    if not items:
        raise TypeError(f"{what}: give a DataFrame or the paths of CSV files")
    files = []
    for i, item in enumerate(items):
        if isinstance(item, (str, os.PathLike)):
            p = os.fspath(item)
            if not os.path.isfile(p):
                raise FileNotFoundError(f"{what}: no file {p}")
            files.append(os.path.abspath(p))
        else:
            name = f"{what}.csv" if len(items) == 1 else f"{what}-{i + 1}.csv"
            df = prepare(clean_table(item, what))
            files.append(write_table(df, os.path.join(tables, name)))
    return files


def extra_options(options):
    """Further import options: chamber="Senate" gives --chamber Senate,
    with_president=True --with-president, column={"icpsr": "member_id"}
    --column icpsr=member_id."""
    args = []
    for key, value in options.items():
        flag = "--" + key.replace("_", "-")
        if isinstance(value, bool):
            if value:
                args.append(flag)
            continue
        if isinstance(value, dict):
            value = [f"{k}={v}" for k, v in value.items()]
        for v in value if isinstance(value, (list, tuple)) else [value]:
            args += [flag, str(v)]
    return args
