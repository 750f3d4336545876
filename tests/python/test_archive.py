"""korvane.catalog and korvane.align: the same tables as korvane-cli's catalog
and export --align."""

import io

import numpy as np
import pandas as pd
import pytest

import korvane
from conftest import run_cli


def cli_catalog(*args):
    done = run_cli("catalog", *args)
    assert done.returncode == 0, done.stderr
    frame = pd.read_csv(io.BytesIO(done.stdout), keep_default_na=False, dtype=str,
                        encoding="latin-1")
    frame["period_ms"] = pd.to_numeric(frame["period_ms"].replace("", None)).astype("Int64")
    for column in ("samples", "files", "missing"):
        frame[column] = frame[column].astype("int64")
    return frame


def test_catalog_equals_the_csv(trend_dir, tmp_path):
    (tmp_path / "sub").mkdir()
    (tmp_path / "sub" / "TANK.000").write_bytes((trend_dir / "TANK.000").read_bytes())
    for paths, recursive in [([trend_dir], False), ([trend_dir / "TANK.HST", tmp_path], True)]:
        frame = korvane.catalog(paths, recursive=recursive)
        expected = cli_catalog(*paths, *(["--recursive"] if recursive else []))
        assert list(frame.columns) == list(korvane.CATALOG_COLUMNS)
        for column in ("first", "last"):
            # The times read back to the CSV's texts (some lie beyond pandas' years).
            assert [t.strftime("%Y-%m-%dT%H:%M:%S.%f")[:-3] + "Z" if t == t and t is not None
                    else "" for t in frame[column]] == list(expected[column])
        pd.testing.assert_frame_equal(frame.drop(columns=["first", "last"]),
                                      expected.drop(columns=["first", "last"]))
    frame = korvane.catalog(trend_dir)
    assert len(frame) > 10
    tank = frame.set_index("path").loc[str(trend_dir / "TANK.HST")]
    assert (tank.files, tank.missing, tank.kind) == (2, 1, "periodic2")
    assert frame.set_index("path").loc[str(trend_dir / "BADVER.000")].problem != ""


def test_catalog_of_a_missing_path_raises(tmp_path):
    with pytest.raises(FileNotFoundError, match="GONE"):
        korvane.catalog([tmp_path / "GONE.HST"])


def cli_aligned(*args):
    done = run_cli("export", *args, "-o", "-")
    assert done.returncode == 0, done.stderr
    frame = pd.read_csv(io.BytesIO(done.stdout), float_precision="round_trip",
                        index_col="time", parse_dates=["time"])
    return frame


@pytest.mark.parametrize("interval, agg, start, end", [
    ("1min", ("mean",), None, None),
    ("15s", ("mean", "min", "max", "first", "last", "count"), None, None),
    ("7", ("count", "last"), "2005-01-01T00:00:30Z", "2005-01-01T00:20:00Z"),
])
def test_align_equals_the_csv(trend_dir, interval, agg, start, end):
    paths = [trend_dir / "TANK.HST", trend_dir / "MIX.HST", trend_dir / "EV12.000",
             trend_dir / "SEQ.HST"]
    frame = korvane.align(paths, interval=interval, agg=agg, start=start, end=end)
    args = [*paths, "--align", interval, "--agg", ",".join(agg)]
    if start:
        args += ["--from", start, "--to", end]
    expected = cli_aligned(*args)
    assert frame.index.name == "time" and str(frame.index.tz) == "UTC"
    assert len(frame) > 0
    pd.testing.assert_frame_equal(frame, expected, check_index_type=False, check_freq=False)
    for name in frame.columns:
        if name.endswith(".count"):
            assert frame[name].dtype == np.int64


def test_align_refuses_bad_arguments(trend_dir):
    path = trend_dir / "TANK.HST"
    for kwargs in [{"interval": "5 min"}, {"agg": ("median",)},
                   {"start": "2005-01-02", "end": "2005-01-01"}, {"interval": "0.0000001s"}]:
        with pytest.raises(ValueError):
            korvane.align(path, **kwargs)
