#!/usr/bin/python3
"""Telvarin --signale against the peers: python-can writes and reads back a candump log of
random frames for every classic CAN message of a DBC, canmatrix decodes them, and every line of
Telvarin's table must agree with canmatrix (same lines, raw values, physical values,
value texts and units). Usage: compare_with_peers.py TELVARIN DATABASE.dbc"""

import csv
import io
import math
import os
import random
import subprocess
import sys
import tempfile

import can
import canmatrix
import canmatrix.formats

FRAMES_PER_MESSAGE = 40


def write_log(database, path):
    rng = random.Random(26)
    writer = can.CanutilsLogWriter(path, channel="can0")
    time = 1765843200.0
    for frame in database.frames:
        if frame.size > 8:
            continue   # CAN FD: not a frame of a classic bus
        for _ in range(FRAMES_PER_MESSAGE):
            time += 0.001
            remote = frame.attributes.get("remote") == "1" or not frame.signals
            data = b"" if remote else bytes(rng.randrange(256) for _ in range(frame.size))
            writer.on_message_received(can.Message(
                timestamp=time, arbitration_id=frame.arbitration_id.id, is_extended_id=frame.arbitration_id.extended,
                is_remote_frame=remote, dlc=frame.size, data=data))
    writer.stop()


def expected_rows(database, path):
    rows = []
    for message in can.CanutilsLogReader(path):
        if message.is_remote_frame:
            continue
        frame = database.frame_by_id(canmatrix.ArbitrationId(message.arbitration_id, extended=message.is_extended_id))
        if frame is None:
            continue
        for name, decoded in frame.decode(bytearray(message.data)).items():
            text = decoded.named_value if isinstance(decoded.named_value, str) else ""
            rows.append((round(message.timestamp, 6), message.arbitration_id, frame.name, name,
                         float(decoded.raw_value), float(decoded.phys_value), decoded.signal.unit, text))
    return rows


def telvarin_rows(telvarin, dbc, path):
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "QT_QPA_PLATFORM")}
    run = subprocess.run([telvarin, "--signale", dbc, path], capture_output=True, env=env, check=False)
    if run.returncode != 0:
        sys.exit(f"Telvarin ended with {run.returncode}: {run.stderr.decode()}")
    reader = csv.reader(io.StringIO(run.stdout.decode("utf-8"), newline=""), delimiter=";")
    header = next(reader)
    assert header == ["Zeit", "ID", "Nachricht", "Signal", "Rohwert", "Wert", "Einheit", "Text"], header
    return [(round(float(t), 6), int(i), m, s, float(r), float(w), u, x) for t, i, m, s, r, w, u, x in reader]


def same_number(a, b):
    return (math.isnan(a) and math.isnan(b)) or a == b or abs(a - b) <= 1e-12 * max(abs(a), abs(b))


def main():
    telvarin, dbc = sys.argv[1], sys.argv[2]
    database = canmatrix.formats.loadp_flat(dbc)
    with tempfile.TemporaryDirectory() as folder:
        log = os.path.join(folder, "peer.log")
        write_log(database, log)
        expected = sorted(expected_rows(database, log), key=lambda row: row[:4])
        actual = sorted(telvarin_rows(telvarin, dbc, log), key=lambda row: row[:4])
    faults = [f"erwartet {e}, Telvarin {a}" for e, a in zip(expected, actual)
              if e[:4] != a[:4] or not same_number(e[4], a[4]) or not same_number(e[5], a[5]) or e[6:] != a[6:]]
    if len(expected) != len(actual):
        faults.insert(0, f"{len(expected)} Zeilen erwartet, Telvarin schrieb {len(actual)}")
    for fault in faults[:20]:
        print(fault)
    print(f"{os.path.basename(dbc)}: {len(actual)} Zeilen verglichen, {len(faults)} Abweichungen")
    sys.exit(1 if faults else 0)


if __name__ == "__main__":
    main()
