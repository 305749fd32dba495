#!/usr/bin/env python3
"""Marks the prologue as played in a settings file the game wrote ("Misc/Config.ZKS", version 0x10000002), so that
the main menu's single-player item opens the select screen. Reads the record's fields in the order the game
writes them up to the flag and sets that one byte; every other byte stays as it was.
Usage: ProloguePlayed.py CONFIG_ZKS"""
import struct
import sys


def main(path):
    data = bytearray(open(path, "rb").read())
    at = 0

    def take(n):
        nonlocal at
        if at + n > len(data):
            raise SystemExit(f"{path}: ends early at byte {at}")
        at += n
        return data[at - n:at]

    def integer():
        return struct.unpack("<i", take(4))[0]

    def string(width):
        take(integer() * width)

    if bytes(take(3)) != b"QX2" or integer() != 0x10000002:
        raise SystemExit(f"{path}: not a settings file of version 0x10000002")
    string(1)  # video mode
    take(7 * 4 + 2 * 4)  # the seven settings and the two volumes
    for _ in range(integer()):  # controller sets
        integer()  # device id
        take(integer() * 8)  # code pairs
        take(1 + 4)  # direct steering, force-feedback strength
    integer()  # current controller
    string(2)  # player name
    take(4 * 4)  # respect, money, contact level, mission counter
    for _ in range(integer()):  # unlocked cars
        string(1)
    string(1)  # last car
    take(4 + 1)  # last colour, last car flag
    data[at] = 1  # prologue played
    open(path, "wb").write(data)


if __name__ == "__main__":
    main(sys.argv[1])
