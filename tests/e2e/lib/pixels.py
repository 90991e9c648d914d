"""Reads the pixels of a PNG snapshot and of a BMP picture for the end-to-end checks."""
import struct
import zlib


def read_png(path):
    """Returns (width, height, rows of (r, g, b) tuples) of an 8-bit RGB or RGBA PNG."""
    data = open(path, 'rb').read()
    assert data[:8] == b'\x89PNG\r\n\x1a\n'
    pos, idat, width, height, channels = 8, b'', 0, 0, 3
    while pos < len(data):
        length, kind = struct.unpack('>I4s', data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b'IHDR':
            width, height, depth, colour = struct.unpack('>IIBB', body[:10])
            assert depth == 8 and colour in (2, 6)
            channels = 3 if colour == 2 else 4
        elif kind == b'IDAT':
            idat += body
        pos += 12 + length
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, prev = [], bytearray(stride)
    for y in range(height):
        f = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - channels] if i >= channels else 0
            b = prev[i]
            c = prev[i - channels] if i >= channels else 0
            if f == 1:
                line[i] = (line[i] + a) & 255
            elif f == 2:
                line[i] = (line[i] + b) & 255
            elif f == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif f == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append([tuple(line[x * channels:x * channels + 3]) for x in range(width)])
        prev = line
    return width, height, rows


def read_bmp(path):
    """Returns (width, height, rows of (r, g, b)) of an uncompressed 24- or 32-bit BMP."""
    data = open(path, 'rb').read()
    offset, = struct.unpack('<I', data[10:14])
    width, height, _, bits = struct.unpack('<iiHH', data[18:30])
    bpp = bits // 8
    stride = (width * bpp + 3) & ~3
    rows = []
    for y in range(abs(height)):
        src = (abs(height) - 1 - y) if height > 0 else y
        base = offset + src * stride
        rows.append([(data[base + x * bpp + 2], data[base + x * bpp + 1], data[base + x * bpp])
                     for x in range(width)])
    return width, abs(height), rows


# --- whole pictures, regions and golden comparisons ---------------------------

class Picture:
    """RGB pixels, row-major, three bytes per pixel."""

    def __init__(self, width, height, data):
        self.width, self.height, self.data = width, height, data

    def pixel(self, x, y):
        i = (y * self.width + x) * 3
        return tuple(self.data[i:i + 3])

    def region(self, x, y, w, h, step=1):
        """The rectangle (x, y, w, h), keeping every step-th pixel in both directions."""
        assert 0 <= x and 0 <= y and x + w <= self.width and y + h <= self.height, (x, y, w, h)
        out = bytearray()
        for yy in range(y, y + h, step):
            row = self.data[(yy * self.width + x) * 3:(yy * self.width + x + w) * 3]
            if step == 1:
                out += row
            else:
                for xx in range(0, w, step):
                    out += row[xx * 3:xx * 3 + 3]
        return Picture(len(range(0, w, step)), len(range(y, y + h, step)), out)


def _unfilter(raw, width, height, channels):
    stride = width * channels
    out = bytearray(stride * height)
    prev = bytes(stride)
    mask7 = int.from_bytes(b'\x7f' * stride, 'big')
    mask8 = int.from_bytes(b'\x80' * stride, 'big')
    c = channels
    for y in range(height):
        base = y * (stride + 1)
        f = raw[base]
        line = bytearray(raw[base + 1:base + 1 + stride])
        if f == 1:
            for i in range(c, stride):
                line[i] = (line[i] + line[i - c]) & 255
        elif f == 2:
            # Byte-wise addition without carries between bytes.
            a = int.from_bytes(line, 'big')
            b = int.from_bytes(prev, 'big')
            s = ((a & mask7) + (b & mask7)) ^ ((a ^ b) & mask8)
            line = bytearray(s.to_bytes(stride, 'big'))
        elif f == 3:
            for i in range(stride):
                left = line[i - c] if i >= c else 0
                line[i] = (line[i] + ((left + prev[i]) >> 1)) & 255
        elif f == 4:
            for i in range(c):
                line[i] = (line[i] + prev[i]) & 255
            for i in range(c, stride):
                a = line[i - c]
                b = prev[i]
                cc = prev[i - c]
                pa = b - cc
                pb = a - cc
                pc = pa + pb
                if pa < 0:
                    pa = -pa
                if pb < 0:
                    pb = -pb
                if pc < 0:
                    pc = -pc
                if pa <= pb and pa <= pc:
                    line[i] = (line[i] + a) & 255
                elif pb <= pc:
                    line[i] = (line[i] + b) & 255
                else:
                    line[i] = (line[i] + cc) & 255
        out[y * stride:(y + 1) * stride] = line
        prev = line
    return out


def _load_ppm_via_netpbm(path):
    """Decodes a PNG with pngtopnm when it is installed (much faster than the
    decoder below); None when it is not available or fails."""
    import os
    import shutil
    import subprocess
    tool = shutil.which('pngtopnm')
    if not tool or os.environ.get('PIXELS_PURE_PYTHON') == '1':
        return None
    try:
        ppm = subprocess.run([tool, path], capture_output=True, check=True).stdout
    except (OSError, subprocess.CalledProcessError):
        return None
    fields, pos = [], 0
    while len(fields) < 4:  # magic, width, height, maxval (no comments from pngtopnm)
        while ppm[pos:pos + 1].isspace():
            pos += 1
        end = pos
        while not ppm[end:end + 1].isspace():
            end += 1
        fields.append(ppm[pos:end])
        pos = end
    if fields[0] != b'P6' or fields[3] != b'255':
        return None
    width, height = int(fields[1]), int(fields[2])
    pixels = bytearray(ppm[pos + 1:pos + 1 + width * height * 3])
    return Picture(width, height, pixels) if len(pixels) == width * height * 3 else None


def load(path):
    """A PNG (8-bit RGB or RGBA) or an uncompressed 24/32-bit BMP as a Picture."""
    data = open(path, 'rb').read()
    if data[:8] == b'\x89PNG\r\n\x1a\n' and data[25] == 2:
        fast = _load_ppm_via_netpbm(path)
        if fast is not None:
            return fast
    if data[:2] == b'BM':
        w, h, rows = read_bmp(path)
        return Picture(w, h, bytearray(b''.join(bytes(v for px in row for v in px) for row in rows)))
    assert data[:8] == b'\x89PNG\r\n\x1a\n', path
    pos, idat, width, height, channels = 8, [], 0, 0, 3
    while pos < len(data):
        length, kind = struct.unpack('>I4s', data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b'IHDR':
            width, height, depth, colour = struct.unpack('>IIBB', body[:10])
            assert depth == 8 and colour in (2, 6), (path, depth, colour)
            channels = 3 if colour == 2 else 4
        elif kind == b'IDAT':
            idat.append(body)
        pos += 12 + length
    pixels = _unfilter(zlib.decompress(b''.join(idat)), width, height, channels)
    if channels == 4:
        rgb = bytearray(width * height * 3)
        rgb[0::3], rgb[1::3], rgb[2::3] = pixels[0::4], pixels[1::4], pixels[2::4]
        pixels = rgb
    return Picture(width, height, pixels)


def write_png(path, pic):
    """Writes an 8-bit RGB PNG (no filtering, best compression)."""
    stride = pic.width * 3
    raw = b''.join(b'\x00' + bytes(pic.data[y * stride:(y + 1) * stride]) for y in range(pic.height))

    def chunk(kind, body):
        return struct.pack('>I', len(body)) + kind + body + struct.pack('>I', zlib.crc32(kind + body) & 0xffffffff)

    with open(path, 'wb') as f:
        f.write(b'\x89PNG\r\n\x1a\n')
        f.write(chunk(b'IHDR', struct.pack('>IIBBBBB', pic.width, pic.height, 8, 2, 0, 0, 0)))
        f.write(chunk(b'IDAT', zlib.compress(raw, 9)))
        f.write(chunk(b'IEND', b''))


def differing(a, b, tolerance=0):
    """(count of pixels where some channel differs by more than tolerance, largest channel difference)."""
    assert (a.width, a.height) == (b.width, b.height), ((a.width, a.height), (b.width, b.height))
    if a.data == b.data:
        return 0, 0
    count = worst = 0
    da, db = a.data, b.data
    for i in range(0, len(da), 3):
        d = max(abs(da[i] - db[i]), abs(da[i + 1] - db[i + 1]), abs(da[i + 2] - db[i + 2]))
        if d > tolerance:
            count += 1
        if d > worst:
            worst = d
    return count, worst


def check_golden(actual, golden_path, tolerance, max_pixels):
    """Compares a picture with its golden PNG; with UPDATE_GOLDENS=1 in the environment the
    golden is written instead. Returns (passed, message)."""
    import os
    if os.environ.get('UPDATE_GOLDENS') == '1':
        os.makedirs(os.path.dirname(golden_path), exist_ok=True)
        write_png(golden_path, actual)
        return True, 'golden written: %s' % golden_path
    if not os.path.exists(golden_path):
        return False, 'no golden %s (run the tests once with UPDATE_GOLDENS=1)' % golden_path
    expected = load(golden_path)
    if (expected.width, expected.height) != (actual.width, actual.height):
        return False, '%s: size %dx%d, golden %dx%d' % (golden_path, actual.width, actual.height,
                                                        expected.width, expected.height)
    count, worst = differing(actual, expected, tolerance)
    ok = count <= max_pixels
    return ok, '%s: %d pixels differ by more than %d (allowed %d), largest difference %d' % (
        os.path.basename(golden_path), count, tolerance, max_pixels, worst)
