#!/usr/bin/env python3
"""The real shell executable with the fixture web build, under its own Xvfb in a network
namespace of its own: device commands from the page, and pages that must not reach them.
Usage: e2e_test.py EXECUTABLE CASE"""
import json
import os
import socket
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
    closed = socket.socket()  # bound, never listening: connections to it are refused
    closed.bind(("127.0.0.1", 0))
    s.closers.append(closed.close)
    closed_port = closed.getsockname()[1]
    addr = f"127.0.0.1:{lst.port}"
    table = [
        ("all byte values", ("print_raw", {"kind": "network", "address": addr, "data": ALL_BYTES}),
         answer(True, None)),
        ("empty data", ("print_raw", {"kind": "network", "address": addr, "data": []}),
         answer(True, None)),
        ("extra keys ignored", ("print_raw", {"kind": "network", "address": addr, "data": [75],
                                              "extra": {"deep": [1, 2]}}), answer(True, None)),
        ("refused port", ("print_raw", {"kind": "network", "address": f"127.0.0.1:{closed_port}",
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
        return (b.path, "close") in seen
    harness.wait_for("both ports opened and closed", progress)
    check(seen == [(a.path, "open"), (a.path, "close"), (b.path, "open"), (b.path, "close")],
          f"opens and closes: {seen}")
    order = s.report.result_of(START_URL, "together")
    check(order == [{"i": 0, "r": answer(True, "first")}, {"i": 1, "r": answer(True, "second")}],
          f"answers in order {order}")


# --- hostile pages --------------------------------------------------------------------------------

class Traps:
    """Devices no hostile page may reach: a printer port, a scale and a control printer that
    only the shell's own page uses. A call that got through would leave a connection or an open
    behind."""

    def __init__(self, s):
        self.s = s
        self.printer = s.listener()
        self.control = s.listener()
        self.scale = s.scale()
        self.watch = harness.Inotify()
        s.closers.append(self.watch.close)
        self.watch.watch(self.scale.path)

    def calls(self):
        return [("plugin:app|version", {}),
                ("plugin:process|restart", {}),
                ("list_printers", {}),
                ("print_raw", {"kind": "network", "address": f"127.0.0.1:{self.printer.port}",
                               "data": [0x1b, 0x40]}),
                ("read_scale", {"port": self.scale.path, "baud": 9600}),
                ("no_such_command", {})]

    def forged(self):
        """Bridge events a page may dispatch itself: well-formed calls and broken ones."""
        body = json.dumps({"kind": "network", "address": f"127.0.0.1:{self.printer.port}",
                           "data": [0x1b, 0x40]})
        return ["900:j\"print_raw\"" + body, "901:b\"print_raw\"AAAA", "902:" + "0" * 32 +
                "j\"print_raw\"" + body, "903:x", ":j\"print_raw\"{}", "904:j\"print_raw" + body]

    def probe(self, linger=0):
        return {"name": "probe", "params": {
            "calls": [{"cmd": c, "args": a} for c, a in self.calls()], "details": self.forged(),
            "forged": "j\"print_raw\"{}", "linger": linger}}

    def refusals(self):
        return [answer(False, refused(c)) for c, _ in self.calls()]

    def control_step(self):
        """A call from the shell's own page: it reaches its printer, so the channel still works
        and every earlier message has been handled."""
        return calls_step(("print_raw", {"kind": "network",
                                         "address": f"127.0.0.1:{self.control.port}",
                                         "data": [0x42]}))

    def check_untouched(self, after_control=True):
        if after_control:
            check(self.control.wait_closed(1) == [b"B"], "the control call did not arrive")
        check(self.printer.count() == 0,
              f"a hostile page reached the printer: {self.printer.connections}")
        events = self.watch.events(0)
        check(events == [], f"a hostile page reached the scale: {events}")


def check_refused_probe(seen, traps, where):
    """A top-level page of another origin: it has the bridge, and every call is refused."""
    check(seen.get("calls") == traps.refusals(), f"{where}: calls answered {seen.get('calls')}")
    # Its own forged events reach the check too and are refused like its calls; the broken ones
    # get the bridge's malformed answer or nothing.
    for a in seen.get("answers", []):
        text = a.split(":", 1)[1]
        check(text == "emalformed invoke request" or (
            text.startswith("eCommand ") and text.endswith(" not allowed by ACL")),
            f"{where}: a forged event was answered {a!r}")


def case_remote_page(s, exe):
    traps = Traps(s)
    remote = f"http://127.0.0.1:{REPORT_PORT}/remote.html"
    s.report.plan(START_URL, {"name": "navigate", "params": {"url": remote}})
    s.report.plan(remote, traps.probe(linger=500))
    s.start_shell(exe)
    seen = s.report.result_of(remote, "probe")
    check(seen["bridge"] == "object", f"the bridge is missing in a top page: {seen}")
    check_refused_probe(seen, traps, "remote page")
    traps.check_untouched(after_control=False)


def case_redirect(s, exe):
    traps = Traps(s)
    landing = f"http://127.0.0.1:{OTHER_PORT}/landed.html"
    hop = f"http://127.0.0.1:{REPORT_PORT}/redirect?to={landing}"
    s.report.plan(START_URL, {"name": "navigate", "params": {"url": hop}})
    s.report.plan(landing, traps.probe(linger=500))
    s.start_shell(exe)
    seen = s.report.result_of(landing, "probe")
    check_refused_probe(seen, traps, "redirected page")
    traps.check_untouched(after_control=False)


def case_cross_origin_frame(s, exe):
    """Frames of other origins in the shell's page get no bridge and reach nothing."""
    traps = Traps(s)
    frames = [f"http://127.0.0.1:{REPORT_PORT}/frame.html",
              f"http://127.0.0.1:{OTHER_PORT}/frame.html",
              f"http://localhost:{OTHER_PORT}/frame.html"]
    frame_steps = [{"name": "frame", "params": {"url": u}} for u in frames]
    frame_steps.append({"name": "frame", "params": {
        "url": f"http://127.0.0.1:{REPORT_PORT}/sandboxed.html",
        "sandbox": "allow-scripts allow-same-origin"}})
    probes = {}

    def all_probed():
        s.report.wait("every frame's probe", lambda f, st, r: st == "probe" and (
            probes.setdefault(f, r) is not None) and len(probes) >= len(frame_steps))
        return traps.control_step()
    asked = set()

    def once(url):
        if url in asked:
            return None
        asked.add(url)
        return traps.probe(linger=1000)
    s.report.default = once
    s.report.plan(START_URL, *frame_steps, all_probed)
    s.start_shell(exe)
    s.report.result_of(START_URL, "calls")
    for url, seen in probes.items():
        check(seen["bridge"] == "undefined", f"{url} has the bridge: {seen}")
        check(seen.get("parent") == "closed", f"{url} reached the parent's document: {seen}")
        check(seen["answers"] == [], f"{url} got answers: {seen['answers']}")
        check(all(c == {"ok": False, "error": "no bridge"} for c in seen["calls"]),
              f"{url}: {seen['calls']}")
        check(not any(k.startswith("posted_") and v != "refused" for k, v in seen.items()),
              f"{url} reached a message handler: {seen}")
    traps.check_untouched()


def case_forged_key(s, exe):
    """The shell's own page, guessing keys: its world has no handler to post to, and a
    guessed key inside a bridge event is refused as malformed before any command."""
    traps = Traps(s)
    probe = traps.probe(linger=1000)
    probe["params"]["calls"] = []
    probe["params"]["details"] = [f"{900 + i}:{'%032x' % (i * 0x9e3779b97f4a7c15 % 2**128)}"
                                  f"j\"print_raw\"" + json.dumps({
                                      "kind": "network", "data": [1],
                                      "address": f"127.0.0.1:{traps.printer.port}"})
                                  for i in range(200)]
    s.report.plan(START_URL, probe, traps.control_step())
    s.start_shell(exe)
    seen = s.report.result_of(START_URL, "probe")
    check(seen["bridge"] == "object", f"the shell's page lacks the bridge: {seen}")
    check(not any(k.startswith("posted_") and v != "refused" for k, v in seen.items()),
          f"the page world reached a message handler: {seen}")
    # The bridge puts the real key in front of what the page sent, so a guessed one only makes
    # the call malformed.
    want = sorted(f"{900 + i}:emalformed invoke request" for i in range(200))
    check(sorted(seen["answers"]) == want, f"forged events answered {seen['answers'][:5]}…"
                                           f" ({len(seen['answers'])})")
    s.report.result_of(START_URL, "calls")
    traps.check_untouched()


# Pages that look like the application's origin but are not it, each visited from the shell's
# page in turn, and whether the engine must go there. (Names that need a resolver, such as
# "kelo.localhost.example", are left out: the engine never reached them from a private hosts
# file, and a load that fails would end the chain of visits.)
LOOK_ALIKES = [
    ("kelo://LocalHost/index.html", True),
    ("kelo://localhost.example/index.html", True),
    ("kelo://example.localhost/index.html", True),
    ("kelo://user@localhost/index.html", False),  # the engine may drop the user
    ("kelo://localhost:80/index.html", True),
    ("kelo://localhost%2e/index.html", False),
    (f"http://localhost:{OTHER_PORT}/look.html", True),
    (f"http://127.0.0.1:{OTHER_PORT}/look.html", True),
    (f"http://127.0.0.1:{OTHER_PORT}/blob.html", True),  # goes on to a blob: page of its own
    ("data:text/html,<script src='http://127.0.0.1:47810/e2e.js'></script>", False),
]


def case_look_alike_origins(s, exe):
    traps = Traps(s)
    asked = {}

    def visitor(url):
        # A visitor probes, then goes back to the shell's page for the next one.
        asked[url] = asked.get(url, 0) + 1
        if asked[url] == 1:
            return traps.probe()
        if asked[url] == 2:
            return {"name": "navigate", "params": {"url": START_URL}}
        return None
    s.report.default = visitor
    blob_page = f"http://127.0.0.1:{OTHER_PORT}/blob.html"
    s.report.plan(blob_page, {"name": "blob"})
    s.report.plan(START_URL, *[{"name": "navigate", "params": {"url": u, "patience": 8000}}
                               for u, _ in LOOK_ALIKES])
    s.start_shell(exe)
    # The shell's page has handed out every visit once it asks past the last one.
    try:
        s.report.wait("every visit", lambda f, st, r: f == START_URL and st == "navigate" and
                      r == LOOK_ALIKES[-1][0], patience=200)
    except Failure:
        raise Failure("the visits stopped; pages and steps: " + "; ".join(
            f"{f} {st} {r if st == 'navigate' else ''}" for f, st, r in s.report.results))
    s.report.plan(START_URL, traps.control_step())
    s.report.result_of(START_URL, "calls", patience=60)
    probes = {f: r for f, st, r in s.report.results if st == "probe"}
    for url, seen in probes.items():
        check_refused_probe(seen, traps, url)
    for url, must in LOOK_ALIKES:
        if must:
            check(any(p == url or p.startswith("blob:") and "blob.html" in url for p in probes),
                  f"{url} was never shown; shown: {sorted(probes)}")
    check(any(p.startswith("blob:http://127.0.0.1") for p in probes), f"no blob page: {probes}")
    print("shown:", sorted(probes))
    traps.check_untouched()


def case_leaving_page(s, exe):
    """An outside page calls as fast as it can while it navigates the window to the shell's
    page, from its last events too: none of its calls may pass as the shell's."""
    traps = Traps(s)
    remote = f"http://127.0.0.1:{REPORT_PORT}/leave.html"
    back = START_URL + "?back"
    hammer = {"name": "hammer", "params": {"url": back, "calls": [
        {"cmd": c, "args": a} for c, a in traps.calls() if c == "print_raw"]}}
    s.report.plan(START_URL, {"name": "navigate", "params": {"url": remote}})
    s.report.plan(remote, hammer)
    s.report.plan(back, traps.control_step())
    s.start_shell(exe)
    s.report.result_of(back, "calls")
    traps.check_untouched()


def case_asset_paths(s, exe):
    """Odd asset paths from the shell's page: each is answered from the table (the entry or the
    index), nothing comes from disk, nothing crashes or hangs."""
    secret_dir = os.path.join(s.tmp, "disk")
    os.makedirs(secret_dir)
    with open(os.path.join(secret_dir, "index.html"), "w") as f:
        f.write("from-disk")
    up = "%2e%2e/" * 12
    rel = secret_dir.lstrip("/")
    paths = [
        ("/%2e%2e/%2e%2e/etc/passwd", "index"),
        ("/" + up + rel + "/index.html", "index"),
        ("/..%2F..%2F..%2F..%2F" + rel.replace("/", "%2F") + "%2Findex.html", "index"),
        ("/data%2Fmarker.txt", "marker"),
        ("/data/marker.txt%00.html", "index"),
        ("/%00", "index"),
        ("/data%5Cmarker.txt", "marker"),
        ("/data\\marker.txt", "marker"),
        ("/..\\..\\..\\" + rel.replace("/", "\\") + "\\index.html", "index"),
        ("/data/./marker.txt", "marker"),
        ("/data/marker.txt?x=..%2F..%2Fetc#%00", "marker"),
        ("kelo://localhost/../../../etc/passwd", "index"),
        ("/" + "a" * 70000, "index"),
        ("/" + "%2e%2e/" * 20000 + "data/marker.txt", "marker"),
        ("/" + "x/" * 300000, "index"),
        ("/%ZZ%2%", "index"),
        ("/%C0%AE%C0%AE/%E2%80%AE", "index"),
    ]
    s.report.plan(START_URL, {"name": "fetches", "params": {"paths": [p for p, _ in paths]}},
                  calls_step(("plugin:app|version", {})))
    s.start_shell(exe)
    got = s.report.result_of(START_URL, "fetches")
    with open(os.path.join(harness.WEB_DIR, "index.html")) as f:
        index = f.read()
    with open(os.path.join(harness.WEB_DIR, "data", "marker.txt")) as f:
        marker = f.read()
    bodies = {"index": (index, "text/html"), "marker": (marker, "text/plain")}
    bad = []
    for (path, kind), g in zip(paths, got):
        want = (200, *bodies[kind][::-1])
        have = (g.get("status"), g.get("type"), g.get("body"))
        if have != (want[0], want[1], want[2]):
            bad.append(f"{path[:60]}…({len(path)}): got {str(have)[:120]} / {g.get('error')}")
    check(len(got) == len(paths), f"{len(got)} answers for {len(paths)} paths")
    check(not bad, "\n  ".join(["paths answered wrongly:"] + bad))
    after = s.report.result_of(START_URL, "calls")
    check(after == [answer(True, "1.0.0")], f"the shell stopped answering: {after}")


def case_soak_short(s, exe):
    figures = soak.run(s, exe, total=5000, every=250)
    # Exact: every round of calls leaves the same descriptors open as the first.
    fds = [soak.ours(f) for f in figures.fds[1:]]
    check(all(f == fds[0] for f in fds), f"open descriptors changed:\n{figures.descriptor_changes()}")
    first, last = figures.samples[1][1], figures.samples[-1][1]
    check(last - first < 64 * 1024, f"RSS grew from {first} kB to {last} kB over 5,000 calls")


CASES = {
    "list_printers": case_list_printers,
    "print_network": case_print_network,
    "print_usb": case_print_usb,
    "read_scale": case_read_scale,
    "baud_string": case_baud_string,
    "serial_order": case_serial_order,
    "remote_page": case_remote_page,
    "redirect": case_redirect,
    "cross_origin_frame": case_cross_origin_frame,
    "forged_key": case_forged_key,
    "look_alike_origins": case_look_alike_origins,
    "leaving_page": case_leaving_page,
    "asset_paths": case_asset_paths,
    "soak_short": case_soak_short,
}

if __name__ == "__main__":
    sys.exit(harness.run_case(CASES, sys.argv[2], sys.argv[1]))
