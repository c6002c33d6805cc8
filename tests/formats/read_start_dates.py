#!/usr/bin/python3
"""The date at which python-can has a trace begin: the date of an ASC file's header, the
start time of a BLF file. python-can 4.1 reads no start of a TRC file; its ";$STARTTIME"
is read as later versions of python-can read it: days since 30.12.1899, UTC. Local dates
follow the zone TZ names.
Usage: read_start_dates.py FILE...   Prints seconds since 1970 for each file, one a line."""

import datetime
import sys

import can


def asc_start(path):
    reader = can.ASCReader(path, relative_timestamp=False)
    next(iter(reader))   # the header is read with the first frame
    start = reader.start_time
    reader.stop()
    return start


def blf_start(path):
    reader = can.BLFReader(path)
    start = reader.start_timestamp
    reader.stop()
    return start


def trc_start(path):
    with open(path, encoding="latin-1") as trace:
        for line in trace:
            if line.startswith(";$STARTTIME="):
                days = float(line.split("=", 1)[1])
                return (datetime.datetime(1899, 12, 30, tzinfo=datetime.timezone.utc)
                        + datetime.timedelta(days=days)).timestamp()
    sys.exit(f"{path}: no ;$STARTTIME")


STARTS = {"asc": asc_start, "blf": blf_start, "trc": trc_start}

for name in sys.argv[1:]:
    print(repr(STARTS[name.rsplit(".", 1)[1]](name)))
