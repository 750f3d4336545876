"""Time ranges, columns and chunks: each equal to the matching part of the
whole samples() on every record kind."""

import datetime

import numpy as np
import pandas as pd
import pytest

import korvane
from conftest import run_cli

TICKS_1601_TO_1970 = 116444736000000000
SECOND = 10_000_000

TRENDS = ["TWO.000", "OLD.000", "EIGHT.000", "FAR.000", "EV12.000",
          "EV16.000",   # events out of time order
          "ORDER.000",  # events in order, searched by halving
          "LONG.000", "TANK.HST", "MIX.HST", "SEQ.HST"]


def bound(ticks):
    """A tick count as numpy's 100 ns datetime64, which holds every tick."""
    return None if ticks is None else np.datetime64(int(ticks) - TICKS_1601_TO_1970, "100ns")


def ranges_of(ticks):
    """Open, on a sample, just after one, between samples, around all, empty
    and reversed ranges over these times."""
    times = np.unique(ticks)
    low, mid, high = int(times[0]), int(times[len(times) // 2]), int(times[-1])
    near = int(times[min(3, len(times) - 1)])
    return [(None, None), (mid, None), (None, mid), (mid, mid + 1), (mid + 1, high),
            (near, mid), (low - 1, high + 1), (mid, mid), (high, low)]


def in_range(columns, start, end):
    keep = np.ones(len(columns["ticks"]), dtype=bool)
    if start is not None:
        keep &= columns["ticks"] >= start
    if end is not None:
        keep &= columns["ticks"] < end
    return {key: column[keep] for key, column in columns.items()}


def assert_same(got, want):
    assert list(got) == list(want)
    for key in want:
        assert got[key].dtype == want[key].dtype, key
        assert np.array_equal(got[key], want[key], equal_nan=want[key].dtype.kind in "fM"), key


@pytest.mark.parametrize("name", TRENDS)
def test_range_is_the_slice_of_the_whole(trend_dir, name):
    trend = korvane.open(trend_dir / name)
    whole = trend.samples()
    for start, end in ranges_of(whole["ticks"]):
        assert_same(trend.samples(bound(start), bound(end)), in_range(whole, start, end))


@pytest.mark.parametrize("name", TRENDS)
def test_chunks_concatenate_to_the_whole(trend_dir, name):
    trend = korvane.open(trend_dir / name)
    whole = trend.samples()
    start, end = ranges_of(whole["ticks"])[6]
    for chunk in (1, 7, 100_000) if len(whole["sample"]) < 100 else (4099, 100_000):
        parts = list(trend.iter_samples(chunk, bound(start), bound(end)))
        assert all(0 < len(part["sample"]) <= chunk for part in parts)
        assert_same({key: np.concatenate([part[key] for part in parts]) for key in whole},
                    in_range(whole, start, end))


def test_iter_pandas_and_columns(trend_dir):
    trend = korvane.open(trend_dir / "SEQ.HST")
    frames = list(trend.iter_pandas(1000 - 1, columns=["value", "time"], time_index=True))
    assert len(frames) == 4
    joined = pd.concat(frames)
    whole = trend.to_pandas(columns=["value", "time"], time_index=True)
    pd.testing.assert_frame_equal(joined, whole)
    assert list(whole.columns) == ["value"] and str(whole.index.dtype) == "datetime64[ns, UTC]"
    assert list(trend.samples(columns=["status", "sample"])) == ["status", "sample"]


@pytest.mark.parametrize("start", [
    np.datetime64("2005-01-01T00:00:02"),
    np.datetime64("2005-01-01T00:00:02.000000000"),
    pd.Timestamp("2005-01-01 00:00:02"),
    pd.Timestamp("2005-01-01 01:00:02", tz="Europe/Berlin"),
    datetime.datetime(2005, 1, 1, 0, 0, 2),
    datetime.datetime(2004, 12, 31, 19, 0, 2, tzinfo=datetime.timezone(-datetime.timedelta(hours=5))),
    "2005-01-01T00:00:02Z",
    "2005-01-01 02:00:02+02:00",
    "01/01/2005 00:00:02",
])
def test_bounds_of_every_kind_mean_the_same_instant(trend_dir, start):
    columns = korvane.open(trend_dir / "SEQ.HST").samples(start, columns=["sample", "file"])
    assert (columns["sample"][0], columns["file"][0], len(columns["sample"])) == (3, 0, 2998)


def test_a_bound_between_two_ticks_moves_up(trend_dir):
    trend = korvane.open(trend_dir / "SEQ.000")
    assert trend.samples(np.datetime64("2005-01-01T00:00:02.00000001"), columns=["sample"])["sample"][0] == 4
    assert trend.samples(datetime.date(2005, 1, 1), columns=["sample"])["sample"][0] == 1


@pytest.mark.parametrize("start, error, match", [
    (12, TypeError, "start must be"),
    ("yesterday", ValueError, "start 'yesterday' is no time"),
    ("2005-13-01", ValueError, "no month 13"),
    (np.datetime64("NaT"), ValueError, "start is NaT"),
    (pd.NaT, ValueError, "start is NaT"),
])
def test_bad_bounds_raise(trend_dir, start, error, match):
    with pytest.raises(error, match=match):
        korvane.open(trend_dir / "SEQ.000").samples(start)


@pytest.mark.parametrize("call", [
    lambda t: t.samples(columns=["value", "wrong"]),
    lambda t: t.samples(columns="value"),
    lambda t: t.iter_samples(0),
    lambda t: t.iter_samples(1.5),
])
def test_bad_columns_and_chunks_raise_at_the_call(trend_dir, call):
    with pytest.raises((ValueError, TypeError)):
        call(korvane.open(trend_dir / "SEQ.000"))


def test_data_file_reads_alone_and_by_numbers(trend_dir):
    trend = korvane.open(trend_dir / "SEQ.HST")
    second = trend.data_files[1]
    start = np.datetime64("2005-01-01T00:16:50")  # sample 11 of SEQ.001
    assert second.sample_numbers(start) == range(11, 1001)
    assert second.sample_numbers(end=start) == range(1, 11)
    assert trend.data_files[0].sample_numbers(start) == range(1, 1)
    columns = second.samples(start, columns=["sample", "file"], numbers=range(5, 20))
    assert list(columns["sample"]) == list(range(11, 20)) and set(columns["file"]) == {1}
    assert second.times_in_order and korvane.open(trend_dir / "ORDER.000").data_files[0].times_in_order
    assert not korvane.open(trend_dir / "EV16.000").data_files[0].times_in_order


@pytest.mark.parametrize("name, start, end", [
    ("SEQ.HST", "2005-01-01T00:16:40Z", "2005-01-01T00:33:20.5Z"),
    ("ORDER.000", "2005-01-01T00:00:01.5Z", "2005-01-01T00:00:02Z"),
    ("EV16.000", "2005-01-01T00:00:01Z", "2955-01-01T00:00:00Z"),  # out of time order
    ("TWO.000", "2005-01-01T00:00:03.5Z", "2005-01-01T00:00:03.9Z"),  # between samples: nothing
])
def test_range_agrees_with_the_command_line(trend_dir, tmp_path, name, start, end):
    out = tmp_path / "range.csv"
    done = run_cli("export", trend_dir / name, "--format", "tidy", "--from", start, "--to", end, "-o", out)
    assert done.returncode == 0, done.stderr
    frame = pd.read_csv(out, usecols=["ticks", "sample", "file"])
    columns = korvane.open(trend_dir / name).samples(start, end, columns=["ticks", "sample", "file"])
    for key in ("ticks", "sample", "file"):
        assert np.array_equal(frame[key].to_numpy(), columns[key]), key
