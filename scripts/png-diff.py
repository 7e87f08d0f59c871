#!/usr/bin/env python3
"""Says where two 8-bit RGB or RGBA PNG pictures differ: the count of differing pixels,
their bounding box and the largest channel difference. Standard library only.

    png-diff.py A.png B.png [LEVELS]   exit 0 when no channel differs by more than LEVELS (0)"""
import struct
import sys
import zlib


def read_png(path):
    data = open(path, "rb").read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError(f"{path}: not a PNG")
    pos, idat, width, height, channels = 8, b"", 0, 0, 0
    while pos + 8 <= len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", body[:10])
            if depth != 8 or colour not in (2, 6):
                raise ValueError(f"{path}: only 8-bit RGB or RGBA")
            channels = 3 if colour == 2 else 4
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, prev = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - channels] if i >= channels else 0
            b = prev[i]
            c = prev[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + a) & 255
            elif kind == 2:
                line[i] = (line[i] + b) & 255
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(line)
        prev = line
    return width, height, channels, rows


def main():
    (w1, h1, c1, a), (w2, h2, c2, b) = read_png(sys.argv[1]), read_png(sys.argv[2])
    allowed = int(sys.argv[3]) if len(sys.argv) > 3 else 0
    if (w1, h1, c1) != (w2, h2, c2):
        print(f"sizes differ: {w1}x{h1}x{c1} and {w2}x{h2}x{c2}")
        return 1
    count, box, largest = 0, None, 0
    for y in range(h1):
        for x in range(w1):
            p, q = a[y][x * c1:(x + 1) * c1], b[y][x * c1:(x + 1) * c1]
            if p != q:
                count += 1
                largest = max(largest, max(abs(i - j) for i, j in zip(p, q)))
                box = (x, y, x, y) if box is None else (min(box[0], x), min(box[1], y), max(box[2], x), max(box[3], y))
    if count == 0:
        print("same pixels (the files differ in encoding only)")
        return 0
    print(f"{count} of {w1 * h1} pixels differ, within x {box[0]}..{box[2]}, y {box[1]}..{box[3]}, "
          f"by at most {largest} in a channel")
    return 0 if largest <= allowed else 1


if __name__ == "__main__":
    sys.exit(main())
