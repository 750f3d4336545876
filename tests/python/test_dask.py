"""korvane.dask.read_trends: partitions, up-front columns, and a LocalCluster
of worker processes computing what pandas computes on the same files."""

import warnings

import dask
import numpy as np
import pandas as pd
import pytest

import korvane
import korvane.dask

TRENDS = ["TANK.HST", "MIX.HST", "EV12.000"]


def pandas_frame(trend_dir, names):
    frames = []
    for name in names:
        frame = korvane.open(trend_dir / name).to_pandas()
        frame["trend"] = str(trend_dir / name)
        frames.append(frame)
    return pd.concat(frames, ignore_index=True)


def test_one_partition_per_data_file_with_columns_known_from_headers(trend_dir):
    frame = korvane.dask.read_trends([trend_dir / name for name in TRENDS])
    assert frame.npartitions == 2 + 2 + 1
    assert dict(frame.dtypes.astype(str)) == {
        "sample": "int64", "ticks": "int64", "time": "datetime64[ns, UTC]", "raw": "float64",
        "value": "float64", "status": "category", "file": "int16", "trend": "category"}
    assert list(frame["trend"].cat.categories) == [str(trend_dir / n) for n in TRENDS]
    assert list(frame["status"].cat.categories) == list(korvane.STATUS_NAMES)
    local = frame.compute(scheduler="sync")
    expected = pandas_frame(trend_dir, TRENDS)
    assert np.array_equal(local["ticks"], expected["ticks"])
    assert np.array_equal(local["value"], expected["value"], equal_nan=True)
    assert list(local["trend"].astype(str)) == list(expected["trend"])


def test_glob_pattern_takes_the_matches_in_order(trend_dir):
    frame = korvane.dask.read_trends(str(trend_dir / "*.HST"))
    assert list(frame["trend"].cat.categories) == [str(trend_dir / name)
                                                   for name in ("MIX.HST", "SEQ.HST", "TANK.HST")]
    # Data files of one record width keep their integer raw type.
    assert korvane.dask.read_trends(str(trend_dir / "TANK.HST")).dtypes["raw"] == np.int16


@pytest.mark.parametrize("paths, number", [
    (["NOPE.HST"], 53),
    ("NOPE*.HST", 53),
    (["TWO.000", "BADTYPE.000"], 5),  # refused from its header, before any compute
])
def test_failures_raise_when_the_frame_is_made(trend_dir, paths, number):
    given = str(trend_dir / paths) if isinstance(paths, str) else [trend_dir / p for p in paths]
    with pytest.raises(korvane.TrendError) as caught:
        korvane.dask.read_trends(given)
    assert caught.value.number == number


SEQ_START = pd.Timestamp("2005-01-01", tz="UTC")  # SEQ.00j holds seconds 1000 j to 1000 j + 999


def computed_reads(frame):
    """The partitions reading a data file that computing `frame` runs."""
    graph = frame.__dask_optimize__(frame.__dask_graph__(), frame.__dask_keys__())
    return sum(1 for key in dict(graph) if "read-trend-file" in str(key))


@pytest.mark.parametrize("start, end, blocksize, partitions, first, rows", [
    (None, None, 10_000_000, 3, (0, 1), 3000),
    (None, None, 400, 9, (0, 1), 3000),           # 400 + 400 + 200 per data file
    (1500, None, 10_000_000, 2, (1, 501), 1500),  # SEQ.000 left out, SEQ.001 cut
    (1500, 1600, 10_000_000, 1, (1, 501), 100),
    (1500, 2100, 250, 3, (1, 501), 600),          # 250 + 250 of SEQ.001, 100 of SEQ.002
    (5000, None, 10_000_000, 0, None, 0),
])
def test_only_the_data_files_in_range_make_partitions(trend_dir, start, end, blocksize, partitions,
                                                      first, rows):
    bounds = [None if s is None else SEQ_START + pd.Timedelta(seconds=s) for s in (start, end)]
    frame = korvane.dask.read_trends([trend_dir / "SEQ.HST"], *bounds, blocksize=blocksize)
    assert frame.npartitions == max(partitions, 1) and computed_reads(frame) == partitions
    local = frame.compute(scheduler="sync")
    assert len(local) == rows
    if rows:
        assert (local["file"].iloc[0], local["sample"].iloc[0]) == first
        expected = korvane.open(trend_dir / "SEQ.HST").to_pandas(*bounds)
        assert np.array_equal(local["ticks"], expected["ticks"])


def test_read_trend_knows_its_divisions_so_loc_reads_only_what_it_needs(trend_dir):
    frame = korvane.dask.read_trend(trend_dir / "SEQ.HST", columns=["value", "sample"], blocksize=500)
    assert frame.known_divisions and frame.npartitions == 6
    assert frame.divisions[0] == SEQ_START and frame.divisions[-1] == SEQ_START + pd.Timedelta(seconds=2999)
    assert list(frame.columns) == ["value", "sample", "trend"]
    window = frame.loc[SEQ_START + pd.Timedelta(seconds=1200):SEQ_START + pd.Timedelta(seconds=1400)]
    assert computed_reads(window) == 1
    local = window.compute(scheduler="sync")
    assert len(local) == 201 and local.index.is_monotonic_increasing
    assert list(local["sample"]) == list(range(201, 402))
    # Data files that overlap in time, or events out of order: no divisions.
    assert not korvane.dask.read_trend(trend_dir / "EV16.000").known_divisions
    with pytest.warns(korvane.dask.TrendWarning, match="TANK.001: missing"):
        assert not korvane.dask.read_trend(trend_dir / "TANK.HST").known_divisions


def test_columns_are_projected_inside_the_reader(trend_dir):
    frame = korvane.dask.read_trends([trend_dir / "SEQ.HST", trend_dir / "EV12.000"], columns=["value"])
    assert list(frame.columns) == ["value", "trend"]
    local = frame.compute(scheduler="sync")
    assert list(local.columns) == ["value", "trend"] and len(local) == 3000 + 6
    with pytest.raises(ValueError, match="no column 'nope'"):
        korvane.dask.read_trends([trend_dir / "SEQ.HST"], columns=["nope"])


def test_errors_skip_leaves_out_a_trend_that_cannot_be_read_and_warns_naming_it(trend_dir, tmp_path):
    broken = tmp_path / "EMPTY.HST"
    broken.write_bytes(bytes(176))
    paths = [trend_dir / "SEQ.HST", broken, trend_dir / "NOPE.HST"]
    with pytest.raises(korvane.TrendError, match="EMPTY.HST"):
        korvane.dask.read_trends(paths)
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        frame = korvane.dask.read_trends(paths, errors="skip")
    assert [str(w.message) for w in caught] == [
        f"{broken} left out: Error #9 Subscript out of range: {broken}",
        f"{trend_dir / 'NOPE.HST'} left out: File does not exist: {trend_dir / 'NOPE.HST'}"]
    assert all(w.category is korvane.dask.TrendWarning for w in caught)
    assert list(frame["trend"].cat.categories) == [str(trend_dir / "SEQ.HST")]
    assert len(frame.compute(scheduler="sync")) == 3000
    with pytest.raises(ValueError):
        korvane.dask.read_trends(paths, errors="ignore")


def test_local_cluster_aggregates_equal_pandas(trend_dir):
    distributed = pytest.importorskip("distributed")
    frame = korvane.dask.read_trends([trend_dir / name for name in TRENDS])
    with distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=True,
                                  dashboard_address=None) as cluster, \
            distributed.Client(cluster) as client:
        assert len(client.scheduler_info()["workers"]) == 2
        seq = korvane.dask.read_trend(trend_dir / "SEQ.HST", blocksize=500)
        window = seq.loc[SEQ_START + pd.Timedelta(seconds=1200):SEQ_START + pd.Timedelta(seconds=1400)]
        assert client.compute(window["sample"].sum()).result() == sum(range(201, 402))
        # The infinities of EIGHT.000 are left out: a sum over partitions
        # skips the NaN that inf + -inf gives inside one, pandas does not.
        finite = frame[frame["value"].abs() < np.inf]
        by_trend = finite.groupby("trend", observed=True)
        computed = client.compute([by_trend["value"].agg(["count", "sum", "min", "max"]),
                                   by_trend["sample"].sum(), frame["status"].value_counts()])
        values, samples, statuses = client.gather(computed)
    expected = pandas_frame(trend_dir, TRENDS)
    grouped = expected[expected["value"].abs() < np.inf].groupby("trend")
    want_values = grouped["value"].agg(["count", "sum", "min", "max"])
    values.index = values.index.astype(str)
    samples.index = samples.index.astype(str)
    pd.testing.assert_frame_equal(values.sort_index(), want_values.sort_index(), check_names=False)
    assert samples.sort_index().to_dict() == grouped["sample"].sum().sort_index().to_dict()
    assert statuses.sort_index().to_dict() == expected["status"].value_counts().sort_index().to_dict()
