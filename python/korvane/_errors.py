"""The one error type of the package."""


class TrendError(Exception):
    """A failure of the readers: its error number, the number's description,
    and the text the command-line tool prints for it ("Error #53 File not
    found", or "File does not exist:PATH" for a file that is not there)."""

    def __init__(self, number, description, message=None):
        if message is None:
            message = f"Error #{number} {description}"
        super().__init__(message)
        self.number = number
        self.description = description

    def __reduce__(self):
        # Errors travel between the processes of a cluster by pickling.
        return (type(self), (self.number, self.description, str(self)))
