#!/usr/bin/env python3
"""Runs the Wine COM-port test with a pseudo-terminal as the scale.

usage: serial_wine.py WINE_RUN TEST_EXE
The pty's slave becomes COM<n> of the Wine prefix ($WINEPREFIX/dosdevices/com<n>). The test
tells the scale what to send by writing it to a FIFO (KELO_SCALE_FEED, a Windows path), whose
bytes this driver copies to the pty's master; whatever Wine writes to the port is drained.
"""
import os
import select
import subprocess
import sys
import tempfile
import threading
import tty
from pathlib import Path

COM_NUMBER = 87  # a name no other test of the prefix uses


def copy_feed(feed, master):
    while True:
        with open(feed, "rb", buffering=0) as source:  # blocks until the test opens it
            while chunk := source.read(65536):
                os.write(master, chunk)


def drain(master):
    while True:
        ready, _, _ = select.select([master], [], [])
        try:
            os.read(master, 65536)
        except OSError:
            return


def main(wine_run, test_exe):
    prefix = Path(os.environ["WINEPREFIX"])
    root = Path(tempfile.mkdtemp(prefix="kelo-wine-com-"))
    master, slave = os.openpty()
    tty.setraw(slave)  # the driver keeps the slave open so its settings and queue stay
    link = prefix / "dosdevices" / f"com{COM_NUMBER}"
    feed = root / "feed"
    os.mkfifo(feed)
    try:
        link.parent.mkdir(parents=True, exist_ok=True)
        if link.is_symlink() or link.exists():
            link.unlink()
        link.symlink_to(os.ttyname(slave))
        threading.Thread(target=copy_feed, args=(feed, master), daemon=True).start()
        threading.Thread(target=drain, args=(master,), daemon=True).start()
        env = dict(os.environ, KELO_SCALE_PORT=f"COM{COM_NUMBER}",
                   KELO_SCALE_FEED="Z:" + str(feed).replace("/", "\\"))
        log = root / "test.log"
        with open(log, "wb") as out:  # never a pipe: Wine's helpers may keep it open
            rc = subprocess.run([wine_run, test_exe], env=env, stdin=subprocess.DEVNULL,
                                stdout=out, stderr=subprocess.STDOUT).returncode
        sys.stdout.write(log.read_text(errors="replace"))
        return rc
    finally:
        if link.is_symlink():
            link.unlink()
        os.close(slave)
        subprocess.run(["rm", "-rf", str(root)])


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2]))
