#!/usr/bin/env python3
"""Writes the golden blur-hash images beside this script.

A direct transcription of the published BlurHash decoder (the one the npm
package "blurhash" ships: double precision, Math.PI, punch 1), so the C++
decoder is checked against an independent implementation. Output is binary
PPM (P6), which Qt reads without plug-ins.
"""
import math
import os

ALPHABET = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz#$%*+,-.:;=?@[]^_{|}~"


def decode83(text):
    value = 0
    for c in text:
        value = value * 83 + ALPHABET.index(c)
    return value


def srgb_to_linear(value):
    v = value / 255
    return v / 12.92 if v <= 0.04045 else ((v + 0.055) / 1.055) ** 2.4


def linear_to_srgb(value):
    v = max(0.0, min(1.0, value))
    if v <= 0.0031308:
        return math.trunc(v * 12.92 * 255 + 0.5)
    return math.trunc((1.055 * v ** (1 / 2.4) - 0.055) * 255 + 0.5)


def sign_pow(value, exp):
    return math.copysign(abs(value) ** exp, value)


def decode(blurhash, width, height):
    flag = decode83(blurhash[0])
    num_y = flag // 9 + 1
    num_x = flag % 9 + 1
    maximum = (decode83(blurhash[1]) + 1) / 166
    colors = []
    dc = decode83(blurhash[2:6])
    colors.append((srgb_to_linear(dc >> 16), srgb_to_linear((dc >> 8) & 255), srgb_to_linear(dc & 255)))
    for i in range(1, num_x * num_y):
        v = decode83(blurhash[4 + i * 2:6 + i * 2])
        q = (v // 361, (v // 19) % 19, v % 19)
        colors.append(tuple(sign_pow((c - 9) / 9, 2.0) * maximum for c in q))
    pixels = bytearray()
    for y in range(height):
        for x in range(width):
            r = g = b = 0.0
            for j in range(num_y):
                for i in range(num_x):
                    basis = math.cos(math.pi * x * i / width) * math.cos(math.pi * y * j / height)
                    c = colors[i + j * num_x]
                    r += c[0] * basis
                    g += c[1] * basis
                    b += c[2] * basis
            pixels += bytes((linear_to_srgb(r), linear_to_srgb(g), linear_to_srgb(b)))
    return pixels


# name, hash, width, height
CASES = [
    ("photo-32x32", "LEHV6nWB2yk8pyo0adR*.7kCMdnj", 32, 32),
    ("photo-20x30", "LEHV6nWB2yk8pyo0adR*.7kCMdnj", 20, 30),
    ("warm-40x24", "LGF5]+Yk^6#M@-5c,1J5@[or[Q6.", 40, 24),
    ("nine-by-nine-48x64",
     "|" + "~" + "1a2B" + "".join(ALPHABET[(i * 37 + 11) % 83] + ALPHABET[(i * 53 + 5) % 83] for i in range(80)),
     48, 64),
]

if __name__ == "__main__":
    here = os.path.dirname(os.path.abspath(__file__))
    with open(os.path.join(here, "cases.txt"), "w") as listing:
        for name, blurhash, width, height in CASES:
            assert len(blurhash) == 4 + 2 * (decode83(blurhash[0]) % 9 + 1) * (decode83(blurhash[0]) // 9 + 1)
            with open(os.path.join(here, name + ".ppm"), "wb") as out:
                out.write(b"P6\n%d %d\n255\n" % (width, height))
                out.write(decode(blurhash, width, height))
            listing.write("%s %s %d %d\n" % (name, blurhash, width, height))
