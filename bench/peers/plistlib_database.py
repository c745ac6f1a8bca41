"""The peer of the database benchmark: Python's plistlib reading and writing the same database file.

Usage: plistlib_database.py FILE REPETITIONS
Prints "load <median seconds of plistlib.load of FILE>" and "dumps <median seconds of plistlib.dumps of
the loaded value, in the file's own format>". Only those calls are timed.
"""

import plistlib
import statistics
import sys
import time


def main():
    path, repetitions = sys.argv[1], int(sys.argv[2])
    with open(path, "rb") as file:
        header = file.read(8)
    fmt = plistlib.FMT_BINARY if header == b"bplist00" else plistlib.FMT_XML

    loads, dumps, value = [], [], None
    for _ in range(repetitions):
        with open(path, "rb") as file:
            start = time.perf_counter()
            value = plistlib.load(file)
            loads.append(time.perf_counter() - start)
    for _ in range(repetitions):
        start = time.perf_counter()
        plistlib.dumps(value, fmt=fmt)
        dumps.append(time.perf_counter() - start)
    print("load", statistics.median(loads), flush=True)
    print("dumps", statistics.median(dumps), flush=True)


if __name__ == "__main__":
    main()
