#!/usr/bin/env python3
"""Start-up of the shell against a minimal WebKitGTK program, side by side in one run.

For each program and round: the time from just before exec to WebKit's load-finished of the
start page (both print it on standard error; the shell only in its benchmark build), and the
PSS of the UI process a moment after the load. Rounds alternate the two programs on one Xvfb
display with openbox; the first round of each is a discarded warm-up.

Usage: compare.py SHELL_PROBE MINIMAL WEB_DIST [ROUNDS]"""
import os
import re
import select
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

SETTLE = 1.0  # seconds after the load before PSS is read


def start_display(env):
    r, w = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(w), "-nolisten", "tcp", "-screen", "0",
                             "1600x1000x24"], pass_fds=(w,), stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL, start_new_session=True)
    os.close(w)
    with os.fdopen(r, "rb") as f:
        env["DISPLAY"] = ":" + f.readline().strip().decode()
    wm = subprocess.Popen(["openbox", "--sm-disable"], env=env, stdout=subprocess.DEVNULL,
                          stderr=subprocess.DEVNULL, start_new_session=True)
    deadline = time.monotonic() + 30
    while b"window id" not in subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"],
                                             env=env, capture_output=True).stdout:
        if time.monotonic() > deadline:
            sys.exit("no window manager")
        time.sleep(0.05)
    return [wm, xvfb]


def pss_kib(pid):
    with open(f"/proc/{pid}/smaps_rollup") as f:
        return int(re.search(r"^Pss:\s+(\d+) kB", f.read(), re.M).group(1))


def one_run(cmd, env):
    t0 = time.monotonic_ns() // 1000
    p = subprocess.Popen(cmd, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                         start_new_session=True)
    buf = b""
    loaded = None
    deadline = time.monotonic() + 60
    while loaded is None and time.monotonic() < deadline:
        ready, _, _ = select.select([p.stderr], [], [], 0.5)
        if ready:
            chunk = os.read(p.stderr.fileno(), 4096)
            if not chunk:
                break
            buf += chunk
            m = re.search(rb"load-finished (\d+)", buf)
            if m:
                loaded = int(m.group(1))
    if loaded is None:
        os.killpg(p.pid, signal.SIGKILL)
        sys.exit(f"{cmd[0]} never loaded its page: {buf.decode(errors='replace')}")
    time.sleep(SETTLE)
    pss = pss_kib(p.pid)
    os.killpg(p.pid, signal.SIGTERM)
    try:
        p.wait(timeout=10)
    except subprocess.TimeoutExpired:
        os.killpg(p.pid, signal.SIGKILL)
        p.wait()
    return (loaded - t0) / 1000.0, pss / 1024.0


def main():
    shell, minimal, web_dist = sys.argv[1:4]
    rounds = int(sys.argv[4]) if len(sys.argv) > 4 else 10
    tmp = tempfile.mkdtemp(prefix="kelo-bench-")
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    env.update(DBUS_SESSION_BUS_ADDRESS="disabled:", HOME=tmp, XDG_RUNTIME_DIR=tmp,
               NO_AT_BRIDGE="1")
    os.chmod(tmp, 0o700)
    helpers = start_display(env)
    progs = {"shell": [shell], "minimal": [minimal, web_dist]}
    res = {k: [] for k in progs}
    try:
        for k in progs:
            one_run(progs[k], env)  # warm-up
        for i in range(rounds):
            order = list(progs) if i % 2 == 0 else list(reversed(progs))
            for k in order:
                res[k].append(one_run(progs[k], env))
    finally:
        for h in helpers:
            os.killpg(h.pid, signal.SIGTERM)
            h.wait()
        shutil.rmtree(tmp, ignore_errors=True)

    med = {k: (statistics.median(t for t, _ in v), statistics.median(m for _, m in v))
           for k, v in res.items()}
    print(f"rounds: {rounds} (medians)")
    print(f"{'program':<10}{'exec->load ms':>16}{'UI PSS MB':>12}")
    for k, (t, m) in med.items():
        print(f"{k:<10}{t:>16.1f}{m:>12.1f}")
    ratio = med["shell"][0] / med["minimal"][0]
    extra = med["shell"][1] - med["minimal"][1]
    print(f"time ratio shell/minimal: {ratio:.3f}x (goal <= 1.10x)")
    print(f"PSS difference shell-minimal: {extra:+.1f} MB (goal <= +5 MB)")


if __name__ == "__main__":
    main()
