import os
from typing import Iterable, Literal, Optional, Union

import dask.dataframe as dd

from . import PathArg, TimeBound

class TrendWarning(UserWarning): ...

def read_trends(paths: Union[PathArg, Iterable[PathArg]], start: TimeBound = ...,
                end: TimeBound = ..., columns: Optional[Iterable[str]] = ...,
                blocksize: int = ..., errors: Literal["raise", "skip"] = ...) -> dd.DataFrame: ...
def read_trend(path: PathArg, start: TimeBound = ..., end: TimeBound = ...,
               columns: Optional[Iterable[str]] = ..., blocksize: int = ...) -> dd.DataFrame: ...
