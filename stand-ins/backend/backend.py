#!/usr/bin/env python3
"""Stand-in of the maker's back end, for the tests and the demo.

Answers the business library's network tasks (POST /task?command=4814&sub=N&context=C) with
the canned, serialised reply in <dir>/reply_<N>.bin (404 when there is none), and journals
every request in <dir>/journal.txt as tab-separated fields. It listens on 127.0.0.1 only,
writes its port to <dir>/port, and stops by itself when <dir>/stop appears or when no request
came for --idle-exit seconds (or its folder is gone).
"""
import argparse
import http.server
import os
import sys
import urllib.parse

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from loopback_server import Session, serve  # noqa: E402


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--dir", required=True)
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--idle-exit", type=float, default=60.0)
    args = parser.parse_args()
    folder = args.dir
    session = Session(folder)
    journal = session.journal

    class Handler(http.server.BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.0"

        def do_POST(self):
            session.touch()
            url = urllib.parse.urlparse(self.path)
            query = urllib.parse.parse_qs(url.query)
            length = int(self.headers.get("Content-Length", "0"))
            body = self.rfile.read(length) if length > 0 else b""
            sub = query.get("sub", [""])[0]
            journal([("path", url.path), ("command", query.get("command", [""])[0]),
                     ("sub", sub), ("context", query.get("context", [""])[0]),
                     ("length", len(body)), ("bytes", body.hex())])
            reply = os.path.join(folder, f"reply_{sub}.bin") if sub.isdigit() else ""
            if url.path != "/task" or not reply or not os.path.isfile(reply):
                self.send_response(404)
                self.send_header("Content-Length", "0")
                self.end_headers()
                return
            with open(reply, "rb") as f:
                data = f.read()
            self.send_response(200)
            self.send_header("Content-Type", "application/octet-stream")
            self.send_header("Content-Length", str(len(data)))
            self.end_headers()
            self.wfile.write(data)

        def log_message(self, *unused):
            pass

    serve(session, Handler, args.port, args.idle_exit)


if __name__ == "__main__":
    main()
