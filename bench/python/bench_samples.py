"""Speed and memory of the korvane package on large trends.

    PYTHONPATH=build/python taskset -c 2,3 /usr/bin/python3 bench/python/bench_samples.py build
    PYTHONPATH=build/python taskset -c 0-7 /usr/bin/python3 bench/python/bench_samples.py build

BUILD is the build folder (for its trend writer and korvane-cli); the cores
taskset allows are those the decode may use. Prints:
- samples() on 2,000,000 and 20,000,000 samples of a 2-byte data file and of
  a 16-byte event file against a hand-written numpy decode of the same
  columns (np.fromfile and vectorised arithmetic), after checking that both
  give the same arrays;
- to_pandas() against building the same frame from ready arrays;
- the peak memory of samples() on a history file of several data files against
  its output arrays plus one data file;
- the peak memory of iter_samples() over a 50,000,000-sample trend, and the
  time of samples(start, end) of one hour of a 50,000,000-sample file;
- the tidy export of a history file against the default export of the same trend.
With --quick only the 2,000,000-sample comparisons with numpy run, with
--decode only the comparisons with numpy.

    PYTHONPATH=build/python taskset -c 6,7 /usr/bin/python3 bench/python/bench_samples.py build \
        --paused [--pause=3] [--rounds=5] [--other=OTHER_BUILD/python[,ANOTHER/python]]

--paused compares the same calls as --decode the way a user makes them: one
call after an idle pause (memory freed some seconds before may have been given
back to a virtual machine's host, and costs more at its first touch again),
in a running interpreter and as the first call of a fresh one, and also back
to back. Each contender runs in its own interpreter: samples() of the package
on PYTHONPATH, the numpy decode, and with --other samples() of the package in
each folder given (an older build, say); they take their turns one after another,
each after the pause, and the figures are medians over the rounds.
"""

import os
import statistics
import subprocess
import sys
import tempfile
import time
from contextlib import ExitStack

import numpy as np
import pandas as pd

import korvane

REPEATS = 7
TICKS_1601_TO_1970 = 116444736000000000
NA_BITS = 0xFFFFBBBBFFFFBBBB
GATED_BITS = 0xFFFFAAAAFFFFAAAA


def timings_ms(action, repeats=REPEATS):
    """(median, fastest) of `repeats` timed runs after one untimed run."""
    action()  # once untimed: file cache and allocator warm
    times = []
    for _ in range(repeats):
        start = time.perf_counter()
        action()
        times.append((time.perf_counter() - start) * 1000)
    return statistics.median(times), min(times)


def interleaved_ms(first, second, repeats):
    """(median, fastest) of each of two actions timed in turns."""
    first(), second()
    times = ([], [])
    for _ in range(repeats):
        for action, kept in zip((first, second), times):
            start = time.perf_counter()
            action()
            kept.append((time.perf_counter() - start) * 1000)
    return [(statistics.median(kept), min(kept)) for kept in times]


def shown(timing):
    return f"{timing[0]:.1f} ms (fastest {timing[1]:.1f})"


def median_ms(action, repeats=REPEATS):
    return timings_ms(action, repeats)[0]


def numpy_decode_2byte(path, h):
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


def numpy_decode_events16(path, h):
    """The columns of a 16-byte event file (value, ticks), the plain numpy way."""
    records = np.fromfile(path, dtype=[("value", "<f8"), ("ticks", "<i8")], offset=h["HeaderSize"])
    raw = records["value"].copy()
    ticks = records["ticks"].copy()
    sample = np.arange(1, len(raw) + 1, dtype=np.int64)
    stamp = ((ticks - TICKS_1601_TO_1970) * 100).view("datetime64[ns]")
    bits = raw.view(np.uint64)
    status = np.zeros(len(raw), dtype=np.uint8)
    status[bits == NA_BITS] = 1
    status[bits == GATED_BITS] = 2
    status[sample > int(float(h["EndEvNo"])) - int(float(h["StartEvNo"]))] = 3
    value = raw.copy()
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


def compare_with_numpy(writer, folder, kind, samples):
    where = os.path.join(folder, f"{kind}-{samples}")
    if kind == "2-byte":
        subprocess.run([writer, "--bench", where, str(samples), "1"], check=True)
        path, decode = os.path.join(where, "BENCH.000"), numpy_decode_2byte
    else:
        subprocess.run([writer, "--bench-events", where, str(samples)], check=True)
        path, decode = os.path.join(where, "EVENTS.000"), numpy_decode_events16
    trend = korvane.open(path)
    header = trend.header
    ours = trend.samples()
    theirs = decode(path, header)
    for key in ours:  # the same columns, or the comparison means nothing
        assert np.array_equal(ours[key], theirs[key], equal_nan=ours[key].dtype.kind == "f"), key
    del ours, theirs
    # Taken in turns, so that a load on the machine meets both alike.
    korvane_ms, numpy_ms = interleaved_ms(trend.samples, lambda: decode(path, header),
                                          21 if samples <= 2_000_000 else 7)
    print(f"samples() of {samples:,} {kind} samples: korvane {shown(korvane_ms)}, "
          f"numpy decode {shown(numpy_ms)}; ratio of medians {korvane_ms[0] / numpy_ms[0]:.2f}, "
          f"of fastest {korvane_ms[1] / numpy_ms[1]:.2f}", flush=True)
    return trend


def write_trend(writer, folder, kind, samples):
    where = os.path.join(folder, f"{kind}-{samples}")
    if kind == "2-byte":
        subprocess.run([writer, "--bench", where, str(samples), "1"], check=True)
        return os.path.join(where, "BENCH.000")
    subprocess.run([writer, "--bench-events", where, str(samples)], check=True)
    return os.path.join(where, "EVENTS.000")


def timed_call(contender, path, trends):
    """ms of one samples() (contender "korvane") or numpy decode of `path`;
    the columns are freed after the timing, as a user's would be later."""
    trend = trends.get(path) or trends.setdefault(path, korvane.open(path))
    if contender == "korvane":
        action = trend.samples
    else:
        decode = numpy_decode_2byte if "2-byte" in path else numpy_decode_events16
        header = trend.header
        action = lambda: decode(path, header)
    start = time.perf_counter()
    columns = action()
    elapsed = (time.perf_counter() - start) * 1000
    del columns
    return elapsed


def serve():
    """A contender's interpreter: answers each line "CONTENDER PATH" with the ms of one call."""
    trends = {}
    print("ready", flush=True)
    for line in sys.stdin:
        contender, path = line.split()
        print(f"{timed_call(contender, path, trends):.3f}", flush=True)


class Contender:
    """One contender in an interpreter of its own, with its package folder."""

    def __init__(self, name, contender, python_path):
        self.name, self.contender = name, contender
        self.env = dict(os.environ, PYTHONPATH=python_path)
        self.process = subprocess.Popen([sys.executable, __file__, "--serve"], env=self.env,
                                        stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        assert self.process.stdout.readline().strip() == "ready"

    def call(self, path):
        self.process.stdin.write(f"{self.contender} {path}\n")
        self.process.stdin.flush()
        return float(self.process.stdout.readline())

    def first_call(self, path):
        """ms of the first call in a fresh interpreter (its import and open not counted)."""
        script = ("import sys\nsys.path.insert(0, sys.argv[1])\nimport bench_samples\n"
                  "print(bench_samples.timed_call(sys.argv[2], sys.argv[3], {}))")
        out = subprocess.run([sys.executable, "-c", script, os.path.dirname(os.path.abspath(__file__)),
                              self.contender, path], env=self.env, check=True, capture_output=True,
                             text=True)
        return float(out.stdout.split()[-1])

    def close(self):
        self.process.stdin.close()
        self.process.wait()


def compare_paused(writer, folder, quick, pause, rounds, other):
    here = os.environ.get("PYTHONPATH", "")
    sizes = [2_000_000] if quick else [2_000_000, 20_000_000]
    cases = [(samples, kind, write_trend(writer, folder, kind, samples))
             for samples in sizes for kind in ("2-byte", "16-byte")]
    with ExitStack() as stack:
        # --other=A,B: a contender of each folder, named other, other2, ...
        others = [(f"other{i + 1 if i else ''}", folder) for i, folder in enumerate(other.split(","))
                  if folder]
        contenders = [Contender("korvane", "korvane", here)]
        contenders += [Contender(name, "korvane", folder) for name, folder in others]
        contenders.append(Contender("numpy", "numpy", here))
        for contender in contenders:
            stack.callback(contender.close)
        print(f"pause {pause:g} s, {rounds} rounds; contenders: korvane ({here})"
              + "".join(f", {name} ({folder})" for name, folder in others) + ", numpy decode",
              flush=True)
        for samples, kind, path in cases:
            for contender in contenders:
                contender.call(path)  # file cache warm, the trend open
            ways = {"paused": lambda c: (time.sleep(pause), c.call(path))[1],
                    "fresh, paused": lambda c: (time.sleep(pause), c.first_call(path))[1],
                    "back to back": lambda c: c.call(path)}
            for way, take in ways.items():
                times = {c.name: [] for c in contenders}
                for _ in range(rounds if way != "back to back" else 3 * rounds):
                    for contender in contenders:
                        times[contender.name].append(take(contender))
                medians = {name: statistics.median(kept) for name, kept in times.items()}
                text = ", ".join(f"{name} {medians[name]:.1f} ms ({min(kept):.1f}-{max(kept):.1f})"
                                 for name, kept in times.items())
                ratios = ", ".join(f"{name}/numpy {medians[name] / medians['numpy']:.2f}"
                                   for name in medians if name != "numpy")
                print(f"{samples:,} {kind}, {way}: {text}; {ratios}", flush=True)


def main(build, quick, decode_only):
    writer = os.path.join(build, "tests", "python", "write_python_fixtures")
    cli = os.path.join(build, "cli", "korvane-cli")
    print(f"cores: {len(os.sched_getaffinity(0))}", flush=True)
    with tempfile.TemporaryDirectory(prefix="korvane-pybench-") as folder:
        sizes = [2_000_000] if quick else [2_000_000, 20_000_000]
        for samples in sizes:
            for kind in ("2-byte", "16-byte"):
                trend = compare_with_numpy(writer, folder, kind, samples)
                if kind == "2-byte" and samples == 2_000_000:
                    small = trend
        if quick or decode_only:
            return

        ready = small.samples()
        frame_ms = median_ms(lambda: korvane._frame_of(ready))
        plain_ms = median_ms(lambda: pd.DataFrame(ready, copy=False))
        pandas_ms = median_ms(small.to_pandas)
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

        big = os.path.join(folder, "big")
        subprocess.run([writer, "--bench", big, "50000000", "1"], check=True)
        big_file = os.path.join(big, "BENCH.000")
        peak = peak_rss_mib(f"for part in korvane.open({big_file!r}).iter_samples(): pass")
        print(f"peak memory of iter_samples() over 50,000,000 samples (chunks of 1,000,000): "
              f"{peak:.1f} MiB over an idle interpreter (whole columns: {50 * 37 / 1.048576:.0f} MiB)")
        big_trend = korvane.open(big_file)
        start = np.datetime64("2005-07-01T12:00:00")
        hour = lambda: big_trend.samples(start, start + np.timedelta64(1, "h"))
        assert len(hour()["sample"]) == 3600
        print(f"samples(start, end) of one hour of a 50,000,000-sample periodic file: "
              f"{shown(timings_ms(hour, 51))}")

        csv = os.path.join(folder, "out.csv")
        def export(*extra):
            # A new file each time: replacing one would add the sync that
            # makes a replaced CSV safe on disk.
            if os.path.exists(csv):
                os.remove(csv)
            subprocess.run([cli, "export", history, "-o", csv, *extra], check=True,
                           stderr=subprocess.DEVNULL)
        legacy_ms = median_ms(export, 5)
        tidy_ms = median_ms(lambda: export("--format", "tidy"), 5)
        print(f"export of {files * per_file:,} samples: tidy {tidy_ms:.0f} ms, "
              f"default {legacy_ms:.0f} ms")


def option(name, default):
    for argument in sys.argv[1:]:
        if argument.startswith(f"--{name}="):
            return type(default)(argument.split("=", 1)[1])
    return default


if __name__ == "__main__":
    arguments = [a for a in sys.argv[1:] if not a.startswith("--")]
    build = arguments[0] if arguments else "build"
    if "--serve" in sys.argv:
        serve()
    elif "--paused" in sys.argv:
        writer = os.path.join(build, "tests", "python", "write_python_fixtures")
        print(f"cores: {len(os.sched_getaffinity(0))}", flush=True)
        with tempfile.TemporaryDirectory(prefix="korvane-pybench-") as folder:
            compare_paused(writer, folder, "--quick" in sys.argv, option("pause", 3.0),
                           option("rounds", 5), option("other", ""))
    else:
        main(build, "--quick" in sys.argv, "--decode" in sys.argv)
