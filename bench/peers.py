#!/usr/bin/env python3
"""Times whole programs against each other in one run, for the benchmark scripts under bench/.

Each command runs once first (its output is kept for the caller to check, and its time and peak
memory are kept too), then RUNS more times, interleaved so that a change in the machine's load falls
on every tool alike; each round starts one tool further on (A B C, B C A, C A B, ...), so no tool
always runs first, after an idle moment, or always right after the same other tool. Warm runs find the files in the page cache; cold runs empty it before every
single run (root only). Prints each tool's wall time (median, min, max), its median CPU time and
its peak memory (largest resident set), then the first tool's ratio to each of the others,
computed per round of runs, as min, median and max.

From the command line, for a benchmark script whose answers are checked before it times them:
  peers.py RUNS MODES NAME COMMAND [NAME COMMAND]...   (each COMMAND one string, split as a shell
                                                        splits words; the first NAME is Kelpa's)
"""
import os
import shlex
import statistics
import subprocess
import sys
import tempfile
import time

DROP_CACHES = "/proc/sys/vm/drop_caches"


class Tool:
    """name; command (argv); env (None: inherited); stdin (a path or None); timed (False: run once,
    only to check its output, its one run reported as such)."""

    def __init__(self, name, command, env=None, stdin=None, timed=True):
        self.name, self.command, self.env, self.stdin, self.timed = name, command, env, stdin, timed


def drop_caches():
    """Empties the page cache, dentries and inodes; False when this user may not."""
    try:
        os.sync()
        with open(DROP_CACHES, "w") as out:
            out.write("3\n")
        return True
    except OSError:
        return False


def cold_allowed():
    return os.geteuid() == 0 and drop_caches()


def modes(requested):
    """The modes of the MODES variable ("warm cold" by default) that this user can run; says why cold
    runs are left out."""
    wanted = (requested or "warm cold").split()
    if "cold" in wanted and not cold_allowed():
        print("cold runs left out: emptying the page cache needs root and a writable " + DROP_CACHES)
        wanted.remove("cold")
    return wanted


def run_once(tool, cold=False):
    """Answers (wall seconds, CPU seconds, peak resident KiB, standard output)."""
    if cold and not drop_caches():
        raise SystemExit("could not empty the page cache")
    source = open(tool.stdin, "rb") if tool.stdin else subprocess.DEVNULL
    # GNU time measures the tool: a child forked from this process would report this process's own
    # resident set as its peak, since the peak survives exec.
    with tempfile.NamedTemporaryFile("r") as figures:
        command = ["/usr/bin/time", "-f", "%U %S %M %x", "-o", figures.name] + tool.command
        start = time.perf_counter()
        child = subprocess.run(command, stdin=source, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, env=tool.env)
        seconds = time.perf_counter() - start
        user, system, peak, code = figures.read().split()[-4:]
    if tool.stdin:
        source.close()
    if child.returncode != 0 or int(code) != 0:
        raise SystemExit(f"{tool.command[0]} failed with exit code {code}")
    return seconds, float(user) + float(system), int(peak), child.stdout


def first_runs(tools):
    """One run of each tool, warm: answers {name: output} and {name: (wall, cpu, peak)}."""
    outputs, figures = {}, {}
    for tool in tools:
        seconds, cpu, peak, outputs[tool.name] = run_once(tool)
        figures[tool.name] = (seconds, cpu, peak)
    return outputs, figures


def spread(values, digits=3):
    return (f"median {statistics.median(values):.{digits}f} (min {min(values):.{digits}f}, "
            f"max {max(values):.{digits}f})")


def rotated(tools, round_number):
    """The tools in the order of one round: the list started `round_number` places further on."""
    start = round_number % len(tools) if tools else 0
    return tools[start:] + tools[:start]


def timed_runs(tools, runs, mode, first, leads=1):
    """RUNS interleaved rounds in `mode` ("warm" or "cold"); prints the figures. first: the
    figures of first_runs, reported for the tools that are not timed. leads: as for compare."""
    timed = [tool for tool in tools if tool.timed]
    walls = {tool.name: [] for tool in timed}
    cpus = {tool.name: [] for tool in timed}
    peaks = {tool.name: first[tool.name][2] for tool in timed}
    for round_number in range(runs):
        for tool in rotated(timed, round_number):
            seconds, cpu, peak, _ = run_once(tool, cold=(mode == "cold"))
            walls[tool.name].append(seconds)
            cpus[tool.name].append(cpu)
            peaks[tool.name] = max(peaks[tool.name], peak)
    load = " ".join(open("/proc/loadavg").read().split()[:3])
    print(f"-- {mode}: {runs} rounds after one first run; {os.cpu_count()} cores, load average {load}")
    for tool in timed:
        print(f"{tool.name:<9} wall {spread(walls[tool.name])} s   CPU median {statistics.median(cpus[tool.name]):.3f} s"
              f"   peak memory {peaks[tool.name] / 1024:.1f} MiB")
    for tool in tools:
        if not tool.timed:
            seconds, cpu, peak = first[tool.name]
            print(f"{tool.name:<9} (run once, warm, to check its answer) wall {seconds:.3f} s   CPU {cpu:.3f} s"
                  f"   peak memory {peak / 1024:.1f} MiB")
    for lead in range(min(leads, len(timed))):
        ours = timed[lead].name
        for tool in timed[lead + 1:]:
            wall = [a / b for a, b in zip(walls[ours], walls[tool.name])]
            cpu = [a / b for a, b in zip(cpus[ours], cpus[tool.name]) if b > 0]
            line = f"{ours} / {tool.name:<9} wall ratio {spread(wall, 2)}"
            if cpu:
                line += f"   CPU ratio median {statistics.median(cpu):.2f}"
            print(line)


def compare(tools, runs, requested_modes, leads=1):
    """tools: a list of Tool, Kelpa's first. Runs each once, lets the caller check the answers
    through the returned {name: output}, and returns a function that times them in every mode.
    leads: how many of the first tools are each set against every tool after them (2 for a Kelpa
    before a change beside the Kelpa after it)."""
    outputs, first = first_runs(tools)

    def time_all():
        for mode in modes(requested_modes):
            timed_runs(tools, runs, mode, first, leads)

    return outputs, time_all


def main():
    pairs = sys.argv[3:]
    if len(pairs) < 2 or len(pairs) % 2:
        sys.exit(__doc__)
    tools = [Tool(name, shlex.split(command)) for name, command in zip(pairs[::2], pairs[1::2])]
    _, time_all = compare(tools, int(sys.argv[1]), sys.argv[2])
    time_all()


if __name__ == "__main__":
    main()
