"""Many trends as one dask DataFrame:

    import korvane.dask
    frame = korvane.dask.read_trends("/archive/*.HST", start="2024-05-01", end="2024-06-01")
    frame.groupby("trend", observed=True).value.mean().compute()

    one = korvane.dask.read_trend("/archive/TANK1.HST")   # indexed by time
    one.loc["2024-05-03":"2024-05-04"].value.max().compute()

The columns are those of Trend.to_pandas() plus `trend`, the path as given
(categorical). Only the headers are read here (and, for a time range, the
few records that locate it); each partition reads its samples when it is
computed, on whichever worker computes it, so the same call serves a local
scheduler or a dask.distributed cluster whose workers see the files at the
same paths and can import this package.
"""

import glob
import os
import warnings

import numpy as np
import pandas as pd

import dask.dataframe as dd

import korvane

__all__ = ["read_trends", "read_trend", "TrendWarning"]


class TrendWarning(UserWarning):
    """A trend left out of a read (errors="skip"), or a data file of one
    that is missing, cut short or unreadable; the text names the file."""


def read_trends(paths, start=None, end=None, columns=None, blocksize=10_000_000,
                errors="raise"):
    """A dask DataFrame of the samples of history or data files whose time
    lies in [start, end) (bounds as Trend.samples() takes them): `paths` is a
    list of paths or one glob pattern (matches in sorted order).

    Partitions are made only for the data files whose samples meet the range,
    each cut to it, and a data file of more than `blocksize` samples in range
    is split into several. `columns` names the sample columns wanted (all by
    default; `trend` is always there). Each data file that is missing, cut
    short or unreadable is warned about (TrendWarning) and the read goes on.
    A trend that cannot be opened raises TrendError naming it, or with
    errors="skip" is left out with a TrendWarning naming it."""
    names = _column_names(columns)
    parts, kept, raw_dtype = _parts(paths, start, end, blocksize, errors)
    trend_dtype = pd.CategoricalDtype(kept)
    meta = _meta(names, raw_dtype, trend_dtype)
    if not parts:
        return dd.from_pandas(meta, npartitions=1)
    return dd.from_map(_ReadPart(start, end, names, raw_dtype, trend_dtype), parts, meta=meta,
                       label="read-trend-file", enforce_metadata=False)


def read_trend(path, start=None, end=None, columns=None, blocksize=10_000_000):
    """One trend as read_trends() reads it, indexed by `time`. When its data
    files follow each other in time (each in time order, each starting after
    the one before ends), the divisions are known, so that .loc[t0:t1] reads
    only the partitions it needs; otherwise they are unknown."""
    names = _column_names(columns)
    read = names if "time" in names else names + ["time"]
    parts, kept, raw_dtype = _parts([path], start, end, blocksize, "raise")
    trend_dtype = pd.CategoricalDtype(kept)
    meta = _time_indexed(_meta(read, raw_dtype, trend_dtype), names)
    if not parts:
        return dd.from_pandas(meta, npartitions=1)
    reader = _ReadPart(start, end, read, raw_dtype, trend_dtype, names)
    return dd.from_map(reader, parts, meta=meta, divisions=_divisions(parts, start, end),
                       label="read-trend-file", enforce_metadata=False)


def _parts(paths, start, end, blocksize, errors):
    """(path, data file, sample numbers) of each partition, the trends kept
    and the raw column's dtype."""
    if errors not in ("raise", "skip"):
        raise ValueError(f"errors must be 'raise' or 'skip', not {errors!r}")
    if isinstance(blocksize, bool) or not isinstance(blocksize, int) or blocksize < 1:
        raise ValueError(f"blocksize must be a whole number of samples of at least 1, "
                         f"not {blocksize!r}")
    parts, raw_dtypes, kept = [], set(), []
    for path in _trend_paths(paths):
        try:
            trend = korvane.open(path)
            pieces = []
            for data_file in trend.data_files:
                numbers = data_file.sample_numbers(start, end)
                pieces += [(path, data_file, piece) for piece in _split(numbers, blocksize)]
                raw_dtypes.add(data_file.raw_dtype)
        except korvane.TrendError as failure:
            if errors == "raise":
                raise
            warnings.warn(f"{path} left out: {failure}", TrendWarning, stacklevel=3)
            continue
        for problem in trend.problems:
            warnings.warn(str(problem), TrendWarning, stacklevel=3)
        if path not in kept:
            kept.append(path)
        parts += pieces
    raw_dtype = raw_dtypes.pop() if len(raw_dtypes) == 1 else "float64"
    return parts, kept, raw_dtype


def _divisions(parts, start, end):
    """The first time of every partition and the last time of the last, when
    the partitions follow each other in time; None (unknown) otherwise."""
    firsts, lasts = [], []
    for _, data_file, numbers in parts:
        if not data_file.times_in_order:
            return None
        first = data_file.samples(start, end, ["time"], numbers=numbers[:1])["time"]
        last = data_file.samples(start, end, ["time"], numbers=numbers[-1:])["time"]
        if not len(first) or not len(last):
            return None
        firsts.append(first[0])
        lasts.append(last[0])
    if any(np.isnat(t) for t in firsts + lasts):
        return None
    if any(first <= last for last, first in zip(lasts, firsts[1:])):
        return None
    return tuple(pd.Timestamp(t).tz_localize("UTC") for t in firsts + [lasts[-1]])


def _time_indexed(part, names):
    indexed = part.set_index(pd.DatetimeIndex(part["time"], name="time"))
    return indexed[[name for name in names if name != "time"] + ["trend"]]


def _column_names(columns):
    if columns is None:
        return list(korvane.COLUMNS)
    if isinstance(columns, (str, bytes)):
        raise TypeError("columns must be a list of column names, not one text")
    names = list(dict.fromkeys(columns))
    for name in names:
        if name not in korvane.COLUMNS:
            raise ValueError(f"no column {name!r} (the columns are {', '.join(korvane.COLUMNS)})")
    return names


def _split(numbers, blocksize):
    return [numbers[i:i + blocksize] for i in range(0, len(numbers), blocksize)]


def _trend_paths(paths):
    if isinstance(paths, (str, bytes, os.PathLike)):
        pattern = os.fsdecode(paths)
        if not glob.has_magic(pattern):
            return [pattern]
        found = sorted(glob.glob(pattern))
        if not found:
            korvane.open(pattern)  # raises the missing file's error
        return found
    return [os.fsdecode(path) for path in paths]


def _meta(names, raw_dtype, trend_dtype):
    empty = {}
    dtypes = {"sample": "int64", "ticks": "int64", "raw": raw_dtype, "value": "float64",
              "file": "int16"}
    for name in names:
        if name == "time":
            empty[name] = pd.Series(pd.DatetimeIndex([], tz="UTC"))
        elif name == "status":
            empty[name] = pd.Categorical([], categories=korvane.STATUS_NAMES)
        else:
            empty[name] = np.empty(0, dtype=dtypes[name])
    frame = pd.DataFrame(empty)
    frame["trend"] = pd.Categorical([], dtype=trend_dtype)
    return frame


class _ReadPart:
    """Reads one partition: samples `numbers` of a data file, in the range."""

    def __init__(self, start, end, names, raw_dtype, trend_dtype, indexed=None):
        self.start, self.end, self.names = start, end, names
        self.raw_dtype, self.trend_dtype = raw_dtype, trend_dtype
        self.indexed = indexed  # the columns kept beside a time index

    def __call__(self, part):
        trend, data_file, numbers = part
        frame = data_file.to_pandas(self.start, self.end, self.names, numbers=numbers)
        if "raw" in frame:
            frame["raw"] = frame["raw"].astype(self.raw_dtype, copy=False)
        code = self.trend_dtype.categories.get_loc(trend)
        frame["trend"] = pd.Categorical.from_codes(np.full(len(frame), code, dtype=np.int32),
                                                   dtype=self.trend_dtype)
        return frame if self.indexed is None else _time_indexed(frame, self.indexed)
