#!/usr/bin/python3
"""The ratio table of `make bench`.

Reads the JSON reports of the benchmark programs (files, or folders of
*.json files) and prints one Markdown row per <kind>/<operation>/<size>:
the fast and the reference time, the speed-up of fast over reference, the
fast time against the table-gather floor of the same size, and pixels per
second. Only benchmarks named <kind>/<operation>/<impl>/<size> enter the
table; every other name is left out.

Times are CPU times (one core, and the machine may be shared), in
milliseconds. The batch row is CPU per file: its items are files, each a
frame of the row's size, and the benchmark's "files" counter says how many
one iteration took.

Standard library only: run it with /usr/bin/python3.
"""

import json
import math
import os
import re
import statistics
import sys

KINDS = ("class-d", "class-g", "vexa", "lumo", "floor", "batch")
IMPLS = ("fast", "reference")
_SIZE = re.compile(r"^([1-9][0-9]*)x([1-9][0-9]*)$")
_OPERATION = re.compile(r"^[a-z0-9_]+$")
# What Google Benchmark appends to a registered name by itself.
_RUNNER_SUFFIX = re.compile(r"^(real_time|process_time|manual_time|"
                            r"(iterations|repeats|min_time|min_warmup_time|threads):[^/]+)$")
_TO_MS = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}


def parse_name(name):
    """(kind, operation, impl, size) of a conforming name, else None."""
    parts = name.split("/")
    if len(parts) < 4:
        return None
    kind, operation, impl, size = parts[:4]
    if kind not in KINDS or impl not in IMPLS or not _OPERATION.match(operation) or not _SIZE.match(size):
        return None
    if not all(_RUNNER_SUFFIX.match(p) for p in parts[4:]):
        return None
    return kind, operation, impl, size


def pixels_of(size):
    w, h = _SIZE.match(size).groups()
    return int(w) * int(h)


class Measurement:
    """One benchmark's result: CPU milliseconds per iteration and its counters."""

    def __init__(self, cpu_ms, items_per_second, counters):
        self.cpu_ms = cpu_ms
        self.items_per_second = items_per_second
        self.counters = counters


_STANDARD_KEYS = {"name", "family_index", "per_family_instance_index", "run_name", "run_type", "repetitions",
                  "repetition_index", "threads", "iterations", "real_time", "cpu_time", "time_unit",
                  "items_per_second", "bytes_per_second", "aggregate_name", "aggregate_unit", "label",
                  "error_occurred", "error_message", "skipped", "skip_message"}


def _measurement(entry):
    unit = _TO_MS.get(entry.get("time_unit", "ns"))
    cpu = entry.get("cpu_time")
    if unit is None or not isinstance(cpu, (int, float)) or not math.isfinite(cpu) or cpu <= 0:
        return None
    counters = {k: v for k, v in entry.items()
                if k not in _STANDARD_KEYS and isinstance(v, (int, float)) and not isinstance(v, bool)}
    ips = entry.get("items_per_second")
    return Measurement(cpu * unit, ips if isinstance(ips, (int, float)) and ips > 0 else None, counters)


def _median(ms):
    if len(ms) == 1:
        return ms[0]
    mid = statistics.median(m.cpu_ms for m in ms)
    return min(ms, key=lambda m: abs(m.cpu_ms - mid))


def read_reports(paths, warn=lambda text: print(text, file=sys.stderr)):
    """{(kind, operation, impl, size): Measurement} from the reports.

    With repetitions the median (Google Benchmark's own aggregate when the
    report has it) stands for a benchmark. A report that cannot be read is
    reported through `warn` and left out; so is a name that two programs
    share, after its first.
    """
    files = []
    for p in paths:
        if os.path.isdir(p):
            files.extend(sorted(os.path.join(p, f) for f in os.listdir(p) if f.endswith(".json")))
        else:
            files.append(p)
    results = {}
    for path in files:
        try:
            with open(path, encoding="utf-8") as f:
                report = json.load(f)
            entries = report["benchmarks"]
            if not isinstance(entries, list):
                raise ValueError("'benchmarks' is not a list")
        except (OSError, ValueError, KeyError, TypeError) as e:
            warn("ratio_table: %s: not a benchmark report (%s)" % (path, e))
            continue
        runs, medians = {}, {}
        for entry in entries:
            if not isinstance(entry, dict) or entry.get("error_occurred") or entry.get("skipped"):
                continue
            name = entry.get("run_name", entry.get("name"))
            key = parse_name(name) if isinstance(name, str) else None
            if key is None:
                continue
            m = _measurement(entry)
            if m is None:
                continue
            if entry.get("run_type") == "aggregate":
                if entry.get("aggregate_name") == "median":
                    medians[key] = m
            else:
                runs.setdefault(key, []).append(m)
        for key in list(runs) + [k for k in medians if k not in runs]:
            if key in results:
                warn("ratio_table: %s: %s also in an earlier report, left out" % (path, "/".join(key)))
                continue
            results[key] = medians.get(key) or _median(runs[key])
    return results


class Row:
    def __init__(self, label, fast_ms, reference_ms, floor_ratio, pixels_per_second):
        self.label = label
        self.fast_ms = fast_ms
        self.reference_ms = reference_ms
        self.floor_ratio = floor_ratio
        self.pixels_per_second = pixels_per_second

    @property
    def speedup(self):
        if self.fast_ms is None or self.reference_ms is None:
            return None
        return self.reference_ms / self.fast_ms


def _per_file(m):
    files = m.counters.get("files") if m else None
    if not files or files <= 0:
        return None
    return m.cpu_ms / files


def build_rows(results):
    """The table's rows: kinds in their order, then operation, then size."""
    groups = {}
    for (kind, operation, impl, size), m in results.items():
        groups.setdefault((kind, operation, size), {})[impl] = m
    order = lambda k: (KINDS.index(k[0]), k[1], pixels_of(k[2]))
    rows = []
    for kind, operation, size in sorted(groups, key=order):
        pair = groups[(kind, operation, size)]
        fast, reference = pair.get("fast"), pair.get("reference")
        pixels = pixels_of(size)
        label = "%s/%s/%s" % (kind, operation, size)
        if kind == "batch":
            fast_ms, reference_ms = _per_file(fast), _per_file(reference)
            if fast_ms is None and reference_ms is None:
                continue   # without its file count a batch time says nothing per file
            rate = pixels * 1e3 / fast_ms if fast_ms else None
            rows.append(Row(label + " (CPU per file)", fast_ms, reference_ms, None, rate))
            continue
        fast_ms = fast.cpu_ms if fast else None
        reference_ms = reference.cpu_ms if reference else None
        floor = results.get(("floor", "gather", "fast", size))
        floor_ratio = fast_ms / floor.cpu_ms if fast_ms is not None and floor else None
        rate = None
        if fast:
            rate = fast.items_per_second or pixels * 1e3 / fast.cpu_ms
        rows.append(Row(label, fast_ms, reference_ms, floor_ratio, rate))
    return rows


def _ms(v):
    if v is None:
        return "–"
    if v >= 100:
        return "%.0f" % v
    if v >= 10:
        return "%.1f" % v
    if v >= 1:
        return "%.2f" % v
    return "%.3f" % v


def _ratio(v):
    return "–" if v is None else ("%.1f" % v if v >= 10 else "%.2f" % v)


def _rate(v):
    if v is None:
        return "–"
    for scale, suffix in ((1e9, " G"), (1e6, " M"), (1e3, " k")):
        if v >= scale:
            return "%.3g%s" % (v / scale, suffix)
    return "%.3g" % v


def format_table(rows):
    lines = ["| benchmark | fast (ms) | reference (ms) | speed-up (reference / fast) | fast / floor | pixels/s |",
             "|---|---:|---:|---:|---:|---:|"]
    for r in rows:
        lines.append("| %s | %s | %s | %s | %s | %s |" % (r.label, _ms(r.fast_ms), _ms(r.reference_ms),
                                                         _ratio(r.speedup), _ratio(r.floor_ratio),
                                                         _rate(r.pixels_per_second)))
    return "\n".join(lines) + "\n"


def main(argv):
    if len(argv) < 2 or argv[1] in ("-h", "--help"):
        print("usage: ratio_table.py REPORT.json|FOLDER...", file=sys.stderr)
        return 2
    rows = build_rows(read_reports(argv[1:]))
    if not rows:
        print("ratio_table: no benchmark named <kind>/<operation>/<impl>/<size> in the reports", file=sys.stderr)
        return 1
    sys.stdout.write(format_table(rows))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
