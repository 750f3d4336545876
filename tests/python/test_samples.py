"""samples() and to_pandas() against the C++ listing, sample by sample."""

import datetime
import os
import math
import subprocess
import sys
import threading

import numpy as np
import pytest

import korvane
from conftest import run_cli

UNINITIALIZED = " <Uninitialized data>"


def listing(path):
    """The lines of `korvane-cli samples`, as (sample number, time text, raw
    time text or None, value text, uninitialized)."""
    done = run_cli("samples", path, check=True)
    rows = []
    for line in done.stdout.decode("latin-1").splitlines():
        number, rest = line.split(". ", 1)
        when, value = rest.split("\t", 1)
        raw_time = None
        if when.endswith("]"):
            raw_time, when = when[:-1].split(" [", 1)
        uninitialized = value.endswith(UNINITIALIZED)
        if uninitialized:
            value = value[: -len(UNINITIALIZED)]
        rows.append((int(number), when, raw_time, value, uninitialized))
    return rows


def time_text(ticks):
    """The listing's time text of a tick count: milliseconds rounded half to
    even, which can make 1000."""
    seconds, rest = divmod(ticks, 10_000_000)
    millis, below = divmod(rest, 10_000)
    if below > 5_000 or (below == 5_000 and millis % 2):
        millis += 1
    moment = datetime.datetime(1601, 1, 1) + datetime.timedelta(seconds=seconds)
    return moment.strftime("%m/%d/%Y %H:%M:%S") + f".{millis:03d} GMT"


def raw_time_text(ticks):
    whole, rest = divmod(ticks, 10_000)
    return f"{whole}" + (f".{rest:04d}".rstrip("0") if rest else "")


def expected_time(ticks):
    nanos = (ticks - 116444736000000000) * 100
    if not -(2**63) < nanos < 2**63:
        return np.datetime64("NaT")
    return np.datetime64(nanos, "ns")


def same_number(text, number):
    """True when `number` shows as `text` with 15 significant digits."""
    shown = float(text)
    if math.isnan(shown) or math.isinf(shown):
        return shown == number or (math.isnan(shown) and math.isnan(number))
    return math.isclose(shown, number, rel_tol=5e-15, abs_tol=0)


def status_of(value_text, uninitialized):
    if uninitialized:
        return 3
    if "<NA>" in value_text:
        return 1
    if "<GATED>" in value_text:
        return 2
    return 0


# name, raw dtype, the value shown in brackets (scaled 2-byte and 12-byte values)
DATA_FILES = [
    ("TWO.000", np.int16, True),     # version 5, scaled 0..100 %
    ("RAW.000", np.int16, False),    # version 3, identity scaling: raw only
    ("OLD.000", np.int16, True),     # version 1, period in seconds, scaled -50..50
    ("EIGHT.000", np.float64, False),  # version 6, 8-byte floats and their marks
    ("FAR.000", np.float64, False),  # version 4, times beyond datetime64[ns]
    ("EDGE.000", np.float64, False),  # version 6, times leaving datetime64[ns] midway
    ("EV12.000", np.int32, True),    # 12-byte events
    ("EV16.000", np.float64, False),  # 16-byte events
]


@pytest.mark.parametrize("name, raw_dtype, bracketed", DATA_FILES)
def test_arrays_agree_with_the_listing(trend_dir, name, raw_dtype, bracketed):
    path = trend_dir / name
    columns = korvane.open(path).samples()
    lines = listing(path)
    assert {k: len(v) for k, v in columns.items()} == dict.fromkeys(columns, len(lines))
    assert columns["raw"].dtype == raw_dtype
    assert columns["time"].dtype == np.dtype("datetime64[ns]")
    assert not columns["file"].any()
    for i, (number, when, raw_time, value_text, uninitialized) in enumerate(lines):
        ticks = int(columns["ticks"][i])
        status = status_of(value_text, uninitialized)
        where = f"{name} sample {number}: {value_text!r}"
        assert columns["sample"][i] == number, where
        assert time_text(ticks) == when, where
        if raw_time is not None:
            assert raw_time_text(ticks) == raw_time, where
        time = columns["time"][i]
        assert time == expected_time(ticks) or (np.isnat(time) and np.isnat(expected_time(ticks))), where
        assert columns["status"][i] == status, where
        raw, value = columns["raw"][i], columns["value"][i]
        stored, _, shown = value_text.partition(" [")
        if raw_dtype == np.float64:
            if status in (1, 2) and not uninitialized:
                assert np.isnan(raw), where
            elif not stored.startswith("<"):
                assert same_number(stored, raw), where
        else:
            assert int(stored) == raw, where
        if status != 0:
            assert np.isnan(value), where
        elif bracketed:
            assert same_number(shown.split(" ")[0].rstrip("]"), value), where
        else:
            assert value == raw or (np.isnan(value) and np.isnan(raw)), where


def test_reads_meet_inside_a_long_file(trend_dir):
    columns = korvane.open(trend_dir / "LONG.000").samples()
    count = 700_000
    numbers = np.arange(1, count + 1)
    assert np.array_equal(columns["sample"], numbers)
    assert np.array_equal(columns["raw"], ((numbers - 1) % 32000).astype(np.int16))
    assert np.array_equal(np.diff(columns["ticks"]), np.full(count - 1, 10_000_000))
    assert (columns["status"] == 0).all()


@pytest.mark.parametrize("history, parts, raw_dtype", [
    ("TANK.HST", [("TANK.000", 0), ("TANK.002", 2)], np.int16),  # TANK.001 is missing
    ("MIX.HST", [("MIX.000", 0), ("MIX.001", 1)], np.float64),   # 2-byte and 8-byte files
])
def test_history_file_joins_its_data_files_in_order(trend_dir, history, parts, raw_dtype):
    joined = korvane.open(trend_dir / history).samples()
    alone = [korvane.open(trend_dir / name).samples() for name, _ in parts]
    assert joined["raw"].dtype == raw_dtype
    assert np.array_equal(joined["file"],
                          np.concatenate([np.full(len(a["sample"]), i) for a, (_, i) in zip(alone, parts)]))
    for key in ("sample", "ticks", "time", "raw", "value", "status"):
        assert np.array_equal(joined[key], np.concatenate([a[key] for a in alone]),
                              equal_nan=joined[key].dtype.kind == "f"), key


def test_to_pandas_frame_has_the_columns_and_a_status_categorical(trend_dir):
    trend = korvane.open(trend_dir / "TWO.000")
    frame = trend.to_pandas()
    columns = trend.samples()
    assert list(frame.columns) == ["sample", "ticks", "time", "raw", "value", "status", "file"]
    assert list(frame["status"].cat.categories) == ["ok", "unavailable", "GATED", "uninitialized"]
    assert list(frame["status"].cat.codes) == list(columns["status"])
    assert list(frame["status"][:5]) == ["ok", "ok", "ok", "unavailable", "GATED"]
    assert frame["raw"].dtype == np.int16 and str(frame["time"].dtype) == "datetime64[ns, UTC]"
    assert np.array_equal(frame["time"].dt.tz_localize(None).to_numpy(), columns["time"])
    assert np.array_equal(frame["value"].to_numpy(), columns["value"], equal_nan=True)


@pytest.mark.parametrize("name, number, message", [
    ("BADVER.000", 6, "This is not a valid trend file. It may be a log file or an unsupported "
                      "format.\r\nVersion = 9"),
    ("BADTYPE.000", 5, "Unknown history type:2"),
])
def test_samples_that_cannot_be_listed_raise_the_listing_message(trend_dir, capfd, name, number, message):
    trend = korvane.open(trend_dir / name)
    with pytest.raises(korvane.TrendError) as caught:
        trend.samples()
    assert (caught.value.number, str(caught.value)) == (number, f"{message}: {trend.path}")
    assert capfd.readouterr() == ("", "")


def test_a_data_file_gone_since_opening_raises(trend_dir, tmp_path):
    (tmp_path / "GONE.HST").write_bytes((trend_dir / "TANK.HST").read_bytes())
    (tmp_path / "GONE.000").write_bytes((trend_dir / "TANK.000").read_bytes())
    trend = korvane.open(tmp_path / "GONE.HST")
    (tmp_path / "GONE.000").unlink()
    with pytest.raises(korvane.TrendFileNotFoundError) as caught:
        trend.samples()
    assert caught.value.path == str(tmp_path / "GONE.000")


def test_columns_are_ordinary_arrays_that_own_their_memory(trend_dir):
    columns = korvane.open(trend_dir / "LONG.000").samples()
    # value takes several MiB, a block of the column pool; status less than one, from malloc.
    for key in ("value", "status"):
        column = columns[key]
        assert column.flags.owndata and column.flags.writeable and column.base is None, key
        before = column.copy()
        column.resize(len(before) * 3, refcheck=False)  # moved by the allocator's realloc
        assert np.array_equal(column[:len(before)], before) and not column[len(before):].any(), key
        column.resize(5, refcheck=False)
        assert np.array_equal(column, before[:5]), key


# Run in an interpreter of its own, whose exit frees the columns still held.
REUSE_SCRIPT = r"""
import os, sys, threading
import numpy as np
import korvane

trend = korvane.open(sys.argv[1])
whole = trend.samples()
expected = {key: column.copy() for key, column in whole.items()}
held = trend.samples()
# Freed on another thread; the memory of its columns goes to the next call's.
freeing = threading.Thread(target=whole.clear)
freeing.start()
freeing.join()
later = trend.samples(expected["time"][400_000])
for key, column in expected.items():
    assert np.array_equal(later[key], column[400_000:]), key
    assert np.array_equal(held[key], column), key
child = os.fork()
if child == 0:
    del later
    again = trend.samples()
    os._exit(0 if all(np.array_equal(again[k], c) and np.array_equal(held[k], c)
                      for k, c in expected.items()) else 1)
assert os.waitpid(child, 0)[1] == 0
assert all(np.array_equal(held[k], c) for k, c in expected.items())
"""


def test_memory_of_freed_columns_serves_later_calls_without_touching_live_ones(trend_dir):
    done = subprocess.run([sys.executable, "-c", REUSE_SCRIPT, str(trend_dir / "LONG.000")],
                          capture_output=True, text=True)
    assert done.returncode == 0, done.stderr


def test_decoding_in_threads_gives_the_same_arrays(trend_dir):
    trend = korvane.open(trend_dir / "LONG.000")
    expected = trend.samples()
    results = [None] * 4

    def decode(i):
        results[i] = trend.samples()

    threads = [threading.Thread(target=decode, args=(i,)) for i in range(len(results))]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    for result in results:
        for key in expected:
            assert np.array_equal(result[key], expected[key]), key


@pytest.mark.parametrize("change", [
    lambda path: os.truncate(path, os.path.getsize(path) // 2),   # cut short after opening
    lambda path: open(path, "ab").write(bytes(2 * 1000)),          # grown after opening
])
def test_a_data_file_changed_since_opening_raises_naming_it(trend_dir, tmp_path, change):
    path = tmp_path / "LONG.000"
    path.write_bytes((trend_dir / "LONG.000").read_bytes())
    trend = korvane.open(path)
    chunks = trend.iter_samples(chunk=100_000)
    next(chunks)  # planned on the file as it was
    change(path)
    with pytest.raises(korvane.TrendError) as caught:
        list(chunks)
    assert (caught.value.number, caught.value.path) == (57, str(path))
    assert str(caught.value) == f"Error #57 Device I/O error: {path} changed while it was read"
    # Opened again, the file is read as it is now.
    again = korvane.open(path)
    assert len(again.samples()["sample"]) == (again.header["FileSize"] - again.header["HeaderSize"]) // 2
