"""Writes small uncompressed BMP pictures for purpose-made test games.

usage: makebmp.py OUT.bmp WIDTH HEIGHT BITS 0xAARRGGBB   (BITS 24 or 32; alpha used by 32)
"""
import struct
import sys

out, width, height, bits, colour = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4]), int(sys.argv[5], 16)
bpp = bits // 8
stride = (width * bpp + 3) & ~3
a, r, g, b = (colour >> 24) & 255, (colour >> 16) & 255, (colour >> 8) & 255, colour & 255
pixel = bytes([b, g, r] + ([a] if bpp == 4 else []))
row = pixel * width + b'\0' * (stride - width * bpp)
data = row * height
header = struct.pack('<2sIHHI', b'BM', 54 + len(data), 0, 0, 54)
info = struct.pack('<IiiHHIIiiII', 40, width, height, 1, bits, 0, len(data), 2835, 2835, 0, 0)
open(out, 'wb').write(header + info + data)
