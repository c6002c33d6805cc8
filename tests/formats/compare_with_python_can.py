#!/usr/bin/python3
"""Telvarin's trace formats against python-can, both ways, through "Telvarin --konvertieren".
A table of frames is written by python-can in the format under test and converted by
Telvarin, and written by python-can as a candump log and converted by Telvarin into the
format; python-can reads every file Telvarin wrote and must find the table's frames.
Usage: compare_with_python_can.py TELVARIN EXTENSION   (EXTENSION: csv, asc, blf, trc, ...)"""

import os
import subprocess
import sys
import tempfile
import time

import can

MIDNIGHT = 1765843200.0   # 2025-12-16 00:00:00 UTC

# (timestamp, identifier, extended, remote, error, dlc, data)
TABLE = [
    (0.0, 0x000, False, False, False, 0, b""),
    (0.000001, 0x123, False, False, False, 8, bytes([1, 2, 3, 4, 5, 6, 7, 8])),
    (1.5, 0x7FF, False, False, False, 1, b"\xff"),
    (MIDNIGHT - 0.000001, 0x18FEF100, True, False, False, 5, bytes([0xF3, 0, 0xFF, 0x10, 0x80])),
    (MIDNIGHT, 0x1FFFFFFF, True, False, False, 8, bytes([0xFF] * 8)),
    (MIDNIGHT, 0x3F0, False, True, False, 0, b""),
    (MIDNIGHT + 0.000001, 0x7FF, False, True, False, 8, b""),
    (MIDNIGHT + 0.25, 0x01ABCDEF, True, True, False, 3, b""),
    (MIDNIGHT + 0.5, 0x88, True, False, True, 8, bytes([0, 0, 4, 0, 0, 0, 0, 0])),
    (MIDNIGHT + 3 * 3600 + 25 * 60 + 0.123456, 0x100, False, False, False, 2, bytes([0x12, 0x34])),
    (MIDNIGHT + 26 * 3600 + 0.999999, 0x00000000, True, False, False, 0, b""),
]

WRITERS = {"csv": can.CSVWriter, "log": can.CanutilsLogWriter, "asc": can.ASCWriter, "blf": can.BLFWriter}
READERS = {"csv": can.CSVReader, "log": can.CanutilsLogReader,
           "asc": lambda path: can.ASCReader(path, relative_timestamp=False), "blf": can.BLFReader}
# What Telvarin tells on standard error reading python-can's file of the format.
NOTES = {"asc": "1 Objekte anderer Art übersprungen\n"}   # "Start of measurement"
WRITERS["trc"], READERS["trc"] = can.TRCWriter, can.TRCReader


def messages():
    return [can.Message(timestamp=t, arbitration_id=i, is_extended_id=x, is_remote_frame=r, is_error_frame=e,
                        dlc=d, data=data) for t, i, x, r, e, d, data in TABLE]


def write(extension, path):
    writer = WRITERS[extension](path)
    for message in messages():
        writer.on_message_received(message)
    writer.stop()


def read(extension, path):
    reader = READERS[extension](path)
    result = [(round(m.timestamp, 6), m.arbitration_id, m.is_extended_id, m.is_remote_frame, m.is_error_frame,
               m.dlc, no_remote_data(extension, m)) for m in reader]
    reader.stop()
    return result


def no_remote_data(extension, message):
    """BLF keeps eight data bytes in every frame object, a remote frame's too."""
    if extension == "blf" and message.is_remote_frame:
        return b""
    return bytes(message.data or b"")


def through_candump(row):
    """What python-can's candump log keeps of a frame: an error frame only as such, a
    remote frame without its length."""
    t, i, x, r, e, d, data = row
    if e:
        return (t, None, None, False, True, None, None)
    return (t, i, x, r, e, 0 if r else d, data)


def through_asc(row):
    """What an ASC file keeps of a frame: an error frame only as such."""
    t, i, x, r, e, d, data = row
    return (t, None, None, False, True, None, None) if e else row


KEEPS = {"asc": through_asc}


def through_trc(rows):
    """What python-can's TRC keeps: neither remote nor error frames, and times only as
    offsets from the first frame (it writes no usable start time and reads none)."""
    rows = [row for row in rows if not row[3] and not row[4]]
    return [(round(row[0] - rows[0][0], 6),) + row[1:] for row in rows]


# The frames each format keeps as python-can writes and reads it.
KEPT = {"trc": through_trc}


def convert(telvarin, source, target, notes=""):
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "QT_QPA_PLATFORM")}
    run = subprocess.run([telvarin, "--konvertieren", source, target], capture_output=True, env=env, check=False)
    if run.returncode != 0 or run.stderr.decode() != notes:
        sys.exit(f"Telvarin ended with {run.returncode} converting {source}: {run.stderr.decode()}")


def compare(what, got, expected, loose=False, keep=lambda row: row):
    got = [keep(row) for row in got]
    expected = [keep(row) for row in expected]
    if loose:
        got = [through_candump(row) for row in got]
        expected = [through_candump(row) for row in expected]
    if sys.argv[2] in KEPT:
        got, expected = KEPT[sys.argv[2]](got), KEPT[sys.argv[2]](expected)
    if len(got) != len(expected):
        sys.exit(f"{what}: {len(got)} frames, expected {len(expected)}")
    for number, (g, e) in enumerate(zip(got, expected)):
        if g != e:
            sys.exit(f"{what}: frame {number}\n  got      {g}\n  expected {e}")


def main():
    telvarin, extension = sys.argv[1], sys.argv[2]
    # Formats that date a file write local time: a zone with summer time shows a wrong offset.
    os.environ["TZ"] = "Europe/Berlin"
    time.tzset()
    keep = KEEPS.get(extension, lambda row: row)
    table = [(round(t, 6), i, x, r, e, d, data) for t, i, x, r, e, d, data in TABLE]
    with tempfile.TemporaryDirectory() as folder:
        path = lambda name: os.path.join(folder, name)
        # python-can writes the format; Telvarin reads it and writes it again, and a candump log.
        write(extension, path("python." + extension))
        notes = NOTES.get(extension, "")
        convert(telvarin, path("python." + extension), path("telvarin." + extension), notes)
        compare("python-can's file written again by Telvarin", read(extension, path("telvarin." + extension)), table,
                keep=keep)
        convert(telvarin, path("python." + extension), path("telvarin.log"), notes)
        compare("python-can's file as Telvarin's candump log", read("log", path("telvarin.log")), table, loose=True,
                keep=keep)
        # python-can writes a candump log; Telvarin writes it in the format.
        write("log", path("python.log"))
        convert(telvarin, path("python.log"), path("from-log." + extension))
        compare("python-can's candump log in Telvarin's file", read(extension, path("from-log." + extension)), table,
                loose=True, keep=keep)
    print(f"{len(TABLE)} frames agree with python-can ({extension})")


main()
