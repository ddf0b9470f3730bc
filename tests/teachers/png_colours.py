"""Counts the pixels of a PNG screenshot (8-bit RGB or RGBA, not interlaced) that
have the chart's speed colour, its error colour, and any other colour but white:
three numbers on one line. Standard library only."""
import struct
import sys
import zlib

SPEED = (0x15, 0x65, 0xC0)
ERRORS = (0xEF, 0x9A, 0x9A)


def near(pixel, colour):
    return all(abs(p - c) <= 24 for p, c in zip(pixel, colour))


def main(path):
    data = open(path, "rb").read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        sys.exit("not a PNG")
    position, chunks = 8, b""
    while position < len(data):
        (size,) = struct.unpack(">I", data[position:position + 4])
        kind = data[position + 4:position + 8]
        body = data[position + 8:position + 8 + size]
        position += 12 + size
        if kind == b"IHDR":
            width, height, depth, colour_type, _, _, interlace = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            chunks += body
    if depth != 8 or colour_type not in (2, 6) or interlace:
        sys.exit("a PNG of another kind")
    step = 3 if colour_type == 2 else 4
    stride = width * step
    raw = zlib.decompress(chunks)
    previous = bytearray(stride)
    counts = [0, 0, 0]
    at = 0
    for _ in range(height):
        kind, line = raw[at], bytearray(raw[at + 1:at + 1 + stride])
        at += 1 + stride
        for x in range(stride):
            a = line[x - step] if x >= step else 0
            b = previous[x]
            c = previous[x - step] if x >= step else 0
            if kind == 1:
                line[x] = (line[x] + a) & 255
            elif kind == 2:
                line[x] = (line[x] + b) & 255
            elif kind == 3:
                line[x] = (line[x] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[x] = (line[x] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        previous = line
        for x in range(0, stride, step):
            pixel = tuple(line[x:x + 3])
            if near(pixel, SPEED):
                counts[0] += 1
            elif near(pixel, ERRORS):
                counts[1] += 1
            elif pixel != (255, 255, 255):
                counts[2] += 1
    print(*counts)


main(sys.argv[1])
