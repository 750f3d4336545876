"""Trend history files and data files as numpy arrays and pandas DataFrames,
read by the same readers as the korvane viewer.

    import korvane
    trend = korvane.open("TANK1.HST")
    trend.header          # the master header (or a data file's header) as a dict
    trend.files           # the data files of a history file that are present
    arrays = trend.samples()
    frame = trend.to_pandas()
"""

from ._errors import TrendError
from . import _korvane

__all__ = ["TrendError", "Trend", "open"]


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
        return self._source.files

    @property
    def messages(self):
        """What the readers would have shown the user while opening (for
        example an unknown version); nothing is printed."""
        return self._source.messages

    def __repr__(self):
        kind = "history file" if self.is_history else "data file"
        return f"<korvane.Trend {kind} {self.path!r}>"


def open(path):
    """Opens a history file (by the extension .HST in any case) or a data file.
    Raises TrendError when the file is missing or cannot be read."""
    return Trend(path)
