#!/usr/bin/env python3
"""Times whole processes against each other, one run of each command in
turn, many times over: on a machine whose speed drifts from minute to
minute, commands run side by side see the same drift, where blocks of runs
taken one after the other do not. Prints, per command, the least, first
quartile and median wall time, and the median CPU time (user + system,
every thread of the process).

Usage: interleaved.py [--json FILE] RUNS "COMMAND" ["COMMAND" ...]
A command may start with NAME=VALUE words, set in its environment. With
--json the figures also go to FILE: per command its wall and CPU times in
milliseconds, each list sorted.
"""

import json

import os
import resource
import subprocess
import sys
import time


def parse(command):
    words = command.split()
    env = dict(os.environ)
    while words and "=" in words[0]:
        name, value = words.pop(0).split("=", 1)
        env[name] = value
    return words, env


def main():
    args = sys.argv[1:]
    json_file = None
    if args[:1] == ["--json"] and len(args) > 1:
        json_file = args[1]
        args = args[2:]
    if len(args) < 2:
        sys.exit(__doc__)
    runs = int(args[0])
    commands = [parse(c) for c in args[1:]]
    wall = [[] for _ in commands]
    cpu = [[] for _ in commands]
    with open(os.devnull, "w") as devnull:
        for _ in range(runs):
            for i, (words, env) in enumerate(commands):
                before = resource.getrusage(resource.RUSAGE_CHILDREN)
                start = time.perf_counter_ns()
                subprocess.run(words, stdout=devnull, env=env, check=False)
                wall[i].append((time.perf_counter_ns() - start) / 1e6)
                after = resource.getrusage(resource.RUSAGE_CHILDREN)
                cpu[i].append((after.ru_utime + after.ru_stime - before.ru_utime - before.ru_stime) * 1000)
    results = []
    for i, command in enumerate(args[1:]):
        w = sorted(wall[i])
        c = sorted(cpu[i])
        print("%s\n  wall ms: least %.2f, p25 %.2f, median %.2f; CPU ms: median %.2f"
              % (command, w[0], w[len(w) // 4], w[len(w) // 2], c[len(c) // 2]))
        results.append({"command": command, "wall_ms": w, "cpu_ms": c})
    if json_file:
        with open(json_file, "w") as f:
            json.dump(results, f)


if __name__ == "__main__":
    main()
