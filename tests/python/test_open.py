"""korvane.open: headers, the data files of a history file, and errors."""

import ast
import concurrent.futures
import importlib
import errno
import multiprocessing
import os
import pathlib
import pickle
import re

import numpy as np
import pytest

import korvane
import korvane.dask
from conftest import run_cli


def test_data_file_header_holds_the_fields_as_read(trend_dir):
    trend = korvane.open(trend_dir / "TWO.000")
    assert not trend.is_history
    assert trend.files == [str(trend_dir / "TWO.000")]
    assert trend.file_headers == []
    h = trend.header
    assert (h["Title"], h["ID"], h["LogName"], h["sEngUnits"]) == ("Fixture", "FIX", "FIXTURE", "%")
    assert (h["Version"], h["HistoryType"], h["FilePointer"]) == (5, 0, 8)
    assert (h["EngZero"], h["EngFull"], h["SamplePeriodRaw"], h["SamplePeriod"]) == (0, 100, 1000, 1.0)
    assert h["StartTime"] == 1104537600  # seconds since 1970 in this layout
    assert h["HeaderSize"] == 272 and h["FileSize"] == 272 + 20
    assert trend.messages == []


def test_wide_layout_times_are_ticks(trend_dir):
    assert korvane.open(trend_dir / "EIGHT.000").header["StartTime"] == 127490112000000000


def test_history_file_lists_the_data_files_present_in_order(trend_dir):
    trend = korvane.open(trend_dir / "TANK.HST")
    assert trend.is_history
    assert trend.files == [str(trend_dir / "TANK.000"), str(trend_dir / "TANK.002")]
    assert trend.header["nFiles"] == 3 and trend.header["Title"] == "Fixture trend"
    assert [h["Name"] for h in trend.file_headers] == ["TANK.000", "TANK.001", "TANK.002"]


def test_history_extension_in_any_case(trend_dir, tmp_path):
    lower = tmp_path / "tank.hst"
    lower.write_bytes((trend_dir / "TANK.HST").read_bytes())
    assert korvane.open(lower).is_history


def test_unknown_version_opens_with_the_message_kept(trend_dir, capfd):
    trend = korvane.open(trend_dir / "BADVER.000")
    assert len(trend.messages) == 1 and "Version = 9" in trend.messages[0]
    assert capfd.readouterr() == ("", "")


@pytest.mark.parametrize("name", ["NOPE.000", "NOPE.HST", "TANK.001"])
def test_missing_file_is_a_file_not_found_error_naming_it(trend_dir, name):
    path = str(trend_dir / name)
    with pytest.raises(FileNotFoundError) as caught:
        korvane.open(path)
    error = caught.value
    assert isinstance(error, korvane.TrendFileNotFoundError) and isinstance(error, korvane.TrendError)
    assert (error.number, error.description) == (53, "File not found")
    assert str(error) == f"File does not exist: {path}"
    assert error.path == error.filename == path and error.errno == errno.ENOENT


def test_reader_failure_raises_error_number_and_description_naming_the_file(tmp_path):
    # A master header counting no files at all.
    path = tmp_path / "EMPTY.HST"
    path.write_bytes(bytes(176))
    with pytest.raises(korvane.TrendError) as caught:
        korvane.open(path)
    assert (caught.value.number, caught.value.description) == (9, "Subscript out of range")
    assert str(caught.value) == f"Error #9 Subscript out of range: {path}"
    assert caught.value.path == str(path)


@pytest.mark.parametrize("given", [None, 12, 1.5, ["TWO.000"], object()])
def test_open_refuses_what_is_no_path(given):
    with pytest.raises(TypeError, match="path"):
        korvane.open(given)


def test_open_takes_str_bytes_and_path_like_and_names_that_are_not_utf8(trend_dir, tmp_path):
    name = os.fsencode(tmp_path) + b"/T\xe4nk.000"  # Latin-1, as an older system wrote it
    with open(name, "wb") as out:
        out.write((trend_dir / "TWO.000").read_bytes())
    text = os.fsdecode(name)  # surrogate-escaped, as os.listdir gives it
    assert os.fsdecode(os.path.join(os.fsencode(tmp_path), os.listdir(os.fsencode(tmp_path))[0])) == text
    expected = korvane.open(trend_dir / "TWO.000").samples()["raw"]
    for given in (name, text, pathlib.Path(text)):
        trend = korvane.open(given)
        assert trend.path == text and trend.files == [text]
        assert np.array_equal(trend.samples()["raw"], expected)
    os.remove(name)
    with pytest.raises(korvane.TrendFileNotFoundError) as caught:
        korvane.open(name)
    assert caught.value.path == text


def test_trend_is_a_context_manager_and_closed_after(trend_dir):
    with korvane.open(trend_dir / "TWO.000") as trend:
        assert not trend.closed and len(trend.samples()["sample"]) == 10
    assert trend.closed and "closed" in repr(trend)
    with pytest.raises(ValueError, match="TWO.000 is closed"):
        trend.samples()


def test_version_is_that_of_the_command_line_tool():
    shown = run_cli("--version", check=True).stdout.decode()
    assert korvane.__version__ == re.search(r"\d+\.\d+\.\d+", shown).group(0)


def test_status_names_come_from_the_readers():
    assert korvane.STATUS_NAMES == ("ok", "unavailable", "GATED", "uninitialized")
    assert korvane.STATUS_NAMES is korvane._korvane.STATUS_NAMES


def samples_of(trend):
    return trend.samples()


def test_trends_pickle_by_path_through_a_process_pool(trend_dir):
    trends = [korvane.open(trend_dir / name) for name in ("TANK.HST", "EV12.000")]
    context = multiprocessing.get_context("spawn")  # a fresh interpreter, nothing inherited
    with concurrent.futures.ProcessPoolExecutor(2, mp_context=context) as pool:
        results = list(pool.map(samples_of, trends))
    for trend, result in zip(trends, results):
        for key, column in trend.samples().items():
            assert np.array_equal(result[key], column, equal_nan=column.dtype.kind == "f"), key
    assert pickle.loads(pickle.dumps(trends[0].data_files[1])).path == str(trend_dir / "TANK.002")


@pytest.mark.skipif(os.geteuid() == 0, reason="root reads any file")
def test_unreadable_file_raises_permission_denied(trend_dir, tmp_path):
    locked = tmp_path / "LOCKED.000"
    locked.write_bytes((trend_dir / "TWO.000").read_bytes())
    locked.chmod(0)
    with pytest.raises(korvane.TrendError) as caught:
        korvane.open(locked)
    assert caught.value.number == 70


@pytest.mark.parametrize("error", [
    korvane.TrendError(6, "Overflow", "Error #6 Overflow: /d/T.000", "/d/T.000"),
    korvane.TrendError(9, "Subscript out of range"),
    korvane.TrendFileNotFoundError(53, "File not found", "File does not exist: /d/T.HST", "/d/T.HST"),
])
def test_errors_survive_pickling(error):
    again = pickle.loads(pickle.dumps(error))
    assert type(again) is type(error)
    assert (again.number, again.description, str(again), again.path) == \
        (error.number, error.description, str(error), error.path)


SHARED_FIELDS = ["ID", "FileType", "Version", "StartEvNo", "LogName", "Mode", "Area", "Priv",
                 "HistoryType", "SamplePeriod", "SamplePeriodRaw", "sEngUnits", "Format",
                 "StartTime", "EndTime", "DataLength", "FilePointer", "EndEvNo"]


def test_header_dicts_list_every_field_under_its_own_name_in_file_order(trend_dir):
    data = korvane.open(trend_dir / "TWO.000").header
    assert list(data) == (["Title", "RawZero", "RawFull", "EngZero", "EngFull"] + SHARED_FIELDS
                          + ["FileSize", "HeaderSize"])
    history = korvane.open(trend_dir / "TANK.HST")
    assert list(history.header) == ["Title", "ID", "FileType", "Version", "Mode", "History",
                                    "nFiles", "NextFile", "AddOn"]
    assert list(history.file_headers[0]) == ["Name"] + SHARED_FIELDS


def stub_names(stub):
    """The names a stub file declares: top level, and per class its members
    with those of its bases in the stub."""
    folder = os.path.dirname(korvane.__file__)
    with open(os.path.join(folder, stub)) as text:
        tree = ast.parse(text.read())
    top, members = set(), {}
    for node in tree.body:
        if isinstance(node, ast.ImportFrom):
            top.update(alias.asname or alias.name for alias in node.names)
        elif isinstance(node, (ast.FunctionDef, ast.ClassDef)):
            top.add(node.name)
        elif isinstance(node, ast.AnnAssign):
            top.add(node.target.id)
        elif isinstance(node, ast.Assign):
            top.update(target.id for target in node.targets)
        if isinstance(node, ast.ClassDef):
            own = {n.name for n in node.body if isinstance(n, ast.FunctionDef)}
            own |= {n.target.id for n in node.body if isinstance(n, ast.AnnAssign)}
            for base in node.bases:
                own |= members.get(getattr(base, "id", None), set())
            members[node.name] = own
    return top, members


@pytest.mark.parametrize("module, stub", [
    ("korvane", "__init__.pyi"), ("korvane.dask", "dask.pyi"), ("korvane._korvane", "_korvane.pyi")])
def test_stubs_declare_every_public_name(module, stub):
    loaded = importlib.import_module(module)
    top, members = stub_names(stub)
    public = set(getattr(loaded, "__all__", [n for n in dir(loaded) if not n.startswith("_")]))
    assert public - top == set()
    for name in members:
        runtime = {n for n in dir(getattr(loaded, name)) if not n.startswith("_")}
        inherited = set(dir(tuple)) | set(dir(Exception))
        assert runtime - members[name] - inherited == set(), name
