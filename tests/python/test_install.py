"""pip install --no-build-isolation of the source tree into a fresh
virtualenv that sees Debian's packages, offline."""

import os
import shutil
import subprocess
import sys

import numpy as np

from conftest import run_cli


def test_pip_installs_a_working_package_into_a_fresh_virtualenv(tmp_path, trend_dir):
    # A copy of the sources: pip builds in place and leaves its metadata there.
    source = tmp_path / "source"
    shutil.copytree(os.environ["KORVANE_SOURCE_DIR"], source,
                    ignore=shutil.ignore_patterns("build*", ".git", "*.egg-info", "__pycache__"))
    venv = tmp_path / "venv"
    subprocess.run([sys.executable, "-m", "venv", "--system-site-packages", venv], check=True)
    env = {key: value for key, value in os.environ.items() if key != "PYTHONPATH"}
    env["KORVANE_CMAKE_BUILD_DIR"] = str(tmp_path / "cmake")
    done = subprocess.run([venv / "bin" / "pip", "install", "--no-build-isolation", "--no-index",
                           "--quiet", source], env=env, capture_output=True, text=True)
    assert done.returncode == 0, done.stdout + done.stderr

    script = ("import korvane, korvane.dask, numpy, sys\n"
              "trend = korvane.open(sys.argv[1])\n"
              "numpy.save(sys.argv[2], trend.samples()['value'])\n"
              "print(korvane.__file__, korvane.__version__)\n")
    out = tmp_path / "values.npy"
    shown = subprocess.run([venv / "bin" / "python", "-c", script, trend_dir / "TANK.HST", out],
                           env=env, cwd=tmp_path, check=True, capture_output=True, text=True)
    where, version = shown.stdout.split()
    assert where.startswith(str(venv)) and os.path.exists(os.path.join(os.path.dirname(where), "py.typed"))
    assert version in run_cli("--version").stdout.decode()
    import korvane
    assert np.array_equal(np.load(out), korvane.open(trend_dir / "TANK.HST").samples()["value"],
                          equal_nan=True)
