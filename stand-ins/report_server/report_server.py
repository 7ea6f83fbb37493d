#!/usr/bin/env python3
"""Stand-in of the report server, for the tests and the demo.

POST "/cgi-bin/bugreport" takes CMD3 and CMD4, "/cgi-bin/bugrptex" takes CMD5; GET
"/site_media/ZIVovurerIzava.exe" answers the helper tool as the case file's "tool" says. Each body is
"Key=<n>&Data=<payload>"; the payload is percent-decoded, Base64-decoded and decrypted with
RC4 under the payload key, and its pairs are checked: sorted by their bytes, each key once,
exactly the keys the message may carry (the required ones all there). CMD3 is answered with
"key=1&data=<payload of nRet=..&Config=..>" from the case file; detail2 of CMD4 is written to
<dir>/detail2-<n>.zip and read back with zipfile.

The case file (--cases, JSON, read at every request so a test may change it):
  {"cmd3": {"reply": "ack" | "raw" | "empty" | "silent" | "huge" | "trickle" | "flood" |
                     "redirect" | "status", "nRet": 0, "config": "<xml>", "raw": "text",
            "size": bytes, "delay": seconds, "interval": seconds, "status": code,
            "location": url},
   "cmd4": {"reply": "silent" | "trickle" | "huge" | "flood" | ...}, "cmd5": {...the same},
   "tool": {"reply": "file" | "endless" | "trickle" | "huge" | "flood" | "redirect", "path": file,
            "interval": seconds, "status": 302, "location": url}}
"silent" never answers (the connection is held until the server stops); "huge" answers "size"
bytes of "A" (1 GiB by default; "M" for the tool) with HTTP/1.1 and their length, as fast as the
client reads them; "trickle" sends its reply header one byte every "interval" seconds (5 by
default), a header that never ends; "flood" sends header lines without end; "redirect" answers
"status" (302) with "location"; "status" answers a sound acknowledgement under "status" (500).
Every request is journalled in <dir>/journal.txt as a line "cmd3", "cmd4", "cmd5" or
"reject" with tab-separated key=value fields: the request's path, size and time, its keys,
and each value of the record (the Base64 texts decoded, detail2 as its file's entries). It
listens on 127.0.0.1 only, writes its port to <dir>/port and stops when <dir>/stop appears or
after --idle-exit seconds without a request.
"""
import argparse
import base64
import http.server
import io
import json
import os
import sys
import time
import urllib.parse
import zipfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from loopback_server import Session, serve  # noqa: E402

DEFAULT_KEY = "PLQWNRTBZXCVGMYUPLQWNRTBZXCVGMYUPLQWN"

COMMON = ["AppName", "AppVer", "Cmd", "MID", "ToolVer", "UIN", "Version"]
SUMMARY = COMMON + ["CrashInfo", "ErrAdd", "LCID", "ModBaseAddr", "ModuleName", "OSBuildNo",
                    "OSID", "OSMajVer", "OSMinVer", "UserAction"]
KEYS = {
    "3": (set(SUMMARY + ["Ext1", "Ext2"]), {"Account", "Contact", "Ext3", "HostName"}),
    "4": (set(SUMMARY), {"Account", "HostName", "UserDescription", "detail1", "detail2"}),
    "5": (set(COMMON), {f"UserAction{n}" for n in range(1, 6)}),
}
# Values sent as URL-safe Base64 texts; the journal holds them decoded.
BASE64_KEYS = {"Contact", "Account", "UserDescription", "detail1", "Ext3"}
ENDPOINTS = {"3": "/cgi-bin/bugreport", "4": "/cgi-bin/bugreport", "5": "/cgi-bin/bugrptex"}


def rc4(key, data):
    s = list(range(256))
    j = 0
    for i in range(256):
        j = (j + s[i] + key[i % len(key)]) & 255
        s[i], s[j] = s[j], s[i]
    out = bytearray()
    i = j = 0
    for byte in data:
        i = (i + 1) & 255
        j = (j + s[i]) & 255
        s[i], s[j] = s[j], s[i]
        out.append(byte ^ s[(s[i] + s[j]) & 255])
    return bytes(out)


def url_base64(data):
    return urllib.parse.quote(base64.b64encode(data).decode(), safe="-_.!~*'()")


def url_unbase64(text):
    return base64.b64decode(urllib.parse.unquote_to_bytes(text), validate=True)


def check_record(text, path):
    """The pairs of a decrypted record, or raises ValueError with the reason."""
    pairs = []
    for part in text.split(b"&"):
        key, sep, value = part.partition(b"=")
        if not sep:
            raise ValueError("part-without-equals")
        pairs.append((key.decode("ascii"), value))
    keys = [k for k, _ in pairs]
    if keys != sorted(keys, key=lambda k: k.encode()) or len(set(keys)) != len(keys):
        raise ValueError("order")
    record = dict(pairs)
    cmd = record.get("Cmd", b"").decode()
    if cmd not in KEYS:
        raise ValueError("cmd")
    required, optional = KEYS[cmd]
    if not required <= set(keys) or not set(keys) <= required | optional:
        raise ValueError("keys")
    if ENDPOINTS[cmd] != path:
        raise ValueError("endpoint")
    return cmd, keys, record


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--dir", required=True, help="port, journal, stop and detail files")
    parser.add_argument("--cases", help="case file (JSON)")
    parser.add_argument("--key", default=DEFAULT_KEY, help="payload key")
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--idle-exit", type=float, default=60.0)
    args = parser.parse_args()
    folder = args.dir
    key = args.key.encode("ascii")
    session = Session(folder)
    counter = {"detail": 0}

    def case(cmd, name=None):
        if not args.cases or not os.path.exists(args.cases):
            return {}
        with open(args.cases) as f:
            return json.load(f).get(name or f"cmd{cmd}", {})

    def hold():
        stop_file = os.path.join(folder, "stop")
        while os.path.isdir(folder) and not os.path.exists(stop_file):
            time.sleep(0.1)

    class Handler(http.server.BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.0"

        def answer(self, body):
            self.send_response(200)
            self.send_header("Content-Type", "text/plain")
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)

        def do_POST(self):
            session.touch()
            path = urllib.parse.urlparse(self.path).path
            body = self.rfile.read(int(self.headers.get("Content-Length", "0")))
            fields = [("path", path), ("bytes", len(body)), ("time", f"{time.time():.3f}")]
            try:
                head, sep, data = body.partition(b"&Data=")
                if not sep or not head.startswith(b"Key="):
                    raise ValueError("body")
                fields.append(("key", head[4:].decode()))
                cmd, keys, record = check_record(rc4(key, url_unbase64(data.decode())), path)
            except (ValueError, UnicodeDecodeError) as error:
                session.journal(fields + [("reason", str(error) or "decode")], "reject")
                self.answer(b"")
                return
            fields.append(("keys", ",".join(keys)))
            # Each value as text; CrashInfo stays the Base64 it is sent as.
            for name in keys:
                if name == "detail2":
                    continue
                value = record[name]
                if name in BASE64_KEYS:
                    value = url_unbase64(value.decode())
                fields.append((name, value.decode("utf-8", "replace")))
            if "detail2" in record:
                package = url_unbase64(record["detail2"].decode())
                counter["detail"] += 1
                name = os.path.join(folder, f"detail2-{counter['detail']}.zip")
                with open(name, "wb") as out:
                    out.write(package)
                fields.append(("detail2_file", name))
                try:
                    with zipfile.ZipFile(io.BytesIO(package)) as archive:
                        bad = archive.testzip()
                        fields += [("zip_entries", ",".join(archive.namelist())),
                                   ("testzip", "ok" if bad is None else "bad:" + bad)]
                except zipfile.BadZipFile:
                    fields.append(("testzip", "not-a-zip"))
            session.journal([(k, " ".join(str(v).replace("\t", " ").splitlines()))
                             for k, v in fields],
                            f"cmd{cmd}")
            spec = case(cmd)
            reply = spec.get("reply", "ack")
            if reply == "silent":
                hold()
                return
            if reply == "trickle":
                self.trickle(float(spec.get("interval", 5)))
                return
            time.sleep(float(spec.get("delay", 0)))
            if reply == "huge":
                self.huge(int(spec.get("size", 1 << 30)), b"A")
            elif reply == "flood":
                self.flood()
            elif reply == "redirect":
                self.send_response(int(spec.get("status", 302)))
                self.send_header("Location", spec.get("location", "http://127.0.0.2:1/"))
                self.send_header("Content-Length", "0")
                self.end_headers()
            elif reply == "status":
                body = b"key=1&data=" + url_base64(rc4(key, b"nRet=0&Config=")).encode()
                self.send_response(int(spec.get("status", 500)))
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)
            elif reply == "empty" or cmd != "3":
                self.answer(b"")
            elif reply == "raw":
                self.answer(spec.get("raw", "").encode())
            else:
                inner = (f"nRet={spec.get('nRet', 0)}&Config=" +
                         url_base64(spec.get("config", "<Config/>").encode()))
                self.answer(b"key=1&data=" + url_base64(rc4(key, inner.encode())).encode())

        def do_GET(self):
            # The helper tool the report dialog may download, as the case file's "tool" says:
            # "file" serves the bytes of "path", "endless" sends without end and without a
            # length, "trickle" sends its header one byte every "interval" seconds, "flood" and
            # "redirect" as for the commands.
            session.touch()
            spec = case(None, "tool") if urllib.parse.urlparse(self.path).path == \
                "/site_media/ZIVovurerIzava.exe" else None
            session.journal([("path", self.path)], "get")
            if not spec:
                self.send_error(404)
                return
            reply = spec.get("reply", "file")
            if reply == "trickle":
                self.trickle(float(spec.get("interval", 5)))
                return
            if reply == "huge":
                self.huge(int(spec.get("size", 1 << 30)), b"M")
                return
            if reply == "flood":
                self.flood()
                return
            if reply == "redirect":
                self.send_response(int(spec.get("status", 302)))
                self.send_header("Location", spec.get("location", "http://127.0.0.2:1/"))
                self.send_header("Content-Length", "0")
                self.end_headers()
                return
            if reply == "endless":
                self.send_response(200)
                self.end_headers()
                block = b"M" * 65536
                sent = 0
                try:
                    while os.path.isdir(folder):
                        self.wfile.write(block)
                        sent += len(block)
                except OSError:
                    pass  # the client stopped reading
                session.journal([("bytes", sent)], "endless-end")
                return
            with open(spec["path"], "rb") as f:
                self.answer(f.read())

        def huge(self, size, byte):
            # Kept alive with its length, as an HTTP/1.1 server answers: a client that closes
            # the request before its end has the rest read for it.
            self.protocol_version = "HTTP/1.1"
            self.send_response(200)
            self.send_header("Content-Type", "text/plain")
            self.send_header("Content-Length", str(size))
            self.end_headers()
            block = byte * 65536
            try:
                while size > 0:
                    self.wfile.write(block[:size])
                    size -= len(block)
            except OSError:
                pass  # the client stopped reading

        def flood(self):
            # Header lines without end, as fast as the client takes them.
            self.wfile.write(b"HTTP/1.1 200 OK\r\n")
            lines = b"".join(b"X-Flood-%d: %s\r\n" % (n, b"f" * 100) for n in range(512))
            sent = 0
            try:
                while os.path.isdir(folder):
                    self.wfile.write(lines)
                    sent += len(lines)
            except OSError:
                pass  # the client hung up
            session.journal([("bytes", sent)], "flood-end")

        def trickle(self, interval):
            header = b"HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\nX-Slow: "
            stop_file = os.path.join(folder, "stop")
            sent = 0
            try:
                while os.path.isdir(folder) and not os.path.exists(stop_file):
                    self.wfile.write(header[sent:sent + 1] if sent < len(header) else b"x")
                    self.wfile.flush()
                    sent += 1
                    session.touch()
                    time.sleep(interval)
            except OSError:
                pass  # the client hung up
            session.journal([("bytes", sent)], "trickle-end")

        def log_message(self, *_):
            pass

    serve(session, Handler, args.port, args.idle_exit)


if __name__ == "__main__":
    main()
