"""Trend history files and data files as numpy arrays and pandas DataFrames,
read by the same readers as the korvane viewer.

    import korvane
    with korvane.open("TANK1.HST") as trend:
        trend.header          # the master header (or a data file's header) as a dict
        trend.data_files      # the data files of a history file that can be read
        trend.problems        # the announced data files that are missing, cut short or unreadable
        arrays = trend.samples(start="2024-05-01", end="2024-05-02")  # dict of numpy arrays
        frame = trend.to_pandas(columns=["time", "value"], time_index=True)
        for chunk in trend.iter_samples(chunk=1_000_000):   # bounded memory
            ...
"""

import collections
import datetime as _datetime
import fractions
import os

from ._errors import TrendError, TrendFileNotFoundError
from . import _korvane

__all__ = ["TrendError", "TrendFileNotFoundError", "Trend", "DataFile", "DataFileProblem",
           "open", "STATUS_NAMES", "COLUMNS", "__version__", "catalog", "align", "CATALOG_COLUMNS"]

__version__ = _korvane.version

# The words of the status codes 0 to 3, in code order.
STATUS_NAMES = _korvane.STATUS_NAMES
# The columns samples() returns, in order.
COLUMNS = _korvane.COLUMNS

_TICKS_1601_TO_1970 = 116444736000000000
_EPOCH_1601 = _datetime.datetime(1601, 1, 1)
# Ticks (100 ns) per unit of numpy's datetime64 units.
_TICKS_PER_UNIT = {
    "W": 7 * 86400 * 10**7, "D": 86400 * 10**7, "h": 3600 * 10**7, "m": 60 * 10**7,
    "s": 10**7, "ms": 10**4, "us": 10, "ns": fractions.Fraction(1, 100),
    "ps": fractions.Fraction(1, 10**5), "fs": fractions.Fraction(1, 10**8),
    "as": fractions.Fraction(1, 10**11),
}


class DataFileProblem(collections.namedtuple(
        "DataFileProblem", ["path", "number", "kind", "error", "reason"])):
    """An announced data file of a history file that adds fewer samples than
    it should: `kind` is "missing", "cut short" (its samples are still read)
    or "unreadable" (left out); `error` is the error number strict=True
    raises; str() is the message naming it."""

    __slots__ = ()

    def __str__(self):
        return f"{self.path}: {self.reason}"


def _native_path(path, what="open()"):
    """The path as the bytes the file system holds: str (surrogate escapes
    included, as os.listdir gives them), bytes or os.PathLike."""
    if not isinstance(path, (str, bytes, os.PathLike)):
        raise TypeError(f"korvane.{what} takes a path (str, bytes or os.PathLike), "
                        f"not {type(path).__name__}")
    native = os.fsencode(path)
    if b"\0" in native:
        raise ValueError(f"korvane.{what}: embedded null byte in path {os.fsdecode(native)!r}")
    return native


def _ticks_of(when, name):
    """The tick count (100 ns since 1601-01-01 UTC) of a start or end bound; a
    bound between two ticks moves up to the next one, so that [start, end)
    holds exactly the samples whose time lies in it."""
    if when is None:
        return None
    if isinstance(when, str):
        return _korvane.parse_time(when, name)
    import numpy as np
    if isinstance(when, np.datetime64):
        if np.isnat(when):
            raise ValueError(f"{name} is NaT")
        unit, count = np.datetime_data(when.dtype)
        if unit in ("Y", "M", "generic"):
            when = when.astype("datetime64[D]")
            unit, count = "D", 1
        ticks = fractions.Fraction(int(when.astype(np.int64)) * count) * _TICKS_PER_UNIT[unit]
        return _TICKS_1601_TO_1970 + _ceil(ticks)
    if isinstance(when, _datetime.datetime):
        if when != when:  # pandas.NaT
            raise ValueError(f"{name} is NaT")
        if hasattr(when, "nanosecond") and hasattr(when, "value"):
            # A pandas Timestamp: its value is nanoseconds since 1970 UTC.
            return _TICKS_1601_TO_1970 + -(-when.value // 100)
        offset = when.utcoffset() or _datetime.timedelta(0)
        since = (when.replace(tzinfo=None) - _EPOCH_1601) - offset
        return (since.days * 86400 + since.seconds) * 10**7 + since.microseconds * 10
    if isinstance(when, _datetime.date):
        return _ticks_of(_datetime.datetime(when.year, when.month, when.day), name)
    raise TypeError(f"{name} must be a numpy datetime64, pandas Timestamp, datetime or "
                    f"ISO 8601 text, not {type(when).__name__}")


def _ceil(fraction):
    return -(-fraction.numerator // fraction.denominator)


def _column_names(columns, time_index=False):
    if columns is None:
        names = list(COLUMNS)
    elif isinstance(columns, (str, bytes)):
        raise TypeError("columns must be a list of column names, not one text")
    else:
        names = list(dict.fromkeys(columns))
        for name in names:
            if name not in COLUMNS:
                raise ValueError(f"no column {name!r} (the columns are {', '.join(COLUMNS)})")
    if time_index and "time" not in names:
        names.append("time")
    return names


def _chunk_size(chunk):
    if isinstance(chunk, bool) or not isinstance(chunk, int):
        raise TypeError(f"chunk must be an int, not {type(chunk).__name__}")
    if chunk < 1:
        raise ValueError(f"chunk must be at least 1, not {chunk}")
    return chunk


def _frame_of(columns, time_index=False):
    """A DataFrame of the columns samples() returns: status a Categorical of
    STATUS_NAMES, time tz-aware (UTC), the index when `time_index`."""
    import pandas

    frame = dict(columns)
    if "status" in frame:
        frame["status"] = pandas.Categorical.from_codes(frame["status"], categories=STATUS_NAMES)
    index = None
    if "time" in frame:
        time = pandas.arrays.DatetimeArray(frame["time"], dtype=pandas.DatetimeTZDtype(tz="UTC"))
        if time_index:
            index = pandas.DatetimeIndex(time, name="time")
            del frame["time"]
        else:
            frame["time"] = time
    return pandas.DataFrame(frame, index=index, copy=False)


class _Reader:
    """What a trend and a data file share: reading samples by time range and
    columns, whole or in chunks. Each call reads the data files' headers
    again, so samples written since are included."""

    def _plan(self):
        raise NotImplementedError

    def _ranged_plan(self, start, end, numbers=None):
        start_ticks, end_ticks = _ticks_of(start, "start"), _ticks_of(end, "end")
        plan = self._plan()
        if numbers is not None:
            plan = plan.numbered(*_number_bounds(numbers))
        if start_ticks is not None or end_ticks is not None:
            plan = plan.within(start_ticks, end_ticks)
        return plan

    def _read(self, start, end, names, numbers=None):
        plan = self._ranged_plan(start, end, numbers)
        return _decoded(plan, 0, plan.rows, names)

    def samples(self, start=None, end=None, columns=None):
        """The samples whose time lies in [start, end) (each bound None for
        open, else a numpy datetime64, pandas Timestamp, datetime (naive means
        UTC) or text, ISO 8601 or as the sample list shows it), in file order,
        as a dict of numpy arrays of equal length; `columns` names those wanted
        (all by default):

        sample  int64    the sample number in its data file, from 1
        ticks   int64    100 ns units since 1601-01-01 UTC (the sample line's time)
        time    datetime64[ns]  the same instant (UTC); NaT where it leaves that range
        raw     the stored value: int16 (2-byte records), int32 (12-byte
                events), float64 (8- and 16-byte records, or mixed widths)
        value   float64  the engineering value; NaN unless status is 0
        status  uint8    0 ok, 1 unavailable (NA), 2 GATED, 3 uninitialized (STATUS_NAMES)
        file    int16    the data file's number (.000 is 0); 0 for a data file
                         opened alone

        Only the records in range are read: periodic data files by arithmetic,
        events by binary search where their times are in order. The files are
        read on several threads, without holding the interpreter lock."""
        return self._read(start, end, _column_names(columns))

    def to_pandas(self, start=None, end=None, columns=None, time_index=False):
        """samples() as a pandas DataFrame: status a Categorical of
        STATUS_NAMES, time tz-aware (UTC) and, with `time_index`, the index."""
        return _frame_of(self._read(start, end, _column_names(columns, time_index)), time_index)

    def iter_samples(self, chunk=1_000_000, start=None, end=None, columns=None):
        """samples() in pieces: dicts of arrays of at most `chunk` samples, in
        file order; the memory taken is bounded by the chunk, whatever the
        size of the trend. Bad arguments raise here, not at the first chunk."""
        chunk = _chunk_size(chunk)
        names = _column_names(columns)
        return _chunks(self._ranged_plan(start, end), chunk, names)

    def iter_pandas(self, chunk=1_000_000, start=None, end=None, columns=None, time_index=False):
        """iter_samples() as DataFrames, as to_pandas() makes them."""
        chunk = _chunk_size(chunk)
        names = _column_names(columns, time_index)
        plan = self._ranged_plan(start, end)
        return (_frame_of(part, time_index) for part in _chunks(plan, chunk, names))


def _number_bounds(numbers):
    if not isinstance(numbers, range) or numbers.step != 1:
        raise TypeError("numbers must be a range of sample numbers with step 1")
    return numbers.start, numbers.stop


def _decoded(plan, row_begin, row_end, names):
    """Rows of the plan; where events out of time order leave samples outside
    the range among those read, only the samples in it."""
    columns, keep = plan.decode(row_begin, row_end, names)
    if keep is not None:
        columns = {name: column[keep] for name, column in columns.items()}
    return columns


def _chunks(plan, chunk, names):
    for row in range(0, plan.rows, chunk):
        part = _decoded(plan, row, row + chunk, names)
        if len(next(iter(part.values()), ())) or not part:
            yield part


class DataFile(_Reader):
    """One data file of a trend that can be read: its path, its number
    (TANK.007 is 7; 0 for a data file opened alone) and its header as it was
    when the trend was opened."""

    def __init__(self, path, number, header):
        self._native = _native_path(path, "DataFile()")
        self._number = number
        self._header = header

    @property
    def path(self):
        return os.fsdecode(self._native)

    @property
    def number(self):
        return self._number

    @property
    def header(self):
        return dict(self._header)

    def _plan(self):
        plan, _ = _korvane.plan([(self._native, self._number)])
        return plan

    @property
    def raw_dtype(self):
        """The dtype of the raw column of this file's samples."""
        return self._plan().raw_dtype

    @property
    def times_in_order(self):
        """True when the samples' times never decrease in sample order: a
        periodic file with a period above 0, or events found in order."""
        return self._plan().in_time_order(0)

    def sample_numbers(self, start=None, end=None):
        """The numbers (a range) of the samples that hold those of [start,
        end): exactly them, or for events out of time order the records
        around them, which samples() and the others then test one by one."""
        plan = self._ranged_plan(start, end)
        files = plan.files
        if not files:
            return range(1, 1)
        first, taken = files[0][3], files[0][4]
        return range(first, first + taken)

    def samples(self, start=None, end=None, columns=None, numbers=None):
        """Trend.samples() of this file alone; `numbers`, a range of sample
        numbers, narrows it further."""
        return self._read(start, end, _column_names(columns), numbers)

    def to_pandas(self, start=None, end=None, columns=None, time_index=False, numbers=None):
        """Trend.to_pandas() of this file alone; `numbers` as for samples()."""
        names = _column_names(columns, time_index)
        return _frame_of(self._read(start, end, names, numbers), time_index)

    def __reduce__(self):
        return (DataFile, (self._native, self._number, self._header))

    def __repr__(self):
        return f"<korvane.DataFile {self._number} {self.path!r}>"


class Trend(_Reader):
    """An opened history file or data file. Its headers, and those of a
    history file's data files, are read when it is opened; samples() and the
    others read the data files each time. A history file's data files that
    are missing, cut short or unreadable are listed in `problems` and named in
    `messages`; the samples are read past them, unless `strict`, which raises
    the first instead. Holds no file open: closing it only ends its use, and
    it pickles by its path (opened again where it is unpickled)."""

    def __init__(self, path, strict=False):
        self._native = _native_path(path)
        self._strict = bool(strict)
        self._closed = False
        self._source = _korvane.open_source(self._native)
        if self._source.is_history:
            plan, found = _korvane.plan(self._source.file_refs, collect=True)
            found = sorted(found + self._source.missing, key=lambda problem: problem[1])
            self._problems = [DataFileProblem(os.fsdecode(path), number, kind, error,
                                              os.fsdecode(reason))
                              for path, number, kind, error, reason in found]
            self._data_files = [DataFile(path, number, header)
                                for path, number, _, _, _, _, _, header in plan.files]
        else:
            self._problems = []
            self._data_files = [DataFile(self._native, 0, self._source.header)]
        if self._strict and self._problems:
            first = self._problems[0]
            raise _errors_of(first)

    def _use(self):
        if self._closed:
            raise ValueError(f"the trend {self.path} is closed")
        return self._source

    @property
    def path(self):
        return os.fsdecode(self._native)

    @property
    def is_history(self):
        """True for a history file (.HST), False for a data file."""
        return self._use().is_history

    @property
    def header(self):
        """The master header of a history file or the header of a data file:
        each field under its own name, as read."""
        return self._use().header

    @property
    def file_headers(self):
        """The file headers of a history file, in file order ([] for a data file)."""
        return self._use().file_headers

    @property
    def data_files(self):
        """The data files that samples() reads, in file order, as DataFile
        objects: those of a history file that could be read when it was
        opened (a cut-short one included), or the data file itself."""
        self._use()
        return list(self._data_files)

    @property
    def files(self):
        """The paths of data_files."""
        return [data_file.path for data_file in self.data_files]

    @property
    def problems(self):
        """The announced data files of a history file that are missing, cut
        short or unreadable, in file order, as DataFileProblem values."""
        self._use()
        return list(self._problems)

    @property
    def messages(self):
        """What the readers would have shown the user while opening (for
        example an unknown version), then one line per problem naming its
        file; nothing is printed."""
        shown = [os.fsdecode(text) for text in self._use().messages]
        return shown + [str(problem) for problem in self._problems]

    def _plan(self):
        self._use()
        plan, _ = _korvane.plan([(f._native, f.number) for f in self._data_files])
        return plan

    @property
    def closed(self):
        return self._closed

    def close(self):
        """Ends the use of the trend: its headers and samples can no longer be read."""
        self._closed = True

    def __enter__(self):
        self._use()
        return self

    def __exit__(self, *exc_info):
        self.close()
        return False

    def __reduce__(self):
        return (Trend, (self._native, self._strict))

    def __repr__(self):
        kind = "history file" if self._source.is_history else "data file"
        state = " (closed)" if self._closed else ""
        return f"<korvane.Trend {kind} {self.path!r}{state}>"


def _errors_of(problem):
    from ._errors import error_from_native
    return error_from_native(problem.error, _description(problem.error), str(problem),
                             problem.path)


def _description(number):
    return _korvane.error_description(number)


def open(path, strict=False):
    """Opens a history file (by the extension .HST in any case) or a data
    file, named by a str, bytes or os.PathLike path. Raises
    TrendFileNotFoundError (a TrendError and a FileNotFoundError) when it is
    not there, TrendError naming the file when it cannot be read, and with
    `strict` for the first of its data files that is missing, cut short or
    unreadable."""
    return Trend(path, strict)


# Imported last: they use the helpers above.
from ._archive import CATALOG_COLUMNS, align, catalog  # noqa: E402
