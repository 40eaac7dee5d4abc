"""radx.Image against the radx tool and the C interface, its settings, its
errors and its threads."""

import ctypes
import gc
import json
import math
import os
import shutil
import tempfile
import threading
import unittest

import numpy as np

import radx
from radx import _lib

import support


def same(test, got, expected, what=""):
    """Arrays equal bit for bit (NaN equals NaN, -0 differs from 0), with a
    short message naming the first difference."""
    got, expected = np.ascontiguousarray(got), np.ascontiguousarray(expected)
    test.assertEqual((got.shape, got.dtype), (expected.shape, expected.dtype), what)
    a, b = got.view(np.uint8).ravel(), expected.view(np.uint8).ravel()
    if not np.array_equal(a, b):
        i = int(np.argmax(a != b)) // got.itemsize
        test.fail("%s: %d elements differ, first at %s: %r != %r"
                  % (what, int((got != expected).sum()), np.unravel_index(i, got.shape), got.flat[i], expected.flat[i]))


class Scratch(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="radx-py-")
        self.addCleanup(shutil.rmtree, self.dir, True)

    def out(self, name):
        return os.path.join(self.dir, name)


class AgainstTheTool(Scratch):
    """Every kind of sample: the package's arrays are the tool's outputs."""

    def test_arrays_equal_the_tools_npy_and_tiff_outputs(self):
        for f in support.one_per_kind():
            with self.subTest(file=os.path.basename(f)), radx.open(f) as img:
                support.tool("measure", f, "-o", self.out("t.npy"))
                support.tool("measure", f, "-o", self.out("t.tiff"))
                support.tool("measure", f, "--int16", "-o", self.out("i.npy"))
                support.tool("raw", f, "-o", self.out("r.npy"))
                support.tool("stretch", f, "-o", self.out("s.npy"))
                t = img.temperatures()
                self.assertEqual(t.shape, (img.height, img.width))
                same(self, t, np.load(self.out("t.npy")), "npy")
                same(self, t, support.read_tiff(self.out("t.tiff")), "tiff")
                same(self, img.temperatures(int16=True), np.load(self.out("i.npy")), "int16")
                same(self, img.raw(), np.load(self.out("r.npy")), "raw")
                same(self, img.stretch(), np.load(self.out("s.npy")), "stretch")

    def test_render_equals_the_tools_png(self):
        cases = [dict(), dict(palette="rainbow", range=(0.0, 60.0), isotherm=(20.0, 30.0), brightness=70)]
        for f in support.one_per_kind():
            for kw in cases:
                with self.subTest(file=os.path.basename(f), **{k: str(v) for k, v in kw.items()}):
                    args = ["--palette", "iron", "--brightness", "50"]
                    if kw:
                        args = ["--palette", "rainbow", "--range", "0:60", "--isotherm", "20:30", "--brightness", "70"]
                    support.tool("render", f, "-o", self.out("p.png"), *args)
                    with radx.open(f) as img:
                        picture = img.render(**kw)
                    self.assertEqual(picture.shape, (img.height, img.width, 3))
                    same(self, picture, support.read_png(self.out("p.png")), "png")

    def test_info_and_readings_equal_radx_info(self):
        files = support.samples()
        printed = support.tool("info", *files).stdout
        decoder, at, infos = json.JSONDecoder(), 0, []
        while printed[at:].strip():
            obj, end = decoder.raw_decode(printed[at:].lstrip())
            infos.append(obj)
            at = len(printed) - len(printed[at:].lstrip()) + end
        self.assertEqual(len(infos), len(files))
        for f, expected in zip(files, infos):
            with self.subTest(file=os.path.basename(f)), radx.open(f) as img:
                info = img.info
                for key in ("file", "camera", "vendor_tag", "plugin", "resolution", "rjpeg_version"):
                    self.assertEqual(info[key], expected[key], key)
                self.assertEqual(vars(img.measurement_params), expected["measurement_params"])
                rng = img.measurement_params_range
                for name, r in expected["measurement_params_range"].items():
                    self.assertEqual(getattr(rng, name), (r["min"], r["max"]), name)
                low, high = img.adaptive_range
                self.assertEqual((low, high), (expected["color_bar_adaptive"]["low"],
                                               expected["color_bar_adaptive"]["high"]))
                whole = img.rect(0, 0, img.width, img.height)
                t = expected["temperature"]
                self.assertEqual(radx._f32(whole.min), t["min"])
                self.assertEqual(radx._f32(whole.max), t["max"])
                self.assertEqual(round(whole.mean * 1e4) / 1e4, t["mean"])
                self.assertEqual(whole.min_point, (t["min_point"]["x"], t["min_point"]["y"]))
                self.assertEqual(whole.max_point, (t["max_point"]["x"], t["max_point"]["y"]))

    def test_point_and_rect_equal_radx_measure(self):
        for f in support.one_per_kind():
            with self.subTest(file=os.path.basename(f)), radx.open(f) as img:
                x, y = img.width // 3, img.height // 2
                printed = support.tool("measure", f, "--point", "%d,%d" % (x, y),
                                       "--rect", "%d,%d,%d,%d" % (1, 2, img.width // 2, img.height // 3)).stdout
                p = img.point(x, y)
                r = img.rect(1, 2, img.width // 2, img.height // 3)
                self.assertEqual((p.min, p.max, p.mean, p.count), (p.min,) * 3 + (1,))
                self.assertEqual(p.min, float(img.temperatures()[y, x]))
                self.assertIn("point %d,%d: %.2f \u00b0C" % (x, y, p.min), printed)
                self.assertIn("min %.2f max %.2f mean %.2f \u00b0C" % (r.min, r.max, r.mean), printed)
                self.assertEqual(r.count, (img.width // 2) * (img.height // 3))


class AgainstTheCInterface(unittest.TestCase):
    """The same calls made by hand through ctypes give the same arrays."""

    def test_every_array_equals_a_direct_call(self):
        lib = _lib.library()
        for f in support.one_per_kind():
            with open(f, "rb") as fh:
                data = fh.read()
            h = ctypes.c_void_p()
            self.assertEqual(lib.radx_create_from_rjpeg(data, len(data), ctypes.byref(h)), 0)
            try:
                res = _lib.RESOLUTION()
                self.assertEqual(lib.radx_get_rjpeg_resolution(h, ctypes.byref(res)), 0)
                n = res.width * res.height
                # What render() asks for by default: iron, brightness 50.
                self.assertEqual(lib.radx_set_pseudo_color(h, 2), 0)
                self.assertEqual(lib.radx_set_enhancement_params(h, ctypes.byref(_lib.ENHANCEMENT_PARAMS(50))), 0)
                direct = {}
                for fn, ctype, per in (("radx_measure_ex", ctypes.c_float, 1), ("radx_measure", ctypes.c_int16, 1),
                                       ("radx_get_original_raw", ctypes.c_uint16, 1),
                                       ("radx_process_strech", ctypes.c_float, 1), ("radx_process", ctypes.c_uint8, 3)):
                    buf = (ctype * (n * per))()
                    self.assertEqual(getattr(lib, fn)(h, buf, ctypes.sizeof(buf)), 0, fn)
                    direct[fn] = bytes(buf)
            finally:
                lib.radx_destroy(h)
            with self.subTest(file=os.path.basename(f)), radx.open(data) as img:
                self.assertEqual(img.temperatures().tobytes(), direct["radx_measure_ex"])
                self.assertEqual(img.temperatures(int16=True).tobytes(), direct["radx_measure"])
                self.assertEqual(img.raw().tobytes(), direct["radx_get_original_raw"])
                self.assertEqual(img.stretch().tobytes(), direct["radx_process_strech"])
                self.assertEqual(img.render().tobytes(), direct["radx_process"])

    def test_api_version_and_palettes(self):
        self.assertEqual(radx.api_version(), (19, "d4c7dea"))
        for f in support.one_per_kind():
            with self.subTest(file=os.path.basename(f)), radx.open(f) as img:
                p = radx.palettes(img)
                self.assertEqual(p.names, radx.PALETTE_NAMES)
                self.assertEqual((p.colors.shape, p.colors.dtype), ((10, 256, 3), np.uint8))
                lut = _lib.PSEUDO_COLOR_LUT()
                self.assertEqual(_lib.library().radx_get_pseudo_color_lut(img._handle.value, ctypes.byref(lut)), 0)
                self.assertEqual(list(p.colors[4, :, 1]), list(lut.green[4]))
                if img.info["vendor_tag"] in ("radx", "vexa"):
                    self.assertEqual(tuple(p.colors[2, 128]), (255, 66, 0))
                    self.assertEqual(tuple(p.colors[7, 128]), (131, 255, 123))
        self.assertEqual(radx.palettes(support.samples()[0]).colors.shape, (10, 256, 3))


class Settings(unittest.TestCase):
    def test_measurement_params_round_trip(self):
        for f in support.one_per_kind():
            with self.subTest(file=os.path.basename(f)), radx.open(f) as img:
                before = img.temperatures()
                # Whole metres: some plug-ins keep the distance in coarser steps.
                wanted = radx.MeasurementParams(distance=7.0, humidity=40.0, emissivity=0.85, reflection=-5.5)
                img.measurement_params = wanted
                self.assertEqual(img.measurement_params, wanted)
                img.measurement_params = {"emissivity": 0.95}
                self.assertEqual(img.measurement_params,
                                 radx.MeasurementParams(distance=7.0, humidity=40.0, emissivity=0.95, reflection=-5.5))
                self.assertFalse(np.array_equal(img.temperatures(), before))
                # Bounds are inclusive.
                rng = img.measurement_params_range
                img.measurement_params = {"emissivity": rng.emissivity[0], "distance": rng.distance[1]}
                self.assertEqual(img.measurement_params.emissivity, rng.emissivity[0])

    def test_render_settings_stay_on_the_image(self):
        lib = _lib.library()
        with radx.open(support.one_per_kind()[0]) as img:
            img.render(palette="spectrum", range=(5.0, 45.5), isotherm=(20.0, 30.0), brightness=70)
            h = img._handle.value
            pc, bar, iso, enh = ctypes.c_int32(), _lib.COLOR_BAR(), _lib.ISOTHERM(), _lib.ENHANCEMENT_PARAMS()
            for fn, rec in (("radx_get_pseudo_color", pc), ("radx_get_color_bar", bar),
                            ("radx_get_isotherm", iso), ("radx_get_enhancement_params", enh)):
                self.assertEqual(getattr(lib, fn)(h, ctypes.byref(rec)), 0, fn)
            self.assertEqual(pc.value, radx.PALETTE_NAMES.index("spectrum"))
            self.assertEqual((bar.manual_enable, bar.low, bar.high), (1, 5.0, 45.5))
            self.assertEqual((iso.enable, iso.low, iso.high), (1, 20.0, 30.0))
            self.assertEqual(enh.brightness, 70)
            img.render(palette=0)
            for fn, rec in (("radx_get_color_bar", bar), ("radx_get_isotherm", iso)):
                self.assertEqual(getattr(lib, fn)(h, ctypes.byref(rec)), 0, fn)
            self.assertEqual((bar.manual_enable, iso.enable), (0, 0))


class Errors(Scratch):
    def test_library_failures_raise_with_the_status_name(self):
        good = support.samples()[0]
        with open(good, "rb") as f:
            data = f.read()
        cases = [
            ("not a JPEG", b"not an R-JPEG\n", "RADX_ERROR_RJPEG_PARSE"),
            ("empty", b"", "RADX_ERROR_RJPEG_PARSE"),
            ("JPEG start only", data[:64], "RADX_ERROR_RJPEG_PARSE"),
        ]
        for what, blob, name in cases:
            with self.subTest(what), self.assertRaises(radx.Error) as cm:
                radx.open(blob)
            self.assertEqual(cm.exception.status_name, name)
            self.assertEqual(cm.exception.status, -7)
            self.assertIn(name, str(cm.exception))
        # Cut anywhere: a failure with a known status, never a crash.
        for cut in (len(data) // 4, len(data) // 2, len(data) - 100):
            with self.subTest(cut=cut):
                try:
                    radx.open(data[:cut]).temperatures()
                except radx.Error as e:
                    self.assertLess(e.status, 0)
                    self.assertNotEqual(e.status_name, "unknown status")

    def test_out_of_range_parameters_raise_and_change_nothing(self):
        for f in support.one_per_kind():
            with self.subTest(file=os.path.basename(f)), radx.open(f) as img:
                before = img.measurement_params
                rng = img.measurement_params_range
                for field, value in (("emissivity", 0.05), ("distance", rng.distance[1] + 1), ("humidity", 101.0),
                                     ("reflection", -41.0)):
                    with self.assertRaises(radx.ParameterError) as cm:
                        img.measurement_params = {field: value}
                    self.assertIsInstance(cm.exception, ValueError)
                    self.assertEqual(cm.exception.status_name, "RADX_ERROR_INVALID_PARAM")
                    low, high = getattr(rng, field)
                    self.assertIn("%r to %r" % (low, high), str(cm.exception))
                    self.assertEqual(img.measurement_params, before)

    def test_closed_image_raises_invalid_handle(self):
        img = radx.open(support.samples()[0])
        img.close()
        img.close()
        self.assertTrue(img.closed)
        calls = [img.raw, img.temperatures, img.stretch, img.render, lambda: img.measurement_params,
                 lambda: img.measurement_params_range, lambda: img.adaptive_range, lambda: img.point(0, 0),
                 img.palettes]
        for call in calls:
            with self.subTest(call=call), self.assertRaises(radx.Error) as cm:
                call()
            self.assertEqual(cm.exception.status_name, "RADX_ERROR_INVALID_HANDLE")

    def test_garbage_collection_destroys_the_handle(self):
        img = radx.open(support.samples()[0])
        h = img._handle.value
        del img
        gc.collect()
        res = _lib.RESOLUTION()
        self.assertEqual(_lib.library().radx_get_rjpeg_resolution(h, ctypes.byref(res)), -9)

    def test_bad_arguments_never_reach_the_library(self):
        log = self.out("radx.log")
        with radx.open(support.samples()[0]) as img:
            cases = [
                (TypeError, lambda: radx.open(42)),
                (TypeError, lambda: radx.open(None)),
                (ValueError, lambda: img.render(palette="purple")),
                (ValueError, lambda: img.render(palette=10)),
                (TypeError, lambda: img.render(palette=2.0)),
                (ValueError, lambda: img.render(range=(40, 10))),
                (ValueError, lambda: img.render(range=(10, 10))),
                (ValueError, lambda: img.render(isotherm=(float("nan"), 10))),
                (ValueError, lambda: img.render(isotherm=(0, float("inf")))),
                (TypeError, lambda: img.render(range=5)),
                (ValueError, lambda: img.render(brightness=101)),
                (ValueError, lambda: img.render(brightness=-1)),
                (TypeError, lambda: img.render(brightness=True)),
                (TypeError, lambda: img.temperatures(int16=1)),
                (ValueError, lambda: img.rect(0, 0, img.width + 1, 1)),
                (ValueError, lambda: img.rect(img.width, 0, 1, 1)),
                (ValueError, lambda: img.rect(0, 0, 0, 1)),
                (ValueError, lambda: img.point(-1, 0)),
                (TypeError, lambda: img.point(1.5, 0)),
                (ValueError, lambda: setattr(img, "measurement_params", {"emissivity": math.nan})),
                (ValueError, lambda: setattr(img, "measurement_params", {"colour": 1.0})),
                (TypeError, lambda: setattr(img, "measurement_params", {"distance": "5"})),
                (TypeError, lambda: setattr(img, "measurement_params", (1, 2, 3, 4))),
                (ValueError, lambda: radx.set_verbose_level(3)),
                (ValueError, lambda: radx.set_logger_file("a\0b")),
            ]
            radx.set_logger_file(log)
            radx.set_verbose_level(1)
            try:
                for error, call in cases:
                    with self.subTest(case=call.__code__.co_firstlineno), self.assertRaises(error):
                        call()
            finally:
                radx.set_verbose_level(0)
                radx.set_logger_file(None)
        # The library logs an entry line for every call it receives.
        self.assertFalse(os.path.exists(log), open(log).read() if os.path.exists(log) else "")


class Threads(unittest.TestCase):
    def test_two_threads_on_two_images_agree_with_one_thread(self):
        files = support.one_per_kind()
        pairs = [(a, b) for i, a in enumerate(files) for b in files[i:]]

        def work(path):
            with radx.open(path) as img:
                return [img.temperatures().tobytes(), img.render().tobytes(), img.stretch().tobytes()]

        alone = {f: work(f) for f in files}
        for a, b in pairs:
            results, errors = {}, []

            def run(key, path):
                try:
                    for _ in range(3):
                        results.setdefault(key, []).append(work(path))
                except Exception as e:   # reported below, not lost in the thread
                    errors.append(e)

            threads = [threading.Thread(target=run, args=(0, a)), threading.Thread(target=run, args=(1, b))]
            for t in threads:
                t.start()
            for t in threads:
                t.join()
            with self.subTest(a=os.path.basename(a), b=os.path.basename(b)):
                self.assertEqual(errors, [])
                for key, path in ((0, a), (1, b)):
                    for got in results[key]:
                        self.assertEqual(got, alone[path])

    def test_one_image_shared_by_threads_is_used_one_call_at_a_time(self):
        with radx.open(support.one_per_kind()[0]) as img:
            expected = img.render().tobytes()
            got, errors = [], []

            def run():
                try:
                    for _ in range(3):
                        got.append(img.render().tobytes())
                except Exception as e:
                    errors.append(e)

            threads = [threading.Thread(target=run) for _ in range(3)]
            for t in threads:
                t.start()
            for t in threads:
                t.join()
        self.assertEqual(errors, [])
        self.assertEqual(got, [expected] * 9)


if __name__ == "__main__":
    unittest.main()
