#!/usr/bin/env python3
"""Times whole programs against each other in one run, for the benchmark scripts under bench/.

Each command runs once to warm the cache (its output is kept for the caller to check), then RUNS
more times, interleaved so that a change in the machine's load falls on every tool alike. Prints
each tool's median wall time and peak memory (largest resident set), then the first tool's ratio
to each of the others.
"""
import os
import statistics
import subprocess
import time


def run_once(command, env=None, stdin=None):
    """Runs command with the file stdin (a path) as its input; answers (seconds, peak resident KiB,
    standard output)."""
    source = open(stdin, "rb") if stdin else subprocess.DEVNULL
    start = time.perf_counter()
    child = subprocess.Popen(command, stdin=source, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, env=env)
    out = child.stdout.read()
    _, status, usage = os.wait4(child.pid, 0)
    seconds = time.perf_counter() - start
    if stdin:
        source.close()
    child.returncode = os.waitstatus_to_exitcode(status)
    if child.returncode != 0:
        raise SystemExit(f"{command[0]} failed with exit code {child.returncode}")
    return seconds, usage.ru_maxrss, out


def compare(tools, runs):
    """tools: list of (name, command, env or None, input file or None); the first is Kelpa.
    Answers {name: its warm-up output}."""
    outputs = {}
    times = {tool[0]: [] for tool in tools}
    peaks = {tool[0]: 0 for tool in tools}
    for name, command, env, stdin in tools:
        _, peak, outputs[name] = run_once(command, env, stdin)
        peaks[name] = max(peaks[name], peak)
    for _ in range(runs):
        for name, command, env, stdin in tools:
            seconds, peak, _ = run_once(command, env, stdin)
            times[name].append(seconds)
            peaks[name] = max(peaks[name], peak)
    load = " ".join(open("/proc/loadavg").read().split()[:3])
    print(f"{os.cpu_count()} cores, load average {load}, {runs} timed runs each after one warm-up")
    medians = {name: statistics.median(times[name]) for name in times}
    for name in times:
        runs_text = " ".join(f"{t:.3f}" for t in times[name])
        print(f"{name:<10} median {medians[name]:7.3f} s   peak memory {peaks[name] / 1024:8.1f} MiB   (runs: {runs_text})")
    first = tools[0][0]
    for name, *_ in tools[1:]:
        ratio = medians[first] / medians[name]
        print(f"{first} / {name:<8} {ratio:.2f}  ({first} {1 / ratio:.2f}x as fast)")
    return outputs
