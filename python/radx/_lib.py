"""The C interface of libradx through ctypes: records, prototypes, loading.

Only the 25 exported functions are used. ctypes releases the GIL around
every foreign call, so threads working on separate images run in parallel.
"""

import ctypes
import os
import sys
import threading

# Status codes of the interface, by value.
STATUS_NAMES = {
    0: "RADX_SUCCESS",
    -1: "RADX_ERROR_ALLOC",
    -2: "RADX_ERROR_NULL_POINTER",
    -3: "RADX_ERROR_INVALID_PARAM",
    -4: "RADX_ERROR_SOURCE_IMAGE",
    -5: "RADX_ERROR_HEADER",
    -6: "RADX_ERROR_CURVE",
    -7: "RADX_ERROR_RJPEG_PARSE",
    -8: "RADX_ERROR_SIZE",
    -9: "RADX_ERROR_INVALID_HANDLE",
    -10: "RADX_ERROR_FORMAT",
    -13: "RADX_ERROR_NOT_READY",
    -15: "RADX_ERROR_PLUGIN_LIST",
    -16: "RADX_ERROR_PLUGIN_LOAD",
    -32: "RADX_ERROR_INNER",
}

RADX_SUCCESS = 0
RADX_ERROR_INVALID_PARAM = -3
RADX_ERROR_NOT_READY = -13
RADX_ERROR_INVALID_HANDLE = -9
RADX_PSEUDO_COLOR_NUM = 10


def status_name(status):
    """"RADX_ERROR_RJPEG_PARSE"; values below -32 are inner-library failures."""
    if status in STATUS_NAMES:
        return STATUS_NAMES[status]
    if status < -32:
        return "RADX_ERROR_INNER"
    return "unknown status"


# ---- records (layouts of include/radx/radx.h) --------------------------------

class API_VERSION(ctypes.Structure):
    _fields_ = [("api", ctypes.c_uint32), ("magic", ctypes.c_char * 8)]


class RJPEG_VERSION(ctypes.Structure):
    _fields_ = [("rjpeg", ctypes.c_uint32), ("header", ctypes.c_uint32), ("curve", ctypes.c_uint32)]


class RESOLUTION(ctypes.Structure):
    _fields_ = [("width", ctypes.c_uint32), ("height", ctypes.c_uint32)]


class ISOTHERM(ctypes.Structure):
    _pack_ = 1
    _fields_ = [("enable", ctypes.c_uint8), ("high", ctypes.c_float), ("low", ctypes.c_float)]


class COLOR_BAR(ctypes.Structure):
    _pack_ = 1
    _fields_ = [("manual_enable", ctypes.c_uint8), ("high", ctypes.c_float), ("low", ctypes.c_float)]


class ENHANCEMENT_PARAMS(ctypes.Structure):
    _fields_ = [("brightness", ctypes.c_int32)]


class MEASUREMENT_PARAMS(ctypes.Structure):
    _fields_ = [("distance", ctypes.c_float), ("humidity", ctypes.c_float),
                ("emissivity", ctypes.c_float), ("reflection", ctypes.c_float)]


class FLOAT_RANGE(ctypes.Structure):
    _fields_ = [("min", ctypes.c_float), ("max", ctypes.c_float)]


class MEASUREMENT_PARAMS_RANGE(ctypes.Structure):
    _fields_ = [("distance", FLOAT_RANGE), ("humidity", FLOAT_RANGE),
                ("emissivity", FLOAT_RANGE), ("reflection", FLOAT_RANGE)]


class PSEUDO_COLOR_LUT(ctypes.Structure):
    _fields_ = [("red", (ctypes.c_uint8 * 256) * RADX_PSEUDO_COLOR_NUM),
                ("green", (ctypes.c_uint8 * 256) * RADX_PSEUDO_COLOR_NUM),
                ("blue", (ctypes.c_uint8 * 256) * RADX_PSEUDO_COLOR_NUM)]


# A wrong layout here would corrupt memory in the library; fail at import.
assert ctypes.sizeof(ISOTHERM) == 9 and ctypes.sizeof(COLOR_BAR) == 9
assert ctypes.sizeof(PSEUDO_COLOR_LUT) == 7680
assert ctypes.sizeof(API_VERSION) == 12 and ctypes.sizeof(MEASUREMENT_PARAMS_RANGE) == 32

# ---- prototypes ----------------------------------------------------------------

_handle = ctypes.c_void_p
_status = ctypes.c_int32
_P = ctypes.POINTER

_PROTOTYPES = {
    "radx_create_from_rjpeg": (_status, [ctypes.c_void_p, ctypes.c_int32, _P(_handle)]),
    "radx_destroy": (_status, [_handle]),
    "radx_get_api_version": (_status, [_P(API_VERSION)]),
    "radx_get_rjpeg_version": (_status, [_handle, _P(RJPEG_VERSION)]),
    "radx_get_rjpeg_resolution": (_status, [_handle, _P(RESOLUTION)]),
    "radx_get_original_raw": (_status, [_handle, ctypes.c_void_p, ctypes.c_int32]),
    "radx_process": (_status, [_handle, ctypes.c_void_p, ctypes.c_int32]),
    "radx_process_strech": (_status, [_handle, ctypes.c_void_p, ctypes.c_int32]),
    "radx_measure": (_status, [_handle, ctypes.c_void_p, ctypes.c_int32]),
    "radx_measure_ex": (_status, [_handle, ctypes.c_void_p, ctypes.c_int32]),
    "radx_set_isotherm": (_status, [_handle, _P(ISOTHERM)]),
    "radx_get_isotherm": (_status, [_handle, _P(ISOTHERM)]),
    "radx_set_color_bar": (_status, [_handle, _P(COLOR_BAR)]),
    "radx_get_color_bar": (_status, [_handle, _P(COLOR_BAR)]),
    "radx_get_color_bar_adaptive_params": (_status, [_handle, _P(COLOR_BAR)]),
    "radx_set_pseudo_color": (_status, [_handle, ctypes.c_int32]),
    "radx_get_pseudo_color": (_status, [_handle, _P(ctypes.c_int32)]),
    "radx_set_enhancement_params": (_status, [_handle, _P(ENHANCEMENT_PARAMS)]),
    "radx_get_enhancement_params": (_status, [_handle, _P(ENHANCEMENT_PARAMS)]),
    "radx_set_measurement_params": (_status, [_handle, _P(MEASUREMENT_PARAMS)]),
    "radx_get_measurement_params": (_status, [_handle, _P(MEASUREMENT_PARAMS)]),
    "radx_get_measurement_params_range": (_status, [_handle, _P(MEASUREMENT_PARAMS_RANGE)]),
    "radx_get_pseudo_color_lut": (_status, [_handle, _P(PSEUDO_COLOR_LUT)]),
    "radx_set_verbose_level": (None, [ctypes.c_int32]),
    "radx_set_logger_file": (None, [ctypes.c_char_p]),
}

# ---- finding the library -------------------------------------------------------

if sys.platform == "win32":
    LIBRARY_NAMES = ("libradx.dll", "radx.dll")
elif sys.platform == "darwin":
    LIBRARY_NAMES = ("libradx.dylib",)
else:
    LIBRARY_NAMES = ("libradx.so",)

_lock = threading.Lock()
_lib = None
_lib_path = None


def _candidates():
    """Paths to try, in order: RADX_LIBRARY_PATH (a file or a folder), the
    package's own folder, then bare names for the system loader."""
    env = os.environ.get("RADX_LIBRARY_PATH", "")
    if env:
        if os.path.isdir(env):
            for name in LIBRARY_NAMES:
                yield os.path.join(env, name)
        else:
            yield env
    here = os.path.dirname(os.path.abspath(__file__))
    for name in LIBRARY_NAMES:
        yield os.path.join(here, name)
    for name in LIBRARY_NAMES:
        yield name


def _bind(lib):
    for name, (restype, argtypes) in _PROTOTYPES.items():
        fn = getattr(lib, name)
        fn.restype = restype
        fn.argtypes = argtypes


def library():
    """The loaded libradx; loads it on first use. Raises OSError naming
    every place that was tried."""
    global _lib, _lib_path
    if _lib is not None:
        return _lib
    with _lock:
        if _lib is not None:
            return _lib
        tried = []
        for path in _candidates():
            # A path that names a missing file is not worth asking the loader.
            if os.sep in path and not os.path.exists(path):
                tried.append(path + " (missing)")
                continue
            try:
                lib = ctypes.CDLL(path)
            except OSError as e:
                tried.append("%s (%s)" % (path, e))
                continue
            try:
                _bind(lib)
            except AttributeError as e:
                tried.append("%s (not libradx: %s)" % (path, e))
                continue
            _lib_path = _module_path(lib, path)
            _lib = lib
            return lib
        raise OSError("libradx not found; set RADX_LIBRARY_PATH to the library or its folder. Tried: "
                      + "; ".join(tried))


def library_path():
    """Full path of the loaded libradx (None when it cannot be told)."""
    library()
    return _lib_path


def _module_path(lib, fallback):
    """Where the loader found the library: the plug-in list lies beside it."""
    if os.path.isabs(fallback):
        return fallback
    address = ctypes.cast(lib.radx_get_api_version, ctypes.c_void_p)
    if sys.platform == "win32":
        kernel32 = ctypes.WinDLL("kernel32", use_last_error=True)
        module = ctypes.c_void_p()
        # GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | ..._UNCHANGED_REFCOUNT
        if not kernel32.GetModuleHandleExW(6, address, ctypes.byref(module)):
            return None
        buf = ctypes.create_unicode_buffer(32768)
        n = kernel32.GetModuleFileNameW(module, buf, len(buf))
        return buf.value if n else None

    class DlInfo(ctypes.Structure):
        _fields_ = [("dli_fname", ctypes.c_char_p), ("dli_fbase", ctypes.c_void_p),
                    ("dli_sname", ctypes.c_char_p), ("dli_saddr", ctypes.c_void_p)]
    try:
        libc = ctypes.CDLL(None)
        dladdr = libc.dladdr
    except (OSError, AttributeError):
        return None
    dladdr.argtypes = [ctypes.c_void_p, ctypes.POINTER(DlInfo)]
    dladdr.restype = ctypes.c_int
    info = DlInfo()
    if dladdr(address, ctypes.byref(info)) == 0 or not info.dli_fname:
        return None
    return os.path.realpath(os.fsdecode(info.dli_fname))
