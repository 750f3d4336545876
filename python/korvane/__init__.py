"""Trend history files and data files as numpy arrays and pandas DataFrames,
read by the same readers as the korvane viewer.

    import korvane
    trend = korvane.open("TANK1.HST")
    trend.header          # the master header (or a data file's header) as a dict
    trend.files           # the data files of a history file that are present
    arrays = trend.samples()  # a dict of numpy arrays, one entry per sample
    frame = trend.to_pandas()
"""

from ._errors import TrendError
from . import _korvane

__all__ = ["TrendError", "Trend", "open", "STATUS_NAMES"]

# The words of the status codes 0 to 3, in code order.
STATUS_NAMES = ("ok", "NA", "GATED", "uninitialized")


class Trend:
    """An opened history file or data file. Its headers are read when it is
    opened; samples() and to_pandas() read the data files each time."""

    def __init__(self, path):
        self._source = _korvane.open_source(str(path))

    @property
    def path(self):
        return self._source.path

    @property
    def is_history(self):
        """True for a history file (.HST), False for a data file."""
        return self._source.is_history

    @property
    def header(self):
        """The master header of a history file or the header of a data file:
        each field under its own name, as read."""
        return self._source.header

    @property
    def file_headers(self):
        """The file headers of a history file, in file order ([] for a data file)."""
        return self._source.file_headers

    @property
    def files(self):
        """The data files that samples() reads, in file order: those of a
        history file present when it was opened, or the data file itself."""
        return [path for path, _ in self._source.file_refs]

    @property
    def messages(self):
        """What the readers would have shown the user while opening (for
        example an unknown version); nothing is printed."""
        return self._source.messages

    def samples(self):
        """Every sample of the data files, in file order, as a dict of numpy
        arrays of equal length:

        sample  int64    the sample number in its data file, from 1
        ticks   int64    100 ns units since 1601-01-01 UTC (the sample line's time)
        time    datetime64[ns]  the same instant; NaT where it leaves that range
        raw     the stored value: int16 (2-byte records), int32 (12-byte
                events), float64 (8- and 16-byte records, or mixed widths)
        value   float64  the engineering value; NaN unless status is 0
        status  uint8    0 ok, 1 NA, 2 GATED, 3 uninitialized
        file    int16    the data file's number (.000 is 0); 0 for a data file
                         opened alone

        The data files are read when this is called, without holding the
        interpreter lock."""
        return _korvane.decode(self._source.file_refs)

    def to_pandas(self):
        """samples() as a pandas DataFrame; status is a Categorical of
        STATUS_NAMES."""
        return frame_of(self.samples())

    def __repr__(self):
        kind = "history file" if self.is_history else "data file"
        return f"<korvane.Trend {kind} {self.path!r}>"


def open(path):
    """Opens a history file (by the extension .HST in any case) or a data file.
    Raises TrendError when the file is missing or cannot be read."""
    return Trend(path)


def frame_of(columns):
    """A DataFrame of the columns samples() returns."""
    import pandas

    frame = dict(columns)
    frame["status"] = pandas.Categorical.from_codes(columns["status"], categories=STATUS_NAMES)
    return pandas.DataFrame(frame, copy=False)
