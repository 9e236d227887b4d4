#!/usr/bin/env python3
"""Writes the fuzz targets' seed corpora from the string literals of the unit-test tables.

Run from anywhere: python3 fuzz/make_corpus.py. Each seed is named by its SHA-1, as libFuzzer
names the inputs it adds; files already there are kept.
"""
import hashlib
import pathlib
import re
import struct

ROOT = pathlib.Path(__file__).resolve().parent.parent
CORPUS = ROOT / "fuzz" / "corpus"
ESCAPES = {"n": "\n", "r": "\r", "t": "\t", "v": "\v", "f": "\f", "a": "\a", "b": "\b",
           "\\": "\\", '"': '"', "'": "'", "?": "?"}


def literal_body(text, i, out):
    """Reads the C++ string literal body after the opening quote at i; returns the end."""
    while text[i] != '"':
        c = text[i]
        if c != "\\":
            out.extend(c.encode())
            i += 1
            continue
        e = text[i + 1]
        if e == "x":
            m = re.match(r"[0-9A-Fa-f]+", text[i + 2:])
            out.append(int(m.group(0), 16) & 0xFF)
            i += 2 + len(m.group(0))
        elif e in "uU":
            n = 4 if e == "u" else 8
            out.extend(chr(int(text[i + 2:i + 2 + n], 16)).encode("utf-8", "surrogatepass"))
            i += 2 + n
        elif e in "01234567":
            m = re.match(r"[0-7]{1,3}", text[i + 1:])
            out.append(int(m.group(0), 8))
            i += 1 + len(m.group(0))
        else:
            out.extend(ESCAPES[e].encode())
            i += 2
    return i + 1


def literals(path):
    """Every string literal of a source file, adjacent ones joined, as (prefix, bytes, offset)."""
    text = (ROOT / path).read_text(encoding="utf-8")
    text = re.sub(r"//[^\n]*", lambda m: "" if '"' not in m.group(0) else m.group(0), text)
    found = []
    i = 0
    pattern = re.compile(r'(u8|u|U|L)?(R)?"')
    while True:
        m = pattern.search(text, i)
        if m is None:
            return found
        if m.start() > 0 and (text[m.start() - 1].isalnum() or text[m.start() - 1] == "'"):
            i = m.end()
            continue
        start = m.start()
        if m.group(2):
            close = text.index(')"', m.end())
            data = bytearray(text[m.end() + 1:close].encode())
            i = close + 2
        else:
            data = bytearray()
            i = literal_body(text, m.end(), data)
        # Adjacent literals are one.
        while True:
            n = re.match(r'\s*"', text[i:])
            if n is None:
                break
            i = literal_body(text, i + n.end(), data)
        found.append((m.group(1) or "", bytes(data), start))


def escaped(field):
    """A field as FuzzedDataProvider::ConsumeRandomLengthString reads it back."""
    return field.replace(b"\\", b"\\\\") + b"\\ "


def write(target, seeds):
    folder = CORPUS / target
    folder.mkdir(parents=True, exist_ok=True)
    for seed in seeds:
        (folder / hashlib.sha1(seed).hexdigest()).write_bytes(seed)
    print(f"{target}: {len(set(seeds))} seeds")


def in_calls(path, call):
    """The fields of each `call{...}` in a file: literals as bytes, names as they are written."""
    text = (ROOT / path).read_text(encoding="utf-8")
    rows = []
    for m in re.finditer(re.escape(call) + r"\{", text):
        fields, field, i = [], "", m.end()
        while text[i] != "}":
            if text[i] == '"':
                end = literal_body(text, i + 1, bytearray())
                field += text[i:end]
                i = end
            elif text[i] == ",":
                fields.append(field.strip())
                field, i = "", i + 1
            else:
                field += text[i]
                i += 1
        fields.append(field.strip())
        row = []
        for f in fields:
            if '"' in f:
                data = bytearray()
                literal_body(f, f.index('"') + 1, data)
                row.append(bytes(data))
            else:
                row.append(f.encode())
        rows.append(row)
    return rows


def acl_check():
    local = b"kelo://localhost/index.html"
    seeds = []
    for url, _ in in_calls("tests/acl/origin_test.cpp", "OriginCase"):
        for windows in (b"\x00", b"\x01"):
            seeds.append(windows + escaped(b"plugin:window|title") + escaped(b"main") +
                         escaped(b"main") + url)
    pages = {b"local_page": local, b"remote_page": b"http://127.0.0.1:8123/index.html"}
    for command, window, url, _ in in_calls("tests/acl/check_test.cpp", "CheckCase"):
        url = pages.get(url, url)
        seeds.append(b"\x00" + escaped(command) + escaped(window) + escaped(window) + url)
    for command, window, webview, url, _ in in_calls("tests/acl/check_test.cpp", "SiteCase"):
        url = pages.get(url, url)
        seeds.append(b"\x00" + escaped(command) + escaped(window) + escaped(webview) + url)
    write("fuzz_acl_check", seeds)


def acl_pattern():
    rows = in_calls("tests/acl/pattern_test.cpp", "PatternCase")
    write("fuzz_acl_pattern", [escaped(p) + label for p, label, _ in rows])


def invoke_args():
    bodies = set()
    for path in ("tests/dispatch/dispatch_test.cpp", "tests/dispatch/deep_input_test.cpp"):
        for _, data, _ in literals(path):
            if data[:1] in (b"{", b"[", b'"'):
                bodies.add(data)
    seeds = []
    for body in sorted(bodies):
        seeds += [b"\x00" + body, b"\x01" + body]
    seeds += [b"\x02{}", b"\x03{}", b"\x04" + b'{"kind":"usb","address":"P","data":[1]}']
    seeds.append(b"\x00" + b"[" * 3000 + b"]" * 3000)
    seeds.append(b"\x00" + b'{"kind":"usb","address":"P","data":[' +
                 b",".join(b"255" for _ in range(1000)) + b"]}")
    write("fuzz_invoke_args", seeds)


def utf16():
    seeds = []
    for prefix, data, _ in literals("tests/printers/printer_info_test.cpp"):
        if prefix == "u":
            text = data.decode("utf-8", "surrogatepass")
            seeds.append(text.encode("utf-16-le", "surrogatepass"))
        else:
            seeds.append(data)
    seeds += [struct.pack("<3H", 0x61, 0xDC00, 0x62), struct.pack("<2H", 0xD83D, 0x63),
              struct.pack("<3H", 0xD83D, 0xD83D, 0xDDA8), struct.pack("<2H", 0x41, 0)]
    for _, data, _ in literals("tests/scale/scale_text_test.cpp"):
        seeds.append(data)
    write("fuzz_utf16", seeds)


def socket_address():
    seeds = [data for _, data, _ in literals("tests/printers/socket_address_test.cpp")]
    write("fuzz_socket_address", seeds)


def scale_line():
    timeout, error = b"\xff", b"\xfe"

    def chunk(data):
        if len(data) < 0xFD:
            return bytes([len(data)]) + data
        return b"\xfd" + struct.pack("<H", len(data)) + data

    bound = b"x" * 1024
    scripts = [
        [chunk(b"5 kg\r\n")], [chunk(b"1"), chunk(b"2.5 "), chunk(b"kg\n")],
        [chunk(b"1\n\n2\n")], [chunk(b"12."), timeout, chunk(b"5 kg\n")],
        [chunk(b"12."), error, chunk(b"5 kg\n")], [timeout, chunk(b"5\n")],
        [chunk(bound[1:] + b"\n")], [chunk(bound + b"5\n6\n")],
        [chunk(bound[10:]), chunk(bound[:10] + b"\nok\n")],
        [chunk(bound + bound + b"tail\nok\n")], [chunk(bound), timeout, chunk(b"rest\nok\n")],
        [chunk(b"   12.5  kg \r\n")], [chunk("\r\n \r\n\t\r\n\u3000\r\n5 kg\r\n".encode())],
        [chunk(b"\r\n" * 5 + b"5 kg\r\n")], [chunk(b"5 \xb0C\r\n12 kg\r\n")],
        [chunk("\u00a0\u2028\r\n7 kg\n".encode())], [],
        [timeout] * 4 + [chunk(b"3 kg\n")], [timeout] * 5 + [chunk(b"3 kg\n")], [error] * 5,
        [chunk(b"12.5 k"), timeout, chunk(b"g\r\n")], [chunk(b"\r\n12.5 k")],
        [chunk(b"5 kg\r\n12.5 kg\r\n")], [chunk(b"7" * 1024 + b"\n2 kg\n")],
        [chunk(b"7" * 1024 + b"12 kg\n")], [chunk(b"7" * 5120 + b"2 kg\n")],
        [chunk(b""), chunk(b"1 kg\n")],
    ]
    write("fuzz_scale_line", [b"".join(s) for s in scripts])


def serve_asset():
    seeds = []
    for path in ("tests/assets/serve_test.cpp", "tests/assets/resolve_test.cpp"):
        for _, data, _ in literals(path):
            prefix = b"kelo://localhost"
            if data.startswith(prefix):
                seeds.append(b"\x00" + data[len(prefix):])
            else:
                seeds.append(b"\x01" + data)
                seeds.append(b"\x00/" + data)
    seeds.append(b"\x00/" + b"../" * 2000 + b"index.txt")
    seeds.append(b"\x00/" + b"a" * 4000)
    write("fuzz_serve_asset", seeds)


def ipc_message():
    tests = ROOT / "tests/ipc/message_test.cpp"
    if not tests.exists():
        return
    key = b"0123456789abcdef0123456789abcdef"
    seeds = []
    for _, data, _ in literals("tests/ipc/message_test.cpp"):
        if data[:2] in (b'j"', b'b"', b"x\"", b"jx"):
            for page in (b"\x00", b"\x01"):
                seeds.append(page + key + data)
        else:
            seeds.append(b"\x00" + data)
    for path in ("tests/dispatch/dispatch_test.cpp",):
        for _, data, _ in literals(path):
            if data[:1] == b"{":
                for command in (b"print_raw", b"read_scale"):
                    seeds.append(b"\x01" + key + b'j"' + command + b'"' + data)
    for command in (b"list_printers", b"plugin:echo|say", b"plugin:app|version", b"nosuch"):
        for page in (b"\x00", b"\x01"):
            seeds.append(page + key + b'j"' + command + b'"{}')
    seeds.append(b"\x01" + key + b'b"print_raw"AAH/')
    write("fuzz_ipc_message", seeds)


def modules():
    source = (ROOT / "fuzz/modules_fuzz.cpp").read_text(encoding="utf-8")
    listed = lambda name: re.findall(r'"([a-z_]+)"', source.split(name + "[] = {")[1].split("}")[0])
    module_names, commands = listed("module_names"), listed("commands")
    seeds = []
    for row in in_calls("tests/modules/modules_test.cpp", "CallCase"):
        if len(row) < 3:
            continue
        module, command, body = (f.decode("utf-8", "replace") for f in row[:3])
        if module in module_names and command in commands:
            kind = 0x80 if len(row) > 5 and b"bytes" in row[5] else 0
            seeds.append(bytes([module_names.index(module) | kind, commands.index(command)]) +
                         row[2])
    # A payload this deep overflowed a 1 MiB stack before the body reader had a depth limit.
    seeds.append(bytes([module_names.index("event"), commands.index("emit")]) +
                 b'{"event":"e","payload":' + b"[" * 2000 + b"]" * 2000 + b"}")
    write("fuzz_modules", seeds)


if __name__ == "__main__":
    acl_check()
    acl_pattern()
    invoke_args()
    utf16()
    socket_address()
    scale_line()
    serve_asset()
    ipc_message()
    modules()
