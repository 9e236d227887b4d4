#!/usr/bin/env python3
"""Drives the real shell executable under its own Xvfb with openbox and checks what the X
server sees. Usage: host_test.py EXECUTABLE CASE  (CASE as listed in CASES)."""
import functools
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
import driver  # noqa: E402
from driver import Failure, become_subreaper, check, reap_orphans  # noqa: E402

TITLE = "کلو آژانس و تاکسی\u200cتلفنی"
FAILED_BUILD = "اجرای کلو ناموفق بود: "
PATIENCE = 60.0  # seconds to wait for a state before calling it missing
wait_for = functools.partial(driver.wait_for, patience=PATIENCE)


class Session:
    """One Xvfb display with openbox, and the processes started on it."""

    def __init__(self):
        self.tmp = tempfile.mkdtemp(prefix="kelo-host-")
        self.procs = []
        self.env = dict(os.environ)
        for k in ("DISPLAY", "WAYLAND_DISPLAY", "XAUTHORITY"):
            self.env.pop(k, None)
        self.env.update(DBUS_SESSION_BUS_ADDRESS="disabled:", HOME=self.tmp,
                        XDG_RUNTIME_DIR=self.tmp, XDG_DATA_HOME=f"{self.tmp}/data",
                        XDG_CACHE_HOME=f"{self.tmp}/cache", XDG_CONFIG_HOME=f"{self.tmp}/config",
                        NO_AT_BRIDGE="1", GTK_A11Y="none")
        asan = self.env.get("ASAN_OPTIONS", "")
        # GTK and WebKit keep process-lifetime allocations; leak checks belong to unit tests.
        self.env["ASAN_OPTIONS"] = (asan + ":" if asan else "") + "detect_leaks=0"
        os.chmod(self.tmp, 0o700)

    def start_display(self):
        # Xvfb picks a free display itself; should the window manager not come up (seen on
        # a machine under heavy load), start both again rather than fail the case.
        problems = []
        for attempt in range(3):
            xvfb, wm = self.try_display(attempt)
            try:
                wait_for("the window manager", lambda: "window id" in self.xprop(
                    "-root", "_NET_SUPPORTING_WM_CHECK"), patience=PATIENCE / 3)
                return
            except Failure as e:
                print(f"note: display attempt {attempt + 1} had no window manager", file=sys.stderr)
                problems.append(f"{e}; Xvfb {'alive' if xvfb.poll() is None else 'ended'}, "
                                f"openbox {'alive' if wm.poll() is None else 'ended'}: "
                                f"{self.tail(f'openbox{attempt}.log')}")
                for p in (wm, xvfb):
                    if p.poll() is None:
                        os.killpg(p.pid, signal.SIGKILL)
                    p.wait()
        raise Failure("no display with a window manager: " + " | ".join(problems))

    def try_display(self, attempt):
        r, w = os.pipe()
        xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(w), "-nolisten", "tcp", "-screen", "0", "1600x1000x24"],
            pass_fds=(w,), stdout=subprocess.DEVNULL, stderr=self.logfile(f"xvfb{attempt}.log"),
            start_new_session=True)
        self.procs.append(xvfb)
        os.close(w)
        with os.fdopen(r, "rb") as f:
            number = f.readline().strip()
        check(number, f"Xvfb reported no display number: {self.tail(f'xvfb{attempt}.log')}")
        self.env["DISPLAY"] = ":" + number.decode()
        wm = subprocess.Popen(["openbox", "--sm-disable"], env=self.env, stdout=subprocess.DEVNULL,
                              stderr=self.logfile(f"openbox{attempt}.log"), start_new_session=True)
        self.procs.append(wm)
        return xvfb, wm

    def logfile(self, name):
        return open(os.path.join(self.tmp, name), "wb")

    def tail(self, name):
        try:
            with open(os.path.join(self.tmp, name), "rb") as f:
                return f.read()[-600:].decode(errors="replace")
        except OSError:
            return ""

    def start_shell(self, exe, *args, env=None):
        log = open(os.path.join(self.tmp, f"shell{len(self.procs)}.log"), "w+b")
        p = subprocess.Popen([exe, *args], env=env or self.env, stdout=log, stderr=log,
                             start_new_session=True)
        p.log = log
        self.procs.append(p)
        return p

    def run(self, *cmd):
        return subprocess.run(cmd, env=self.env, capture_output=True, timeout=30).stdout

    def xprop(self, *args):
        return self.run("xprop", *args).decode(errors="replace")

    def clients(self):
        ids = re.findall(r"0x[0-9a-f]+", self.xprop("-root", "_NET_CLIENT_LIST"))
        return [int(i, 16) for i in ids]

    def windows_of(self, proc):
        out = []
        for w in self.clients():
            m = re.search(r"= (\d+)", self.xprop("-id", str(w), "_NET_WM_PID"))
            if m and int(m.group(1)) == proc.pid:
                out.append(w)
        return out

    def window_of(self, proc):
        """The one window of `proc`, once it is mapped and maximised by the window manager."""
        def probe():
            check(proc.poll() is None, f"the shell exited with {proc.returncode}: {self.log(proc)}")
            ws = self.windows_of(proc)
            return ws if ws and "MAXIMIZED_HORZ" in self.xprop("-id", str(ws[0]), "_NET_WM_STATE") else None
        ws = wait_for("the shell's maximised window", probe)
        return ws[0]

    def geometry(self, w):
        info = self.run("xwininfo", "-id", str(w)).decode()
        def num(label):
            return int(re.search(label + r":\s+(-?\d+)", info).group(1))
        return (num("Absolute upper-left X"), num("Absolute upper-left Y"), num("Width"),
                num("Height"))

    def cardinals(self, *args):
        return [int(v) for v in re.findall(r"-?\d+", self.xprop(*args).split("=", 1)[-1])]

    def work_area(self):
        return tuple(self.cardinals("-root", "_NET_WORKAREA")[:4])

    def extents(self, w):
        e = self.cardinals("-id", str(w), "_NET_FRAME_EXTENTS")
        return tuple(e) if len(e) == 4 else (0, 0, 0, 0)  # left, right, top, bottom

    def log(self, proc):
        proc.log.flush()
        proc.log.seek(0)
        return proc.log.read().decode(errors="replace")

    def close(self):
        for p in reversed(self.procs):
            if p.poll() is None:
                try:
                    os.killpg(p.pid, signal.SIGTERM)
                except ProcessLookupError:
                    pass
        for p in reversed(self.procs):
            try:
                p.wait(timeout=10)
            except subprocess.TimeoutExpired:
                os.killpg(p.pid, signal.SIGKILL)
                p.wait()
        reap_orphans()
        shutil.rmtree(self.tmp, ignore_errors=True)


def frame(s, w):
    x, y, width, height = s.geometry(w)
    left, right, top, bottom = s.extents(w)
    return (x - left, y - top, width + left + right, height + top + bottom)


def restore(s, w):
    s.run("wmctrl", "-i", "-r", hex(w), "-b", "remove,maximized_vert,maximized_horz")
    return wait_for("the restored size", lambda: (lambda g: g if g[2:] == (1366, 820) else None)(
        s.geometry(w)))


# --- cases ------------------------------------------------------------------------------------

def case_maximised(s, exe):
    shell = s.start_shell(exe)
    w = s.window_of(shell)
    wa = s.work_area()
    got = wait_for("the frame to fill the work area", lambda: frame(s, w) == wa)
    check(got, f"frame {frame(s, w)} does not fill the work area {wa}")


def case_restored(s, exe):
    shell = s.start_shell(exe)
    w = s.window_of(shell)
    x, y, width, height = restore(s, w)
    wx, wy, ww, wh = s.work_area()
    left, right, top, bottom = s.extents(w)
    # Centred: the client area's centre lies on the work area's centre, give or take the
    # frame's own decorations.
    dx = abs((x + width / 2) - (wx + ww / 2))
    dy = abs((y + height / 2) - (wy + wh / 2))
    check(dx <= max(left, right) + 1 and dy <= max(top, bottom) + 1,
          f"restored window at {(x, y, width, height)} is not centred in {(wx, wy, ww, wh)}")


def case_minimum_size(s, exe):
    shell = s.start_shell(exe)
    w = s.window_of(shell)
    hints = s.xprop("-id", str(w), "WM_NORMAL_HINTS")
    check("program specified minimum size: 1024 by 640" in hints, f"hints: {hints}")
    check("maximum size" not in hints, f"an upper size limit is set: {hints}")
    restore(s, w)
    s.run("xdotool", "windowsize", str(w), "600", "400")
    g = wait_for("the window manager to answer the shrink", lambda: (lambda g: g if g[2] != 1366 else None)(
        s.geometry(w)))
    check(g[2:] == (1024, 640), f"shrunk to {g[2:]}, want the minimum 1024 x 640")
    s.run("xdotool", "windowsize", str(w), "1500", "950")
    g = wait_for("the window to grow", lambda: (lambda g: g if g[2] != 1024 else None)(s.geometry(w)))
    check(g[2:] == (1500, 950), f"grown to {g[2:]}, want 1500 x 950 (no upper limit)")


def case_title(s, exe):
    shell = s.start_shell(exe)
    w = s.window_of(shell)
    out = s.xprop("-id", str(w), "-f", "_NET_WM_NAME", "8x", "_NET_WM_NAME")
    got = bytes(int(b, 16) for b in re.findall(r"0x([0-9a-f]+)", out.split("=", 1)[-1]))
    check(got == TITLE.encode(), f"_NET_WM_NAME is {got!r}, want {TITLE.encode()!r}")


def case_icon(s, exe):
    shell = s.start_shell(exe)
    w = s.window_of(shell)
    icon = s.cardinals("-id", str(w), "-len", "20000", "-f", "_NET_WM_ICON", "32c", "_NET_WM_ICON")
    check(len(icon) >= 2 and icon[:2] == [32, 32], f"icon header {icon[:2]}, want 32 x 32")
    pixels = icon[2:2 + 32 * 32]
    check(len(pixels) == 32 * 32, f"{len(pixels)} icon pixels")
    argb = [p & 0xFFFFFFFF for p in pixels]
    check(argb[0] >> 24 == 0, "the corner of the mark is not transparent")
    centre_left = argb[16 * 32 + 4]
    a, r, g, b = centre_left >> 24, (centre_left >> 16) & 255, (centre_left >> 8) & 255, centre_left & 255
    check(a == 255 and r > 200 and g > 150 and b < 60,
          f"the mark's amber is missing: ARGB {a},{r},{g},{b}")


def case_one_window(s, exe):
    shell = s.start_shell(exe)
    w = s.window_of(shell)
    check(s.windows_of(shell) == [w], f"windows {s.windows_of(shell)}")
    check(s.clients() == [w], f"client list {s.clients()}")
    role = s.xprop("-id", str(w), "WM_WINDOW_ROLE")
    check('"main"' in role, f"label: {role}")


def cmdlines_of_children(pid):
    out = []
    for d in os.listdir("/proc"):
        if not d.isdigit():
            continue
        try:
            with open(f"/proc/{d}/stat") as f:
                ppid = int(f.read().rsplit(")", 1)[1].split()[1])
            if ppid == pid:
                with open(f"/proc/{d}/cmdline", "rb") as f:
                    out.append(f.read().split(b"\0"))
        except OSError:
            continue
    return out


def case_sandboxed(s, exe):
    shell = s.start_shell(exe)
    s.window_of(shell)
    def web_process_in_bwrap():
        for argv in cmdlines_of_children(shell.pid):
            if argv and os.path.basename(argv[0]) == b"bwrap" and any(
                    a.endswith(b"WebKitWebProcess") for a in argv):
                return True
        return None
    wait_for("the web process inside the sandbox (bwrap)", web_process_in_bwrap)


def case_page(s, exe):
    shell = s.start_shell(exe)
    w = s.window_of(shell)
    shot = os.path.join(s.tmp, "page.png")

    def colours():
        s.run("import", "-window", str(w), shot)
        out = subprocess.run(["convert", shot, "-format", "%k", "info:"], capture_output=True,
                             text=True).stdout.strip()
        return int(out) if out.isdigit() and int(out) > 8 else None
    # An empty view is one colour; a rendered page has text with antialiased edges.
    wait_for("a rendered page in the window", colours)


def pixel(s, w, x, y):
    shot = os.path.join(s.tmp, "pixel.png")
    s.run("import", "-window", str(w), shot)
    out = subprocess.run(["convert", shot, "-format", f"%[pixel:p{{{x},{y}}}]", "info:"],
                         capture_output=True, text=True).stdout.strip()
    return out


def case_page_served(s, exe):
    """With the fixture web build: its script checks the scheme's answers and turns the page
    green, or red with the reason."""
    shell = s.start_shell(exe)
    w = s.window_of(shell)
    _, _, width, height = s.geometry(w)
    verdict = wait_for("the fixture page's verdict", lambda: (lambda p: p if p in (
        "srgb(0,200,83)", "srgb(213,0,0)") else None)(pixel(s, w, width // 2, height // 2)))
    check(verdict == "srgb(0,200,83)", "the fixture page found a wrong answer (red)")


def case_arguments_ignored(s, exe):
    shell = s.start_shell(exe, "--help", "--version", "--display=:9999", "--gtk-debug=all", "-x",
                          "kelo://elsewhere/", "/nonexistent")
    w = s.window_of(shell)
    wa = s.work_area()
    wait_for("the frame to fill the work area", lambda: frame(s, w) == wa)
    check(shell.poll() is None, "the shell exited on arguments")
    check(s.clients() == [w], f"client list {s.clients()}")


def case_two_instances(s, exe):
    first = s.start_shell(exe)
    w1 = s.window_of(first)
    second = s.start_shell(exe)
    w2 = s.window_of(second)
    check(w1 != w2, "both instances share a window")
    check(sorted(s.clients()) == sorted([w1, w2]), f"client list {s.clients()}")
    os.killpg(first.pid, signal.SIGTERM)
    first.wait(timeout=30)
    wait_for("the first window to go", lambda: s.clients() == [w2])
    check(second.poll() is None, "the second instance ended with the first")
    check("MAXIMIZED_HORZ" in s.xprop("-id", str(w2), "_NET_WM_STATE"), "second window changed")


def case_close_ends(s, exe):
    shell = s.start_shell(exe)
    w = s.window_of(shell)
    asked = [0.0]

    def ended():
        if shell.poll() is not None:
            return True
        # A close request that arrives while the window manager is still settling can be
        # dropped; asking again is harmless.
        if w in s.clients() and time.monotonic() - asked[0] > 2:
            s.run("wmctrl", "-i", "-c", hex(w))
            asked[0] = time.monotonic()
        return None
    try:
        wait_for("the shell to end after its last window closed", ended)
    except Failure as e:
        raise Failure(f"{e}; window still listed: {w in s.clients()}; log: {s.log(shell)}")
    check(shell.returncode == 0, f"exit code {shell.returncode} after closing: {s.log(shell)}")


def case_no_display(s, exe):
    env = dict(s.env)
    env.pop("DISPLAY", None)
    r = subprocess.run([exe], env=env, capture_output=True, timeout=120)
    err = r.stderr.decode(errors="replace")
    check(r.returncode == 101, f"exit code {r.returncode}, stderr: {err}")
    check(FAILED_BUILD in err, f"stderr lacks the Persian report: {err}")


CASES = {
    "maximised": case_maximised,
    "restored": case_restored,
    "minimum_size": case_minimum_size,
    "title": case_title,
    "icon": case_icon,
    "one_window": case_one_window,
    "sandboxed": case_sandboxed,
    "page": case_page,
    "page_served": case_page_served,
    "arguments_ignored": case_arguments_ignored,
    "two_instances": case_two_instances,
    "close_ends": case_close_ends,
    "no_display": case_no_display,
}
NEEDS_NO_DISPLAY = {"no_display"}


def main():
    exe, name = sys.argv[1], sys.argv[2]
    become_subreaper()
    s = Session()
    try:
        if name not in NEEDS_NO_DISPLAY:
            s.start_display()
        CASES[name](s, exe)
    except Failure as e:
        print(f"FAIL {name}: {e}", file=sys.stderr)
        return 1
    finally:
        s.close()
    print(f"ok {name}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
