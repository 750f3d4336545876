"""korvane-cli export: the tidy format read back by pandas, standard output,
and many trends into a folder."""

import os
import pathlib
import re
import shutil
import subprocess

import numpy as np
import pandas as pd
import pytest

import korvane
from conftest import run_cli

COLUMNS = ["time", "ticks", "sample", "file", "raw", "value", "status"]


def readme_recipe():
    """The keyword arguments of the README's read-back line, as it stands."""
    readme = pathlib.Path(os.environ["KORVANE_SOURCE_DIR"], "README.md").read_text()
    found = re.search(r'^frame = pandas\.read_csv\("TANK1\.csv", (.*)\)$', readme, re.M)
    assert found, "the README's pandas read-back line is gone"
    return found.group(1)


def read_tidy(path):
    return eval(f"pd.read_csv(path, {readme_recipe()})", {"pd": pd, "path": path})


@pytest.mark.parametrize("name", ["TWO.000", "EIGHT.000", "EV12.000", "EV16.000", "TANK.HST", "MIX.HST"])
def test_tidy_csv_reads_back_as_the_arrays(trend_dir, tmp_path, name):
    out = tmp_path / "out.csv"
    done = run_cli("export", trend_dir / name, "--format", "tidy", "-o", out)
    assert done.returncode == 0, done.stderr
    frame = read_tidy(out)
    columns = korvane.open(trend_dir / name).samples()
    assert list(frame.columns) == COLUMNS
    in_range = not np.isnat(columns["time"]).any()  # EV16.000 holds a time beyond 2262
    if in_range:
        assert str(frame["time"].dtype) == "datetime64[ns, UTC]"
        # The times agree to the millisecond that the text keeps.
        whole, below = np.divmod(columns["ticks"] - 116444736000000000, 10_000)
        millis = whole + ((below > 5_000) | ((below == 5_000) & (whole % 2 == 1)))
        shown = frame["time"].dt.tz_localize(None).to_numpy().astype("datetime64[ms]").astype(np.int64)
        assert np.array_equal(shown, millis)
    for key in ("ticks", "sample", "file"):
        assert frame[key].dtype == np.int64 and np.array_equal(frame[key], columns[key]), key
    # Shortest texts read back as the very same doubles.
    assert np.array_equal(frame["raw"].to_numpy(float), columns["raw"].astype(float), equal_nan=True)
    assert np.array_equal(frame["value"].to_numpy(float), columns["value"], equal_nan=True)
    assert list(frame["status"]) == [korvane.STATUS_NAMES[s] for s in columns["status"]]


@pytest.mark.parametrize("name", ["TWO.000", "EIGHT.000", "EV12.000", "TANK.HST"])
def test_tidy_csv_is_typed_for_plain_readers(trend_dir, tmp_path, name):
    out = tmp_path / "out.csv"
    assert run_cli("export", trend_dir / name, "--format", "tidy", "-o", out).returncode == 0
    frame = pd.read_csv(out, parse_dates=["time"])
    statuses = korvane.open(trend_dir / name).samples()["status"]
    assert str(frame["time"].dtype) == "datetime64[ns, UTC]"
    assert frame["raw"].dtype.kind in "if" and frame["value"].dtype == np.float64
    assert frame["status"].notna().all()
    assert list(frame["status"]) == [korvane.STATUS_NAMES[s] for s in statuses]
    rscript = shutil.which("Rscript")
    if rscript:
        # R's read.csv with its defaults: numeric raw and value, no missing status.
        script = ('f <- read.csv(commandArgs(TRUE)[1]); '
                  'cat(is.numeric(f$raw), is.numeric(f$value), sum(is.na(f$status)), nrow(f))')
        done = subprocess.run([rscript, "-e", script, str(out)], capture_output=True, text=True)
        assert done.stdout == f"TRUE TRUE 0 {len(frame)}", done.stderr


@pytest.mark.parametrize("name", ["EIGHT.000", "TANK.HST"])
def test_decimal_comma_reads_back_as_the_same_frame(trend_dir, tmp_path, name):
    plain, comma = tmp_path / "plain.csv", tmp_path / "comma.csv"
    assert run_cli("export", trend_dir / name, "--format=tidy", "-o", plain).returncode == 0
    done = run_cli("export", trend_dir / name, "--format=tidy", "--decimal-comma", "-o", comma)
    assert done.returncode == 0, done.stderr
    expected = pd.read_csv(plain, parse_dates=["time"], float_precision="round_trip")
    frame = pd.read_csv(comma, sep=";", decimal=",", parse_dates=["time"],
                        float_precision="round_trip")
    pd.testing.assert_frame_equal(frame, expected)


def test_tidy_time_text_rounds_as_the_listing_and_is_empty_beyond_the_calendar(trend_dir, tmp_path):
    out = tmp_path / "ev16.csv"
    assert run_cli("export", trend_dir / "EV16.000", "--format", "tidy", "-o", out).returncode == 0
    times = [line.split(",")[0] for line in out.read_text().splitlines()[1:]]
    assert times == ["2005-01-01T00:00:00.123Z", "2005-01-01T00:00:01.000Z",
                     "2005-01-01T00:00:02.000Z", "1601-01-01T00:00:00.000Z", "2955-08-31T05:20:00.000Z"]


@pytest.mark.parametrize("trend, options", [
    ("TANK.HST", []),
    ("TANK.HST", ["--format", "tidy"]),
    ("EV12.000", ["--format", "tidy"]),
])
def test_dash_writes_the_csv_to_standard_output(trend_dir, tmp_path, trend, options):
    out = tmp_path / "file.csv"
    to_file = run_cli("export", trend_dir / trend, *options, "-o", out)
    to_stdout = run_cli("export", trend_dir / trend, *options, "-o", "-")
    assert to_file.returncode == 0 and to_stdout.returncode == 0, to_stdout.stderr
    assert to_stdout.stdout == out.read_bytes()
    assert b"," not in to_stdout.stderr  # no CSV line among the messages
    assert not (trend_dir / "-").exists()


def test_batch_writes_one_csv_per_trend_and_lists_the_failures(trend_dir, tmp_path):
    folder = tmp_path / "out"
    folder.mkdir()
    other = tmp_path / "other"
    other.mkdir()
    for name in ("TANK.HST", "TANK.000", "TANK.002"):
        shutil.copy(trend_dir / name, other / name)
    trends = [trend_dir / "TANK.HST", trend_dir / "BADTYPE.000", trend_dir / "NOPE.HST",
              trend_dir / "EV12.000", other / "TANK.HST"]
    done = run_cli("export", *trends, "--format", "tidy", "--out-dir", folder)
    assert done.returncode == 1
    assert sorted(p.name for p in folder.iterdir()) == ["EV12.000.csv", "TANK.csv"]
    for name, trend in (("TANK.csv", "TANK.HST"), ("EV12.000.csv", "EV12.000")):
        alone = tmp_path / ("alone-" + name)
        assert run_cli("export", trend_dir / trend, "--format", "tidy", "-o", alone).returncode == 0
        assert (folder / name).read_bytes() == alone.read_bytes()
    err = done.stderr.decode()
    failed = err[err.index("Not exported (3 of 5):"):].splitlines()[1:]
    assert [line.strip() for line in failed] == [str(trends[1]), str(trends[2]), str(trends[4])]
    assert "Another trend of this batch writes" in err


def test_batch_keeps_existing_outputs_unless_forced(trend_dir, tmp_path):
    (tmp_path / "TANK.csv").write_text("kept")
    kept = run_cli("export", trend_dir / "TANK.HST", "--out-dir", tmp_path)
    assert kept.returncode == 1 and (tmp_path / "TANK.csv").read_text() == "kept"
    forced = run_cli("export", trend_dir / "TANK.HST", "--out-dir", tmp_path, "--force")
    assert forced.returncode == 0 and (tmp_path / "TANK.csv").read_text().startswith("\r\n") is False


@pytest.mark.parametrize("args, status", [
    (["TANK.HST", "-o", "x.csv", "--out-dir", "."], 2),
    (["TANK.HST", "MIX.HST"], 2),
    (["TANK.HST", "--format", "wide"], 2),
    (["TWO.000"], 2),                          # the viewer's format needs a history file
    (["TANK.HST", "--out-dir", "NO-SUCH-FOLDER"], 1),
])
def test_wrong_use_of_the_new_options(trend_dir, args, status):
    assert run_cli("export", *args, cwd=trend_dir).returncode == status
