#!/usr/bin/env python3
"""Runs the Wine spooler test against a private cupsd with one raw queue, then checks that the
printer behind the queue received exactly the receipt's bytes.

usage: spooler_wine.py WINE_RUN TEST_EXE
Wine's spooler talks to the CUPS server named by CUPS_SERVER, so nothing here touches the
machine's own scheduler. A printer is a TCP listener on loopback that saves every connection.
"""
import os
import socket
import subprocess
import sys
import tempfile
import threading
import time
from pathlib import Path

RECEIPT = bytes(i % 256 for i in range(1024))


def write_config(root):
    for sub in ("spool", "tmp", "cache", "state", "log"):
        (root / sub).mkdir()
    sock = root / "cups.sock"
    (root / "cupsd.conf").write_text(
        f"Listen {sock}\nLogLevel warn\nWebInterface No\nBrowsing No\nDefaultAuthType None\n"
        "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
        "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n")
    (root / "cups-files.conf").write_text(
        f"ServerRoot {root}\nRequestRoot {root}/spool\nTempDir {root}/tmp\n"
        f"CacheDir {root}/cache\nStateDir {root}/state\nErrorLog {root}/log/error_log\n"
        f"AccessLog {root}/log/access_log\nPageLog {root}/log/page_log\nFileDevice No\n")
    return sock


def wait_for(predicate, seconds):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        if predicate():
            return True
        time.sleep(0.1)
    return predicate()


def can_connect(path):
    with socket.socket(socket.AF_UNIX) as s:
        try:
            s.connect(str(path))
            return True
        except OSError:
            return False


class Printer:
    """Accepts connections on a loopback port and keeps each one's bytes."""

    def __init__(self):
        self.server = socket.socket()
        self.server.bind(("127.0.0.1", 0))
        self.server.listen(4)
        self.port = self.server.getsockname()[1]
        self.jobs = []
        self.lock = threading.Lock()
        threading.Thread(target=self.serve, daemon=True).start()

    def serve(self):
        while True:
            try:
                peer, _ = self.server.accept()
            except OSError:
                return
            data = b""
            with peer:
                while chunk := peer.recv(65536):
                    data += chunk
            with self.lock:
                self.jobs.append(data)

    def received(self):
        with self.lock:
            return list(self.jobs)


def main(wine_run, test_exe):
    root = Path(tempfile.mkdtemp(prefix="kelo-wine-cups-"))
    root.chmod(0o755)
    sock = write_config(root)
    cupsd = subprocess.Popen(
        ["cupsd", "-f", "-c", str(root / "cupsd.conf"), "-s", str(root / "cups-files.conf")],
        stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        if not wait_for(lambda: can_connect(sock), 30):
            print("cupsd did not start", file=sys.stderr)
            return 1
        printer = Printer()
        queue = f"kelo-wine-{os.getpid()}"
        subprocess.run(["lpadmin", "-h", str(sock), "-p", queue, "-E", "-v",
                        f"socket://127.0.0.1:{printer.port}"], check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        env = dict(os.environ, CUPS_SERVER=str(sock), KELO_QUEUE=queue)
        # The test's output goes to a file: Wine's helpers may keep a pipe open.
        log = root / "test.log"
        with open(log, "wb") as out:
            rc = subprocess.run([wine_run, test_exe], env=env, stdin=subprocess.DEVNULL,
                                stdout=out, stderr=subprocess.STDOUT).returncode
        sys.stdout.write(log.read_text(errors="replace"))
        if rc != 0:
            return rc
        # CUPS hands the job to the printer on its own time.
        if not wait_for(lambda: printer.received(), 120):
            print("the printer received no job", file=sys.stderr)
            return 1
        first = printer.received()[0]
        if first != RECEIPT:
            print(f"the printer received {len(first)} bytes, not the receipt: {first[:64]!r}",
                  file=sys.stderr)
            return 1
        print("the printer received the receipt's 1024 bytes exactly")
        # Once more with no scheduler to talk to: an empty list, not an error.
        env = dict(os.environ, CUPS_SERVER=str(root / "no-such.sock"), KELO_QUEUE="")
        with open(log, "wb") as out:
            rc = subprocess.run([wine_run, test_exe, "--gtest_filter=*NoScheduler*"], env=env,
                                stdin=subprocess.DEVNULL, stdout=out,
                                stderr=subprocess.STDOUT).returncode
        sys.stdout.write(log.read_text(errors="replace"))
        return rc
    finally:
        subprocess.run(["cancel", "-h", str(sock), "-a"], stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
        cupsd.terminate()
        cupsd.wait()
        subprocess.run(["rm", "-rf", str(root)])


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2]))
