#!/usr/bin/python3
"""Writes reference.dbc and reference.csv: the signals of reference.dbc decoded by canmatrix
(Debian package python3-canmatrix) for a fixed set of frames. Run once after changing the
cases and commit both files: ./make_reference.py"""
import os
import random

import canmatrix.formats

HERE = os.path.dirname(os.path.abspath(__file__))
LENGTHS = [1, 7, 8, 12, 16, 32, 33, 64]


def signal(name, start, length, order, signed, factor=1, offset=0, mux=""):
    return (f' SG_ {name} {mux}: {start}|{length}@{order}{"-" if signed else "+"} '
            f'({factor},{offset}) [0|0] "" Vector__XXX')


def cases():
    """(id, name, signal lines, extra lines)"""
    messages = []
    next_id = 0x100

    def add(name, lines, extra=()):
        nonlocal next_id
        messages.append((next_id, name, lines, list(extra)))
        next_id += 1

    for length in LENGTHS:
        for start in sorted({0, 3, 8, 13, 24, 32} | {64 - length}):
            if start + length <= 64:
                add(f"Intel_{start}_{length}", [
                    signal("U", start, length, 1, False),
                    signal("S", start, length, 1, True)])
        # Motorola: the start bit names the most significant bit.
        for msb_byte, msb_bit in [(0, 7), (0, 4), (1, 7), (2, 0), (3, 7)]:
            msb_position = msb_byte * 8 + 7 - msb_bit
            if msb_position + length <= 64:
                start = msb_byte * 8 + msb_bit
                add(f"Motorola_{start}_{length}", [
                    signal("U", start, length, 0, False),
                    signal("S", start, length, 0, True)])
    add("Scaled", [
        signal("Tenth", 0, 16, 1, False, 0.1, 0),
        signal("Sixteenth", 16, 12, 1, True, 0.0625, -40),
        signal("Micro", 28, 33, 1, True, 1e-05, -273.15),
        signal("Negative", 7, 16, 0, False, 0.5, -1000)])
    add("Multiplexed", [
        signal("Selector", 0, 8, 1, False, mux="M "),
        signal("Speed", 8, 16, 1, False, 0.1, 0, mux="m0 "),
        signal("Temperature", 8, 12, 1, True, 0.25, -50, mux="m1 "),
        signal("Always", 56, 8, 1, False)])
    float_id, double_id = next_id, next_id + 1
    add("FloatValue", [signal("Single", 0, 32, 1, False, 2, 1), signal("Single_M", 39, 32, 0, False)],
        [f"SIG_VALTYPE_ {float_id} Single : 1;", f"SIG_VALTYPE_ {float_id} Single_M : 1;"])
    add("DoubleValue", [signal("Double", 0, 64, 1, False)], [f"SIG_VALTYPE_ {double_id} Double : 2;"])
    # Extended multiplexing: ranges of switch values, and a switch inside a switch.
    extended_id = next_id
    add("ExtendedMultiplexed", [
        signal("Mode", 0, 4, 1, False, mux="M "),
        signal("Page", 4, 4, 1, False, mux="m0M "),
        signal("Low", 8, 8, 1, False, mux="m0 "),
        signal("High", 16, 16, 1, False, 0.5, -10, mux="m2 "),
        signal("Inner", 32, 8, 1, True, mux="m1 "),
        signal("Outer", 40, 12, 1, False, mux="m4 "),
        signal("Always", 56, 8, 1, False)],
        [f"SG_MUL_VAL_ {extended_id} Page Mode 0-1, 3-3;",
         f"SG_MUL_VAL_ {extended_id} Low Mode 0-1, 3-3;",
         f"SG_MUL_VAL_ {extended_id} High Mode 2-2,5-9;",
         f"SG_MUL_VAL_ {extended_id} Inner Page 0-3;",
         f"SG_MUL_VAL_ {extended_id} Outer Page 4-14;"])
    return messages


def frames(rng, message_id):
    result = [bytes(8), bytes([0xFF] * 8), bytes([0x80] + [0] * 7), bytes([0, 0, 0, 0, 0, 0, 0, 0x80]),
              bytes([0x7F] + [0xFF] * 7)]
    result += [bytes(rng.randrange(256) for _ in range(8)) for _ in range(6)]
    if message_id is not None:   # both multiplexer values
        result += [bytes([0, 0x34, 0x12, 0, 0, 0, 0, 9]), bytes([1, 0x34, 0xF2, 0, 0, 0, 0, 9])]
    if message_id == "float":
        result += [bytes.fromhex("0000c03f000000c0"), bytes.fromhex("cdcc8c3f3f8ccccd")]
    if message_id == "double":
        result += [bytes.fromhex("182d4454fb210940")]
    if message_id == "extended":   # every switch value, with pages at and beside the range ends
        result += [bytes([mode | page << 4] + [rng.randrange(256) for _ in range(7)])
                   for mode in range(16) for page in (0, 3, 4, 14, 15)]
    return result


def main():
    messages = cases()
    lines = ['VERSION ""', "", "NS_ :", "\tCM_", "\tSIG_VALTYPE_", "", "BS_:", "", "BU_: Vector__XXX", ""]
    extra = []
    for message_id, name, signal_lines, more in messages:
        lines.append(f"BO_ {message_id} {name}: 8 Vector__XXX")
        lines += signal_lines
        lines.append("")
        extra += more
    dbc_path = os.path.join(HERE, "reference.dbc")
    with open(dbc_path, "w", newline="\n") as out:
        out.write("\n".join(lines + extra) + "\n")

    database = canmatrix.formats.loadp_flat(dbc_path)
    rng = random.Random(25)
    rows = ["ID;Daten;Signal;Rohwert;Wert"]
    for message_id, name, _, _ in messages:
        frame = database.frame_by_id(canmatrix.ArbitrationId(message_id))
        kind = {"Multiplexed": 1, "FloatValue": "float", "DoubleValue": "double", "ExtendedMultiplexed": "extended"}.get(name)
        for data in frames(rng, kind):
            for signal_name, decoded in frame.decode(bytearray(data)).items():
                raw = decoded.raw_value
                raw_text = "" if isinstance(raw, float) else str(int(raw))
                rows.append(f"{message_id};{data.hex()};{signal_name};{raw_text};{repr(float(decoded.phys_value))}")
    with open(os.path.join(HERE, "reference.csv"), "w", newline="\n") as out:
        out.write("\n".join(rows) + "\n")


if __name__ == "__main__":
    main()
