"""korvane.open: headers, the data files of a history file, and errors."""

import os

import pytest

import korvane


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


@pytest.mark.parametrize("name, number, text", [
    ("NOPE.000", 53, "File does not exist:{path}"),
    ("NOPE.HST", 53, "File does not exist:{path}"),
    ("", 53, "File does not exist:"),
])
def test_missing_file_raises_the_command_line_message(trend_dir, name, number, text):
    path = str(trend_dir / name) if name else ""
    with pytest.raises(korvane.TrendError) as caught:
        korvane.open(path)
    assert caught.value.number == number
    assert caught.value.description == "File not found"
    assert str(caught.value) == text.format(path=path)


def test_reader_failure_raises_error_number_and_description(tmp_path):
    # A master header counting no files at all.
    (tmp_path / "EMPTY.HST").write_bytes(bytes(176))
    with pytest.raises(korvane.TrendError) as caught:
        korvane.open(tmp_path / "EMPTY.HST")
    assert (caught.value.number, caught.value.description) == (9, "Subscript out of range")
    assert str(caught.value) == "Error #9 Subscript out of range"


@pytest.mark.skipif(os.geteuid() == 0, reason="root reads any file")
def test_unreadable_file_raises_permission_denied(trend_dir, tmp_path):
    locked = tmp_path / "LOCKED.000"
    locked.write_bytes((trend_dir / "TWO.000").read_bytes())
    locked.chmod(0)
    with pytest.raises(korvane.TrendError) as caught:
        korvane.open(locked)
    assert caught.value.number == 70


def test_error_survives_pickling():
    import pickle
    error = pickle.loads(pickle.dumps(korvane.TrendError(6, "Overflow", "Error #6 Overflow")))
    assert (error.number, error.description, str(error)) == (6, "Overflow", "Error #6 Overflow")
