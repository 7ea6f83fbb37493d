#!/usr/bin/env python3
"""Reads the dumps the reporter wrote of the crasher and checks what they carry.

  read_minidump.py <evidence folder>

The folder holds crasher.dmp (type 32), MidDump.dmp (2400) and facts.txt
(the crashing thread and the marked buffer of the crasher's range list, each line only when
known: a program without a range list has no mark; "word 4" for the dumps of the 32-bit
reporter, whose user streams have 4-byte words). Each dump is parsed
here and by winedump."""
import struct
import subprocess
import sys
from pathlib import Path

EXCEPTION_STREAM = 6
RANGE_TABLE, PROCESS_SUMMARY, GUI_COUNTS = 0x10FFF, 0x11000, 0x11001


def streams(data):
    signature, version, count, directory = struct.unpack_from("<IIII", data, 0)
    assert signature == 0x504D444D, "not a minidump"
    out = []
    for i in range(count):
        kind, size, rva = struct.unpack_from("<III", data, directory + 12 * i)
        assert rva + size <= len(data), f"stream {kind:#x} runs past the file"
        out.append((kind, data[rva:rva + size]))
    return out


def exception(body):
    thread, _ = struct.unpack_from("<II", body, 0)
    code, flags, record, address, params = struct.unpack_from("<IIQQI", body, 8)
    info = struct.unpack_from("<15Q", body, 8 + 32)
    return thread, code, address, params, info


def range_table(body, word):
    form = "<I" if word == 4 else "<Q"
    (count,) = struct.unpack_from(form, body, 0)
    assert len(body) == word + 2 * word * count, "range table length"
    pair = "<II" if word == 4 else "<QQ"
    return [struct.unpack_from(pair, body, word + 2 * word * i) for i in range(count)]


def check(path, facts, with_mark, program_ranges=False):
    word = facts.get("word", 8)
    data = path.read_bytes()
    found = streams(data)
    kinds = [k for k, _ in found]
    assert EXCEPTION_STREAM in kinds, "no exception stream"
    thread, code, address, params, info = exception(dict(found)[EXCEPTION_STREAM])
    assert thread == facts.get("thread", thread), f"thread {thread} != {facts['thread']}"
    assert code == 0xC0000005, f"code {code:#x}"
    user = [k for k in kinds if k >= 0x10000]
    assert user == [GUI_COUNTS, PROCESS_SUMMARY, RANGE_TABLE], [hex(k) for k in user]
    summary = dict(found)[PROCESS_SUMMARY]
    assert len(summary) == 14 * word and struct.unpack_from("<I", summary, 0)[0] == 14 * word
    assert len(dict(found)[GUI_COUNTS]) == 2 * word
    ranges = range_table(dict(found)[RANGE_TABLE], word)
    # The context's instruction pointer is the exception address of this access violation.
    # Addresses wrap at the reporter's word (a write to 0 gives a range below it).
    wrap = 1 << (8 * word)
    want = [((address - 256) % wrap, 512), ((info[1] - 512) % wrap, 1024)]
    if with_mark:
        want.append((facts["mark"], facts["mark_size"]))
    # Without a known mark the program's own ranges may follow the crash's.
    got = ranges[:len(want)] if program_ranges else ranges
    assert got == want, f"{path.name}: ranges {[(hex(a), s) for a, s in ranges]}"
    listing = subprocess.run(["winedump", "dump", str(path)], capture_output=True, text=True)
    assert listing.returncode == 0, f"winedump: {listing.stderr}"
    assert "Exception" in listing.stdout or "exception" in listing.stdout, "winedump saw no exception"
    print(f"{path.name}: {len(found)} streams, user {[hex(k) for k in user]}, "
          f"thread {thread}, code {code:#x}, ranges {[(hex(a), s) for a, s in ranges]}")


def main():
    folder = Path(sys.argv[1])
    facts = {}
    for line in (folder / "facts.txt").read_text().splitlines():
        key, *values = line.split()
        if key == "thread":
            facts["thread"] = int(values[0])
        elif key == "mark":
            facts["mark"], facts["mark_size"] = int(values[0]), int(values[1])
        elif key == "word":
            facts["word"] = int(values[0])
    check(folder / "crasher.dmp", facts, with_mark=False)
    check(folder / "MidDump.dmp", facts, with_mark="mark" in facts,
          program_ranges="mark" not in facts)


if __name__ == "__main__":
    main()
