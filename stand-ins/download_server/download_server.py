#!/usr/bin/env python3
"""Stand-in of the download servers (dictionary archives), for the tests and the demo.

Serves the files of --root by GET (404 for anything else, and for paths that leave the
folder), and journals every request in <dir>/journal.txt as a line "get" followed by
tab-separated key=value fields.
While <dir>/hold exists, a transfer stops after the first half of its body and goes on once
the file is gone. Three paths stand for hostile servers, with bodies that never end until the
client goes away: /.endless (chunked), /.huge (a Content-Length of 10 GiB), /.sized/N (a
Content-Length of N) and /.unsized (no length: the body would end with the connection); a
query after them is ignored. /.silent sends its headers (a Content-Length of 1000) and then
nothing, journalling "silent" and, once the client has gone away, "gone". It listens on 127.0.0.1 only, writes its port to <dir>/port, and stops by
itself when
<dir>/stop appears or when no request came for --idle-exit seconds (or its folder is gone).
"""
import argparse
import http.server
import os
import select
import socket
import sys
import time
import urllib.parse

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from loopback_server import Session, serve  # noqa: E402


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--dir", required=True, help="port, journal and stop files")
    parser.add_argument("--root", required=True, help="the files served")
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--idle-exit", type=float, default=60.0)
    args = parser.parse_args()
    folder = args.dir
    root = os.path.realpath(args.root)
    session = Session(folder)

    def journal(event, fields):
        session.journal(fields, event)

    block = bytes(i % 251 for i in range(251 * 256))
    stop = os.path.join(folder, "stop")

    class Handler(http.server.BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.0"

        def endless(self, path, length):
            heads = {"/.endless": b"Transfer-Encoding: chunked\r\n",
                     "/.huge": b"Content-Length: %d\r\n" % (10 << 30),
                     "/.sized": b"Content-Length: %d\r\n" % length,
                     "/.unsized": b""}
            self.wfile.write(b"HTTP/1.1 200 OK\r\nConnection: close\r\n" + heads[path] + b"\r\n")
            chunked = path == "/.endless"
            sent = 0
            try:
                while os.path.isdir(folder) and not os.path.exists(stop):
                    self.wfile.write(b"%x\r\n" % len(block) + block + b"\r\n" if chunked
                                     else block)
                    sent += len(block)
                    session.touch()
            except OSError:
                pass
            self.close_connection = True
            journal("endless", [("path", path), ("bytes", sent)])

        def silent(self):
            self.wfile.write(b"HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Length: 1000\r\n\r\n")
            self.wfile.flush()
            journal("silent", [("path", "/.silent")])
            while os.path.isdir(folder) and not os.path.exists(stop):
                session.touch()
                readable, _, _ = select.select([self.connection], [], [], 0.1)
                try:
                    if readable and not self.connection.recv(1, socket.MSG_PEEK):
                        break
                except OSError:
                    break
            self.close_connection = True
            journal("gone", [("path", "/.silent")])

        def do_GET(self):
            session.touch()
            path = urllib.parse.unquote(urllib.parse.urlparse(self.path).path)
            if path == "/.silent":
                self.silent()
                return
            sized = path.startswith("/.sized/") and path[8:].isdigit()
            if path in ("/.endless", "/.huge", "/.unsized") or sized:
                journal("get", [("path", path), ("status", 200), ("bytes", "endless")])
                self.endless("/.sized" if sized else path, int(path[8:]) if sized else 0)
                return
            target = os.path.realpath(os.path.join(root, path.lstrip("/")))
            inside = target.startswith(root + os.sep)
            if not inside or not os.path.isfile(target):
                journal("get", [("path", path), ("status", 404), ("bytes", 0)])
                self.send_response(404)
                self.send_header("Content-Length", "0")
                self.end_headers()
                return
            with open(target, "rb") as f:
                data = f.read()
            self.send_response(200)
            self.send_header("Content-Type", "application/zip")
            self.send_header("Content-Length", str(len(data)))
            self.end_headers()
            hold = os.path.join(folder, "hold")
            if os.path.exists(hold):
                half = len(data) // 2
                self.wfile.write(data[:half])
                self.wfile.flush()
                journal("held", [("path", path), ("bytes", half)])
                while os.path.exists(hold) and os.path.isdir(folder):
                    session.touch()
                    time.sleep(0.05)
                data = data[half:]
                journal("resumed", [("path", path)])
            self.wfile.write(data)
            journal("get", [("path", path), ("status", 200), ("bytes", len(data))])

        def log_message(self, *unused):
            pass

    serve(session, Handler, args.port, args.idle_exit)


if __name__ == "__main__":
    main()
