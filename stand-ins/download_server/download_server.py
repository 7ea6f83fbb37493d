#!/usr/bin/env python3
"""Stand-in of the download servers (dictionary archives), for the tests and the demo.

Serves the files of --root by GET (404 for anything else, and for paths that leave the
folder), and journals every request in <dir>/journal.txt as a line "get" followed by
tab-separated key=value fields.
It listens on 127.0.0.1 only, writes its port to <dir>/port, and stops by itself when
<dir>/stop appears or when no request came for --idle-exit seconds (or its folder is gone).
"""
import argparse
import http.server
import os
import threading
import time
import urllib.parse


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--dir", required=True, help="port, journal and stop files")
    parser.add_argument("--root", required=True, help="the files served")
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--idle-exit", type=float, default=60.0)
    args = parser.parse_args()
    folder = args.dir
    root = os.path.realpath(args.root)
    state = {"last": time.monotonic()}
    lock = threading.Lock()

    def journal(event, fields):
        with lock, open(os.path.join(folder, "journal.txt"), "a") as out:
            out.write("\t".join([event] + [f"{k}={v}" for k, v in fields]) + "\n")

    class Handler(http.server.BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.0"

        def do_GET(self):
            state["last"] = time.monotonic()
            path = urllib.parse.unquote(urllib.parse.urlparse(self.path).path)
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
            self.wfile.write(data)
            journal("get", [("path", path), ("status", 200), ("bytes", len(data))])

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
