#!/usr/bin/env python3
"""The real shell executable with the fixture web build, under its own Xvfb in a network
namespace of its own: device commands from the page, and pages that must not reach them.
Usage: e2e_test.py EXECUTABLE CASE"""
import json
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
from harness import START_URL, REPORT_PORT, OTHER_PORT, Failure, check  # noqa: E402

import soak  # noqa: E402

ALL_BYTES = list(range(256))
BAD_ADDRESS = "آدرس نامعتبر: invalid socket address syntax"
BAD_KIND = "نوع چاپگر نامعتبر است"
NO_ANSWER = "پاسخی از ترازو دریافت نشد"


def refused(command):
    return f"Command {command} not allowed by ACL"


def invalid(key, command, reason):
    return f"invalid args `{key}` for command `{command}`: {reason}"


def calls_step(*calls):
    return {"name": "calls", "params": {"calls": [{"cmd": c, "args": a} for c, a in calls]}}


def run_calls(s, exe, calls, url=START_URL):
    """Starts the shell, has its page make `calls` one after another, returns the answers."""
    s.report.plan(url, calls_step(*calls))
    s.start_shell(exe)
    return s.report.result_of(url, "calls")


def answer(ok, value):
    return {"ok": ok, "value": value} if ok else {"ok": False, "error": value}


def compare(table, got):
    """`table` rows are (label, call, expected answer); `got` the page's answers in order."""
    check(len(got) == len(table), f"{len(got)} answers for {len(table)} calls: {got}")
    bad = [f"{label}: got {g!r}, want {want!r}" for (label, _, want), g in zip(table, got)
           if g != want]
    check(not bad, "\n  ".join(["wrong answers:"] + bad))


# --- device commands -----------------------------------------------------------------------------

def case_list_printers(s, exe):
    s.start_cups()
    queue = "kelo_e2e_receipts"

    def with_queue():
        s.add_queue(queue, 9)  # never printed to
        return calls_step(("list_printers", {}), ("list_printers", {"kind": 5, "x": None}))
    s.report.plan(START_URL, calls_step(("list_printers", {})), with_queue)
    s.start_shell(exe)
    first = s.report.result_of(START_URL, "calls")
    check(first == [answer(True, [])], f"with no queue: {first}")
    entry = {"name": queue, "kind": "usb", "address": queue}
    second = s.report.wait("the second list", lambda f, st, r: st == "calls" and r != first)
    check(second == [answer(True, [entry])] * 2, f"with one queue: {second}")


def case_print_network(s, exe):
    lst = s.listener()
    closed = s.listener()
    closed.sock.close()  # a port where nothing listens any more
    addr = f"127.0.0.1:{lst.port}"
    table = [
        ("all byte values", ("print_raw", {"kind": "network", "address": addr, "data": ALL_BYTES}),
         answer(True, None)),
        ("empty data", ("print_raw", {"kind": "network", "address": addr, "data": []}),
         answer(True, None)),
        ("extra keys ignored", ("print_raw", {"kind": "network", "address": addr, "data": [75],
                                              "extra": {"deep": [1, 2]}}), answer(True, None)),
        ("refused port", ("print_raw", {"kind": "network", "address": f"127.0.0.1:{closed.port}",
                                        "data": [1]}),
         answer(False, "اتصال به چاپگر: Connection refused (os error 111)")),
        ("host name", ("print_raw", {"kind": "network", "address": "localhost:9100", "data": [1]}),
         answer(False, BAD_ADDRESS)),
        ("blank in address", ("print_raw", {"kind": "network", "address": f" {addr}",
                                            "data": [1]}), answer(False, BAD_ADDRESS)),
        ("other kind", ("print_raw", {"kind": "Network", "address": addr, "data": [1]}),
         answer(False, BAD_KIND)),
        ("byte out of range", ("print_raw", {"kind": "network", "address": addr,
                                             "data": [1, 256]}),
         answer(False, invalid("data", "print_raw", "invalid value: integer `256`, expected u8"))),
        ("bytes payload", ("print_raw", {"$bytes": [1, 2, 3]}),
         answer(False, invalid("kind", "print_raw", "command print_raw expected a value for key "
                                                    "kind but the IPC call used a bytes payload"))),
        ("unknown app command", ("Print_raw", {}), answer(False, "Command Print_raw not found")),
    ]
    got = run_calls(s, exe, [c for _, c, _ in table])
    compare(table, got)
    # Three accepted calls, three connections, in call order; nothing from the refused ones.
    conns = lst.wait_closed(3)
    check(conns == [bytes(ALL_BYTES), b"", b"K"], f"the listener got {conns!r}")


def case_print_usb(s, exe):
    s.start_cups()
    lst = s.listener()
    s.add_queue("kelo_e2e_raw", lst.port)
    table = [
        ("all byte values through the queue", ("print_raw", {"kind": "usb",
                                                             "address": "kelo_e2e_raw",
                                                             "data": ALL_BYTES}),
         answer(True, None)),
        ("kind usb needs data", ("print_raw", {"kind": "usb", "address": "kelo_e2e_raw"}),
         answer(False, invalid("data", "print_raw", "command print_raw missing required key data"))),
        ("unknown queue", ("print_raw", {"kind": "usb", "address": "kelo_e2e_none",
                                         "data": [1]}),
         answer(False, "No such file or directory (0x00000500)")),
    ]
    got = run_calls(s, exe, [c for _, c, _ in table])
    compare(table, got)
    conns = lst.wait_closed(1)
    check(conns == [bytes(ALL_BYTES)], f"the queue delivered {conns!r}")


def case_read_scale(s, exe):
    sc = s.scale()
    watch = harness.Inotify()
    s.closers.append(watch.close)
    watch.watch(sc.path)
    missing = "/dev/kelo-e2e-no-such-port"
    table = [
        ("trimmed reading", ("read_scale", {"port": sc.path, "baud": 9600}),
         answer(True, "12.50 kg")),
        ("port that does not exist", ("read_scale", {"port": missing, "baud": 9600}),
         answer(False, f"پورت {missing}: No such file or directory")),
    ]
    s.report.plan(START_URL, calls_step(*[c for _, c, _ in table]))
    s.start_shell(exe)
    # The scale answers once the shell has opened the port.
    harness.wait_for("the shell to open the scale", lambda: any(
        k == "open" for _, k in watch.events(0.5)))
    sc.send(" \t12.50 kg \r\n".encode())
    got = s.report.result_of(START_URL, "calls")
    compare(table, got)


def case_baud_string(s, exe):
    """`baud` as a string is refused before the port is touched: the pty sees no open."""
    sc = s.scale()
    watch = harness.Inotify()
    s.closers.append(watch.close)
    watch.watch(sc.path)
    table = [
        ("baud as a string", ("read_scale", {"port": sc.path, "baud": "9600"}),
         answer(False, invalid("baud", "read_scale", 'invalid type: string "9600", expected u32'))),
        ("baud missing", ("read_scale", {"port": sc.path}),
         answer(False, invalid("baud", "read_scale", "command read_scale missing required key baud"))),
        ("baud too large", ("read_scale", {"port": sc.path, "baud": 4294967296}),
         answer(False, invalid("baud", "read_scale",
                               "invalid value: integer `4294967296`, expected u32"))),
        ("baud as a float", ("read_scale", {"port": sc.path, "baud": 9600.5}),
         answer(False, invalid("baud", "read_scale",
                               "invalid type: floating point `9600.5`, expected u32"))),
    ]
    got = run_calls(s, exe, [c for _, c, _ in table])
    compare(table, got)
    events = watch.events(0)
    check(events == [], f"the port was touched: {events}")


def case_serial_order(s, exe):
    """Two reads issued together: the second port is opened only after the first is closed."""
    a, b = s.scale(), s.scale()
    watch = harness.Inotify()
    s.closers.append(watch.close)
    watch.watch(a.path)
    watch.watch(b.path)
    s.report.plan(START_URL, {"name": "together", "params": {"calls": [
        {"cmd": "read_scale", "args": {"port": a.path, "baud": 9600}},
        {"cmd": "read_scale", "args": {"port": b.path, "baud": 9600}}]}})
    s.start_shell(exe)
    seen = []
    lines = {a.path: (a, b"first\n"), b.path: (b, b"second\n")}

    def progress():
        for path, kind in watch.events(0.5):
            seen.append((path, kind))
            if kind == "open":
                # Hold the answer a little, so that a second body running alongside would show
                # its open before this one ends.
                watch.events(0.3)
                lines[path][0].send(lines[path][1])
        return [k for k in seen].count((b.path, "close")) >= 1
    harness.wait_for("both ports opened and closed", progress)
    check(seen == [(a.path, "open"), (a.path, "close"), (b.path, "open"), (b.path, "close")],
          f"opens and closes: {seen}")
    order = s.report.result_of(START_URL, "together")
    check(order == [{"i": 0, "r": answer(True, "first")}, {"i": 1, "r": answer(True, "second")}],
          f"answers in order {order}")


CASES = {
    "list_printers": case_list_printers,
    "print_network": case_print_network,
    "print_usb": case_print_usb,
    "read_scale": case_read_scale,
    "baud_string": case_baud_string,
    "serial_order": case_serial_order,
}

if __name__ == "__main__":
    sys.exit(harness.run_case(CASES, sys.argv[2], sys.argv[1]))
