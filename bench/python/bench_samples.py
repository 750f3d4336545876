"""Speed and memory of the korvane package on large trends.

    PYTHONPATH=build/python taskset -c 3 /usr/bin/python3 bench/python/bench_samples.py build

BUILD is the build folder (for its trend writer and korvane-cli). Prints:
- samples() on a 2,000,000-sample 2-byte data file against a hand-written numpy
  decode of the same columns (np.fromfile and vectorised arithmetic);
- to_pandas() against building the same frame from ready arrays;
- the peak memory of samples() on a history file of several data files against
  its output arrays plus one data file;
- the tidy export of a history file against the default export of the same trend.
"""

import os
import statistics
import subprocess
import sys
import tempfile
import time

import numpy as np
import pandas as pd

import korvane

SAMPLES = 2_000_000
REPEATS = 7
TICKS_1601_TO_1970 = 116444736000000000


def timings_ms(action, repeats=REPEATS):
    """(median, fastest) of `repeats` timed runs after one untimed run."""
    action()  # once untimed: file cache and allocator warm
    times = []
    for _ in range(repeats):
        start = time.perf_counter()
        action()
        times.append((time.perf_counter() - start) * 1000)
    return statistics.median(times), min(times)


def shown(timing):
    return f"{timing[0]:.1f} ms (fastest {timing[1]:.1f})"


def median_ms(action, repeats=REPEATS):
    return timings_ms(action, repeats)[0]


def numpy_decode(path, h):
    """The columns of a 2-byte periodic data file, the plain numpy way."""
    raw = np.fromfile(path, dtype="<i2", offset=h["HeaderSize"])
    sample = np.arange(1, len(raw) + 1, dtype=np.int64)
    start_ticks = (h["StartTime"] + 11644473600) * 10_000_000
    ticks = start_ticks + (sample - 1) * round(h["SamplePeriod"] * 1000) * 10_000
    stamp = ((ticks - TICKS_1601_TO_1970) * 100).view("datetime64[ns]")
    span = h["EngFull"] - h["EngZero"]
    value = (span / 32000.0) * raw + h["EngZero"]
    status = np.zeros(len(raw), dtype=np.uint8)
    status[raw == -32001] = 1
    status[raw == -32002] = 2
    status[sample > h["FilePointer"]] = 3
    value[status != 0] = np.nan
    file = np.zeros(len(raw), dtype=np.int16)
    return {"sample": sample, "ticks": ticks, "time": stamp, "raw": raw, "value": value,
            "status": status, "file": file}


def peak_rss_mib(code):
    """Peak resident memory (MiB) of a fresh interpreter running `code`, less
    that of one that only imports the package."""
    def run(body):
        # VmHWM belongs to the child's own memory map; ru_maxrss would carry
        # this (large) process's peak over into the child through exec.
        script = ("import korvane, numpy, pandas\n" + body + "\n"
                  "print([l.split()[1] for l in open('/proc/self/status') if l.startswith('VmHWM')][0])")
        out = subprocess.run([sys.executable, "-c", script], check=True, capture_output=True, text=True)
        return int(out.stdout.split()[-1]) / 1024
    return run(code) - run("")


def main(build):
    writer = os.path.join(build, "tests", "python", "write_python_fixtures")
    cli = os.path.join(build, "cli", "korvane-cli")
    with tempfile.TemporaryDirectory(prefix="korvane-pybench-") as folder:
        one = os.path.join(folder, "one")
        subprocess.run([writer, "--bench", one, str(SAMPLES), "1"], check=True)
        path = os.path.join(one, "BENCH.000")
        trend = korvane.open(path)
        header = trend.header
        ours = trend.samples()
        theirs = numpy_decode(path, header)
        for key in ours:  # the same columns, or the comparison means nothing
            assert np.array_equal(ours[key], theirs[key], equal_nan=ours[key].dtype.kind == "f"), key

        korvane_ms = timings_ms(trend.samples, 15)
        numpy_ms = timings_ms(lambda: numpy_decode(path, header), 15)
        print(f"samples() of {SAMPLES:,} 2-byte samples: korvane {shown(korvane_ms)}, "
              f"numpy decode {shown(numpy_ms)}; median ratio {korvane_ms[0] / numpy_ms[0]:.2f}")

        ready = trend.samples()
        frame_ms = median_ms(lambda: korvane.frame_of(ready))
        plain_ms = median_ms(lambda: pd.DataFrame(ready, copy=False))
        pandas_ms = median_ms(trend.to_pandas)
        print(f"to_pandas(): {pandas_ms:.1f} ms = samples() + frame; frame from ready arrays "
              f"{frame_ms:.1f} ms (with the status Categorical), plain DataFrame {plain_ms:.1f} ms")

        files, per_file = 4, 1_000_000
        many = os.path.join(folder, "many")
        subprocess.run([writer, "--bench", many, str(per_file), str(files)], check=True)
        history = os.path.join(many, "BENCH.HST")
        output_mib = files * per_file * (8 + 8 + 8 + 2 + 8 + 1 + 2) / 2**20
        file_mib = os.path.getsize(os.path.join(many, "BENCH.000")) / 2**20
        peak = peak_rss_mib(f"korvane.open({history!r}).samples()")
        print(f"peak memory of samples() on {files} data files of {per_file:,} samples: "
              f"{peak:.1f} MiB over an idle interpreter; output arrays {output_mib:.1f} MiB, "
              f"one data file {file_mib:.1f} MiB")

        csv = os.path.join(folder, "out.csv")
        def export(*extra):
            # A new file each time: replacing one would add the sync that
            # makes a replaced CSV safe on disk.
            if os.path.exists(csv):
                os.remove(csv)
            subprocess.run([cli, "export", history, "-o", csv, *extra], check=True,
                           stderr=subprocess.DEVNULL)
        legacy_ms = median_ms(export, 5)
        tidy = subprocess.run([cli, "export", "--help"], capture_output=True, text=True).stdout
        if "--format" in tidy:
            tidy_ms = median_ms(lambda: export("--format", "tidy"), 5)
            print(f"export of {files * per_file:,} samples: tidy {tidy_ms:.0f} ms, "
                  f"default {legacy_ms:.0f} ms")


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "build")
