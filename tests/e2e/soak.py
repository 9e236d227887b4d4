#!/usr/bin/env python3
"""Mixed invokes from the shell's page, with the shell's (UI process) memory and open
descriptors sampled after every round. Usage as a program: soak.py EXECUTABLE CALLS EVERY"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
from harness import START_URL  # noqa: E402


def mix(printer_port):
    """One round of the mix: granted and refused module commands, unknown and malformed app
    calls, a print to a listener and the printer list."""
    printer = {"kind": "network", "address": f"127.0.0.1:{printer_port}", "data": list(range(64))}
    return [
        {"cmd": "plugin:app|version", "args": {}},
        {"cmd": "plugin:app|name", "args": {}},
        {"cmd": "plugin:shell|open", "args": {"path": "/etc/passwd"}},
        {"cmd": "plugin:fs|read_file", "args": {"path": "/etc/passwd"}},
        {"cmd": "open_drawer", "args": {}},
        {"cmd": "print_raw", "args": {"kind": "network", "address": "1.2.3.4", "data": [1, 256]}},
        {"cmd": "read_scale", "args": {"port": "/dev/ttyS0", "baud": "9600"}},
        {"cmd": "print_raw", "args": {"$bytes": [1, 2, 3]}},
        {"cmd": "print_raw", "args": printer},
        {"cmd": "list_printers", "args": {}},
    ]


def descriptors(pid):
    """What each open descriptor of a process points at, sockets and pipes by kind only."""
    out = []
    for fd in os.listdir(f"/proc/{pid}/fd"):
        try:
            target = os.readlink(f"/proc/{pid}/fd/{fd}")
        except OSError:
            continue
        out.append(target.split(":[")[0] if ":[" in target else target)
    return sorted(out)


def ours(targets):
    """Descriptors other than the ones WebKit's memory-pressure monitor opens once, a while after
    start (/proc/meminfo, /proc/zoneinfo, the process's cgroup and its memory files)."""
    return [t for t in targets if not (t.startswith("/proc/") or t.startswith("/sys/fs/cgroup/"))]


class Figures:
    def __init__(self):
        self.samples = []  # (calls, RSS kB, PSS kB, descriptors)
        self.fds = []  # what the descriptors were at each sample
        self.tally = {}

    def descriptor_changes(self):
        """Where the count of descriptors changed, and what was added or went."""
        lines = []
        for (a, b), (fa, fb) in zip(zip(self.samples, self.samples[1:]), zip(self.fds, self.fds[1:])):
            if a[3] != b[3]:
                gone = [x for x in fa if x not in fb or fa.count(x) > fb.count(x)]
                new = [x for x in fb if x not in fa or fb.count(x) > fa.count(x)]
                lines.append(f"  after {b[0]} calls: {a[3]} -> {b[3]} (+{sorted(set(new))} "
                             f"-{sorted(set(gone))})")
        return "\n".join(lines) or "  none"

    def column(self, i):
        return [row[i] for row in self.samples]

    def slope(self, i, skip=1):
        """Least-squares growth per 10,000 calls, after the first `skip` samples."""
        rows = self.samples[skip:]
        if len(rows) < 2:
            return 0.0
        xs = [r[0] for r in rows]
        ys = [r[i] for r in rows]
        mx, my = sum(xs) / len(xs), sum(ys) / len(ys)
        var = sum((x - mx) ** 2 for x in xs)
        return 10000 * sum((x - mx) * (y - my) for x, y in zip(xs, ys)) / var if var else 0.0

    def summary(self):
        lines = []
        for i, name, unit in ((1, "RSS", "kB"), (2, "PSS", "kB"), (3, "descriptors", "")):
            col = self.column(i)
            lines.append(f"{name:12} first {col[0]:>8} {unit:2}  after warm-up {col[1]:>8}  "
                         f"last {col[-1]:>8}  max {max(col):>8}  "
                         f"slope {self.slope(i):+9.1f} per 10,000 calls")
        return "\n".join(lines)


def run(s, exe, total, every):
    """Soaks the shell of session `s`; the samples start with one taken after the first round."""
    s.start_cups()
    printer = s.listener()
    s.add_queue("kelo_soak", 9)
    figures = Figures()

    def sample(calls):
        figures.samples.append((calls, *harness.memory_of(s.shell.pid)))
        figures.fds.append(descriptors(s.shell.pid))
    s.report.sampler = sample
    # Under AddressSanitizer freed memory waits in a quarantine of 256 MiB by default, which
    # would read as growth; a small one keeps the figures about the shell.
    s.env["ASAN_OPTIONS"] += ":quarantine_size_mb=4:thread_local_quarantine_size_kb=64"
    s.report.plan(START_URL, {"name": "soak", "params": {
        "total": total, "every": every, "mix": mix(printer.port)}})
    s.start_shell(exe)
    figures.tally = s.report.result_of(START_URL, "soak", patience=max(300, total / 50))
    harness.check(sum(figures.tally.values()) == total, f"tally {figures.tally}")
    prints = total // 10 + (1 if total % 10 > 8 else 0)
    conns = printer.wait_closed(prints)
    harness.check(conns == [bytes(range(64))] * prints, "a print arrived changed")
    return figures


def main():
    exe, total, every = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    harness.enter_namespace()
    harness.become_subreaper()
    s = harness.Session()
    try:
        s.start_display()
        figures = run(s, exe, total, every)
        s.alive()
    except harness.Failure as e:
        print(f"FAIL soak: {e}", file=sys.stderr)
        return 1
    finally:
        s.close()
    print(f"{total} invokes, sampled every {every}")
    for k in sorted(figures.tally):
        print(f"  {figures.tally[k]:>7}  {k}")
    print(figures.summary())
    print("descriptor changes:")
    print(figures.descriptor_changes())
    return 0


if __name__ == "__main__":
    sys.exit(main())
