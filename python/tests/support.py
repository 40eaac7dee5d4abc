"""Shared by the tests: the build tree's radx tool, one folder of sample
files written by it, and readers for the tool's TIFF and PNG outputs."""

import os
import struct
import subprocess
import tempfile
import zlib

import numpy as np

TOOL = os.environ.get("RADX_TOOL", "radx")
SANITIZED = os.environ.get("RADX_TEST_SANITIZED") == "1"

_samples = None


def tool(*args, check=True):
    p = subprocess.run([TOOL, *map(str, args)], stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    if check and p.returncode != 0:
        raise AssertionError("radx %s: exit %d\n%s" % (" ".join(map(str, args)), p.returncode, p.stderr))
    return p


def samples():
    """Sorted paths of every sample file (written once per test run)."""
    global _samples
    if _samples is None:
        d = tempfile.mkdtemp(prefix="radx-py-samples-")
        tool("sample", "-o", d)
        _samples = sorted(os.path.join(d, f) for f in os.listdir(d) if f.endswith(".jpg"))
    return _samples


def one_per_kind():
    """One sample file of each kind (class D, class G, second family, paramline)."""
    seen = {}
    for p in samples():
        name = os.path.basename(p)
        kind = "_".join(name.split("_")[:2]) if name.startswith("class_") else name.split("_")[0]
        seen.setdefault(kind, p)
    return list(seen.values())


def read_tiff(path):
    """A single-channel uncompressed TIFF as the tool writes it."""
    with open(path, "rb") as f:
        data = f.read()
    bo = {b"II": "<", b"MM": ">"}[data[:2]]
    (ifd,) = struct.unpack(bo + "I", data[4:8])
    (n,) = struct.unpack(bo + "H", data[ifd:ifd + 2])
    tags = {}
    for i in range(n):
        tag, typ, count, value = struct.unpack(bo + "HHII", data[ifd + 2 + 12 * i:ifd + 14 + 12 * i])
        if typ == 3 and count == 1:
            value = struct.unpack(bo + "H", data[ifd + 10 + 12 * i:ifd + 12 + 12 * i])[0]
        tags[tag] = (typ, count, value)

    def values(tag):
        typ, count, value = tags[tag]
        if count == 1:
            return [value]
        fmt = {3: "H", 4: "I"}[typ]
        return list(struct.unpack(bo + fmt * count, data[value:value + struct.calcsize(fmt) * count]))

    width, height = tags[256][2], tags[257][2]
    bits, sample_format = tags[258][2], tags.get(339, (3, 1, 1))[2]
    assert tags[259][2] == 1, "compressed TIFF"
    dtype = {(32, 3): "f4", (16, 2): "i2", (16, 1): "u2"}[(bits, sample_format)]
    raw = b"".join(data[o:o + c] for o, c in zip(values(273), values(279)))
    return np.frombuffer(raw, dtype=bo + dtype).reshape(height, width).astype("=" + dtype)


def read_png(path):
    """An 8-bit RGB PNG, height x width x 3."""
    with open(path, "rb") as f:
        data = f.read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n"
    at, idat, width = 8, b"", 0
    while at < len(data):
        (length,) = struct.unpack(">I", data[at:at + 4])
        kind, body = data[at + 4:at + 8], data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            width, height, depth, color = struct.unpack(">IIBB", body[:10])
            assert (depth, color) == (8, 2), "not 8-bit RGB"
        elif kind == b"IDAT":
            idat += body
        at += 12 + length
    raw = zlib.decompress(idat)
    stride = width * 3
    out = bytearray()
    prev = [0] * stride
    for y in range(height):
        start = y * (stride + 1)
        ftype, line = raw[start], raw[start + 1:start + 1 + stride]
        if ftype == 0:
            row = list(line)
        elif ftype == 2:
            row = [(v + p) & 0xFF for v, p in zip(line, prev)]
        else:
            row = [0] * stride
            for x in range(stride):
                a = row[x - 3] if x >= 3 else 0
                b = prev[x]
                if ftype == 1:
                    pred = a
                elif ftype == 3:
                    pred = (a + b) >> 1
                else:
                    c = prev[x - 3] if x >= 3 else 0
                    p = a + b - c
                    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                    pred = a if pa <= pb and pa <= pc else (b if pb <= pc else c)
                row[x] = (line[x] + pred) & 0xFF
        out += bytes(row)
        prev = row
    return np.frombuffer(bytes(out), dtype=np.uint8).reshape(height, width, 3)
