#!/usr/bin/env python3
"""Loopback HTTP and HTTPS server for the HTTP client's tests and benchmark.

Usage: loopback_server.py DIR
Makes a test CA, a server certificate for "localhost" signed by it and an unrelated second
CA in DIR (with the openssl command line), serves plain HTTP on 127.0.0.1 and HTTPS with
that certificate, and then writes DIR/ports.json {"http": port, "https": port}. Ports are
chosen free by the system. The server ends on SIGTERM, when its parent goes away, or after
MAX_SECONDS.

Routes (GET unless noted; a leading /qvsns/TOKEN is skipped, and queries are ignored):
  /bytes/N          N bytes of the pattern byte(i) = i % 251, with Content-Length
  /chunks/N         the same N bytes, chunked, in 16 pieces with short pauses
  /status/CODE      that status; a body "status CODE" except for 204 and 304
  /redirect?to=URL  302 to URL
  /loop/K           302 to /loop/K+1, for ever
  /stall            200 with Content-Length 1000, 10 bytes, then silence
  /short/N          Content-Length N, N/2 bytes, then the connection closes
  /headers          the request's header lines as the body
  /endless          200, chunked, pattern bytes until the client goes away
  /huge             200 with Content-Length 10 GiB, pattern bytes until the client goes away
  /unsized          200 with neither length nor chunks (the body ends with the connection),
                    pattern bytes until the client goes away
  POST /echo        the request body as the body
  POST /headers     the request's header lines as the body
  POST /status/CODE that status with a body
  POST /stall       as GET /stall
"""

import http.server
import json
import os
import signal
import socketserver
import ssl
import subprocess
import sys
import threading
import time
import urllib.parse

MAX_SECONDS = 300
PATTERN = bytes(i % 251 for i in range(251 * 4096))  # whole periods, so slices line up
stop_event = threading.Event()


def pattern_bytes(offset, count):
    start = offset % 251
    out = bytearray()
    while count > 0:
        piece = PATTERN[start:start + count]
        out += piece
        count -= len(piece)
        start = 0
    return bytes(out)


def route(path):
    parts = path.strip("/").split("/")
    return parts[2:] if parts[0] == "qvsns" and len(parts) > 2 else parts


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, fmt, *args):
        pass

    def send_body(self, code, body, content_type="application/octet-stream"):
        self.send_response(code)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def send_pattern(self, size):
        self.send_response(200)
        self.send_header("Content-Length", str(size))
        self.end_headers()
        sent = 0
        block = 1 << 20
        while sent < size:
            n = min(block, size - sent)
            self.wfile.write(pattern_bytes(sent, n))
            sent += n

    def stall(self):
        self.send_response(200)
        self.send_header("Content-Length", "1000")
        self.end_headers()
        self.wfile.write(pattern_bytes(0, 10))
        self.wfile.flush()
        stop_event.wait(60)
        self.close_connection = True

    def send_endless(self, chunked):
        block = pattern_bytes(0, 251 * 256)
        try:
            while not stop_event.is_set():
                if chunked:
                    self.wfile.write(b"%x\r\n" % len(block) + block + b"\r\n")
                else:
                    self.wfile.write(block)
        except (BrokenPipeError, ConnectionResetError, ssl.SSLError, OSError):
            pass
        self.close_connection = True

    def do_GET(self):
        url = urllib.parse.urlsplit(self.path)
        parts = route(url.path)
        head = parts[0]
        if head == "bytes":
            self.send_pattern(int(parts[1]))
        elif head == "chunks":
            size = int(parts[1])
            self.send_response(200)
            self.send_header("Transfer-Encoding", "chunked")
            self.end_headers()
            piece = max(1, (size + 15) // 16)
            sent = 0
            while sent < size:
                n = min(piece, size - sent)
                self.wfile.write(b"%x\r\n" % n + pattern_bytes(sent, n) + b"\r\n")
                self.wfile.flush()
                sent += n
                time.sleep(0.02)
            self.wfile.write(b"0\r\n\r\n")
        elif head == "status":
            code = int(parts[1])
            if code in (204, 304):
                self.send_response(code)
                self.end_headers()
            else:
                self.send_body(code, b"status %d" % code)
        elif head == "redirect":
            target = urllib.parse.parse_qs(url.query)["to"][0]
            self.send_response(302)
            self.send_header("Location", target)
            self.send_header("Content-Length", "0")
            self.end_headers()
        elif head == "loop":
            self.send_response(302)
            self.send_header("Location", "/loop/%d" % (int(parts[1]) + 1))
            self.send_header("Content-Length", "0")
            self.end_headers()
        elif head == "stall":
            self.stall()
        elif head == "short":
            size = int(parts[1])
            self.send_response(200)
            self.send_header("Content-Length", str(size))
            self.end_headers()
            self.wfile.write(pattern_bytes(0, size // 2))
            self.wfile.flush()
            self.close_connection = True
        elif head == "headers":
            self.send_body(200, bytes(self.headers), "text/plain")
        elif head == "endless":
            self.send_response(200)
            self.send_header("Transfer-Encoding", "chunked")
            self.end_headers()
            self.send_endless(True)
        elif head == "huge":
            self.send_response(200)
            self.send_header("Content-Length", str(10 << 30))
            self.end_headers()
            self.send_endless(False)
        elif head == "unsized":
            self.send_response(200)
            self.send_header("Connection", "close")
            self.end_headers()
            self.send_endless(False)
        else:
            self.send_body(404, b"no such route")

    def do_POST(self):
        length = int(self.headers.get("Content-Length", "0"))
        body = self.rfile.read(length)
        parts = route(urllib.parse.urlsplit(self.path).path)
        if parts[0] == "echo":
            self.send_body(200, body)
        elif parts[0] == "headers":
            self.send_body(200, bytes(self.headers), "text/plain")
        elif parts[0] == "stall":
            self.stall()
        elif parts[0] == "status":
            self.send_body(int(parts[1]), b"status " + parts[1].encode())
        else:
            self.send_body(404, b"no such route")


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    allow_reuse_address = True


def openssl(*args, cwd):
    subprocess.run(["openssl", *args], cwd=cwd, check=True, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)


def make_ca(cwd, name, cn):
    openssl("req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
            "-nodes", "-keyout", name + ".key", "-out", name + ".pem", "-days", "2",
            "-subj", "/CN=" + cn, "-addext", "basicConstraints=critical,CA:TRUE",
            "-addext", "keyUsage=critical,keyCertSign,cRLSign", cwd=cwd)


def make_certificates(cwd):
    make_ca(cwd, "ca", "Pavoke Loopback Test CA")
    make_ca(cwd, "other-ca", "Unrelated Test CA")
    with open(os.path.join(cwd, "server.ext"), "w") as ext:
        ext.write("subjectAltName=DNS:localhost\nbasicConstraints=CA:FALSE\n"
                  "extendedKeyUsage=serverAuth\n")
    openssl("req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
            "-keyout", "server.key", "-out", "server.csr", "-subj", "/CN=localhost", cwd=cwd)
    openssl("x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key",
            "-CAcreateserial", "-out", "server.pem", "-days", "2", "-extfile", "server.ext",
            cwd=cwd)


def watchdog(parent):
    deadline = time.monotonic() + MAX_SECONDS
    while not stop_event.is_set():
        if os.getppid() != parent or time.monotonic() > deadline:
            stop_event.set()
            break
        time.sleep(0.2)
    os.kill(os.getpid(), signal.SIGTERM)


def main():
    folder = sys.argv[1]
    make_certificates(folder)
    plain = Server(("127.0.0.1", 0), Handler)
    secure = Server(("127.0.0.1", 0), Handler)
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(os.path.join(folder, "server.pem"), os.path.join(folder, "server.key"))
    secure.socket = context.wrap_socket(secure.socket, server_side=True)
    for server in (plain, secure):
        threading.Thread(target=server.serve_forever, daemon=True).start()

    def on_term(signum, frame):
        stop_event.set()
        sys.exit(0)

    signal.signal(signal.SIGTERM, on_term)
    threading.Thread(target=watchdog, args=(os.getppid(),), daemon=True).start()
    ports = {"http": plain.server_address[1], "https": secure.server_address[1]}
    temp = os.path.join(folder, "ports.json.tmp")
    with open(temp, "w") as out:
        json.dump(ports, out)
    os.rename(temp, os.path.join(folder, "ports.json"))
    while not stop_event.is_set():
        stop_event.wait(1)


if __name__ == "__main__":
    main()
