#!/usr/bin/python3
"""An independent reference of binsrv2's picon codec, written from the codec's description alone,
so that the tests can hold the C++ encoder and both of its decoders to the same bytes.

  picon_reference.py encode PIXELS WIDTH HEIGHT RECORD   BGR rows, top first, no padding
  picon_reference.py decode RECORD PIXELS

Only the three frequency tables are shared with the C++ code: they are data, read from the text
that binsrv/picon/picon_frequencies.cpp holds between its two markers.
"""
import os
import struct
import sys

HEADER_BYTES = 32
MAX_CODE = 12
END = 256

HERE = os.path.dirname(os.path.abspath(__file__))
FREQUENCY_SOURCE = os.path.join(HERE, "..", "picon", "picon_frequencies.cpp")


def tdiv(a, b):
    """Integer division truncating toward zero, as C's."""
    q = abs(a) // abs(b)
    return q if (a >= 0) == (b >= 0) else -q


def read_frequencies(path=FREQUENCY_SOURCE):
    text = open(path, encoding="ascii").read()
    start = text.index("FREQUENCIES BEGIN") + len("FREQUENCIES BEGIN")
    end = text.index("FREQUENCIES END")
    numbers = []
    for line in text[start:end].splitlines():
        line = line.strip()
        if not line or line.startswith("#"):
            continue
        numbers.extend(int(n) for n in line.split())
    assert len(numbers) == 3 * 256, len(numbers)
    return [numbers[0:256], numbers[256:512], numbers[512:768]]


# ---- colour tables ----

YR = [int(393216 + 0.2849294117647059 * 65536 * i) for i in range(256)]
YG = [int(0.5593764705882353 * 65536 * i) for i in range(256)]
YB = [int(0.10863529411764707 * 65536 * i) for i in range(256)]
CBR = [int(8388608 - 0.168736 * 65536 * i) for i in range(256)]
CBG = [int(-0.331264 * 65536 * i) for i in range(256)]
CRG = [int(8388608 - 0.418688 * 65536 * i) for i in range(256)]
CRB = [int(-0.081312 * 65536 * i) for i in range(256)]

RCR = [int(0.5 + 1.402 * (c - 128)) for c in range(256)]
GCB = [int(-(0.5 + 0.344136 * (c - 128))) for c in range(256)]
GCR = [int(-(0.5 + 0.714136 * (c - 128))) for c in range(256)]
BCB = [int(0.5 + 1.772 * (c - 128)) for c in range(256)]


def clamp(v):
    return 0 if v < 0 else 255 if v > 255 else v


# ---- code tables ----

def code_lengths_and_order(freq):
    """The ordered leaves and each leaf's length after the 12-bit limit, as counts per length."""
    leaves = [END] + sorted(range(256), key=lambda s: (freq[s], s))
    weight = {END: 0}
    weight.update({s: freq[s] for s in range(256)})
    # Entries: (frequency, leaf symbol or None, children)
    entries = [(weight[s], s, None) for s in leaves]
    while len(entries) > 1:
        a, b = entries[0], entries[1]
        node = (a[0] + b[0], None, (a, b))
        rest = entries[2:]
        i = 0
        while i < len(rest) and rest[i][0] <= node[0]:
            i += 1
        entries = rest[:i] + [node] + rest[i:]
    depth = {}
    stack = [(entries[0], 0)]
    while stack:
        (f, s, kids), d = stack.pop()
        if kids is None:
            depth[s] = d
        else:
            stack.append((kids[0], d + 1))
            stack.append((kids[1], d + 1))
    count = [0] * (MAX_CODE + 1)
    for s in leaves:
        count[min(depth[s], MAX_CODE)] += 1
    k = sum(count[l] << (MAX_CODE - l) for l in range(1, MAX_CODE + 1))
    limit = 1 << MAX_CODE
    while k > limit:
        for l in range(MAX_CODE - 1, 0, -1):
            if k <= limit:
                break
            gain = (1 << (MAX_CODE - l)) - 1
            n = min(-(-(k - limit) // gain), count[l])
            count[l] -= n
            count[MAX_CODE] += n
            k -= n * gain
    while k < limit:
        moved = False
        for l in range(0, MAX_CODE):
            for t in range(l + 1, MAX_CODE + 1):
                gain = (1 << (MAX_CODE - l)) - (1 << (MAX_CODE - t))
                n = min((limit - k) // gain, count[t])
                if n > 0:
                    count[t] -= n
                    count[l] += n
                    k += n * gain
                    moved = True
        if not moved:
            break
    return leaves, count


def reversed_increment(c, length):
    for bit in range(length - 1, -1, -1):
        c ^= 1 << bit
        if c & (1 << bit):
            return c
    return 0


def build_code_table(freq):
    leaves, count = code_lengths_and_order(freq)
    codes = {}
    order = list(reversed(leaves))
    c = 0
    i = 0
    done = False
    for length in range(1, MAX_CODE + 1):
        for _ in range(count[length]):
            s = order[i]
            i += 1
            codes[s] = (c, length)
            c = reversed_increment(c, length)
            if c == 0:
                done = True
                break
        if done:
            break
    decode = [0] * (1 << MAX_CODE)
    for s in order[:i]:
        c, length = codes[s]
        for k in range(1 << (MAX_CODE - length)):
            decode[c + (k << length)] = 255 if s == END else s * 256 + length
    return codes, decode


TABLES = None


def tables():
    global TABLES
    if TABLES is None:
        TABLES = [build_code_table(f) for f in read_frequencies()]
    return TABLES


# ---- transform ----

def forward_level(plane, stride, w, h):
    for y in range(h):
        row = plane[y * stride:y * stride + w]
        for x in range(w // 2):
            plane[y * stride + x] = row[2 * x] + row[2 * x + 1]
            plane[y * stride + w // 2 + x] = row[2 * x] - row[2 * x + 1]
    for x in range(w):
        col = [plane[y * stride + x] for y in range(h)]
        for y in range(h // 2):
            plane[y * stride + x] = col[2 * y] + col[2 * y + 1]
            plane[(h // 2 + y) * stride + x] = col[2 * y] - col[2 * y + 1]


def inverse_level(plane, stride, w, h):
    for x in range(w):
        col = [plane[y * stride + x] for y in range(h)]
        for y in range(h // 2):
            lo, hi = col[y], col[h // 2 + y]
            plane[2 * y * stride + x] = (lo + hi) & 255
            plane[(2 * y + 1) * stride + x] = (lo - hi) & 255
    for y in range(h):
        row = plane[y * stride:y * stride + w]
        for x in range(w // 2):
            lo, hi = row[x], row[w // 2 + x]
            plane[y * stride + 2 * x] = (lo + hi) & 255
            plane[y * stride + 2 * x + 1] = (lo - hi) & 255


def luma_rects(w, h):
    return ([(0, 0, w // 8, h // 8), (w // 8, 0, w // 8, h // 8), (0, h // 8, w // 8, h // 8),
             (w // 8, h // 8, w // 8, h // 8)] +
            [(w // 4, 0, w // 4, h // 4), (0, h // 4, w // 4, h // 4), (w // 4, h // 4, w // 4, h // 4)] +
            [(w // 2, 0, w // 2, h // 2), (0, h // 2, w // 2, h // 2), (w // 2, h // 2, w // 2, h // 2)])


def chroma_rects(w, h):
    return luma_rects(w, h)[:1] + luma_rects(w, h)[1:4] + luma_rects(w, h)[4:7]


def serialise(plane, stride, rects):
    out = []
    for x0, y0, rw, rh in rects:
        for y in range(y0, y0 + rh):
            out.extend(plane[y * stride + x0:y * stride + x0 + rw])
    return out


def unserialise(values, plane, stride, rects):
    i = 0
    for x0, y0, rw, rh in rects:
        for y in range(y0, y0 + rh):
            plane[y * stride + x0:y * stride + x0 + rw] = values[i:i + rw]
            i += rw


def quantise(v, d):
    return (tdiv(d * 256 + d // 2 + v, d) - 256) & 255


# ---- Huffman streams ----

def write_stream(symbols, codes):
    out = bytearray()
    acc = 0
    bits = 0
    for s in list(symbols) + [END]:
        code, length = codes[s]
        acc |= code << bits
        bits += length
        while bits >= 32:
            out += struct.pack("<I", acc & 0xFFFFFFFF)
            acc >>= 32
            bits -= 32
    if bits:
        out += struct.pack("<I", acc & 0xFFFFFFFF)
    return bytes(out)


def read_stream(data, decode, count):
    total_bits = len(data) * 8
    value = int.from_bytes(data, "little")
    pos = 0
    out = []
    while True:
        entry = decode[(value >> pos) & 0xFFF]
        if entry == 255:
            break
        length = entry & 255
        if length == 0 or pos + length > total_bits or len(out) == count:
            raise ValueError("damaged stream")
        out.append(entry >> 8)
        pos += length
    if len(out) != count:
        raise ValueError("wrong symbol count")
    return out


# ---- codec ----

def coefficients(pixels, w, h):
    """The quantised bytes: luma (low band, then its details), blue and red difference."""
    n = w * h
    ys = [0] * n
    cb = [0] * n
    cr = [0] * n
    for i in range(n):
        b, g, r = pixels[3 * i], pixels[3 * i + 1], pixels[3 * i + 2]
        ys[i] = YR[r] + YG[g] + YB[b]
        cb[i] = CBR[r] + CBG[g] + b * 32768
        cr[i] = CRB[b] + CRG[g] + r * 32768
    cw, ch = w // 2, h // 2
    cbs = [0] * (cw * ch)
    crs = [0] * (cw * ch)
    for y in range(ch):
        for x in range(cw):
            a = 2 * y * w + 2 * x
            cbs[y * cw + x] = cb[a] + cb[a + 1] + cb[a + w] + cb[a + w + 1]
            crs[y * cw + x] = cr[a] + cr[a + 1] + cr[a + w] + cr[a + w + 1]
    forward_level(ys, w, w, h)
    forward_level(ys, w, w // 2, h // 2)
    for plane in (cbs, crs):
        forward_level(plane, cw, cw, ch)
        forward_level(plane, cw, cw // 2, ch // 2)
    luma = serialise(ys, w, luma_rects(w, h))
    luma = [quantise(v, 1 << 20) for v in luma[:n // 4]] + [quantise(v, 1 << 19) for v in luma[n // 4:]]
    chroma = [[quantise(v, 1 << 22) for v in serialise(p, cw, chroma_rects(w, h))] for p in (cbs, crs)]
    return luma, chroma[0], chroma[1]


def encode(pixels, w, h):
    n = w * h
    luma, cb, cr = coefficients(pixels, w, h)
    chroma = [cb, cr]
    codes = [t[0] for t in tables()]
    streams = [write_stream(luma[n // 16:], codes[0]), write_stream(chroma[0][n // 64:], codes[1]),
               write_stream(chroma[1][n // 64:], codes[2])]
    data = bytes(luma[:n // 16]) + bytes(chroma[0][:n // 64]) + bytes(chroma[1][:n // 64]) + b"".join(streams)
    header = bytes(8) + bytes([1, 0, 1, 2]) + struct.pack("<HHIIII", w, h, len(data), *map(len, streams))
    return header + data


def decode(record):
    if len(record) < HEADER_BYTES or record[8] != 1:
        raise ValueError("not a coded picon")
    w, h, length, s0, s1, s2 = struct.unpack_from("<HHIIII", record, 12)
    data = record[HEADER_BYTES:HEADER_BYTES + length]
    n = w * h
    if w == 0 or h == 0 or w % 8 or h % 8 or n > 12288 or len(data) != length:
        raise ValueError("bad size")
    low = n // 16 + n // 32
    if low + s0 + s1 + s2 > length:
        raise ValueError("streams outside the data")
    decoders = [t[1] for t in tables()]
    luma = list(data[:n // 16]) + read_stream(data[low:low + s0], decoders[0], 15 * n // 16)
    luma = luma[:n // 4] + [(v * 2) & 255 for v in luma[n // 4:]]
    ys = [0] * n
    unserialise(luma, ys, w, luma_rects(w, h))
    inverse_level(ys, w, w // 2, h // 2)
    inverse_level(ys, w, w, h)
    cw, ch = w // 2, h // 2
    planes = []
    starts = [low + s0, low + s0 + s1]
    for which, (band, start, size) in enumerate([(n // 16, starts[0], s1), (n // 16 + n // 64, starts[1], s2)]):
        values = list(data[band:band + n // 64]) + read_stream(data[start:start + size], decoders[1 + which],
                                                                15 * n // 64)
        values = values[:n // 16] + [(v * 4) & 255 for v in values[n // 16:]]
        plane = [0] * (cw * ch)
        unserialise(values, plane, cw, chroma_rects(w, h))
        inverse_level(plane, cw, cw // 2, ch // 2)
        inverse_level(plane, cw, cw, ch)
        planes.append(enlarge(plane, cw, ch))
    out = bytearray(3 * n)
    for i in range(n):
        y, b_, r_ = ys[i], planes[0][i], planes[1][i]
        out[3 * i + 2] = clamp(y + RCR[r_])
        out[3 * i + 1] = clamp(y + GCB[b_] + GCR[r_])
        out[3 * i] = clamp(y + BCB[b_])
    return bytes(out)


def enlarge(plane, cw, ch):
    tall = []
    for y in range(ch):
        up = plane[max(y - 1, 0) * cw:max(y - 1, 0) * cw + cw]
        mid = plane[y * cw:y * cw + cw]
        down = plane[min(y + 1, ch - 1) * cw:min(y + 1, ch - 1) * cw + cw]
        tall.append([3 * m + u for m, u in zip(mid, up)])
        tall.append([3 * m + d for m, d in zip(mid, down)])
    out = []
    for row in tall:
        for x in range(cw):
            left, right = row[max(x - 1, 0)], row[min(x + 1, cw - 1)]
            out.append((3 * row[x] + left + 7) >> 4)
            out.append((3 * row[x] + right + 7) >> 4)
    return out


def main(argv):
    if len(argv) == 6 and argv[1] == "encode":
        pixels = open(argv[2], "rb").read()
        w, h = int(argv[3]), int(argv[4])
        open(argv[5], "wb").write(encode(pixels, w, h))
        return 0
    if len(argv) == 4 and argv[1] == "decode":
        try:
            pixels = decode(open(argv[2], "rb").read())
        except ValueError as error:
            print("refused:", error, file=sys.stderr)
            return 1
        open(argv[3], "wb").write(pixels)
        return 0
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
