"""The camera facts behind Image.info, read from crafted files by the rules
libradx follows to pick a plug-in."""

import struct
import unittest

from radx import _facts


def entry(big, tag, typ, count, value):
    o = ">" if big else "<"
    if isinstance(value, bytes):
        return struct.pack(o + "HHI", tag, typ, count) + value.ljust(4, b"\0")
    if typ == 3:
        return struct.pack(o + "HHIHH", tag, typ, count, value, 0)
    return struct.pack(o + "HHII", tag, typ, count, value)


def exif(entries, big=False, extra=b"", exif_ifd=None):
    """An APP1 EXIF segment: IFD0 at offset 8 of the TIFF header, then
    `extra` (for values stored at an offset) and the Exif IFD."""
    o = ">" if big else "<"
    ifd0 = list(entries)
    n0 = len(ifd0) + (1 if exif_ifd is not None else 0)
    after = 8 + 2 + 12 * n0 + 4
    if exif_ifd is not None:
        ifd0.append(entry(big, 0x8769, 4, 1, after + len(extra)))
    tiff = (b"MM" if big else b"II") + struct.pack(o + "HI", 42, 8) + struct.pack(o + "H", n0) + b"".join(ifd0)
    tiff += b"\0\0\0\0" + extra
    if exif_ifd is not None:
        tiff += struct.pack(o + "H", len(exif_ifd)) + b"".join(exif_ifd) + b"\0\0\0\0"
    payload = b"Exif\0\0" + tiff
    return b"\xff\xe1" + struct.pack(">H", len(payload) + 2) + payload


def app4(payload):
    return b"\xff\xe4" + struct.pack(">H", len(payload) + 2) + payload


def jpeg(*segments):
    return b"\xff\xd8" + b"".join(segments) + b"\xff\xda\0\x04\0\0\xff\xd9"


def at_offset(big, tag, text, offset_in_extra, entries_before):
    """An ASCII entry whose value lies in `extra` (IFD0 of entries_before + 1 entries)."""
    start = 8 + 2 + 12 * (entries_before + 1) + 4 + offset_in_extra
    return entry(big, tag, 2, len(text), start)


class CameraFacts(unittest.TestCase):
    def test_fields_and_tags(self):
        vendor = app4(b"\xff\xd2\xd1\xff" + b"lumo\0\0\0\0" + bytes(21))
        model_at = at_offset(False, 0x0110, b"QV40R  \0", 0, 1)
        cases = [
            ("not a JPEG", b"GIF89a" + bytes(40), b"", b"", "none"),
            ("inline model, no NUL", jpeg(exif([entry(False, 0x0110, 2, 4, b"VQ L")])), b"", b"VQ L", "radx"),
            ("model at an offset, blanks trimmed",
             jpeg(exif([entry(False, 0x010F, 2, 4, b"RAD\0"), model_at], extra=b"QV40R  \0")), b"RAD", b"QV40R",
             "radx"),
            ("inline blank kept", jpeg(exif([entry(False, 0x0110, 2, 4, b"QV4 ")])), b"", b"QV4 ", "none"),
            ("other case is no override", jpeg(exif([entry(True, 0x0110, 2, 4, b"VQ l")], big=True), vendor),
             b"", b"VQ l", "lumo"),
            ("XMP before EXIF", jpeg(b"\xff\xe1\0\x0ahttp://x", exif([entry(False, 0x0110, 2, 4, b"VQ L")])), b"",
             b"VQ L", "radx"),
            ("vendor segment of exactly 32 bytes", jpeg(exif([entry(False, 0x0110, 2, 3, b"AB\0")]),
                                                         app4(b"\xff\xd2\xd1\xff" + b"lumo" + bytes(24))),
             b"", b"AB", "none"),
            ("offset past the segment empties the field",
             jpeg(exif([entry(False, 0x0110, 2, 9, 4000)])), b"", b"", "none"),
        ]
        for what, data, make, model, tag in cases:
            with self.subTest(what):
                facts = _facts.read_camera_facts(data)
                self.assertEqual((facts["make"], facts["model"]), (make, model))
                self.assertEqual(_facts.vendor_tag(facts), tag)

    def test_dimensions_decide_the_field_plus_override(self):
        for big in (False, True):
            for (w, h), typ, tag in (((640, 512), 3, "vexa"), ((640, 512), 4, "vexa"), ((384, 288), 3, "none")):
                with self.subTest(big=big, size=(w, h), type=typ):
                    # IFD0: the model and the Exif IFD pointer.
                    model = at_offset(big, 0x0110, b"ORLEN2-FIELD-PLUS\0", 0, 1)
                    data = jpeg(exif([model], big=big, extra=b"ORLEN2-FIELD-PLUS\0",
                                     exif_ifd=[entry(big, 0xA002, typ, 1, w), entry(big, 0xA003, typ, 1, h)]))
                    facts = _facts.read_camera_facts(data)
                    self.assertEqual((facts["model"], facts["width"], facts["height"]),
                                     (b"ORLEN2-FIELD-PLUS", w, h))
                    self.assertEqual(_facts.vendor_tag(facts), tag)

    def test_truncated_files_never_raise(self):
        data = jpeg(exif([entry(False, 0x0110, 2, 4, b"VQ L")]), app4(b"\xff\xd2\xd1\xff" + b"radx" + bytes(28)))
        for cut in range(len(data)):
            _facts.read_camera_facts(data[:cut])


if __name__ == "__main__":
    unittest.main()
