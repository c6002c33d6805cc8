#!/usr/bin/python3
"""The overview of "Telvarin --uebersicht" against python-can: python-can writes a BLF with
frames on two channels, standard and extended identifiers of the same number, remote and
error frames; the overview's count of each bus and identifier, and of the error frames, must
equal what python-can itself reads from the file.
Usage: overview_with_python_can.py TELVARIN"""

import collections
import os
import random
import subprocess
import sys
import tempfile

import can


def recording(path):
    rng = random.Random(7)
    writer = can.BLFWriter(path)
    time = 1765843200.0
    for _ in range(5000):
        time += rng.choice([0.0005, 0.001, 0.01])
        kind = rng.random()
        message = can.Message(timestamp=time, channel=rng.choice([0, 1]), arbitration_id=rng.choice([0x100, 0x1A0, 0x7FF]),
                              is_extended_id=False, dlc=rng.randint(0, 8))
        if kind < 0.2:
            message.is_extended_id = True
            message.arbitration_id = rng.choice([0x100, 0x18FEF100])
        elif kind < 0.25:
            message.is_remote_frame = True
        elif kind < 0.27:
            message = can.Message(timestamp=time, channel=message.channel, is_error_frame=True, arbitration_id=0x88,
                                  is_extended_id=True, dlc=8)
        message.data = bytes(range(message.dlc)) if not message.is_remote_frame and not message.is_error_frame else b""
        writer.on_message_received(message)
    writer.stop()


def python_can_counts(path):
    counts = collections.Counter()
    for message in can.BLFReader(path):
        bus = str(message.channel + 1)   # python-can counts BLF channels from 0, the file from 1
        if message.is_error_frame:
            counts[(bus, "Fehler", "")] += 1
        else:
            counts[(bus, str(message.arbitration_id), "1" if message.is_extended_id else "0")] += 1
    return counts


def overview_counts(telvarin, path):
    run = subprocess.run([telvarin, "--uebersicht", path], capture_output=True, check=True)
    lines = run.stdout.decode("utf-8").split("\r\n")
    assert lines[0] == "Bus;ID;Erweitert;Nachricht;Anzahl;Länge;Mittel ms;Min ms;Max ms", lines[0]
    assert lines[-1] == "", "the table ends with CR LF"
    counts = collections.Counter()
    for line in lines[1:-1]:
        fields = line.split(";")
        assert len(fields) == 9, line
        counts[(fields[0], fields[1], fields[2])] += int(fields[4])
    total = int(run.stderr.decode("utf-8").split(" ")[0])
    return counts, total


def main():
    telvarin = sys.argv[1]
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "python-can.blf")
        recording(path)
        expected = python_can_counts(path)
        counts, total = overview_counts(telvarin, path)
        if counts != expected or total != sum(expected.values()):
            print("python-can:", sorted(expected.items()))
            print("Telvarin:  ", sorted(counts.items()), total)
            return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
