#!/usr/bin/env python3
"""Counts system calls (futex split by operation) and switches away from the CPU per thread
name in `perf script -F comm,event,trace` output, divided by the number of operations.
    by_thread.py OPERATIONS < script-output"""
import collections
import re
import sys

NAMES = {}
with open("/usr/include/x86_64-linux-gnu/asm/unistd_64.h") as header:
    for line in header:
        m = re.match(r"#define __NR_(\w+) (\d+)", line)
        if m:
            NAMES[int(m.group(2))] = m.group(1)
FUTEX_OPS = {0: "wait", 1: "wake", 9: "wait_bitset", 10: "wake_bitset"}

operations = float(sys.argv[1])
calls = collections.Counter()
switches = collections.Counter()
for line in sys.stdin:
    m = re.match(r"\s*(.+?)\s+raw_syscalls:sys_enter: NR (\d+) \(([0-9a-f]+), ([0-9a-f]+)", line)
    if m:
        name = NAMES.get(int(m.group(2)), m.group(2))
        if name == "futex":
            op = int(m.group(4), 16) & 0x7F
            name += " " + FUTEX_OPS.get(op, str(op))
        calls[(m.group(1), name)] += 1
        continue
    m = re.search(r"sched:sched_switch: prev_comm=(.+?) prev_pid", line)
    if m:
        switches[m.group(1)] += 1

threads = sorted({t for t, _ in calls} | set(switches))
for thread in threads:
    mine = {n: c / operations for (t, n), c in calls.items() if t == thread}
    shown = {n: c for n, c in mine.items() if c >= 0.05}
    if not shown and switches[thread] / operations < 0.05:
        continue
    total = sum(mine.values())
    parts = ", ".join(f"{n} {c:.2f}" for n, c in sorted(shown.items(), key=lambda kv: -kv[1]))
    print(f"  {thread:<16} {total:6.2f} calls ({parts}); {switches[thread] / operations:.2f} switches")
