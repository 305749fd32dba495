#!/usr/bin/env python3
"""Counts the pixels of a rectangle of a screenshot whose green and blue each exceed its red by more than 60 (a
rocket's cyan band), for the scripts that look at many shots. Reading a shot through od and awk costs a second of
CPU and a process or two: a test that looked at a shot every few tenths of a second for a minute fell minutes behind
the game on a busy machine. One process answers all of a test's shots, and the channels are compared for all the
pixels at once: each channel's bytes are widened into the 16-bit lanes of one big integer, so that one subtraction
of integers subtracts in every lane, and a lane's top bit says whether its difference passed the threshold.

Reads lines "SHOT LEFT TOP RIGHT BOTTOM" (an 800 x 600 32-bit TGA whose rows run from the bottom up; right and
bottom excluded) and answers each with a line holding the count, or -1 when the shot is not whole."""
import sys

WIDTH, HEIGHT, HEADER = 800, 600, 18
THRESHOLD = 60


def widen(channel):
    """The bytes of CHANNEL as the 16-bit lanes of one integer, lowest first."""
    wide = bytearray(2 * len(channel))
    wide[0::2] = channel
    return int.from_bytes(wide, "little")


def lanes(value, count):
    """An integer of COUNT 16-bit lanes, each VALUE."""
    return int.from_bytes(value.to_bytes(2, "little") * count, "little")


def cyan(shot, left, top, right, bottom):
    try:
        with open(shot, "rb") as file:
            data = file.read()
    except OSError:
        return -1
    if len(data) < HEADER + WIDTH * HEIGHT * 4 or not (0 <= left < right <= WIDTH and 0 <= top < bottom <= HEIGHT):
        return -1
    first, last = HEADER + (HEIGHT - bottom) * WIDTH * 4, HEADER + (HEIGHT - top) * WIDTH * 4
    if left == 0 and right == WIDTH:
        pixels = data[first:last]
    else:
        pixels = b"".join(
            data[row + left * 4 : row + right * 4] for row in range(first, last, WIDTH * 4)
        )
    blue, green, red = pixels[0::4], pixels[1::4], pixels[2::4]
    count = len(red)
    # Each lane holds 0x8000 - (THRESHOLD + 1) + channel - red: never below 0 nor above 0xffff, so that no lane
    # borrows from or carries into the next, and its top bit is set exactly when channel > red + THRESHOLD.
    base = lanes(0x8000 - (THRESHOLD + 1), count)
    wide_red = widen(red)
    passed = lanes(0x8000, count)
    for channel in (green, blue):
        passed &= base + widen(channel) - wide_red
    return passed.bit_count()


def main():
    for line in sys.stdin:
        words = line.rsplit(None, 4)
        try:
            answer = cyan(words[0], *map(int, words[1:5])) if len(words) == 5 else -1
        except ValueError:
            answer = -1
        print(answer, flush=True)


if __name__ == "__main__":
    main()
