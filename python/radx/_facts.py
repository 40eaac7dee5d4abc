"""Camera make, model, vendor tag and plug-in of a file, read the way
libradx reads them to choose a plug-in, so that `Image.info` names the
plug-in that actually serves the file, exactly as `radx info` does.

The public interface does not report these facts, so they are read here
from the file's bytes: the JPEG marker walk down to the start of scan, the
EXIF Make, Model and pixel dimensions, and the eight-byte tag of the APP4
vendor segment; then libradx's override table and its plug-in list.
"""

import functools
import os

_TIFF_START = 6


class _Stream:
    def __init__(self, data):
        self.data = data
        self.at = 0

    def take(self, n):
        # Like the library: the buffer's very last byte is never taken.
        if self.at + n >= len(self.data):
            return None
        out = self.data[self.at:self.at + n]
        self.at += n
        return out


def _u16(b, at, big):
    return int.from_bytes(b[at:at + 2], "big" if big else "little")


def _u32(b, at, big):
    return int.from_bytes(b[at:at + 4], "big" if big else "little")


def _ascii(seg, big, typ, count, value_at, old):
    if typ != 2 or count == 0:
        return old
    if count <= 4:
        s = seg[value_at:value_at + count]
        return s[:-1] if s.endswith(b"\0") else s
    at = _TIFF_START + _u32(seg, value_at, big)
    if at + count > len(seg):
        return b""
    s = seg[at:at + count].split(b"\0", 1)[0]
    return s.rstrip(b" ")


def _dimension(seg, big, typ, count, value_at, old):
    if count < 1:
        return old
    if typ == 4:
        return _u32(seg, value_at, big)
    if typ == 3:
        return _u16(seg, value_at, big)
    return old


def _parse_exif(seg, facts):
    """'parsed', 'not_exif' or 'corrupt' (which ends the marker walk)."""
    n = len(seg)
    if n < 6 or seg[:6] != b"Exif\0\0":
        return "not_exif"
    if n <= 13:
        return "corrupt"
    order = seg[6:8]
    if order not in (b"II", b"MM"):
        return "corrupt"
    big = order == b"MM"
    if _u16(seg, 8, big) != 42:
        return "corrupt"
    o = _u32(seg, 10, big)
    if not (o + 6 < n and o + 8 <= n):
        return "corrupt"
    count = _u16(seg, o + 6, big)
    if count * 12 + o + 12 > n:
        return "corrupt"
    exif_ifd = None

    def apply(at, dimensions_only):
        nonlocal exif_ifd
        tag, typ = _u16(seg, at, big), _u16(seg, at + 2, big)
        cnt, value_at = _u32(seg, at + 4, big), at + 8
        if tag == 0xA002:
            facts["width"] = _dimension(seg, big, typ, cnt, value_at, facts["width"])
        elif tag == 0xA003:
            facts["height"] = _dimension(seg, big, typ, cnt, value_at, facts["height"])
        elif dimensions_only:
            return
        elif tag == 0x010F:
            facts["make"] = _ascii(seg, big, typ, cnt, value_at, facts["make"])
        elif tag == 0x0110:
            facts["model"] = _ascii(seg, big, typ, cnt, value_at, facts["model"])
        elif tag == 0x8769:
            exif_ifd = _TIFF_START + _u32(seg, value_at, big)

    for i in range(count):
        apply(o + 8 + i * 12, False)
    if exif_ifd is not None and exif_ifd + 4 <= n:
        c1 = _u16(seg, exif_ifd, big)
        if c1 * 12 + exif_ifd + 6 > n:
            return "corrupt"
        for i in range(c1):
            apply(exif_ifd + 2 + i * 12, True)
    return "parsed"


def read_camera_facts(data):
    """{'make', 'model' (bytes), 'width', 'height', 'segment_tag' (bytes)}."""
    facts = {"make": b"", "model": b"", "width": 0, "height": 0, "segment_tag": b""}
    s = _Stream(memoryview(data).tobytes() if not isinstance(data, bytes) else data)
    two = s.take(2)
    if two != b"\xff\xd8":
        return facts
    two = s.take(2)
    while two is not None and two[0] == 0xFF:
        marker = two[1]
        while marker == 0xFF:
            b = s.take(1)
            if b is None:
                return facts
            marker = b[0]
        if marker in (0xD9, 0xDA):
            break
        if marker in (0x00, 0x01) or 0xD0 <= marker <= 0xD8:
            two = s.take(2)
            continue
        length = s.take(2)
        if length is None:
            break
        length = int.from_bytes(length, "big")
        if length <= 2:
            break
        payload = s.take(length - 2)
        if payload is None:
            break
        if marker == 0xE1:
            if _parse_exif(payload, facts) == "corrupt":
                break
        elif marker == 0xE4 and len(payload) >= 33 and payload[:4] == b"\xff\xd2\xd1\xff":
            facts["segment_tag"] = payload[4:12]
        two = s.take(2)
    return facts


def vendor_tag(facts):
    """The override table first, else the vendor segment's tag ("none" when
    there is none)."""
    model = facts["model"]
    if model in (b"QV40R", b"VQ L"):
        return "radx"
    if model == b"ORLEN2-FIELD-PLUS":
        return "vexa" if (facts["width"], facts["height"]) == (640, 512) else "none"
    tag = facts["segment_tag"].split(b"\0", 1)[0]
    return _text(tag) or "none"


def _text(b):
    return b.decode("utf-8", errors="replace")


_LIST_SECTION = "windows_release_dll_list"


def plugin_file(tag, library_path):
    """The file name that "libv_list.ini" beside libradx gives for the tag,
    or None. Section names are compared without case, keys with case, as
    libradx does."""
    for spelled, value in _plugin_list(library_path):
        if spelled == tag:
            return value
    return None


@functools.lru_cache(maxsize=None)
def _plugin_list(library_path):
    """(key, file) pairs of the list; read once, as libradx reads it once."""
    if not library_path:
        return ()
    try:
        with open(os.path.join(os.path.dirname(library_path), "libv_list.ini"), "rb") as f:
            text = f.read().decode("utf-8", errors="replace")
    except OSError:
        return ()
    if text.startswith("\ufeff"):
        text = text[1:]
    section = None
    keys = {}   # lower-case key -> (key as first spelled, value); a later line replaces the value
    for line in text.splitlines():
        line = line.strip()
        if not line or line[0] in ";#":
            continue
        if line.startswith("["):
            section = line[1:line.find("]")].strip().lower() if "]" in line else None
            continue
        if section != _LIST_SECTION or "=" not in line:
            continue
        key, value = (part.strip() for part in line.split("=", 1))
        spelled = keys.get(key.lower(), (key, None))[0]
        keys[key.lower()] = (spelled, value)
    return tuple(keys.values())


def describe(data, library_path):
    """The facts with the names `radx info` gives them."""
    facts = read_camera_facts(data)
    tag = vendor_tag(facts)
    return {
        "camera": {"make": _text(facts["make"]), "model": _text(facts["model"])},
        "vendor_tag": tag,
        "plugin": plugin_file(tag, library_path),
    }
