"""Radiometric JPEG files from thermal cameras, in numpy arrays.

    import radx
    with radx.open("survey/IMG_0001.jpg") as img:
        t = img.temperatures()          # float32 degrees Celsius, height x width
        print(img.info["camera"], t.max())

A thin layer over libradx's public C interface through ctypes: arrays are
allocated by numpy and filled in place by the library, failures raise
`radx.Error` with the library's status, and bad arguments raise TypeError
or ValueError before anything reaches the library.
"""

import ctypes
import math
import numbers
import os
import threading
import weakref
from collections import namedtuple
from dataclasses import dataclass, fields

import numpy as np

from . import _facts
from . import _lib

__all__ = [
    "Error", "Image", "MeasurementParams", "MeasurementParamsRange", "Reading", "ApiVersion", "Palettes",
    "PALETTE_NAMES", "open", "palettes", "api_version", "set_verbose_level", "set_logger_file",
    "library_path", "status_name",
]

__version__ = "0.1.0"

# In the order of their values in the interface.
PALETTE_NAMES = ("white_hot", "ember", "iron", "teal_red", "purple_white", "green_red_white",
                 "rainbow", "spectrum", "red_tint", "black_hot")

_INT32_MAX = 2**31 - 1


def status_name(status):
    """The name of a library status, e.g. "RADX_ERROR_RJPEG_PARSE"."""
    return _lib.status_name(status)


class Error(Exception):
    """A failure reported by libradx: `status` is its code (negative) and
    `status_name` its name, e.g. RADX_ERROR_RJPEG_PARSE."""

    def __init__(self, status, message):
        self.status = int(status)
        self.status_name = _lib.status_name(self.status)
        super().__init__("%s: %s (%d)" % (message, self.status_name, self.status))


class ParameterError(Error, ValueError):
    """A setting outside the range the file's plug-in accepts
    (RADX_ERROR_INVALID_PARAM); also a ValueError."""


def library_path():
    """Full path of the libradx in use (loads it if needed)."""
    return _lib.library_path()


ApiVersion = namedtuple("ApiVersion", "api magic")


def api_version():
    """The interface version libradx implements: ApiVersion(api=19, magic='d4c7dea')."""
    v = _lib.API_VERSION()
    _check(_lib.library().radx_get_api_version(ctypes.byref(v)), "radx_get_api_version")
    return ApiVersion(int(v.api), v.magic.split(b"\0", 1)[0].decode("ascii", errors="replace"))


def set_verbose_level(level):
    """Library log lines: 0 off, 1 debug, 2 detail."""
    if isinstance(level, bool) or not isinstance(level, numbers.Integral):
        raise TypeError("level must be an int, not %s" % type(level).__name__)
    if level not in (0, 1, 2):
        raise ValueError("level must be 0, 1 or 2, not %d" % level)
    _lib.library().radx_set_verbose_level(int(level))


def set_logger_file(path):
    """Send the library's log lines to a file; None for standard output."""
    if path is not None:
        path = os.fsencode(path)
        if b"\0" in path:
            raise ValueError("path contains a NUL character")
    _lib.library().radx_set_logger_file(path)


def _check(status, call, what=None):
    if status != _lib.RADX_SUCCESS:
        raise Error(status, "%s%s failed" % (what + ": " if what else "", call))


def _f32(v):
    """A float32 as the shortest decimal that reads back to it (0.95, not
    0.949999988), the way `radx info` prints it."""
    return float(str(np.float32(v)))


@dataclass
class MeasurementParams:
    """What the temperatures are corrected for. Units: metres, percent,
    0..1, degrees Celsius."""
    distance: float
    humidity: float
    emissivity: float
    reflection: float


@dataclass(frozen=True)
class MeasurementParamsRange:
    """(min, max) of each measurement parameter, bounds included."""
    distance: tuple
    humidity: tuple
    emissivity: tuple
    reflection: tuple


@dataclass(frozen=True)
class Reading:
    """Temperatures over a point or a rectangle, degrees Celsius. Pixels that
    are not finite are left out; `count` says how many were read. The points
    are (x, y) of the first pixel in row order holding the minimum and the
    maximum."""
    min: float
    max: float
    mean: float
    min_point: tuple
    max_point: tuple
    count: int


Palettes = namedtuple("Palettes", "names colors")


# Calls of plug-ins that must not run side by side (RADX_SERIALIZE, as for
# `radx batch`: vendor tags separated by commas, or "all").
_serial_guard = threading.Lock()
_serial_locks = {}


def _serial_lock(tag):
    wanted = [t for t in os.environ.get("RADX_SERIALIZE", "").split(",") if t]
    if "all" not in wanted and tag not in wanted:
        return None
    with _serial_guard:
        return _serial_locks.setdefault(tag, threading.RLock())


class _Handle:
    """The library handle and the lock that keeps calls on it from
    overlapping; the library does not guard a handle itself."""

    def __init__(self, lib, value, serial):
        self.lib = lib
        self.value = value
        self.lock = threading.RLock()
        self.serial = serial

    def close(self):
        with self.lock:
            if self.value is not None:
                self.lib.radx_destroy(self.value)
                self.value = None


class _Call:
    def __init__(self, handle, what):
        self.handle = handle
        self.what = what

    def __enter__(self):
        self.handle.lock.acquire()
        if self.handle.value is None:
            self.handle.lock.release()
            raise Error(_lib.RADX_ERROR_INVALID_HANDLE, "%s: the image is closed" % self.what)
        if self.handle.serial is not None:
            self.handle.serial.acquire()
        return self.handle.value

    def __exit__(self, *exc):
        if self.handle.serial is not None:
            self.handle.serial.release()
        self.handle.lock.release()


def _finite_pair(value, name):
    try:
        low, high = value
    except (TypeError, ValueError):
        raise TypeError("%s must be None or a pair (low, high), not %r" % (name, value)) from None
    for v in (low, high):
        if isinstance(v, bool) or not isinstance(v, numbers.Real):
            raise TypeError("%s: %r is not a number" % (name, v))
        if not math.isfinite(v):
            raise ValueError("%s: %r is not finite" % (name, v))
    if not low < high:
        raise ValueError("%s: low (%r) must be below high (%r)" % (name, low, high))
    if not np.float32(low) < np.float32(high):
        raise ValueError("%s: low and high are the same single-precision value" % name)
    return float(low), float(high)


def _palette_value(palette):
    if isinstance(palette, str):
        if palette not in PALETTE_NAMES:
            raise ValueError("unknown palette %r (one of %s)" % (palette, ", ".join(PALETTE_NAMES)))
        return PALETTE_NAMES.index(palette)
    if isinstance(palette, bool) or not isinstance(palette, numbers.Integral):
        raise TypeError("palette must be a name or an int, not %s" % type(palette).__name__)
    if not 0 <= palette < len(PALETTE_NAMES):
        raise ValueError("palette must be 0..9, not %d" % palette)
    return int(palette)


def _uint(v, name):
    if isinstance(v, bool) or not isinstance(v, numbers.Integral):
        raise TypeError("%s must be an int, not %s" % (name, type(v).__name__))
    if v < 0:
        raise ValueError("%s must not be negative" % name)
    return int(v)


class Image:
    """One R-JPEG opened through libradx. Close it (or use `with`) to free
    the library's handle at once; garbage collection closes it otherwise."""

    def __init__(self, source):
        if isinstance(source, (str, os.PathLike)):
            name = os.fspath(source)
            with _open_file(name) as f:
                data = f.read()
        elif isinstance(source, (bytes, bytearray, memoryview)):
            name = None
            data = bytes(source)
        else:
            raise TypeError("radx.open takes a path or bytes, not %s" % type(source).__name__)
        if len(data) > _INT32_MAX:
            raise ValueError("%d bytes are more than an R-JPEG can hold" % len(data))
        self._name = name
        self._what = name if name is not None else "<bytes>"
        # Kept for the handle's lifetime: a plug-in may point into the caller's bytes.
        self._data = data
        lib = _lib.library()
        facts = _facts.describe(data, _lib.library_path())
        handle = ctypes.c_void_p()
        status = lib.radx_create_from_rjpeg(data, len(data), ctypes.byref(handle))
        _check(status, "radx_create_from_rjpeg", self._what)
        if not handle.value:
            raise Error(-1, "%s: radx_create_from_rjpeg returned no handle" % self._what)
        self._lib = lib
        self._handle = _Handle(lib, handle, _serial_lock(facts["vendor_tag"]))
        self._finalizer = weakref.finalize(self, self._handle.close)
        res = _lib.RESOLUTION()
        ver = _lib.RJPEG_VERSION()
        try:
            self._call("radx_get_rjpeg_resolution", ctypes.byref(res))
            self._call("radx_get_rjpeg_version", ctypes.byref(ver))
            if res.width == 0 or res.height == 0 or res.width * res.height > _INT32_MAX // 4:
                raise Error(-8, "%s: unusable resolution %dx%d" % (self._what, res.width, res.height))
        except Exception:
            self.close()
            raise
        self.width = int(res.width)
        self.height = int(res.height)
        self._info = {
            "file": name,
            "camera": facts["camera"],
            "vendor_tag": facts["vendor_tag"],
            "plugin": facts["plugin"],
            "resolution": {"width": self.width, "height": self.height},
            "rjpeg_version": {"rjpeg": int(ver.rjpeg), "header": int(ver.header), "curve": int(ver.curve)},
        }

    # ---- life ---------------------------------------------------------------

    def close(self):
        """Destroy the library handle; later calls raise Error
        (RADX_ERROR_INVALID_HANDLE). Closing twice is harmless."""
        self._finalizer()

    @property
    def closed(self):
        return not self._finalizer.alive

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def __repr__(self):
        state = "closed" if self.closed else "%dx%d" % (self.width, self.height)
        return "<radx.Image %s %s>" % (self._what, state)

    def _call(self, fn, *args):
        with _Call(self._handle, self._what) as h:
            status = getattr(self._lib, fn)(h, *args)
        _check(status, fn, self._what)

    # ---- facts ----------------------------------------------------------------

    @property
    def shape(self):
        """(height, width) of every per-pixel array."""
        return (self.height, self.width)

    @property
    def info(self):
        """file, camera (make, model), vendor_tag, plugin, resolution and
        rjpeg_version, under the names `radx info` gives them."""
        return {k: (dict(v) if isinstance(v, dict) else v) for k, v in self._info.items()}

    # ---- pixels ---------------------------------------------------------------

    def _fill(self, fn, dtype, shape):
        out = np.empty(shape, dtype=dtype)
        self._call(fn, out.ctypes.data_as(ctypes.c_void_p), out.nbytes)
        return out

    def raw(self):
        """The raw sensor frame: uint16 counts, height x width."""
        return self._fill("radx_get_original_raw", np.uint16, self.shape)

    def temperatures(self, int16=False):
        """Temperature of every pixel: float32 degrees Celsius, or with
        int16=True signed 16-bit tenths of a degree; height x width."""
        if not isinstance(int16, bool):
            raise TypeError("int16 must be True or False")
        if int16:
            return self._fill("radx_measure", np.int16, self.shape)
        return self._fill("radx_measure_ex", np.float32, self.shape)

    def stretch(self):
        """The contrast-stretched image: float32, height x width (from the
        frame as the current measurement parameters correct it)."""
        with _Call(self._handle, self._what):
            self.temperatures()
            return self._fill("radx_process_strech", np.float32, self.shape)

    def render(self, palette="iron", range=None, isotherm=None, brightness=50):
        """The pseudo-colored picture: uint8 height x width x 3 (red, green,
        blue). `range` fixes the color bar to (low, high) degrees Celsius,
        None picks it from the image; `isotherm` is a (low, high) band or
        None; `brightness` 0..100. The settings stay on the image."""
        value = _palette_value(palette)
        bar = _finite_pair(range, "range") if range is not None else None
        band = _finite_pair(isotherm, "isotherm") if isotherm is not None else None
        if isinstance(brightness, bool) or not isinstance(brightness, numbers.Integral):
            raise TypeError("brightness must be an int, not %s" % type(brightness).__name__)
        if not 0 <= brightness <= 100:
            raise ValueError("brightness must be 0..100, not %d" % brightness)
        with _Call(self._handle, self._what):
            self._call("radx_set_pseudo_color", value)
            c = _lib.COLOR_BAR()
            self._call("radx_get_color_bar", ctypes.byref(c))
            c.manual_enable = 1 if bar else 0
            if bar:
                c.low, c.high = bar
            self._call("radx_set_color_bar", ctypes.byref(c))
            i = _lib.ISOTHERM()
            self._call("radx_get_isotherm", ctypes.byref(i))
            i.enable = 1 if band else 0
            if band:
                i.low, i.high = band
            self._call("radx_set_isotherm", ctypes.byref(i))
            self._call("radx_set_enhancement_params", ctypes.byref(_lib.ENHANCEMENT_PARAMS(int(brightness))))
            # Some plug-ins render from the frame their last measurement
            # corrected: measuring first makes every picture follow the
            # current parameters whatever was called before, as the tool does.
            self.temperatures()
            return self._fill("radx_process", np.uint8, self.shape + (3,))

    # ---- settings -------------------------------------------------------------

    @property
    def measurement_params(self):
        """The measurement parameters now in force (a MeasurementParams).
        Assign a MeasurementParams, or a dict of some of its fields, to change
        them; a value outside measurement_params_range raises ParameterError
        (RADX_ERROR_INVALID_PARAM) with the range in the message."""
        p = _lib.MEASUREMENT_PARAMS()
        self._call("radx_get_measurement_params", ctypes.byref(p))
        return MeasurementParams(*(_f32(getattr(p, f.name)) for f in fields(MeasurementParams)))

    @measurement_params.setter
    def measurement_params(self, value):
        names = [f.name for f in fields(MeasurementParams)]
        if isinstance(value, MeasurementParams):
            wanted = {n: getattr(value, n) for n in names}
        elif isinstance(value, dict):
            unknown = set(value) - set(names)
            if unknown:
                raise ValueError("unknown measurement parameters: %s" % ", ".join(sorted(map(str, unknown))))
            wanted = dict(value)
        else:
            raise TypeError("measurement_params takes a MeasurementParams or a dict, not %s"
                            % type(value).__name__)
        for n, v in wanted.items():
            if isinstance(v, bool) or not isinstance(v, numbers.Real):
                raise TypeError("%s must be a number, not %s" % (n, type(v).__name__))
            if not math.isfinite(v):
                raise ValueError("%s: %r is not finite" % (n, v))
        with _Call(self._handle, self._what):
            limits = self.measurement_params_range
            p = _lib.MEASUREMENT_PARAMS()
            self._call("radx_get_measurement_params", ctypes.byref(p))
            for n, v in wanted.items():
                low, high = getattr(limits, n)
                # The plug-in checks the single-precision value, bounds included.
                if not low <= float(np.float32(v)) <= high:
                    raise ParameterError(_lib.RADX_ERROR_INVALID_PARAM,
                                         "%s: %s %r is outside the range %r to %r of this file's plug-in"
                                         % (self._what, n, v, low, high))
                setattr(p, n, float(v))
            self._call("radx_set_measurement_params", ctypes.byref(p))

    @property
    def measurement_params_range(self):
        """(min, max) of each measurement parameter for this file's plug-in."""
        r = _lib.MEASUREMENT_PARAMS_RANGE()
        self._call("radx_get_measurement_params_range", ctypes.byref(r))
        return MeasurementParamsRange(*((_f32(getattr(r, f.name).min), _f32(getattr(r, f.name).max))
                                        for f in fields(MeasurementParamsRange)))

    @property
    def adaptive_range(self):
        """(low, high) degrees Celsius that the automatic color bar chooses
        for this image under the current measurement parameters."""
        c = _lib.COLOR_BAR()
        with _Call(self._handle, self._what) as h:
            # The range of the picture render() makes, which measures first.
            self.temperatures()
            status = self._lib.radx_get_color_bar_adaptive_params(h, ctypes.byref(c))
            if status == _lib.RADX_ERROR_NOT_READY:
                # Some plug-ins compute the automatic range while rendering.
                self._fill("radx_process", np.uint8, self.shape + (3,))
                status = self._lib.radx_get_color_bar_adaptive_params(h, ctypes.byref(c))
        _check(status, "radx_get_color_bar_adaptive_params", self._what)
        return (_f32(c.low), _f32(c.high))

    # ---- readings -------------------------------------------------------------

    def point(self, x, y):
        """The temperature at pixel (x, y) as a Reading (min = max = mean)."""
        return self.rect(x, y, 1, 1)

    def rect(self, x, y, w, h):
        """Minimum, maximum and mean temperature of the w x h pixels whose
        top-left corner is (x, y), as `radx measure --rect` reads them."""
        x, y, w, h = (_uint(v, n) for v, n in ((x, "x"), (y, "y"), (w, "w"), (h, "h")))
        if w == 0 or h == 0 or x >= self.width or y >= self.height or w > self.width - x or h > self.height - y:
            raise ValueError("(%d, %d, %d, %d) is not inside the %dx%d image" % (x, y, w, h, self.width, self.height))
        return _read_area(self.temperatures()[y:y + h, x:x + w], x, y)

    def palettes(self):
        """The ten palettes of this file's plug-in (see radx.palettes)."""
        lut = _lib.PSEUDO_COLOR_LUT()
        self._call("radx_get_pseudo_color_lut", ctypes.byref(lut))
        planes = np.frombuffer(bytes(lut), dtype=np.uint8).reshape(3, _lib.RADX_PSEUDO_COLOR_NUM, 256)
        return Palettes(PALETTE_NAMES, np.ascontiguousarray(planes.transpose(1, 2, 0)))


def _open_file(name):
    import builtins
    return builtins.open(name, "rb")


def _read_area(t, x0, y0):
    flat = t.ravel()
    finite = np.isfinite(flat)
    count = int(finite.sum())
    if count == 0:
        return Reading(0.0, 0.0, 0.0, (x0, y0), (x0, y0), 0)
    w = t.shape[1]
    i_min = int(np.argmin(np.where(finite, flat, np.float32(np.inf))))
    i_max = int(np.argmax(np.where(finite, flat, np.float32(-np.inf))))
    # Summed one after the other in double, as the tool does, so that the
    # mean agrees to the last bit.
    total = float(np.cumsum(flat[finite], dtype=np.float64)[-1])
    return Reading(float(flat[i_min]), float(flat[i_max]), total / count,
                   (x0 + i_min % w, y0 + i_min // w), (x0 + i_max % w, y0 + i_max // w), count)


def open(source):
    """Open an R-JPEG from a path or from its bytes; returns an Image."""
    return Image(source)


def palettes(image):
    """Palettes(names, colors): the ten palette names and a uint8 array of
    10 x 256 x 3 (palette, entry, red/green/blue; entry 0 is the cold end).
    Each plug-in has its own tables and libradx gives them only for an
    open image, so an Image (or a path or bytes to open) is needed."""
    if isinstance(image, Image):
        return image.palettes()
    with Image(image) as img:
        return img.palettes()
