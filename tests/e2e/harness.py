"""What an end-to-end run of the shell needs around it: a network namespace of its own, a
display, the report server the fixture page talks to, TCP listeners, pseudo-terminals, a private
cupsd, and the shell itself. Every wait is bounded; every process started here is ended here."""
import ctypes
import functools
import http.server
import json
import os
import random
import select
import shutil
import signal
import socket
import struct
import subprocess
import sys
import tempfile
import threading
import time
import tty
import urllib.parse

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
import driver  # noqa: E402
from driver import Failure, become_subreaper, check, reap_orphans  # noqa: E402,F401

SKIP = 77
REPORT_PORT = 47810  # written into the fixture page; safe because each run has its own network
OTHER_PORT = 47811   # the same server on a second port: another origin
PATIENCE = 90.0
START_URL = "kelo://localhost/index.html"
WEB_DIR = os.path.join(os.path.dirname(os.path.abspath(__file__)), "web")
wait_for = functools.partial(driver.wait_for, patience=PATIENCE)

# --- namespace -----------------------------------------------------------------------------------

def enter_namespace():
    """Runs the rest of this program in a network namespace of its own, with loopback up.
    Exits with SKIP when that is not possible here."""
    if os.environ.get("KELO_E2E_NAMESPACE") == "1":
        subprocess.run(["ip", "link", "set", "lo", "up"], check=True)
        return
    if os.geteuid() != 0 or shutil.which("unshare") is None or shutil.which("ip") is None:
        print("SKIP: needs root, unshare and ip for a private network namespace")
        sys.exit(SKIP)
    probe = subprocess.run(["unshare", "-n", "true"], capture_output=True)
    if probe.returncode != 0:
        print(f"SKIP: no network namespace here: {probe.stderr.decode(errors='replace')}")
        sys.exit(SKIP)
    env = dict(os.environ, KELO_E2E_NAMESPACE="1")
    os.execvpe("unshare", ["unshare", "-n", "--", sys.executable, *sys.argv], env)


# --- report server -------------------------------------------------------------------------------

class Report:
    """The state behind the report server: steps to hand out and results posted back."""

    def __init__(self):
        self.lock = threading.Condition()
        self.plans = {}  # page URL -> list of steps (dicts, or callables giving one)
        self.default = None  # callable: URL with no plan of its own -> its step, or None
        self.results = []  # (from, step, result)
        self.requests = []  # (method, path) as they arrived
        self.sampler = None  # called with the call count on /sample

    def plan(self, url, *steps):
        with self.lock:
            self.plans.setdefault(url, []).extend(steps)

    def next_step(self, url):
        """The next planned step of the page at `url`; a page without a plan of its own gets
        what `default(url)` gives."""
        with self.lock:
            queue = self.plans.get(url)
            if queue is not None:
                step = queue.pop(0) if queue else None
            else:
                step = (lambda: self.default(url)) if self.default else None
        if callable(step):
            step = step()
        return step or {"name": "stop"}

    def add(self, entry):
        with self.lock:
            self.results.append((entry.get("from"), entry.get("step"), entry.get("result")))
            self.lock.notify_all()

    def wait(self, what, pred, patience=PATIENCE):
        """The first result for which pred(from, step, result) holds."""
        deadline = time.monotonic() + patience
        with self.lock:
            while True:
                for r in self.results:
                    if pred(*r):
                        return r[2]
                left = deadline - time.monotonic()
                if left <= 0:
                    raise Failure(f"gave up waiting for {what}; results so far: "
                                  f"{json.dumps(self.results, ensure_ascii=False)[:3000]}; "
                                  f"last requests: {self.requests[-12:]}")
                self.lock.wait(left)

    def result_of(self, url, step, patience=PATIENCE):
        return self.wait(f"{step} from {url}", lambda f, s, r: f == url and s == step, patience)


def page_html():
    return (b'<!DOCTYPE html><html><head><meta charset="utf-8"><title>outside</title></head>'
            b'<body><p>outside</p><script src="/e2e.js"></script></body></html>')


class Handler(http.server.BaseHTTPRequestHandler):
    report = None  # set per server
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def send(self, code, body=b"", ctype="text/plain", extra=()):
        self.send_response(code)
        self.send_header("Access-Control-Allow-Origin", "*")
        self.send_header("Access-Control-Allow-Headers", "*")
        self.send_header("Access-Control-Allow-Methods", "GET, POST")
        self.send_header("Cache-Control", "no-store")
        self.send_header("Content-Type", ctype)
        self.send_header("Content-Length", str(len(body)))
        for k, v in extra:
            self.send_header(k, v)
        self.end_headers()
        self.wfile.write(body)

    def do_OPTIONS(self):
        self.send(204)

    def do_GET(self):
        url = urllib.parse.urlsplit(self.path)
        query = urllib.parse.parse_qs(url.query)
        with self.report.lock:
            self.report.requests.append(("GET", self.path))
        if url.path == "/step":
            step = self.report.next_step(query.get("from", [""])[0])
            self.send(200, json.dumps(step).encode(), "application/json")
        elif url.path == "/sample":
            if self.report.sampler:
                self.report.sampler(int(query["calls"][0]))
            self.send(200, b"{}", "application/json")
        elif url.path == "/e2e.js":
            with open(os.path.join(WEB_DIR, "e2e.js"), "rb") as f:
                self.send(200, f.read(), "text/javascript")
        elif url.path == "/redirect":
            self.send(302, b"", extra=[("Location", query["to"][0])])
        elif url.path.endswith(".html"):
            self.send(200, page_html(), "text/html")
        else:
            self.send(404, b"not here")

    def do_POST(self):
        n = int(self.headers.get("Content-Length", "0"))
        body = self.rfile.read(n)
        with self.report.lock:
            self.report.requests.append(("POST", self.path))
        if self.path == "/result":
            try:
                self.report.add(json.loads(body))
            except ValueError:
                self.report.add({"from": None, "step": "unreadable", "result": body.decode(
                    errors="replace")})
        self.send(200, b"{}", "application/json")


def start_report_servers(report):
    servers = []
    for port in (REPORT_PORT, OTHER_PORT):
        handler = type("BoundHandler", (Handler,), {"report": report})
        srv = http.server.ThreadingHTTPServer(("127.0.0.1", port), handler)
        srv.daemon_threads = True
        threading.Thread(target=srv.serve_forever, daemon=True).start()
        servers.append(srv)
    return servers


# --- devices -------------------------------------------------------------------------------------

class Listener:
    """A TCP listener on loopback that keeps what every connection sent, in order."""

    def __init__(self, port=0):
        self.sock = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self.sock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self.sock.bind(("127.0.0.1", port))
        self.sock.listen(64)
        self.port = self.sock.getsockname()[1]
        self.lock = threading.Condition()
        self.connections = []  # bytes received per connection, complete once closed
        self.closed = 0
        threading.Thread(target=self.serve, daemon=True).start()

    def serve(self):
        while True:
            try:
                conn, _ = self.sock.accept()
            except OSError:
                return
            with self.lock:
                index = len(self.connections)
                self.connections.append(b"")
            threading.Thread(target=self.take, args=(conn, index), daemon=True).start()

    def take(self, conn, index):
        with conn:
            while True:
                try:
                    chunk = conn.recv(65536)
                except OSError:
                    chunk = b""
                if not chunk:
                    break
                with self.lock:
                    self.connections[index] += chunk
        with self.lock:
            self.closed += 1
            self.lock.notify_all()

    def wait_closed(self, count, patience=PATIENCE):
        deadline = time.monotonic() + patience
        with self.lock:
            while self.closed < count:
                left = deadline - time.monotonic()
                if left <= 0:
                    raise Failure(f"{self.closed} of {count} connections to port {self.port} ended")
                self.lock.wait(left)
            return list(self.connections)

    def count(self):
        with self.lock:
            return len(self.connections)


class Inotify:
    """Opens and closes of device nodes, in the order the kernel saw them."""
    IN_OPEN, IN_CLOSE_WRITE, IN_CLOSE_NOWRITE = 0x20, 0x08, 0x10

    def __init__(self):
        self.libc = ctypes.CDLL(None, use_errno=True)
        self.fd = self.libc.inotify_init1(os.O_CLOEXEC | os.O_NONBLOCK)
        check(self.fd >= 0, "no inotify")
        self.names = {}

    def watch(self, path):
        wd = self.libc.inotify_add_watch(self.fd, path.encode(),
                                         self.IN_OPEN | self.IN_CLOSE_WRITE | self.IN_CLOSE_NOWRITE)
        check(wd >= 0, f"cannot watch {path}")
        self.names[wd] = path

    def events(self, wait=0.0):
        """[(path, "open"|"close")] that arrived, waiting up to `wait` s for the first one."""
        out = []
        r, _, _ = select.select([self.fd], [], [], wait)
        if not r:
            return out
        try:
            data = os.read(self.fd, 65536)
        except BlockingIOError:
            return out
        at = 0
        while at + 16 <= len(data):
            wd, mask, _, length = struct.unpack_from("iIII", data, at)
            at += 16 + length
            kind = "open" if mask & self.IN_OPEN else "close"
            out.append((self.names.get(wd), kind))
        return out

    def close(self):
        os.close(self.fd)


class Scale:
    """A pseudo-terminal standing in for a scale. The test keeps only the master side; the
    slave is opened by the shell, by its name."""

    def __init__(self):
        self.master, slave = os.openpty()
        self.path = os.ttyname(slave)
        os.close(slave)
        tty.setraw(self.master)  # bytes reach the opener unchanged

    def send(self, data):
        os.write(self.master, data)

    def close(self):
        if self.master >= 0:
            os.close(self.master)
            self.master = -1


CUPSD_CONF = """Listen {sock}
LogLevel warn
WebInterface No
Browsing No
DefaultAuthType None
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy default>
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
"""
CUPS_FILES = """ServerRoot {d}
RequestRoot {d}/spool
TempDir {d}/tmp
CacheDir {d}/cache
StateDir {d}/state
ErrorLog {d}/log/error_log
AccessLog {d}/log/access_log
PageLog {d}/log/page_log
FileDevice No
"""


# --- the session ---------------------------------------------------------------------------------

class Session:
    def __init__(self):
        self.tmp = tempfile.mkdtemp(prefix="kelo-e2e-")
        os.chmod(self.tmp, 0o755)
        self.procs = []
        self.closers = []
        self.report = Report()
        self.servers = start_report_servers(self.report)
        self.cups_socket = None
        self.env = {k: v for k, v in os.environ.items()
                    if k not in ("DISPLAY", "WAYLAND_DISPLAY", "XAUTHORITY", "CUPS_SERVER",
                                 "KELO_E2E_NAMESPACE")}
        self.env.update(DBUS_SESSION_BUS_ADDRESS="disabled:", HOME=self.tmp,
                        XDG_RUNTIME_DIR=self.tmp, XDG_DATA_HOME=f"{self.tmp}/data",
                        XDG_CACHE_HOME=f"{self.tmp}/cache", XDG_CONFIG_HOME=f"{self.tmp}/config",
                        NO_AT_BRIDGE="1", GTK_A11Y="none")
        asan = self.env.get("ASAN_OPTIONS", "")
        # GTK and WebKit keep process-lifetime allocations; leak checks belong to unit tests.
        self.env["ASAN_OPTIONS"] = (asan + ":" if asan else "") + "detect_leaks=0"
        self.shell = None

    def logfile(self, name):
        return open(os.path.join(self.tmp, name), "w+b")

    def tail(self, name, n=1500):
        try:
            with open(os.path.join(self.tmp, name), "rb") as f:
                return f.read()[-n:].decode(errors="replace")
        except OSError:
            return ""

    def spawn(self, argv, log, env=None):
        p = subprocess.Popen(argv, env=env or self.env, stdout=self.logfile(log),
                             stderr=subprocess.STDOUT, start_new_session=True)
        self.procs.append(p)
        return p

    def start_display(self):
        """An Xvfb of our own at a display number away from the low ones other suites take;
        a display that does not answer (a number another namespace took at the same time) is
        given up for another."""
        problems = []
        for attempt in range(5):
            number = random.randrange(200, 4000)
            if os.path.exists(f"/tmp/.X{number}-lock"):
                continue
            log = f"xvfb{attempt}.log"
            xvfb = subprocess.Popen(
                ["Xvfb", f":{number}", "-nolisten", "tcp", "-screen", "0", "1280x800x24"],
                stdout=subprocess.DEVNULL, stderr=self.logfile(log), start_new_session=True)
            self.procs.append(xvfb)
            env = dict(self.env, DISPLAY=f":{number}")

            def answers():
                if xvfb.poll() is not None:
                    return "ended"
                r = subprocess.run(["xprop", "-root", "_NET_SUPPORTED"], env=env,
                                   capture_output=True, timeout=30)
                return "up" if r.returncode == 0 else None
            try:
                state = wait_for("the display", answers, patience=20)
            except Failure:
                state = "silent"
            if state == "up" and os.path.exists(f"/tmp/.X11-unix/X{number}"):
                self.env["DISPLAY"] = f":{number}"
                return
            problems.append(f":{number} {state}: {self.tail(log, 300)}")
            if xvfb.poll() is None:
                os.killpg(xvfb.pid, signal.SIGKILL)
            xvfb.wait()
        raise Failure("no display: " + " | ".join(problems))

    def start_cups(self):
        d = os.path.join(self.tmp, "cups")
        for sub in ("spool", "tmp", "cache", "state", "log"):
            os.makedirs(os.path.join(d, sub))
        os.chmod(d, 0o755)
        self.cups_socket = os.path.join(d, "cups.sock")
        with open(os.path.join(d, "cupsd.conf"), "w") as f:
            f.write(CUPSD_CONF.format(sock=self.cups_socket))
        with open(os.path.join(d, "cups-files.conf"), "w") as f:
            f.write(CUPS_FILES.format(d=d))
        self.spawn(["cupsd", "-f", "-c", f"{d}/cupsd.conf", "-s", f"{d}/cups-files.conf"],
                   "cupsd.log")

        def up():
            s = socket.socket(socket.AF_UNIX)
            try:
                s.connect(self.cups_socket)
                return True
            except OSError:
                return False
            finally:
                s.close()
        wait_for("cupsd to listen", up)
        self.env["CUPS_SERVER"] = self.cups_socket  # read by libcups inside the shell

    def cups(self, *argv):
        r = subprocess.run([argv[0], "-h", self.cups_socket, *argv[1:]], capture_output=True,
                           timeout=60)
        check(r.returncode == 0, f"{' '.join(argv)} failed: {r.stderr!r}")
        return r.stdout.decode()

    def add_queue(self, name, port):
        self.cups("lpadmin", "-p", name, "-E", "-v", f"socket://127.0.0.1:{port}")

    def jobs(self):
        return self.cups("lpstat", "-W", "all", "-o").strip()

    def listener(self, port=0):
        lst = Listener(port)
        self.closers.append(lst.sock.close)
        return lst

    def scale(self):
        sc = Scale()
        self.closers.append(sc.close)
        return sc

    def start_shell(self, exe):
        self.shell = self.spawn([exe], "shell.log")
        return self.shell

    def shell_log(self):
        return self.tail("shell.log")

    def alive(self):
        check(self.shell.poll() is None,
              f"the shell ended with {self.shell.returncode}: {self.shell_log()}")

    def close(self):
        for c in self.closers:
            try:
                c()
            except OSError:
                pass
        for srv in self.servers:
            srv.shutdown()
            srv.server_close()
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
        reap_orphans(set())
        shutil.rmtree(self.tmp, ignore_errors=True)


def memory_of(pid):
    """(RSS kB, PSS kB, open descriptors) of a process."""
    rss = pss = 0
    with open(f"/proc/{pid}/smaps_rollup") as f:
        for line in f:
            if line.startswith("Rss:"):
                rss = int(line.split()[1])
            elif line.startswith("Pss:"):
                pss = int(line.split()[1])
    return rss, pss, len(os.listdir(f"/proc/{pid}/fd"))


def run_case(cases, name, exe):
    """Runs one case in its own namespace and session; the exit code for CTest."""
    enter_namespace()
    become_subreaper()
    s = Session()
    try:
        s.start_display()
        cases[name](s, exe)
        s.alive()
    except Failure as e:
        print(f"FAIL {name}: {e}", file=sys.stderr)
        print(f"shell log: {s.shell_log() if s.shell else ''}", file=sys.stderr)
        return 1
    finally:
        s.close()
    print(f"ok {name}")
    return 0
