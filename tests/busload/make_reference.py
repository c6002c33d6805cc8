#!/usr/bin/env python3
"""Bits of classic CAN frames on the wire, written independently of Telvarin's code.

Builds each frame's bit stream from start of frame to the end of the CRC sequence,
computes CRC-15 over it, counts stuff bits (a complementary bit after five equal
bits, the stuff bit itself counting towards the next run) and adds the fixed tail:
CRC delimiter, acknowledge slot and delimiter, seven bits end of frame and three bits
intermission. Prints the rows of the table in tests/BusLoadTest.cpp; run once.
"""
import random


def bits(value, width):
    return [(value >> (width - 1 - i)) & 1 for i in range(width)]


def crc15(stream):
    crc = 0
    for bit in stream:
        nxt = bit ^ ((crc >> 14) & 1)
        crc = (crc << 1) & 0x7FFF
        if nxt:
            crc ^= 0x4599
    return crc


def frame_bits(ident, extended, remote, dlc, data):
    rtr = 1 if remote else 0
    if extended:
        head = [0] + bits(ident >> 18, 11) + [1, 1] + bits(ident & 0x3FFFF, 18) + [rtr, 0, 0]
    else:
        head = [0] + bits(ident, 11) + [rtr, 0, 0]
    stream = head + bits(dlc, 4)
    if not remote:
        for byte in data[:min(dlc, 8)]:
            stream += bits(byte, 8)
    stream += bits(crc15(stream), 15)
    stuffed, run, last = 0, 0, None
    for bit in stream:
        run = run + 1 if bit == last else 1
        last = bit
        if run == 5:
            stuffed += 1
            last, run = 1 - bit, 1
    return len(stream) + stuffed + 1 + 2 + 7 + 3, stuffed


def main():
    cases = [
        (0x000, False, False, 0, []),
        (0x7FF, False, False, 0, []),
        (0x7FF, False, True, 0, []),
        (0x555, False, False, 8, [0x55] * 8),
        (0x000, False, False, 8, [0x00] * 8),
        (0x7FF, False, False, 8, [0xFF] * 8),
        (0x321, False, False, 8, [1, 2, 3, 4, 5, 6, 7, 8]),
        (0x3F0, False, True, 8, []),
        (0x18FEF100, True, False, 8, [0xF3, 0x00, 0x3C, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF]),
        (0x00000000, True, False, 0, []),
        (0x1FFFFFFF, True, True, 4, []),
        (0x1555, True, True, 2, []),
        (0x123, False, False, 15, [0xDE, 0xAD, 0xBE, 0xEF, 0x01, 0x23, 0x45, 0x67]),
    ]
    rng = random.Random(26)
    for length in range(9):
        for extended in (False, True):
            ident = rng.getrandbits(29 if extended else 11)
            cases.append((ident, extended, False, length, [rng.getrandbits(8) for _ in range(length)]))
    for ident, extended, remote, dlc, data in cases:
        total, stuffed = frame_bits(ident, extended, remote, dlc, data)
        flags = ["Extended"] * extended + ["Remote"] * remote
        flag_text = " | ".join(flags + [str(dlc)])
        data_text = ", ".join(f"0x{b:02X}" for b in data[:min(dlc, 8)] if not remote)
        print(f"        {{0x{ident:X}, {flag_text}, {{{data_text}}}, {total}}},   // {stuffed} stuff bits")


main()
