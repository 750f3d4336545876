"""A history file's data files that are missing, cut short or unreadable:
listed in problems, named in messages, read past, and raised with strict."""

import numpy as np
import pytest

import korvane
import korvane.dask

HEADER = 272  # the header of the fixture's 2-byte data files


def make_trend(trend_dir, folder, second):
    """T.HST (three data files) with T.000 and T.002 whole and T.001 as
    `second` makes it (None: missing)."""
    (folder / "T.HST").write_bytes((trend_dir / "TANK.HST").read_bytes())
    (folder / "T.000").write_bytes((trend_dir / "TANK.000").read_bytes())
    (folder / "T.002").write_bytes((trend_dir / "TANK.002").read_bytes())
    if second is not None:
        (folder / "T.001").write_bytes(second(trend_dir))
    return folder / "T.HST"


CASES = [
    # second data file, kind, error, reason, samples of it still read
    (None, "missing", 53, "missing", 0),
    (lambda d: (d / "BADVER.000").read_bytes(), "unreadable", 6,
     "This is not a valid trend file. It may be a log file or an unsupported format.\r\nVersion = 9", 0),
    (lambda d: (d / "BADTYPE.000").read_bytes(), "unreadable", 5, "Unknown history type:2", 0),
    (lambda d: (d / "TANK.000").read_bytes()[:HEADER + 5 * 2], "cut short", 57,
     "cut short: holds 5 of the 8 samples written into it", 5),
    # Cut before its version: read as version 0, whose header is 224 bytes.
    (lambda d: (d / "TANK.000").read_bytes()[:100], "cut short", 57,
     "cut short: 100 bytes, less than its 224-byte header", 0),
]


@pytest.mark.parametrize("second, kind, error, reason, kept", CASES)
def test_problem_is_listed_named_and_read_past(trend_dir, tmp_path, second, kind, error, reason, kept):
    path = make_trend(trend_dir, tmp_path, second)
    trend = korvane.open(path)
    bad = str(tmp_path / "T.001")
    assert trend.problems == [korvane.DataFileProblem(bad, 1, kind, error, reason)]
    assert trend.messages == [f"{bad}: {reason}"]
    files = ["T.000", "T.001", "T.002"] if kind == "cut short" else ["T.000", "T.002"]
    assert trend.files == [str(tmp_path / name) for name in files]
    columns = trend.samples()
    whole = korvane.open(trend_dir / "TANK.HST").samples()
    assert list(columns["file"]) == [0] * 10 + [1] * kept + [2] * 10
    assert np.array_equal(columns["raw"][columns["file"] != 1], whole["raw"])

    with pytest.raises(korvane.TrendError) as caught:
        korvane.open(path, strict=True)
    assert (caught.value.number, caught.value.path, str(caught.value)) == (error, bad, f"{bad}: {reason}")
    assert isinstance(caught.value, FileNotFoundError) == (kind == "missing")

    with pytest.warns(korvane.dask.TrendWarning, match=f"T.001: {reason[:20]}"):
        frame = korvane.dask.read_trends([path])
    assert len(frame.compute(scheduler="sync")) == 20 + kept


def test_whole_trend_has_no_problems(trend_dir):
    trend = korvane.open(trend_dir / "MIX.HST", strict=True)
    assert trend.problems == [] and trend.messages == []
    assert [(f.number, f.path) for f in trend.data_files] == [
        (0, str(trend_dir / "MIX.000")), (1, str(trend_dir / "MIX.001"))]
    assert trend.data_files[1].header["Version"] == korvane.open(trend_dir / "MIX.001").header["Version"]
