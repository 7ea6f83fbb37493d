"""What the project's loopback stand-in servers share: the journal, the port file, and the
loop that ends on a stop file, when the folder goes, or after an idle time."""
import http.server
import os
import threading
import time


class Session:
    """State of one server run in `folder`: its journal and the time of the last request."""

    def __init__(self, folder):
        self.folder = folder
        self.last = time.monotonic()
        self._lock = threading.Lock()

    def touch(self):
        self.last = time.monotonic()

    def journal(self, fields, event=None):
        line = "\t".join(([event] if event else []) + [f"{k}={v}" for k, v in fields])
        with self._lock, open(os.path.join(self.folder, "journal.txt"), "a") as out:
            out.write(line + "\n")


def serve(session, handler, port, idle_exit):
    """Serves on 127.0.0.1 only; writes the port to <folder>/port once listening."""
    server = http.server.ThreadingHTTPServer(("127.0.0.1", port), handler)
    server.timeout = 0.2
    port_file = os.path.join(session.folder, "port")
    with open(port_file + ".tmp", "w") as out:
        out.write(str(server.server_address[1]))
    os.replace(port_file + ".tmp", port_file)
    stop_file = os.path.join(session.folder, "stop")
    while (os.path.isdir(session.folder) and not os.path.exists(stop_file)
           and time.monotonic() - session.last < idle_exit):
        server.handle_request()
    server.server_close()
    # The port is free again: a test waiting for the stop may hand a fixed port on.
    try:
        os.remove(port_file)
    except OSError:
        pass
