"""What the test drivers of the real executable share: failures, bounded waits, and keeping
WebKit's helper processes ours to end."""
import ctypes
import os
import signal
import time


class Failure(Exception):
    pass


def check(cond, what):
    if not cond:
        raise Failure(what)


def wait_for(what, probe, patience):
    """Polls `probe` until it returns a true value; fails with `what` and the last value."""
    deadline = time.monotonic() + patience
    last = None
    while True:
        last = probe()
        if last:
            return last
        if time.monotonic() > deadline:
            raise Failure(f"gave up waiting for {what}; last seen: {last!r}")
        time.sleep(0.05)


def become_subreaper():
    """Orphaned helpers of the shell (WebKit's processes) become our children, so that they
    are ended and reaped here rather than left to an init that may not reap."""
    PR_SET_CHILD_SUBREAPER = 36
    ctypes.CDLL(None, use_errno=True).prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0)


def children():
    me = os.getpid()
    out = []
    for d in os.listdir("/proc"):
        if d.isdigit():
            try:
                with open(f"/proc/{d}/stat") as f:
                    stat = f.read()
            except OSError:
                continue
            if int(stat.rsplit(")", 1)[1].split()[1]) == me:
                out.append(int(d))
    return out


def reap_orphans(own=()):
    """Ends and reaps every child but `own` (ids of processes the caller ends itself)."""
    deadline = time.monotonic() + 10
    while True:
        kids = [k for k in children() if k not in own]
        for pid in kids:
            try:
                os.kill(pid, signal.SIGKILL if time.monotonic() > deadline - 5 else signal.SIGTERM)
            except ProcessLookupError:
                pass
        while True:
            try:
                pid, _ = os.waitpid(-1, os.WNOHANG)
            except ChildProcessError:
                return
            if pid == 0:
                break
        if not kids or time.monotonic() > deadline:
            return
        time.sleep(0.05)
