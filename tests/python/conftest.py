"""Shared pieces of the Python package's tests: the fixture trend files and a
runner for the built korvane-cli (ctest passes both programs' paths)."""

import os
import subprocess

import pytest


@pytest.fixture(scope="session")
def trend_dir(tmp_path_factory):
    """A folder holding the trend files that write_fixtures.cpp describes."""
    folder = tmp_path_factory.mktemp("trends")
    subprocess.run([os.environ["KORVANE_WRITE_FIXTURES"], str(folder)], check=True)
    return folder


def run_cli(*args, **kwargs):
    """Runs korvane-cli and returns the finished process (output as bytes)."""
    return subprocess.run([os.environ["KORVANE_CLI"], *map(str, args)],
                          capture_output=True, **kwargs)
