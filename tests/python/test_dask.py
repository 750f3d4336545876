"""korvane.dask.read_trends: partitions, up-front columns, and a LocalCluster
of worker processes computing what pandas computes on the same files."""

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
    assert list(frame["trend"].cat.categories) == [str(trend_dir / "MIX.HST"), str(trend_dir / "TANK.HST")]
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


def test_local_cluster_aggregates_equal_pandas(trend_dir):
    distributed = pytest.importorskip("distributed")
    frame = korvane.dask.read_trends([trend_dir / name for name in TRENDS])
    with distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=True,
                                  dashboard_address=None) as cluster, \
            distributed.Client(cluster) as client:
        assert len(client.scheduler_info()["workers"]) == 2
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
