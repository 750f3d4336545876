"""The error types of the package."""

import errno
import os

__all__ = ["TrendError", "TrendFileNotFoundError"]


class TrendError(Exception):
    """A failure of the readers: its error number, the number's description,
    the file it is about (`path`, None when it names none) and a text that
    names that file ("Error #57 Device I/O error: /data/TANK.003")."""

    def __init__(self, number, description, message=None, path=None):
        if message is None:
            message = f"Error #{number} {description}"
            if path is not None:
                message += f": {os.fsdecode(path)}"
        super().__init__(message)
        self.number = number
        self.description = description
        self.path = path
        self._message = message

    def __str__(self):
        return self._message

    def __reduce__(self):
        # Errors travel between the processes of a cluster by pickling.
        return (type(self), (self.number, self.description, self._message, self.path))


class TrendFileNotFoundError(TrendError, FileNotFoundError):
    """A trend file or data file that is not there (error 53); also a
    FileNotFoundError, whose `filename` is the path."""

    def __init__(self, number, description, message=None, path=None):
        super().__init__(number, description, message, path)
        self.errno = errno.ENOENT
        self.strerror = description
        self.filename = path


def error_from_native(number, description, message, path):
    """The exception the native module raises for a failure."""
    kind = TrendFileNotFoundError if number == 53 else TrendError
    return kind(number, description, message, path)
