"""The peer of the database benchmark: Python's plistlib reading and writing the same database file.

Usage: plistlib_database.py FILE OUT
Prints "load <seconds of plistlib.load of FILE>" and "dump <seconds of plistlib.dump of the loaded value
into the file OUT, in FILE's own format, the file closed>". Only those calls are timed; the benchmark runs
this once between each two of its own runs and keeps the best of each.
"""

import plistlib
import sys
import time


def main():
    path, out = sys.argv[1], sys.argv[2]
    with open(path, "rb") as file:
        header = file.read(8)
    fmt = plistlib.FMT_BINARY if header == b"bplist00" else plistlib.FMT_XML

    with open(path, "rb") as file:
        start = time.perf_counter()
        value = plistlib.load(file)
        load = time.perf_counter() - start
    start = time.perf_counter()
    with open(out, "wb") as file:
        plistlib.dump(value, file, fmt=fmt)
    dump = time.perf_counter() - start
    print("load", load, flush=True)
    print("dump", dump, flush=True)


if __name__ == "__main__":
    main()
