"""Many trends as one dask DataFrame, one partition per data file:

    import korvane.dask
    frame = korvane.dask.read_trends("/archive/*.HST")
    frame.groupby("trend", observed=True).value.mean().compute()

The columns are those of Trend.to_pandas() plus `trend`, the path as given
(categorical). Only the headers are read here; each partition reads its data
file when it is computed, on whichever worker computes it, so the same call
serves a local scheduler or a dask.distributed cluster whose workers see the
files at the same paths and can import this package.
"""

import functools
import glob
import os

import numpy as np
import pandas as pd

import dask.dataframe as dd

from . import _korvane, frame_of, open as open_trend

__all__ = ["read_trends"]


def read_trends(paths):
    """A dask DataFrame of the samples of history or data files: `paths` is a
    list of paths or one glob pattern (matches in sorted order). Raises
    TrendError when a file is missing or a data file cannot be listed."""
    trend_paths = _trend_paths(paths)
    parts = []
    for path in trend_paths:
        parts += [(path, file, index) for file, index in open_trend(path)._source.file_refs]
    facts = _korvane.describe([(file, index) for _, file, index in parts])
    raw_dtypes = {raw for _, raw in facts}
    raw_dtype = raw_dtypes.pop() if len(raw_dtypes) == 1 else "float64"
    trend_dtype = pd.CategoricalDtype(list(dict.fromkeys(trend_paths)))
    meta = _with_trend(frame_of(_korvane.decode([])).astype({"raw": raw_dtype}),
                       trend_dtype, None)
    reader = functools.partial(_read_part, raw_dtype=raw_dtype, trend_dtype=trend_dtype)
    if not parts:
        return dd.from_pandas(meta, npartitions=1)
    return dd.from_map(reader, parts, meta=meta, label="read-trend-file", enforce_metadata=False)


def _trend_paths(paths):
    if isinstance(paths, (str, os.PathLike)):
        pattern = os.fspath(paths)
        if not glob.has_magic(pattern):
            return [pattern]
        found = sorted(glob.glob(pattern))
        if not found:
            open_trend(pattern)  # raises the missing file's error
        return found
    return [os.fspath(path) for path in paths]


def _with_trend(frame, trend_dtype, trend):
    codes = np.full(len(frame), -1 if trend is None else trend_dtype.categories.get_loc(trend),
                    dtype=np.int32)
    frame["trend"] = pd.Categorical.from_codes(codes, dtype=trend_dtype)
    return frame


def _read_part(part, raw_dtype, trend_dtype):
    trend, file, index = part
    frame = frame_of(_korvane.decode([(file, index)]))
    frame["raw"] = frame["raw"].astype(raw_dtype, copy=False)
    return _with_trend(frame, trend_dtype, trend)
