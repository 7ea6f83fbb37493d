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
import threading
import time
import urllib.parse


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--dir", required=True)
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--idle-exit", type=float, default=60.0)
    args = parser.parse_args()
    folder = args.dir
    state = {"last": time.monotonic()}
    lock = threading.Lock()

    def journal(fields):
        with lock, open(os.path.join(folder, "journal.txt"), "a") as out:
            out.write("\t".join(f"{k}={v}" for k, v in fields) + "\n")

    class Handler(http.server.BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.0"

        def do_POST(self):
            state["last"] = time.monotonic()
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

    server = http.server.ThreadingHTTPServer(("127.0.0.1", args.port), Handler)
    server.timeout = 0.2
    port_file = os.path.join(folder, "port")
    with open(port_file + ".tmp", "w") as out:
        out.write(str(server.server_address[1]))
    os.replace(port_file + ".tmp", port_file)
    stop_file = os.path.join(folder, "stop")
    while (os.path.isdir(folder) and not os.path.exists(stop_file)
           and time.monotonic() - state["last"] < args.idle_exit):
        server.handle_request()
    server.server_close()


if __name__ == "__main__":
    main()
