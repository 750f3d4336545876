from typing import Optional

class TrendError(Exception):
    number: int
    description: str
    path: Optional[str]
    def __init__(self, number: int, description: str, message: Optional[str] = ...,
                 path: Optional[str] = ...) -> None: ...

class TrendFileNotFoundError(TrendError, FileNotFoundError):
    filename: Optional[str]

def error_from_native(number: int, description: str, message: str,
                      path: Optional[str]) -> TrendError: ...
