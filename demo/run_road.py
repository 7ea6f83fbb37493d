#!/usr/bin/env python3
"""The dictionary road end to end, on the stand-ins: the README's main job and its CTest test.

Run inside scripts/with-wine.sh of a Winelib build tree whose programs are installed:

    scripts/with-wine.sh build/wine python3 demo/run_road.py --build build/wine

It lays out an install folder (PavokeUpdate.exe and the engine's LumoResource.dll beside it,
the business-library, converter-server and text-service stand-ins, pavoke_demo.exe) under the
work folder, points HKCU "Software\\Veltrix
\\Pavoke" "InstallPath" at it, makes dictionary archives and the back end's replies, starts the
back end and a download server on the loopback address, and runs PavokeUpdate twice through
pavoke_demo.exe. It then checks the journals, the dictionary folders, the stores and the
decoded log. After that road, the crash road: with the report-server stand-in on the address
crashdesk_64.exe is built with, PavokeUpdate crashes on the message of builds with test hooks,
and the road checks its exit code, what the server received and the reporter's files, and
prints the reporter's log, decoded. It prints a summary, and exits 1 when a road did not
complete. At the end it ends whatever still runs from its folder and puts InstallPath and the
text-service DLL back as they were.

Then the update road: the back end offers a newer program that asks to be shown, the about
window opens, a click through XTest on its update button downloads the installer stand-in
(PavokeSetup.exe) from the download server, which holds the transfer half-way for a while,
the window checks its MD5 and starts it with "/Silence", the installer reports success and the
close button ends the program two seconds later; a second run offers an installer with a wrong
MD5 (the failed state, nothing started), a third one an update that needs a reboot. Pictures
of the window in each state go to <build>/test-tmp/artefacts/demo_update_<state>.png.

Then the menu road (demo/menu_road.py): the input method's menu command opens the
configuration menu, and real presses open the settings window, flip its status-bar switch and
open the about window, with screenshots of the three among the same artefacts; the settings
window's report button opens its notice in front of it (demo_report_notice.png).
"""
import argparse
import hashlib
import io
import json
import os
import queue
import random
import re
import shutil
import subprocess
import sys
import threading
import time
import zipfile

from menu_road import menu_road, print_menu

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from screen_input import XTest, picture  # noqa: E402
REPORTER_LOG_SHOWN = 25
# The install folder as the installer lays it out: the program and every file it loads beside
# it (the engine's resource library among them), and the stand-ins it starts from there.
PROGRAMS = ["PavokeUpdate.exe", "LumoResource.dll", "kovar_business.dll", "pavoke_server.exe",
            "pavoke_demo.exe", "pavoke_tip.dll", "crashdesk_64.exe", "PavokeSetup.exe"]
NORMAL_INTERVAL = 3600
HOT_INTERVAL = 7200
DICT_DEL_DELAY_MS = 3000
# The update offer answers sub-command 13 and is delivered 10 s after the reply.
UPDATE_OFFER_DELAY_S = 10


def windows_path(unix_path):
    return "Z:" + os.path.abspath(unix_path).replace("/", "\\")


def end_programs_under(folder):
    """Ends every Wine process of this user whose program lies under `folder` (Wine shows a
    process's Windows command line as its Unix one) and waits for each to be gone; their
    program names."""
    prefix = windows_path(folder).lower() + "\\"
    ended = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/cmdline", "rb") as f:
                command = f.read().split(b"\0")[0].decode(errors="replace")
            if os.stat(f"/proc/{entry}").st_uid != os.getuid():
                continue
        except OSError:
            continue
        program = command.strip('"')
        if not program.lower().startswith(prefix):
            continue
        try:
            os.kill(int(entry), 9)
        except OSError:
            continue
        ended.append((int(entry), program.rsplit("\\", 1)[-1]))
    for pid, _ in ended:
        deadline = time.monotonic() + 10
        while os.path.exists(f"/proc/{pid}") and time.monotonic() < deadline:
            time.sleep(0.05)
    return [name for _, name in ended]


class Failure(Exception):
    pass


def say(text):
    print("-- " + text, flush=True)


# ---- fixtures ---------------------------------------------------------------------------

class Dictionary:
    """One listed dictionary: what the back end announces and what the download serves."""

    def __init__(self, name, version, type_id, files=None, archive=True, deleted=False,
                 dict_type="DictTypeCellDict", md5=None, compression_md5=None, file_name=None,
                 url=None, entries=None, served=True):
        self.name, self.version, self.type_id = name, version, type_id
        self.files = files or {}
        self.archive, self.deleted, self.dict_type = archive, deleted, dict_type
        self.payload = b""
        # Overrides of what the back end announces, as a hostile one would.
        self.md5, self.compression_md5, self.url = md5, compression_md5, url
        self.file_name = file_name
        # Archive entries written as they stand, in order, without folder entries.
        self.entries = entries
        self.served = served  # False: the download server answers 404

    def served_name(self):
        return self.file_name or f"{self.name}_{self.version}.{'zip' if self.archive else 'bin'}"

    def dictionary_md5(self):
        """MD5 of the file named after the dictionary, which the product checks."""
        data = self.files.get(f"{self.name}.dict", self.files.get(self.name, b""))
        return hashlib.md5(data).hexdigest()

    def make(self, www):
        """Writes the served file; returns its URL path."""
        if self.entries is not None:
            buffer = io.BytesIO()
            with zipfile.ZipFile(buffer, "w", zipfile.ZIP_DEFLATED) as archive:
                for path, data in self.entries:
                    archive.writestr(path, data)
            self.payload = buffer.getvalue()
            return self.write(www)
        if self.archive:
            buffer = io.BytesIO()
            with zipfile.ZipFile(buffer, "w", zipfile.ZIP_DEFLATED) as archive:
                # Folder entries before their files, as archivers write them: the product
                # creates folders only from such entries.
                folders = sorted({path.rsplit("/", 1)[0] + "/" for path in self.files if "/" in path})
                for folder in folders:
                    info = zipfile.ZipInfo(folder)
                    info.external_attr = (0o40755 << 16) | 0x10  # the directory attribute
                    archive.writestr(info, b"")
                for path, data in self.files.items():
                    archive.writestr(path, data)
            self.payload = buffer.getvalue()
        else:
            self.payload = next(iter(self.files.values()))
        return self.write(www)

    def write(self, www):
        self.payload_md5 = hashlib.md5(self.payload).hexdigest()
        if self.served:
            with open(os.path.join(www, "dict", self.served_name()), "wb") as out:
                out.write(self.payload)
        return "/dict/" + self.served_name()

    def text_item(self, base_url, url_path):
        md5 = self.md5 if self.md5 is not None else self.dictionary_md5()
        fields = [f"name: {text_string(self.name)}", f"version: {self.version}",
                  f"typeId: {self.type_id}", f"dictType: {self.dict_type}", f'md5: "{md5}"']
        if self.deleted:
            fields.append("del: true")
        else:
            full = [f'cdnUrl: "{self.url or base_url + url_path}"']
            if self.archive:
                archive_md5 = self.compression_md5 or self.payload_md5
                full += ["algorithm: CompressionAlgorithmZlib", f'compressionMd5: "{archive_md5}"']
            fields.append("full { " + " ".join(full) + " }")
        return " ".join(fields)


# What the converter-server stand-in reports as installed: (name, version, id).
INSTALLED = [("sys_phrase", 3, 11), ("cell_city", 2, 12), ("cell_old", 1, 13)]
INSTALLED_HOT = [("hot_words", 6, 31), ("hot_old", 2, 32)]

NORMAL_LIST = [
    # Newer than installed: downloaded and unpacked.
    Dictionary("sys_phrase", 4, 11, {"sys_phrase.dict": b"PVDICT sys_phrase v4\n" * 64,
                                     "readme.txt": b"system phrases, version 4\n"},
               dict_type="DictTypeGeneral"),
    # The installed version: kept, not downloaded.
    Dictionary("cell_city", 2, 12, {"cell_city.dict": b"PVDICT cell_city v2\n"}),
    # Not installed: downloaded as new.
    Dictionary("cell_food", 1, 14, {"cell_food.dict": b"PVDICT cell_food v1\n" * 32,
                                    "meta/cell_food.json": b'{"words": 32}\n'}),
    # Withdrawn: counted, never downloaded.
    Dictionary("cell_gone", 9, 15, {"cell_gone.dict": b"never served\n"}, deleted=True),
]
HOT_LIST = [
    Dictionary("hot_words", 7, 21, {"hot_words.dict": b"PVDICT hot_words v7\n" * 16,
                                    "extra/hot_words.idx": b"\x00\x01\x02\x03" * 8}),
    # Not an archive: the file is kept as downloaded, under the dictionary's name.
    Dictionary("hot_emoji", 3, 22, {"hot_emoji": b"PVDICT hot_emoji v3 (plain)\n"},
               archive=False),
]


class ZeroDictionary(Dictionary):
    """An archive of one entry of `size` bytes, written streamed (never held whole): zeros, or
    with `noise` bytes of fixed random data at the start of each MiB, which holds the archive to
    an ordinary ratio of its unpacked size (zeros alone pack a thousandfold)."""

    def __init__(self, name, version, type_id, size, noise=0):
        super().__init__(name, version, type_id)
        self.size = size
        self.noise = noise
        self.entry = f"{name}.dict"

    def make(self, www):
        path = os.path.join(www, "dict", self.served_name())
        content = hashlib.md5()
        chunk = bytes(1 << 20)
        if self.noise:
            chunk = random.Random(self.name).randbytes(self.noise) + chunk[self.noise:]
        with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as archive:
            info = zipfile.ZipInfo(self.entry)
            info.compress_type = zipfile.ZIP_DEFLATED
            info.file_size = self.size
            with archive.open(info, "w") as out:
                for _ in range(self.size // len(chunk)):
                    out.write(chunk)
                    content.update(chunk)
        archive_md5 = hashlib.md5()
        with open(path, "rb") as f:
            for block in iter(lambda: f.read(1 << 20), b""):
                archive_md5.update(block)
        self.payload_md5 = archive_md5.hexdigest()
        self.md5 = content.hexdigest()
        return "/dict/" + self.served_name()


MIB = 1 << 20
UNPACK_LIMIT = 512 * MIB  # the build's default limit of one archive
BIG_SIZE = 256 * MIB      # within the limit: unpacked while the hub is pinged
BOMB_SIZE = 1024 * MIB

# A hostile back end's list, against INSTALLED; (what the item tries, the item).
HOSTILE_NORMAL = [
    ("wrong digest", Dictionary("sys_phrase", 5, 11, {"sys_phrase.dict": b"tampered v5\n"},
                                md5="0" * 32, compression_md5="1" * 32)),
    ("installed name in upper case", Dictionary("SYS_PHRASE", 3, 11,
                                                {"sys_phrase.dict": b"alias of v3\n"})),
    ("trailing dot, unreachable", Dictionary("cell_city.", 2, 12, {"cell_city.dict": b"dot\n"},
                                             url="http://127.0.0.1:9/cell_city.zip")),
    ("trailing blank", Dictionary("sys_phrase ", 9, 11, {"sys_phrase.dict": b"blank\n"})),
    ("device name", Dictionary("CON.dict", 1, 16, {"CON.dict.dict": b"device\n"})),
    ("listed twice", Dictionary("cell_dup", 1, 17, {"cell_dup.dict": b"PVDICT cell_dup v1\n"})),
    ("listed twice", Dictionary("cell_dup", 1, 17, {"cell_dup.dict": b"PVDICT cell_dup v1\n"},
                                file_name="cell_dup_1_mirror.zip")),
    ("1 GiB of zeros", ZeroDictionary("cell_city", 3, 12, BOMB_SIZE)),
    ("zeros within the size limit, past the ratio", ZeroDictionary("cell_zero", 1, 23, BIG_SIZE)),
    ("large archive", ZeroDictionary("cell_big", 1, 18, BIG_SIZE, noise=32 << 10)),
    ("entry leaving the folder", Dictionary(
        "cell_bad", 1, 19, {"cell_bad.dict": b"PVDICT cell_bad\n"},
        entries=[("cell_bad.dict", b"PVDICT cell_bad\n"), ("extra.txt", b"x" * 100),
                 ("../escape.txt", b"escaped")])),
    ("404", Dictionary("cell_404", 1, 20, {"cell_404.dict": b"never\n"}, served=False)),
    ("empty body", Dictionary("cell_empty", 1, 21, {"cell_empty": b""}, archive=False)),
]
HOSTILE_HOT = [Dictionary("hot_words", 6, 21, {"hot_words.dict": b"same as installed\n"})]
# What the hostile list may add on disk; everything else under Dict\ stays as it was.
HOSTILE_INSTALLS = {("cell_dup", 1), ("cell_big", 1)}
HOSTILE_MERGED = {("sys_phrase", 3), ("cell_city", 2), ("cell_old", 1), ("cell_dup", 1),
                  ("cell_big", 1)}

UPDATE_OFFER = {
    "version_new": {"version_desc": "Pavoke 1.3", "version_joint": "1.3.0.0",
                    "FileVersionMSHigh": 1, "FileVersionMSLow": 3,
                    "FileVersionLSHigh": 0, "FileVersionLSLow": 0},
    "update_desc": "Faster candidates.", "md5": "0" * 32,
    "url": "http://127.0.0.1/setup/PavokeSetup.exe",
    "need_force_remind": False, "need_reboot": False,
}


def text_string(value):
    return '"' + value.replace("\\", "\\\\").replace('"', '\\"') + '"'


def encode(message, text):
    """Serialises a message of the update schema from its text form with protoc."""
    result = subprocess.run(
        ["protoc", f"--encode=pavoke.update.{message}",
         f"-Iprotocol={os.path.join(ROOT, 'ime', 'protocol')}", "protocol/update.proto"],
        input=text.encode(), capture_output=True, check=False)
    if result.returncode != 0:
        raise Failure(f"protoc --encode={message}: {result.stderr.decode().strip()}")
    return result.stdout


def decode(message, data):
    result = subprocess.run(
        ["protoc", f"--decode=pavoke.update.{message}",
         f"-Iprotocol={os.path.join(ROOT, 'ime', 'protocol')}", "protocol/update.proto"],
        input=data, capture_output=True, check=False)
    return result.stdout.decode() if result.returncode == 0 else ""


# ---- processes --------------------------------------------------------------------------

class Server:
    """A Python stand-in server on the loopback address, stopped through its stop file."""

    def __init__(self, script, folder, *extra):
        self.folder = folder
        os.makedirs(folder, exist_ok=True)
        self.process = subprocess.Popen(
            [sys.executable, script, "--dir", folder, "--idle-exit", "300", *extra],
            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        port_file = os.path.join(folder, "port")
        for _ in range(200):
            if os.path.exists(port_file):
                self.port = int(open(port_file).read())
                return
            time.sleep(0.05)
        raise Failure(f"{os.path.basename(script)} did not start")

    def stop(self):
        open(os.path.join(self.folder, "stop"), "w").close()
        try:
            self.process.wait(timeout=5)
        except subprocess.TimeoutExpired:
            self.process.kill()


class Demo:
    """pavoke_demo.exe in the install folder, run with Wine."""

    def __init__(self, install, env):
        self.exe = os.path.join(install, "pavoke_demo.exe")
        self.env = env

    def call(self, *args, check=True):
        result = subprocess.run(["wine", self.exe, *args], env=self.env, capture_output=True,
                                stdin=subprocess.DEVNULL, timeout=60, check=False)
        if check and result.returncode != 0:
            raise Failure(f"pavoke_demo.exe {' '.join(args)} failed: "
                          f"{result.stdout.decode()}{result.stderr.decode()}")
        return result.stdout.decode(errors="replace")

    def fields(self, *args):
        """Tab-separated lines of a command, keyed by their first field."""
        out = {}
        for line in self.call(*args).splitlines():
            parts = line.split("\t")
            if len(parts) > 1:
                out.setdefault(parts[0], []).append(parts[1:])
        return out


class ProgramRun:
    """One run of PavokeUpdate through `pavoke_demo.exe run` (or `crash`). Its lines are read
    as they come: the converter server the program starts keeps the output pipe open."""

    def __init__(self, demo, command="run"):
        self.process = subprocess.Popen(["wine", demo.exe, command], env=demo.env,
                                        stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        stderr=subprocess.DEVNULL)
        self.lines = queue.Queue()
        self.seen = []
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for raw in self.process.stdout:
            self.lines.put(raw.decode(errors="replace").rstrip("\n"))
        self.lines.put(None)

    def wait_for(self, first_field, timeout):
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            try:
                line = self.lines.get(timeout=max(0.0, end - time.monotonic()))
            except queue.Empty:
                break
            if line is None:
                break
            self.seen.append(line.split("\t"))
            if line.split("\t")[0] == first_field:
                return line.split("\t")
        return None

    def ping(self, ms):
        """Asks the driver to time the hub's answers for `ms`."""
        self.process.stdin.write(f"ping {ms}\n".encode())
        self.process.stdin.flush()

    def pongs(self, timeout):
        """The driver's answers to `ping`: (unix seconds, latency ms, answered)."""
        out = []
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            try:
                line = self.lines.get(timeout=max(0.0, end - time.monotonic()))
            except queue.Empty:
                break
            if line is None or line == "ping_done":
                break
            parts = line.split("\t")
            if parts[0] == "pong":
                out.append((int(parts[1]) / 1000, int(parts[2]) / 1000, len(parts) < 4))
            else:
                self.seen.append(parts)
        return out

    def field(self, name):
        """The fields after `name` of the driver's first line of that name."""
        for parts in self.seen:
            if parts[0] == name:
                return parts[1:]
        return None

    def end(self):
        """Asks the driver to end the program; the driver's exit code."""
        try:
            self.process.stdin.write(b"quit\n")
            self.process.stdin.close()
        except BrokenPipeError:
            pass
        self.wait_for("exit", 60)
        try:
            return self.process.wait(timeout=30)
        except subprocess.TimeoutExpired:
            self.process.kill()
            return -1


# ---- journals ---------------------------------------------------------------------------

def read_journal(path):
    """Lines of a stand-in journal: (event, {key: value}); a line may lack the event."""
    entries = []
    if not os.path.exists(path):
        return entries
    with open(path, encoding="utf-8", errors="replace") as f:
        for line in f:
            parts = line.rstrip("\n").split("\t")
            event = "" if "=" in parts[0] else parts.pop(0)
            entries.append((event, dict(p.split("=", 1) for p in parts if "=" in p)))
    return entries


def server_requests(path):
    """The converter-server stand-in's requests, in text form."""
    if not os.path.exists(path):
        return []
    with open(path, encoding="utf-8", errors="replace") as f:
        return [line[len("request "):].strip() for line in f if line.startswith("request ")]


def dict_list(request):
    return [(m.group(1), int(m.group(2)))
            for m in re.finditer(r'dict_list \{ name: "([^"]*)" version: (-?\d+)', request)]


def update_type(request):
    return "hot" if "update_type: UpdateTypeHot" in request else "normal"


# ---- the crash road ---------------------------------------------------------------------

# The report address crashdesk_64 is built with (PAVOKE_REPORT_SERVER_HOST).
REPORT_SERVER_PORT = 18090
ACCESS_VIOLATION = 0xC0000005
# The reporter releases the program before it sends the details.
REPORT_TIMEOUT_S = 90
REPORT_FILE = re.compile(r"PavokeUpdate[0-9a-f]*(\.txt|\.dmp|MidDump\.dmp|FullDump\.dmp|FMD5\.txt)")
# Shown in the summary beside the record's keys.
BRIEF_FIELDS = ("AppName", "AppVer", "ToolVer", "ModuleName", "ErrAdd", "ModBaseAddr",
                "CrashInfo", "UIN", "MID", "LCID", "OSID", "OSMajVer", "OSMinVer", "OSBuildNo",
                "Contact", "UserDescription")


def report_files(folder, since):
    """The report files of PavokeUpdate in the report folder written since `since`, by kind."""
    found = {}
    if os.path.isdir(folder):
        for name in sorted(os.listdir(folder)):
            match = REPORT_FILE.fullmatch(name)
            path = os.path.join(folder, name)
            if match and os.path.getmtime(path) >= since:
                found.setdefault(match.group(1), []).append(path)
    return found


class CrashRoad:
    """PavokeUpdate crashes on the test hooks' message: the installed crashdesk_64.exe writes
    the dumps and the text report, sends CMD3 and CMD4 to the report-server stand-in, and the
    program ends with its exception code. Mixed into Road, after its set-up."""

    def crash_run(self):
        say("crash road: PavokeUpdate crashes on request; crashdesk_64 reports it")
        folder = os.path.join(self.work, "report_server")
        cases = os.path.join(self.work, "report_cases.json")
        with open(cases, "w") as out:
            # Status 0: the server wants the details (CMD4).
            json.dump({"cmd3": {"reply": "ack", "nRet": 0, "config": "<Config/>"}}, out)
        try:
            self.report_server = Server(os.path.join(ROOT, "stand-ins", "report_server",
                                                     "report_server.py"),
                                        folder, "--port", str(REPORT_SERVER_PORT), "--cases", cases)
        except Failure:
            raise Failure(f"the report-server stand-in cannot listen on 127.0.0.1:"
                          f"{REPORT_SERVER_PORT} (another program holds the port)")
        self.report_journal = os.path.join(folder, "journal.txt")
        # File times have a second's grain on some file systems.
        self.crash_since = time.time() - 1
        run = ProgramRun(self.demo, "crash")
        run.wait_for("ready", 60)
        self.check(run.field("hub_window") == ["ok"], "crash run: PavokeUpdate started",
                   "hub window up, then the crash message posted")
        exit_line = run.wait_for("exit", 200) or []
        try:
            driver = run.process.wait(timeout=30)
        except subprocess.TimeoutExpired:
            run.process.kill()
            driver = -1
        code = int(exit_line[1][len("code="):]) if len(exit_line) > 1 and \
            exit_line[1].startswith("code=") else None
        self.crash_code = code
        self.check(code == ACCESS_VIOLATION and driver == 0,
                   "the crashed program ended with its exception code",
                   f"GetExitCodeProcess in pavoke_demo.exe: {code:#010x}" if code is not None else
                   f"no exit code: {run.seen}")

        # The details come after the release.
        deadline = time.monotonic() + REPORT_TIMEOUT_S
        while time.monotonic() < deadline and not self.own_details(read_journal(self.report_journal)):
            time.sleep(0.2)

    def own_details(self, journal):
        """The CMD4 messages of this crash. Reporters of tests in other build trees of this
        machine may send to the same port: this crash's details name the program of this
        install folder."""
        program = windows_path(os.path.join(self.install, "PavokeUpdate.exe"))
        return [f for e, f in journal if e == "cmd4" and program in f.get("detail1", "")]

    def check_crash(self):
        # Its summary carries the CrashInfo of its details.
        journal = read_journal(self.report_journal)
        cmd4 = self.own_details(journal)
        infos = {f.get("CrashInfo") for f in cmd4}
        cmd3 = [f for e, f in journal if e == "cmd3" and f.get("CrashInfo") in infos]
        self.foreign = sum(1 for e, _ in journal if e in ("cmd3", "cmd4")) - len(cmd3) - len(cmd4)
        rejected = [f.get("reason") for e, f in journal if e == "reject"]
        self.check(len(cmd3) == 1 and not rejected, "the report server received CMD3",
                   f"{len(cmd3)} of this crash" +
                   (f"; rejected: {rejected}" if rejected else "") +
                   (f"; {self.foreign} requests of other programs ignored" if self.foreign else ""))
        self.check(len(cmd4) == 1, "the report server received CMD4",
                   f"{len(cmd4)} of this crash")
        self.cmd3 = cmd3[0] if cmd3 else {}
        self.cmd4 = cmd4[0] if cmd4 else {}
        self.check(self.cmd3.get("AppName") == "PavokeTool" and self.cmd3.get("Cmd") == "3" and
                   self.cmd4.get("Cmd") == "4" and
                   all(self.cmd4.get(k) == self.cmd3.get(k) for k in
                       ("AppName", "AppVer", "ErrAdd", "ModBaseAddr", "ModuleName", "MID")),
                   "CMD3 and CMD4 name the program and the crash alike",
                   f"AppName {self.cmd3.get('AppName')}, AppVer {self.cmd3.get('AppVer')}, "
                   f"ErrAdd {self.cmd3.get('ErrAdd')}")

        files = report_files(self.reports, self.crash_since)
        self.crash_files = files
        texts = files.get(".txt", [])
        text = open(texts[0], "rb").read() if len(texts) == 1 else b""
        signature = re.search(rb"Crash Signature: ([0-9A-F]{32})$", text)
        self.check(text.startswith(b"\xef\xbb\xbf") and b"Type: EXCEPTION_ACCESS_VIOLATION" in text
                   and b"PavokeUpdate.exe" in text and signature,
                   "crashdesk_64 wrote the text report",
                   texts[0] if len(texts) == 1 else f"{len(texts)} text reports")
        self.crash_signature = signature.group(1).decode() if signature else None
        detail1 = self.cmd4.get("detail1", "")
        self.check(detail1 and "Type: EXCEPTION_ACCESS_VIOLATION" in detail1 and
                   self.crash_signature and self.crash_signature in detail1,
                   "CMD4 carried the text report (detail1)", f"{len(detail1)} characters")
        self.check(self.cmd4.get("testzip") == "ok" and self.cmd4.get("zip_entries") ==
                   "PavokeToolMidDump.dmp,PavokeTool.txt",
                   "CMD4 carried the mid dump and the text report (detail2)",
                   self.cmd4.get("zip_entries", "no package"))

        # The dumps, read by the reporter tests' own minidump reader and winedump.
        minis, mids = files.get(".dmp", []), files.get("MidDump.dmp", [])
        evidence = os.path.join(self.work, "crash-evidence")
        os.makedirs(evidence, exist_ok=True)
        detail = f"{len(minis)} mini and {len(mids)} mid dumps"
        ok = len(minis) == 1 and len(mids) == 1
        if ok:
            shutil.copy2(minis[0], os.path.join(evidence, "crasher.dmp"))
            shutil.copy2(mids[0], os.path.join(evidence, "MidDump.dmp"))
            open(os.path.join(evidence, "facts.txt"), "w").close()
            read = subprocess.run([sys.executable, os.path.join(ROOT, "reporter", "analysis",
                                                                "tests", "read_minidump.py"),
                                   evidence], capture_output=True, timeout=60, check=False)
            ok = read.returncode == 0
            detail = (read.stdout.decode(errors="replace").strip().replace("\n", "; ") if ok else
                      read.stderr.decode(errors="replace").strip().splitlines()[-1:])
        self.check(ok, "crashdesk_64 wrote the mini and mid dumps of the access violation", detail)

        # The reporter's own log, in its record format, read by the demo's reader of it.
        read = subprocess.run(["wine", self.demo.exe, "tlg", self.reporter_log], env=self.env,
                              capture_output=True, timeout=60, check=False)
        lines = read.stdout.decode(errors="replace").splitlines()
        self.reporter_records = read.stderr.decode(errors="replace").strip().splitlines()[-1:] or [""]
        self.reporter_records = self.reporter_records[0]
        if read.returncode == 0:
            self.reporter_lines = lines
        self.check(read.returncode == 0 and lines, "the reporter's log reads back",
                   self.reporter_records or f"cannot read {self.reporter_log}")

    def print_crash(self):
        print("The crash road:")
        if self.crash_code is not None:
            print(f"  PavokeUpdate ran from {self.install} and crashed on the test hooks' message;")
            print(f"  it ended with {self.crash_code:#010x} (EXCEPTION_ACCESS_VIOLATION).")
        if getattr(self, "foreign", 0):
            print(f"  ({self.foreign} requests of other programs on port {REPORT_SERVER_PORT} "
                  "were left out.)")
        for name, record in (("CMD3", getattr(self, "cmd3", {})), ("CMD4", getattr(self, "cmd4", {}))):
            if not record:
                continue
            print(f"  The report server (127.0.0.1:{REPORT_SERVER_PORT}) received {name} at "
                  f"{record.get('path')} ({record.get('bytes')} bytes), decoded:")
            print(f"    keys  {record.get('keys')}")
            shown = [f"{k}={record[k]}" for k in BRIEF_FIELDS if k in record]
            for at in range(0, len(shown), 4):
                print("    " + "  ".join(shown[at:at + 4]))
            if "detail1" in record:
                first = record["detail1"].lstrip("\ufeff").split("  ")[0][:60]
                print(f"    detail1  {len(record['detail1'])} characters of the text report "
                      f"(\"{first}...\")")
            if "zip_entries" in record:
                print(f"    detail2  {record['zip_entries']} (zip {record.get('testzip')})")
        print()
        print("Where the crash's files are:")
        print(f"  report folder    {self.reports_win}")
        print(f"                   = {self.reports}")
        for kind in (".txt", ".dmp", "MidDump.dmp", "FullDump.dmp", "FMD5.txt"):
            for path in getattr(self, "crash_files", {}).get(kind, []):
                print(f"                   {os.path.basename(path)} ({os.path.getsize(path)} bytes)")
        print(f"  reporter log     {self.reporter_log}")
        lines = getattr(self, "reporter_lines", None)
        if lines is None:
            print("                   (not read)")
        else:
            print(f"                   {self.reporter_records}; "
                  f"the last {min(len(lines), REPORTER_LOG_SHOWN)} lines, decoded:")
            for line in lines[-REPORTER_LOG_SHOWN:]:
                print(f"                   | {line[:150]}")
        print(f"  server journal   {self.report_journal}")
        if getattr(self, "cmd4", {}).get("detail2_file"):
            print(f"  detail2 package  {self.cmd4['detail2_file']}")
        if getattr(self, "crash_signature", None):
            print(f"  crash signature  {self.crash_signature}")


# ---- the road ---------------------------------------------------------------------------

# ---- the update road ------------------------------------------------------------------------

# Where the about window's buttons are, from its frame's top-left corner, at 96 DPI.
ABOUT_BUTTONS = {"update": (255, 234), "close": (480, 30), "reboot_later": (363, 234)}
SETUP_WAIT_MS = 3000


class UpdateRoad:
    """Runs of PavokeUpdate whose back end offers a program update (needs self.prepare())."""

    def update_offer(self, md5, need_reboot):
        offer = dict(UPDATE_OFFER)
        # The installed state shows "version_desc" and "version_joint" run together.
        offer["version_new"] = dict(offer["version_new"], version_desc="Pavoke ")
        offer.update({
            "need_force_remind": True, "need_reboot": need_reboot, "md5": md5,
            "url": f"http://127.0.0.1:{self.downloads.port}/PavokeSetup.exe",
            "update_desc": "候选词更快出现\n修复了若干问题\n新增了模糊拼音设置"})
        text = (f"features: {text_string(json.dumps({'win_config': json.dumps(offer)}))}"
                "\nsynckey: 4343")
        with open(os.path.join(self.work, "backend", "reply_13.bin"), "wb") as out:
            out.write(encode("GetKBFeaturesRsp", text))
        return offer

    def about(self, run):
        """The driver's "about" line: frame and shown|hidden, "none" or "gone"."""
        run.process.stdin.write(b"about\n")
        run.process.stdin.flush()
        line = run.wait_for("about", 10)
        if line is None:
            raise Failure("update road: the driver did not answer")
        return line[1:]

    def about_frame(self, run, timeout=40):
        """The about window's frame once it is shown, or None."""
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            line = self.about(run)
            if line[-1] == "shown":
                return [int(v) for v in line[:4]]
            time.sleep(0.2)
        return None

    def wait_about(self, run, what, timeout=20):
        """Until the driver says `what` ("none" or "gone"); the seconds it took."""
        start = time.monotonic()
        accepted = ("gone",) if what == "gone" else ("none", "gone")
        self.wait_until(f"about window {what}", lambda: self.about(run)[0] in accepted, timeout)
        return time.monotonic() - start

    def snap(self, run, state):
        """A picture of the window as it is now, the pointer away from it."""
        self.xtest.move(4, 4)
        # The window paints shortly after its state changes.
        time.sleep(0.7)
        frame = self.about_frame(run, timeout=5)
        if frame is None:
            raise Failure(f"update road: no about window to picture ({state})")
        path = os.path.join(self.artefacts, f"demo_update_{state}.png")
        picture(*frame, path)
        self.pictures.append(path)

    def press(self, frame, button):
        dx, dy = ABOUT_BUTTONS[button]
        self.xtest.click(frame[0] + dx, frame[1] + dy)

    def setup_lines(self):
        if not os.path.exists(self.setup_journal):
            return []
        with open(self.setup_journal, encoding="utf-8", errors="replace") as f:
            return [l.rstrip("\r\n").split("\t") for l in f if l.strip()]

    def wait_until(self, what, done, timeout):
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            if done():
                return True
            time.sleep(0.1)
        raise Failure(f"update road: {what} did not happen within {timeout} s")

    def update_start(self, label, md5, need_reboot, picture_name):
        self.offers.append(self.update_offer(md5, need_reboot))
        run = ProgramRun(self.demo)
        self.record_start(run, label)
        frame = self.about_frame(run)
        if not self.check(frame is not None, f"{label}: the offer opened the about window",
                          f"frame {frame}"):
            raise Failure(f"{label}: no about window")
        self.snap(run, picture_name)
        return run, frame

    def update_run(self):
        say("update run: the offer, the held download, the MD5, the silent installer")
        self.artefacts = os.path.join(self.build, "test-tmp", "artefacts")
        os.makedirs(self.artefacts, exist_ok=True)
        self.pictures, self.offers = [], []
        www = os.path.join(self.work, "www")
        served = os.path.join(www, "PavokeSetup.exe")
        shutil.copy2(os.path.join(self.install, "PavokeSetup.exe"), served)
        with open(served, "rb") as f:
            self.setup_md5 = hashlib.md5(f.read()).hexdigest()
        self.setup_size = os.path.getsize(served)
        self.setup_journal = os.path.join(self.work, "setup.journal")
        self.env["PAVOKE_SETUP_JOURNAL"] = windows_path(self.setup_journal)
        self.env["PAVOKE_SETUP_EXIT"] = "1690"
        self.env["PAVOKE_SETUP_WAIT_MS"] = str(SETUP_WAIT_MS)
        downloaded = os.path.join(self.data, "setup", "PavokeSetup.exe")
        if os.path.exists(downloaded):
            os.remove(downloaded)
        self.xtest = XTest()
        hold = os.path.join(self.downloads.folder, "hold")
        try:
            run, frame = self.update_start("update run", self.setup_md5, False, "offered")
            open(hold, "w").close()
            self.press(frame, "update")
            self.wait_until("the held download", lambda: any(
                e == "held" for e, _ in read_journal(self.download_journal)), 30)
            self.snap(run, "downloading")
            run.ping(1500)
            pongs = run.pongs(20)
            self.check(pongs and all(answered for _, _, answered in pongs),
                       "update run: the program answers while the transfer is held",
                       f"{len(pongs)} answers, slowest {max((p[1] for p in pongs), default=0):.1f} ms")
            os.remove(hold)
            self.wait_until("the installer's start", lambda: self.setup_lines(), 30)
            self.snap(run, "installing")
            self.wait_until("the installer's end",
                            lambda: any(l[0] == "exit" for l in self.setup_lines()), 30)
            self.snap(run, "installed")
            with open(downloaded, "rb") as f:
                data = f.read()
            self.downloaded = (len(data), hashlib.md5(data).hexdigest())
            self.press(frame, "close")
            closed = time.monotonic()
            self.wait_about(run, "none", 10)
            self.wait_about(run, "gone", 20)
            self.quit_after = time.monotonic() - closed
            code = run.end()
            exit_line = run.field("exit")
            self.check(exit_line is not None and "by itself" in exit_line and code == 0,
                       "update run: the program ended by itself after the close",
                       f"{self.quit_after:.1f} s after the click; "
                       + (" ".join(exit_line) if exit_line else "no exit line"))
            lines = self.setup_lines()
            self.installer = (lines[0][0], lines[-1][1] if lines[-1][0] == "exit" else "?")
            self.check(self.downloaded == (self.setup_size, self.setup_md5) and
                       self.installer[0].endswith(" /Silence") and self.installer[1] == "1690",
                       "update run: the installer was downloaded whole, checked and started silently",
                       f"{self.downloaded[0]} bytes, MD5 {self.downloaded[1]}")

            say("update run 2: an installer whose MD5 is not the offer's")
            os.remove(self.setup_journal)
            run, frame = self.update_start("wrong MD5 run", "0" * 32, False, "offered_wrong_md5")
            self.press(frame, "update")
            self.wait_until("the download", lambda: sum(
                1 for e, _ in read_journal(self.download_journal) if e == "get") >= 2, 30)
            self.snap(run, "download_failed")
            self.check(not self.setup_lines(), "wrong MD5 run: nothing was started")
            self.record_end(run, "wrong MD5 run")

            say("update run 3: an update that needs a reboot")
            run, frame = self.update_start("reboot run", self.setup_md5, True, "offered_reboot")
            self.press(frame, "update")
            self.wait_until("the installer's end",
                            lambda: any(l[0] == "exit" for l in self.setup_lines()), 30)
            self.snap(run, "reboot_needed")
            self.press(frame, "reboot_later")
            closed = time.monotonic()
            self.wait_about(run, "gone", 20)
            later = time.monotonic() - closed
            code = run.end()
            exit_line = run.field("exit")
            self.check(exit_line is not None and "by itself" in exit_line and code == 0,
                       "reboot run: \"稍后重启\" ended the program by itself",
                       f"{later:.1f} s after the click")
        finally:
            self.xtest.close()
            if os.path.exists(hold):
                os.remove(hold)

    def print_update(self):
        print("The update road:")
        for offer in self.offers:
            print(f"  offer {offer['version_new']['version_joint']} ({offer['version_new']['version_desc']})"
                  f" need_reboot={offer['need_reboot']} md5={offer['md5']}")
            print(f"        url {offer['url']}")
        if hasattr(self, "downloaded"):
            print(f"  downloaded {self.downloaded[0]} bytes, MD5 {self.downloaded[1]} "
                  f"(served {self.setup_size} bytes, MD5 {self.setup_md5})")
        if hasattr(self, "installer"):
            print(f"  installer command line: {self.installer[0]}")
            print(f"  installer exit code:    {self.installer[1]}")
        if hasattr(self, "quit_after"):
            print(f"  the program ended {self.quit_after:.1f} s after the close button")
        for path in getattr(self, "pictures", []):
            print(f"  picture {path}")


class Road(CrashRoad, UpdateRoad):
    normal_list = NORMAL_LIST
    hot_list = HOT_LIST

    def __init__(self, build, work):
        self.build = os.path.abspath(build)
        self.work = os.path.abspath(work)
        self.install = os.path.join(self.work, "install")
        self.results = []
        self.notes = {}

    def check(self, ok, what, detail=""):
        self.results.append((bool(ok), what, detail))
        return bool(ok)

    def prepare(self):
        bin_dir = os.path.join(self.build, "install", "bin")
        missing = [p for p in PROGRAMS if not os.path.exists(os.path.join(bin_dir, p))]
        if missing:
            raise Failure(f"not installed in {bin_dir}: {', '.join(missing)} (build and install first)")
        shutil.rmtree(self.work, ignore_errors=True)
        os.makedirs(self.install)
        for program in PROGRAMS:
            shutil.copy2(os.path.join(bin_dir, program), self.install)
        self.env = dict(os.environ)
        self.env.setdefault("WINEDEBUG", "-all")
        self.demo = Demo(self.install, self.env)

        paths = self.demo.fields("paths")
        self.profile = paths["profile"][0][1]
        self.data = paths["data"][0][1]
        self.tip_path = paths["tip"][0][1]
        self.profile_win = paths["profile"][0][0]
        self.dict_root = os.path.join(self.profile, "Dict")
        self.log_folder = os.path.join(self.data, "log")
        self.reports_win, self.reports = paths["reports"][0]
        self.reporter_log = paths["reporter_log"][0][1]

        # A clean slate for what the road shows: no dictionaries, due times or log lines of
        # earlier runs.
        shutil.rmtree(self.dict_root, ignore_errors=True)
        shutil.rmtree(self.log_folder, ignore_errors=True)
        qvkv = os.path.join(self.data, "QVKV")
        if os.path.isdir(qvkv):
            for name in os.listdir(qvkv):
                if name.startswith("PavokeUpdateDict"):
                    os.remove(os.path.join(qvkv, name))

        # What the end puts back.
        previous = self.demo.fields("install-path", "get")["install_path"][0][0]
        self.previous_install_path = None if previous == "absent" else previous
        self.previous_tip = None
        if os.path.exists(self.tip_path):
            self.previous_tip = os.path.join(self.work, "pavoke_tip.dll.previous")
            shutil.copy2(self.tip_path, self.previous_tip)
        self.saved = True

        self.demo.call("install-path", "set", windows_path(self.install))
        os.makedirs(os.path.dirname(self.tip_path), exist_ok=True)
        shutil.copy2(os.path.join(self.install, "pavoke_tip.dll"), self.tip_path)

        # The program would talk to whatever server holds the pipe.
        stopped = self.demo.call("stop-server", windows_path(os.path.join(self.install,
                                                                         "pavoke_server.exe")),
                                 check=False)
        if "stop_server\tok" not in stopped:
            raise Failure("a converter server of another folder serves the pipe: " + stopped.strip())

        with open(os.path.join(self.install, "pavoke_server.switches"), "w") as out:
            out.write("engine_version=2.4.0\ncell_dict_version=7\n")
            for name, version, ident in INSTALLED:
                out.write(f"dict={name},{version},{ident}\n")
            for name, version, ident in INSTALLED_HOT:
                out.write(f"hot_dict={name},{version},{ident}\n")

        www = os.path.join(self.work, "www")
        os.makedirs(os.path.join(www, "dict"))
        self.downloads = Server(os.path.join(ROOT, "stand-ins", "download_server",
                                             "download_server.py"),
                                os.path.join(self.work, "download_server"), "--root", www)
        base_url = f"http://127.0.0.1:{self.downloads.port}"
        backend_dir = os.path.join(self.work, "backend")
        os.makedirs(backend_dir)
        self.write_replies(backend_dir, www, base_url)
        self.backend = Server(os.path.join(ROOT, "stand-ins", "backend", "backend.py"),
                              backend_dir)
        say(f"install folder {self.install}; back end on 127.0.0.1:{self.backend.port}, "
            f"downloads on 127.0.0.1:{self.downloads.port}")

        self.business_journal = os.path.join(self.work, "business.journal")
        self.env["KOVAR_BUSINESS_JOURNAL"] = windows_path(self.business_journal)
        self.env["KOVAR_BUSINESS_ENDPOINT"] = f"127.0.0.1:{self.backend.port}"
        self.env["PAVOKE_TEST_DICT_DEL_DELAY_MS"] = str(DICT_DEL_DELAY_MS)
        self.server_journal = os.path.join(self.install, "pavoke_server.journal")
        self.backend_journal = os.path.join(backend_dir, "journal.txt")
        self.download_journal = os.path.join(self.downloads.folder, "journal.txt")

    def write_replies(self, backend_dir, www, base_url):
        def reply(items, field, interval):
            lines = [f"{field} {{ {d.text_item(base_url, d.make(www))} }}" for d in items]
            return "\n".join(lines + [f"interval: {interval}"])

        replies = {
            5: ("GetImeDictListConfigResp",
                reply(self.normal_list, "dictItemList", NORMAL_INTERVAL)),
            6: ("GetImeNewHotDictConfigResp", reply(self.hot_list, "dictItem", HOT_INTERVAL)),
            13: ("GetKBFeaturesRsp",
                 f"features: {text_string(json.dumps({'win_config': json.dumps(UPDATE_OFFER)}))}"
                 "\nsynckey: 4242"),
        }
        for sub, (message, text) in replies.items():
            with open(os.path.join(backend_dir, f"reply_{sub}.bin"), "wb") as out:
                out.write(encode(message, text))

    # -- run 1: the whole road --

    def first_run(self):
        say("first run: PavokeUpdate until DICT_UPDATE, DICT_DEL and the update offer")
        self.run1_start = time.time()
        run = ProgramRun(self.demo)
        self.record_start(run, "first run")
        deadline = time.monotonic() + 120
        offer_seen_at = None
        # When the first DICT_UPDATE and the first DICT_DEL showed up in the journal, and for
        # DICT_UPDATE the poll before, when it was not there yet: a slow poll (a loaded
        # machine) then widens the window instead of shrinking the measured gap.
        self.seen_update = self.seen_delete = None
        self.before_update = None
        last_poll = time.monotonic()
        while time.monotonic() < deadline:
            polled = time.monotonic()
            requests = server_requests(self.server_journal)
            updates = [r for r in requests if r.startswith("type: DICT_UPDATE")]
            deletes = [r for r in requests if r.startswith("type: DICT_DEL")]
            if updates and self.seen_update is None:
                self.seen_update = time.monotonic()
                self.before_update = last_poll
            if deletes and self.seen_delete is None:
                self.seen_delete = time.monotonic()
            last_poll = polled
            tasks = [f for e, f in read_journal(self.business_journal) if e == "task"]
            if offer_seen_at is None and any(f.get("sub") == "13" for f in tasks):
                offer_seen_at = time.monotonic()
            offer_due = (offer_seen_at is not None and
                         time.monotonic() - offer_seen_at > UPDATE_OFFER_DELAY_S + 2)
            if len(updates) >= 2 and len(deletes) >= 2 and offer_due:
                break
            time.sleep(0.2)
        self.record_end(run, "first run")
        self.run1_end = time.time()

    def record_start(self, run, label):
        ready = run.wait_for("ready", 60)
        second = run.field("second_instance")
        self.check(run.field("hub_window") is not None, f"{label}: PavokeUpdate started",
                   "hub window \"UtilWindow\" up")
        if second:
            values = dict(p.split("=", 1) for p in second if "=" in p)
            self.check(second[-1] == "ok", f"{label}: a second instance gave way",
                       f"it exited with {values.get('exit', '?')} after {values.get('ms', '?')} ms")
        if ready is None:
            raise Failure(f"{label}: the program did not come up: {run.seen}")

    def record_end(self, run, label):
        code = run.end()
        exit_line = run.field("exit")
        self.check(exit_line is not None and exit_line[-1] == "ok" and code == 0,
                   f"{label}: WM_QUIT to its thread ended the program",
                   exit_line[0].replace("code=", "exit code ") if exit_line else "no exit line")

    def check_first_run(self):
        tasks = [f for e, f in read_journal(self.business_journal) if e == "task"]
        by_sub = {}
        for t in tasks:
            by_sub.setdefault(t.get("sub"), []).append(t)
        events = [e for e, _ in read_journal(self.business_journal)]
        self.check("initialize" in events and "ready" in events,
                   "business library initialised and ready")
        self.run1_tasks = len(tasks)

        requests = server_requests(self.server_journal)
        self.run1_requests = len(requests)
        infos = [r for r in requests if r.startswith("type: GET_DICT_INFO")]
        self.check({update_type(r) for r in infos} == {"normal", "hot"},
                   "GET_DICT_INFO asked the converter server for both lists",
                   f"{len(infos)} requests")

        # The list requests carry what is installed.
        for sub, message, label, installed in ((5, "GetImeDictListConfigReq", "normal", INSTALLED),
                                               (6, "GetImeNewHotDictConfigReq", "hot",
                                                INSTALLED_HOT)):
            sent = by_sub.get(str(sub), [])
            text = decode(message, bytes.fromhex(sent[0].get("bytes", ""))) if sent else ""
            names = re.findall(r'name: "([^"]*)"', text)
            engine = re.findall(r'engineVersion: "([^"]*)"', text)
            self.check(len(sent) == 1 and sorted(names) == sorted(n for n, _, _ in installed),
                       f"{label} list request (task 4814/{sub}) sent",
                       f"clientDicts {', '.join(names)}; engineVersion {''.join(engine)}")
        self.check(len(by_sub.get("13", [])) == 1, "update query (task 4814/13) sent")
        answered = [f for _, f in read_journal(self.backend_journal)]
        self.check(sorted(f.get("sub") for f in answered) == ["13", "5", "6"],
                   "the back end answered the three tasks", self.backend_journal)

        gets = [f for e, f in read_journal(self.download_journal) if e == "get"]
        wanted = sorted(f"/dict/{d.name}_{d.version}.{'zip' if d.archive else 'bin'}"
                        for d in (NORMAL_LIST[0], NORMAL_LIST[2], *HOT_LIST))
        self.check(sorted(g.get("path") for g in gets) == wanted and
                   all(g.get("status") == "200" for g in gets),
                   "downloads of the newer and new dictionaries",
                   ", ".join(f"{g.get('path')} ({g.get('bytes')} bytes)" for g in gets))

        self.check_folders()

        updates = [(i, r) for i, r in enumerate(requests) if r.startswith("type: DICT_UPDATE")]
        merged = {update_type(r): dict_list(r) for _, r in updates}
        expected_normal = {("sys_phrase", 4), ("cell_city", 2), ("cell_food", 1), ("cell_old", 1)}
        self.check(len(updates) == 2 and set(merged.get("normal", [])) == expected_normal,
                   "DICT_UPDATE of the normal list with the merged list",
                   fmt_dicts(merged.get("normal", [])))
        expected_hot = {("hot_words", 7), ("hot_emoji", 3), ("hot_old", 2)}
        self.check(set(merged.get("hot", [])) == expected_hot,
                   "DICT_UPDATE of the hot list with the merged list",
                   fmt_dicts(merged.get("hot", [])))
        deletes = [i for i, r in enumerate(requests) if r.startswith("type: DICT_DEL")]
        gap = (self.seen_delete - self.before_update
               if self.seen_update is not None and self.seen_delete is not None else 0)
        # The longest gap the polls allow: an early DICT_DEL fails even so.
        self.check(len(deletes) == 2 and updates and min(deletes) > updates[-1][0] and
                   gap > DICT_DEL_DELAY_MS / 1000 - 0.5,
                   f"DICT_DEL followed each DICT_UPDATE after the delay ({DICT_DEL_DELAY_MS} ms)",
                   f"{len(deletes)} DICT_DEL, the first {gap:.1f} s after the first DICT_UPDATE")
        self.merged = merged

    def check_folders(self):
        found = []
        for d in (NORMAL_LIST[0], NORMAL_LIST[2], *HOT_LIST):
            folder = os.path.join(self.dict_root, d.name, str(d.version))
            wrong = []
            for path, data in d.files.items():
                target = os.path.join(folder, path)
                if not (os.path.isfile(target) and open(target, "rb").read() == data):
                    wrong.append(path)
                found.append(target)
            self.check(not wrong, f"{d.name} {d.version} " + ("unpacked" if d.archive else "stored"),
                       f"Dict\\{d.name}\\{d.version}\\ holds " +
                       ", ".join(p.replace("/", "\\") for p in d.files) +
                       (f"; wrong or missing: {', '.join(wrong)}" if wrong else ""))
        archives = []
        for folder, _, files in os.walk(self.dict_root):
            archives += [os.path.join(folder, f) for f in files if f.endswith(".zip")]
        self.check(not archives, "no archives left in the dictionary folders",
                   ", ".join(archives) or self.dict_root)
        untouched = [n for n in ("cell_city", "cell_gone") if os.path.exists(os.path.join(self.dict_root, n))]
        self.check(not untouched, "kept and withdrawn dictionaries were not downloaded",
                   ", ".join(untouched))
        self.dict_files = found

    def state(self):
        fields = self.demo.fields("state")
        due = {row[0]: (int(row[1]), row[2]) for row in fields.get("due", [])}
        return due, fields.get("tip_version", [["?"]])[0][0]

    def check_due(self, label):
        due, tip = self.state()
        normal, hot = due.get("NormalDictNextUpdateTime"), due.get("HotDictNextUpdateTime")
        ok_normal = (normal and normal[1] == "stored" and
                     self.run1_start + NORMAL_INTERVAL - 2 <= normal[0] <= self.run1_end + NORMAL_INTERVAL + 2)
        ok_hot = (hot and hot[1] == "stored" and
                  self.run1_start + HOT_INTERVAL - 2 <= hot[0] <= self.run1_end + HOT_INTERVAL + 2)
        self.check(ok_normal and ok_hot, f"{label}: the dictionary store holds the due times",
                   f"normal {when(normal)}, hot {when(hot)}")
        self.due = (normal, hot)
        self.tip_version = tip

    # -- run 2: a restart while nothing is due --

    def second_run(self):
        tasks_before = self.run1_tasks
        requests_before = len(server_requests(self.server_journal))
        say("second run: a restart while the lists are not due")
        run = ProgramRun(self.demo)
        self.record_start(run, "second run")
        deadline = time.monotonic() + 60
        while time.monotonic() < deadline:
            tasks = [f for e, f in read_journal(self.business_journal) if e == "task"]
            if any(t.get("sub") == "13" for t in tasks[tasks_before:]):
                break
            time.sleep(0.25)
        # Start() runs right after the update query: give it time to show what it would send.
        time.sleep(3)
        self.record_end(run, "second run")
        tasks = [f for e, f in read_journal(self.business_journal) if e == "task"][tasks_before:]
        subs = [t.get("sub") for t in tasks]
        requests = server_requests(self.server_journal)[requests_before:]
        self.check("13" in subs and "5" not in subs and "6" not in subs and
                   not any(r.startswith("type: GET_DICT_INFO") for r in requests),
                   "second run: no list request while the lists are not due",
                   f"tasks {', '.join('4814/' + s for s in subs) or 'none'}; "
                   f"{len(requests)} converter-server requests")

    def decode_log(self):
        """Decodes the log folder into decoded.log; the decoder's result and its lines."""
        say("decoding the log")
        out = subprocess.run(["wine", self.demo.exe, "log", self.log_folder,
                              os.path.join(ROOT, "tools", "dev-keys", "log_private_key.txt")],
                             env=self.env, capture_output=True, timeout=60, check=False)
        lines = out.stdout.decode(errors="replace").splitlines()
        with open(os.path.join(self.work, "decoded.log"), "w") as f:
            f.write("\n".join(lines) + "\n")
        return out, lines

    def check_log(self):
        out, lines = self.decode_log()
        faults = out.stderr.decode(errors="replace").strip()
        self.check(out.returncode == 0, "the log decodes with the development key",
                   f"{len(lines)} lines" + (f"; {faults[:200]}" if faults else ""))
        road = [
            ("request normal dict list", "normal list request"),
            ("request hot dict list", "hot list request"),
            ("normal dict list: 4 items", "normal reply"),
            ("hot dict list: 2 items", "hot reply"),
            ("unzip dict success", "unpacked"),
            ("DICT_UPDATE normal list with 4 dicts", "normal DICT_UPDATE"),
            ("DICT_UPDATE hot list with", "hot DICT_UPDATE"),
            ("update offer 1.3.0.0", "update offer"),
        ]
        missing = [label for text, label in road if not any(text in line for line in lines)]
        self.check(not missing, "the decoded log shows the road",
                   "missing: " + ", ".join(missing) if missing else
                   f"{len(road)} steps, in {sum(1 for l in lines if 'QV_PAVOKEDictUpdate' in l)} "
                   "lines of the dictionary updater")
        self.log_lines = [l for l in lines if any(text in l for text, _ in road)]

    def finish(self, cleanup):
        # The roads' presses leave the pointer where their windows were.
        try:
            pointer = XTest()
            pointer.rest()
            pointer.close()
        except OSError:
            pass
        for server in (getattr(self, "backend", None), getattr(self, "downloads", None),
                       getattr(self, "report_server", None)):
            if server:
                server.stop()
        if not hasattr(self, "demo"):
            return
        # The converter-server stand-in outlives the program, as the real one does.
        self.demo.call("stop-server", windows_path(os.path.join(self.install, "pavoke_server.exe")),
                       check=False)
        # The road owns what runs from its folder: nothing of it outlives the road (a server
        # not at the pipe, say, that stop-server cannot reach), so that no later test finds
        # the per-user pipe taken.
        self.left_running = end_programs_under(self.work)
        if self.left_running:
            say("ended what still ran from the road's folder: " + ", ".join(self.left_running))
        if not hasattr(self, "saved"):
            return
        # Other programs of the prefix (and tests) would start this folder's converter server.
        if self.previous_install_path:
            self.demo.call("install-path", "set", self.previous_install_path, check=False)
        else:
            self.demo.call("install-path", "delete", check=False)
        if self.previous_tip:
            shutil.copy2(self.previous_tip, self.tip_path)
        elif os.path.exists(self.tip_path):
            os.remove(self.tip_path)
        if cleanup:
            shutil.rmtree(self.dict_root, ignore_errors=True)

    def summary(self):
        failed = [r for r in self.results if not r[0]]
        print()
        roads = {"all": "Dictionary, update, menu and crash roads",
                 "dictionary": "Dictionary road", "update": "Update road", "menu": "Menu road",
                 "crash": "Crash road"}[self.roads]
        print(f"{roads} on the stand-ins: " + ("FAILED" if failed else "passed"))
        for ok, what, detail in self.results:
            print(f"  {'ok  ' if ok else 'FAIL'} {what}" + (f": {detail}" if detail else ""))
        print()
        if hasattr(self, "merged"):
            print("What happened:")
            print(f"  PavokeUpdate ran from {self.install}; InstallPath pointed there, where it")
            print("  started the converter-server stand-in (pavoke_server.exe).")
            print(f"  The back end (127.0.0.1:{self.backend.port}) listed {len(NORMAL_LIST)} normal and "
                  f"{len(HOT_LIST)} hot dictionaries; the download server "
                  f"(127.0.0.1:{self.downloads.port}) served 4.")
            print(f"  DICT_UPDATE normal: {fmt_dicts(self.merged.get('normal', []))}")
            print(f"  DICT_UPDATE hot:    {fmt_dicts(self.merged.get('hot', []))}")
            if hasattr(self, "due"):
                print(f"  Next list checks: normal {when(self.due[0])}, hot {when(self.due[1])}")
            if hasattr(self, "tip_version"):
                print(f"  Update offer 1.3.0.0 against the installed text service {self.tip_version}")
            print()
            print("Where the files are:")
            print(f"  dictionaries     {self.profile_win}\\Dict")
            print(f"                   = {self.dict_root}")
            for path in getattr(self, "dict_files", []):
                print(f"                   {os.path.relpath(path, self.dict_root)}")
            print(f"  stores           {os.path.join(self.data, 'QVKV')}")
            print(f"  log (encrypted)  {self.log_folder}")
            print(f"  log (decoded)    {os.path.join(self.work, 'decoded.log')}")
            print(f"  journals         {self.business_journal}")
            print(f"                   {self.server_journal}")
            print(f"                   {self.backend_journal}")
            print(f"                   {self.download_journal}")
        if getattr(self, "log_lines", None):
            print()
            print("The road in the decoded log:")
            for line in self.log_lines:
                print("  " + brief_log_line(line))
        if getattr(self, "offers", None):
            print()
            self.print_update()
        if hasattr(self, "menu"):
            print()
            print_menu(self)
        if hasattr(self, "crash_code"):
            print()
            self.print_crash()
        return not failed


# ---- the road against a hostile back end ---------------------------------------------------

PING_MS = 20000


def snapshot(root):
    """Every file under `root`: relative path -> (size, MD5 of the first MiB)."""
    out = {}
    for folder, _, files in os.walk(root):
        for name in files:
            path = os.path.join(folder, name)
            with open(path, "rb") as f:
                head = f.read(MIB)
            out[os.path.relpath(path, root)] = (os.path.getsize(path), hashlib.md5(head).hexdigest())
    return out


class UnpackWatcher(threading.Thread):
    """When the big dictionary file appeared and when its unpack and check were over (the file
    whole and the archive deleted), in Unix seconds."""

    def __init__(self, folder, file_name, size):
        super().__init__(daemon=True)
        self.file = os.path.join(folder, file_name)
        self.archive = os.path.join(folder, file_name.rsplit(".", 1)[0] + ".zip")
        self.size = size
        self.started = self.ended = None
        self.stop = False

    def run(self):
        while not self.stop and self.ended is None:
            try:
                size = os.path.getsize(self.file)
            except OSError:
                size = None
            if size is not None and self.started is None:
                self.started = time.time()
            if size == self.size and not os.path.exists(self.archive):
                self.ended = time.time()
            time.sleep(0.005)


class HostileRoad(Road):
    """One run of PavokeUpdate against a back end that lists tampered, aliasing, repeated and
    oversized dictionaries; checks that only the sound items change the disk."""

    normal_list = [d for _, d in HOSTILE_NORMAL]
    hot_list = HOSTILE_HOT

    def prepare(self):
        say("making the hostile list (a 1 GiB archive of zeros among it)")
        super().prepare()
        # The installed versions on disk, as the converter-server stand-in reports them.
        for name, version, _ in INSTALLED:
            folder = os.path.join(self.dict_root, name, str(version))
            os.makedirs(folder, exist_ok=True)
            with open(os.path.join(folder, f"{name}.dict"), "wb") as out:
                out.write(f"PVDICT {name} v{version} installed\n".encode())
        self.before = snapshot(self.dict_root)

    def first_run(self):
        say("hostile run: PavokeUpdate until the normal DICT_UPDATE, the hub pinged meanwhile")
        run = ProgramRun(self.demo)
        self.record_start(run, "hostile run")
        watcher = UnpackWatcher(os.path.join(self.dict_root, "cell_big", "1"), "cell_big.dict",
                                BIG_SIZE)
        watcher.start()
        run.ping(PING_MS)
        self.pongs = run.pongs(PING_MS / 1000 + 30)
        deadline = time.monotonic() + 60
        while time.monotonic() < deadline:
            if any(r.startswith("type: DICT_UPDATE") for r in server_requests(self.server_journal)):
                break
            time.sleep(0.2)
        # The hot list is up to date: no DICT_UPDATE of its own is due; give it a moment.
        time.sleep(1)
        watcher.stop = True
        self.unpack = (watcher.started, watcher.ended)
        self.record_end(run, "hostile run")

    def check_first_run(self):
        gets = [f for e, f in read_journal(self.download_journal) if e == "get"]
        fetched = [g.get("path") for g in gets]

        def count(*names):
            return sum(fetched.count("/dict/" + n) for n in names)

        items = dict((what, d) for what, d in HOSTILE_NORMAL)
        refused = [items[w].served_name() for w in ("installed name in upper case",
                                                    "trailing blank", "device name")]
        self.check(count(*refused) == 0, "aliasing, blank-ended and device names are not fetched",
                   ", ".join(refused))
        self.check(count("cell_dup_1.zip", "cell_dup_1_mirror.zip") == 1,
                   "an item listed twice is downloaded once", f"{len(fetched)} downloads in all")

        after = snapshot(self.dict_root)
        changed = sorted(p for p in set(self.before) | set(after)
                         if self.before.get(p) != after.get(p) and
                         tuple(p.split(os.sep)[:2]) not in
                         {(n, str(v)) for n, v in HOSTILE_INSTALLS})
        self.check(not changed, "the hostile items changed nothing on disk but the sound ones",
                   ", ".join(changed) or f"{len(self.before)} installed files as they were")
        folders = sorted(os.listdir(self.dict_root))
        expected_folders = sorted({n for n, _, _ in INSTALLED} | {n for n, _ in HOSTILE_INSTALLS})
        self.check(folders == expected_folders, "no folder of a failed or refused item is left",
                   "Dict\\ holds " + ", ".join(folders))
        for name in ("cell_city", "sys_phrase"):
            versions = sorted(os.listdir(os.path.join(self.dict_root, name)))
            self.check(len(versions) == 1, f"{name}: only the installed version is on disk",
                       ", ".join(versions))
        escaped = [os.path.join(folder, f) for base in (self.profile, self.work)
                   for folder, _, files in os.walk(base) for f in files if f == "escape.txt"]
        self.check(not escaped, "the entry leaving its folder wrote nothing",
                   ", ".join(escaped) or "no escape.txt")
        big = os.path.join(self.dict_root, "cell_big", "1", "cell_big.dict")
        self.check(os.path.exists(big) and os.path.getsize(big) == BIG_SIZE,
                   f"a {BIG_SIZE // MIB} MiB archive within the limit is unpacked", big)

        requests = server_requests(self.server_journal)
        updates = [r for r in requests if r.startswith("type: DICT_UPDATE")]
        merged = {update_type(r): dict_list(r) for r in updates}
        normal = merged.get("normal", [])
        self.check(len(updates) == 1 and sorted(normal) == sorted(HOSTILE_MERGED),
                   "the round completed with the installed versions kept", fmt_dicts(normal))
        self.merged = merged

        started, ended = self.unpack
        with open(os.path.join(self.work, "pings.txt"), "w") as f:
            f.write(f"unpack {started} {ended}\n")
            f.writelines(f"{t:.3f} {ms:.3f} {'ok' if ok else 'lost'}\n" for t, ms, ok in self.pongs)
        # A pong line carries the moment of the answer and the wait for it. A hub busy with the
        # archive answers no ping sent during the unpacking before the unpacking is done; how
        # long each answer took is the machine's load and only reported.
        during = [p for p in self.pongs
                  if started and ended and started <= p[0] - p[1] / 1000 and p[0] <= ended]
        latencies = sorted(p[1] for p in during)
        slowest = latencies[-1] if latencies else None
        p99 = latencies[len(latencies) * 99 // 100] if latencies else None
        lost = [p for p in self.pongs if not p[2]]
        self.check(len(during) >= 20 and not lost,
                   "the hub answered pings sent while an archive unpacked before it was done",
                   f"{len(during)} pings in {((ended or 0) - (started or 0)):.2f} s of unpacking "
                   f"and checking {BIG_SIZE // MIB} MiB, 99% within {p99} ms, slowest {slowest} ms; "
                   f"{len(self.pongs)} pings in all, slowest "
                   f"{max((p[1] for p in self.pongs), default=0)} ms")

    def check_log(self):
        _, lines = self.decode_log()
        road = [
            ("dict sys_phrase 5: archive md5 mismatch", "wrong digest"),
            ("dict cell_city. not downloaded: unsafe name", "trailing dot refused"),
            ("dict sys_phrase  not downloaded: unsafe name", "trailing blank refused"),
            ("dict CON.dict not downloaded: unsafe name", "device name refused"),
            ("dict cell_dup 1 listed again", "repeated item"),
            (f"archive larger than {UNPACK_LIMIT} bytes", "size limit"),
            ("invalid path: ../escape.txt", "entry named"),
            ("retCode:22", "HTTP failure code"),
            ("retCode:52", "empty body"),
            ("unzip dict success", "unpacked"),
        ]
        missing = [label for text, label in road if not any(text in line for line in lines)]
        sizes = [l for l in lines if "http download end  fileSize = " in l and
                 "fileSize = 0," not in l]
        self.check(not missing and sizes, "the decoded log says what happened",
                   "missing: " + ", ".join(missing) if missing else
                   f"{len(road)} lines found; {len(sizes)} download ends with their size")
        self.log_lines = [l for l in lines if any(text in l for text, _ in road)]

    def summary(self):
        failed = [r for r in self.results if not r[0]]
        print()
        print("Dictionary road against a hostile back end: " + ("FAILED" if failed else "passed"))
        for ok, what, detail in self.results:
            print(f"  {'ok  ' if ok else 'FAIL'} {what}" + (f": {detail}" if detail else ""))
        if getattr(self, "log_lines", None):
            print()
            print("In the decoded log:")
            for line in self.log_lines:
                print("  " + brief_log_line(line))
        return not failed


def brief_log_line(line):
    """"[I][date time][pid, tid][tag][file:line, function][text" as "time tag text"."""
    fields = line.split("][", 5)
    if len(fields) < 6:
        return line[:150]
    stamp = fields[1].split(" ")[-1]
    tag = fields[3].replace("QV_PAVOKE", "")
    text = fields[5]
    return f"{stamp} {tag:<11} {text if len(text) <= 110 else text[:107] + '...'}"


def fmt_dicts(items):
    return ", ".join(f"{n} {v}" for n, v in sorted(items)) or "(none)"


def when(due):
    if not due:
        return "absent"
    return time.strftime("%Y-%m-%d %H:%M:%S", time.localtime(due[0])) + \
        f" (in {due[0] - int(time.time())} s)"


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--build", default=os.path.join(ROOT, "build", "wine"))
    parser.add_argument("--work", help="work folder (default <build>/demo-road)")
    parser.add_argument("--cleanup", action="store_true",
                        help="also remove the dictionary folders at the end")
    parser.add_argument("--hostile", action="store_true",
                        help="run against a back end listing tampered and aliasing items")
    parser.add_argument("--road", choices=("all", "dictionary", "update", "menu", "crash"),
                        default="all",
                        help="the dictionary, update, menu and crash roads (all), or one of them")
    args = parser.parse_args()
    if "WINEPREFIX" not in os.environ:
        print("run_road.py: run it inside scripts/with-wine.sh <build dir>", file=sys.stderr)
        return 2
    kind = HostileRoad if args.hostile else Road
    road = kind(args.build, args.work or os.path.join(args.build, "demo-road"))
    road.roads = "dictionary" if args.hostile else args.road
    try:
        road.prepare()
        if road.roads in ("all", "dictionary"):
            road.first_run()
            road.check_first_run()
            if not args.hostile:
                road.check_due("after the first run")
                road.second_run()
                road.check_due("after a restart")
            road.check_log()
        if road.roads in ("all", "update"):
            road.update_run()
        if road.roads in ("all", "menu"):
            menu_road(road, ProgramRun, read_journal, UPDATE_OFFER_DELAY_S, encode(
                "GetKBFeaturesRsp",
                f"features: {text_string(json.dumps({'win_config': json.dumps(UPDATE_OFFER)}))}"
                "\nsynckey: 4242"))
        if road.roads in ("all", "crash"):
            road.crash_run()
            road.check_crash()
    except (Failure, subprocess.TimeoutExpired, OSError, KeyError, IndexError) as error:
        road.check(False, "the road ran to its end", str(error))
    finally:
        road.finish(args.cleanup)
    return 0 if road.summary() else 1


if __name__ == "__main__":
    sys.exit(main())
