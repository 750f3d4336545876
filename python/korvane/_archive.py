"""The archive: the catalogue of many trends, and several trends on one time
axis, from the same code as korvane-cli's catalog and export --align."""

import os

from . import _korvane

# The columns of catalog(), as korvane-cli catalog writes them.
CATALOG_COLUMNS = ("path", "title", "units", "kind", "period_ms", "first", "last", "samples",
                   "files", "missing", "problem")

_TICKS_1601_TO_1970 = 116444736000000000


def _text(raw):
    """A text field: UTF-8 where it is, else Latin-1, as the viewer shows 8-bit text."""
    try:
        return raw.decode("utf-8")
    except UnicodeDecodeError:
        return raw.decode("latin-1")


def _times(texts):
    """ISO 8601 UTC texts (None: no time) as tz-aware UTC times: datetime64[ns]
    when every one lies in its years (1677 to 2262), else datetime.datetime
    objects, so that a trend far in the future is still listed as it is."""
    import datetime
    import pandas as pd
    try:
        return pd.to_datetime(texts, utc=True)
    except pd.errors.OutOfBoundsDatetime:
        def parse(text):
            if text is None:
                return None
            return datetime.datetime.strptime(text, "%Y-%m-%dT%H:%M:%S.%fZ").replace(
                tzinfo=datetime.timezone.utc)
        return pd.Series([parse(t) for t in texts], index=texts.index, dtype=object)


def _paths(paths, what):
    from . import _native_path
    if isinstance(paths, (str, bytes, os.PathLike)):
        paths = [paths]
    return [_native_path(path, what) for path in paths]


def catalog(paths, recursive=False):
    """One row per trend of the history files, data files and folders given
    (a folder: its history files and the data files of no history file
    there; with recursive its subfolders too), with the columns of
    CATALOG_COLUMNS: first and last as tz-aware UTC times (NaT or None where
    there is none; datetime objects when one lies beyond pandas' years),
    period_ms a nullable integer."""
    import pandas as pd
    rows = _korvane.catalog(_paths(paths, "catalog()"), bool(recursive))
    frame = pd.DataFrame.from_records(
        [(os.fsdecode(r[0]), _text(r[1]), _text(r[2]), r[3], r[4], r[5], r[6], r[7], r[8], r[9],
          _text(r[10])) for r in rows], columns=list(CATALOG_COLUMNS))
    frame["period_ms"] = frame["period_ms"].astype("Int64")
    for column in ("first", "last"):
        frame[column] = _times(frame[column])
    for column in ("samples", "files", "missing"):
        frame[column] = frame[column].astype("int64")
    return frame


def align(paths, interval="60s", agg=("mean",), start=None, end=None):
    """The trends on one time axis: one row per bucket [t, t + interval) with
    t a multiple of the interval since 1970-01-01T00:00:00Z, from the bucket
    of start (or of the earliest sample with status ok) to that of the last
    moment before end (or of the latest ok sample), indexed by the buckets'
    starts (a tz-aware UTC DatetimeIndex named "time"); a column NAME.agg for
    each trend and aggregate (mean, min, max, first, last, count) over its ok
    samples, NaN where a bucket has none, as export --align writes them.
    interval: "60s", "15min", "1h", "1d" or seconds."""
    import numpy as np
    import pandas as pd
    from . import _ticks_of
    if isinstance(agg, str):
        agg = [agg]
    names, ticks, columns = _korvane.align(
        _paths(paths, "align()"), str(interval), [str(a) for a in agg],
        _ticks_of(start, "start"), _ticks_of(end, "end"))
    nanoseconds = (ticks - _TICKS_1601_TO_1970) * 100
    index = pd.DatetimeIndex(nanoseconds.astype("datetime64[ns]"), name="time").tz_localize("UTC")
    data = {os.fsdecode(name): column for name, column in zip(names, columns)}
    return pd.DataFrame(data, index=index, columns=list(data))
