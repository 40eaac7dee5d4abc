"""Surveys on a Dask cluster: the `radx` tool's `batch` split into shards.

Each task runs `radx batch INPUTS -o OUT_DIR --shard I/N` on its worker, the
same way a Slurm array job or a Kubernetes indexed Job splits a survey; the
per-file results come back as one table. Needs `dask.distributed`.

    import radx.survey
    table = radx.survey.run(["flight1/"], "out/", shards=8, palette="iron")
"""

import json
import os
import re
import shutil
import subprocess
from collections import namedtuple

__all__ = ["FileResult", "SurveyResult", "run", "find_tool", "collect_inputs"]

FileResult = namedtuple("FileResult", "file status min max mean hottest error")
FileResult.__doc__ = """One input of the survey. status is "ok" (written now), "skipped"
(outputs of an earlier run kept, with skip_existing) or "failed" (error
says why, with the library's status name when there is one). min, max and
mean are degrees Celsius and hottest the (x, y) of the maximum, read from
the file's JSON summary; None for a failed file."""

# Options of `radx batch`, as keyword arguments of run().
_VALUE_OPTIONS = ("palette", "brightness", "distance", "humidity", "emissivity", "reflection", "serialize",
                  "png_level", "tiff_compression")
_PAIR_OPTIONS = ("range", "isotherm")
_FLAG_OPTIONS = ("colorbar",)

_LINE = re.compile(r"^\[\d+/\d+\] (ok|skipped|FAILED) (.*)$")


class SurveyResult(list):
    """The table: one FileResult per input file, in the tool's sorted order.
    `tasks` holds each shard's exit status and closing summary line."""

    def __init__(self, rows, tasks):
        super().__init__(rows)
        self.tasks = tasks

    @property
    def failed(self):
        return [r for r in self if r.status == "failed"]


def find_tool(tool=None):
    """The `radx` program: the argument, RADX_TOOL, the build tree beside the
    libradx in use (../bin/radx), or `radx` on PATH."""
    if tool:
        return os.path.abspath(tool) if os.sep in tool else (shutil.which(tool) or tool)
    env = os.environ.get("RADX_TOOL")
    if env:
        return os.path.abspath(env)
    try:
        from . import _lib
        lib = _lib.library_path()
    except OSError:
        lib = None
    if lib:
        beside = os.path.join(os.path.dirname(os.path.dirname(lib)), "bin", "radx")
        if os.path.isfile(beside) and os.access(beside, os.X_OK):
            return beside
    found = shutil.which("radx")
    if found:
        return found
    raise FileNotFoundError("the radx program was not found; pass tool= or set RADX_TOOL")


def _is_rjpeg_name(name):
    return os.path.splitext(name)[1].lower() in (".jpg", ".jpeg")


def collect_inputs(inputs):
    """The files `radx batch` works on for these inputs, in its order:
    files as given, folders searched recursively for *.jpg and *.jpeg in any
    case, sorted by path, duplicates dropped. Each entry is (source, output
    name below the output folder without extension)."""
    found = {}
    for given in inputs:
        if os.path.isdir(given):
            for root, dirs, files in os.walk(given):
                dirs.sort()
                for f in files:
                    p = os.path.join(root, f)
                    if _is_rjpeg_name(f) and os.path.isfile(p):
                        found.setdefault(p, os.path.splitext(os.path.relpath(p, given))[0])
        else:
            found.setdefault(given, os.path.splitext(os.path.basename(given))[0])
    # The tool sorts by the path's generic (slash-separated) form, byte-wise.
    return sorted(found.items(), key=lambda kv: kv[0].replace(os.sep, "/").encode("utf-8", "surrogateescape"))


def _option_args(options):
    args = []
    for key, value in options.items():
        flag = "--" + key.replace("_", "-")
        if key in _FLAG_OPTIONS:
            if value:
                args.append(flag)
        elif key in _PAIR_OPTIONS:
            if value is not None:
                low, high = value
                args += [flag, "%r:%r" % (float(low), float(high))]
        elif key in _VALUE_OPTIONS:
            if value is not None:
                args += [flag, str(value)]
        else:
            raise TypeError("run() got an unexpected option %r (known: %s)"
                            % (key, ", ".join(_VALUE_OPTIONS + _PAIR_OPTIONS + _FLAG_OPTIONS)))
    return args


def _summary(json_path):
    try:
        with open(json_path, encoding="utf-8") as f:
            t = json.load(f).get("temperature") or {}
    except (OSError, ValueError, AttributeError):
        return None, None, None, None
    hot = t.get("max_point")
    hottest = (hot.get("x"), hot.get("y")) if isinstance(hot, dict) else None
    return t.get("min"), t.get("max"), t.get("mean"), hottest


def run_shard(tool, inputs, out_dir, index, count, args, entries):
    """One task: `radx batch ... --shard index/count`, then the results of
    the shard's files. `entries` are the shard's (source, output name)."""
    cmd = [tool, "batch", *inputs, "-o", out_dir, "--shard", "%d/%d" % (index, count), *args]
    proc = subprocess.run(cmd, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    err = proc.stderr.decode("utf-8", errors="replace")
    reported = {}
    sources = sorted((s for s, _ in entries), key=len, reverse=True)
    summary = ""
    for line in err.splitlines():
        m = _LINE.match(line)
        if m is None:
            if line.startswith("batch: "):
                summary = line
            continue
        kind, rest = m.groups()
        if kind != "FAILED":
            reported[rest] = (kind, None)
            continue
        # The message starts with the input's path and ": ".
        for s in sources:
            if rest.startswith(s + ": "):
                reported[s] = ("failed", rest[len(s) + 2:])
                break
    rows = []
    for source, name in entries:
        kind, error = reported.get(source, (None, None))
        if kind is None:
            tail = err.strip().splitlines()[-1:] or ["no output"]
            rows.append(FileResult(source, "failed", None, None, None, None,
                                   "not reported by the task (exit status %d: %s)" % (proc.returncode, tail[0])))
        elif kind == "failed":
            rows.append(FileResult(source, "failed", None, None, None, None, error))
        else:
            lo, hi, mean, hottest = _summary(os.path.join(out_dir, name + ".json"))
            rows.append(FileResult(source, kind, lo, hi, mean, hottest, None))
    return {"index": index, "returncode": proc.returncode, "summary": summary, "rows": rows}


def run(inputs, out_dir, client=None, shards=None, tool=None, jobs=1, skip_existing=False, **options):
    """Run `radx batch` over `inputs` (files and folders) into `out_dir` as
    `shards` tasks on a dask.distributed `client` and return the table of
    per-file results (a SurveyResult of FileResult rows).

    client=None starts a local cluster for the call. shards defaults to the
    number of worker threads. `jobs` is the tool's --jobs within each task;
    skip_existing=True leaves files whose outputs are already there.
    Other options are those of `radx batch`: palette, range=(low, high),
    isotherm=(low, high), brightness, colorbar=True, distance, humidity,
    emissivity, reflection, serialize, png_level (0..9) and tiff_compression
    ("none", "deflate" or "lzw"). Paths must be visible to every worker
    under the same names. With client=None in a script, call this under
    `if __name__ == "__main__":`: the local workers import the script."""
    if isinstance(inputs, (str, os.PathLike)):
        inputs = [inputs]
    inputs = [os.path.abspath(os.fspath(i)) for i in inputs]
    if not inputs:
        raise ValueError("no inputs")
    out_dir = os.path.abspath(os.fspath(out_dir))
    if shards is not None and (isinstance(shards, bool) or not isinstance(shards, int) or shards < 1):
        raise ValueError("shards must be a positive int")
    if isinstance(jobs, bool) or not isinstance(jobs, int) or not 1 <= jobs <= 1024:
        raise ValueError("jobs must be an int from 1 to 1024")
    args = _option_args(options) + ["--jobs", str(jobs)]
    if skip_existing:
        args.append("--skip-existing")
    tool = find_tool(tool)
    entries = collect_inputs(inputs)
    if not entries:
        raise ValueError("no *.jpg or *.jpeg files in the inputs")

    from dask.distributed import Client, LocalCluster

    if client is None:
        n = shards or min(len(entries), os.cpu_count() or 1)
        with LocalCluster(n_workers=n, threads_per_worker=1, processes=True, dashboard_address=None) as cluster, \
                Client(cluster) as local:
            return _run_on(local, tool, inputs, out_dir, shards or n, args, entries)
    if shards is None:
        shards = max(1, sum(client.nthreads().values()))
    return _run_on(client, tool, inputs, out_dir, shards, args, entries)


def _run_on(client, tool, inputs, out_dir, shards, args, entries):
    futures = [client.submit(run_shard, tool, inputs, out_dir, i, shards, args, entries[i::shards], pure=False)
               for i in range(shards)]
    done = client.gather(futures)
    if shards > 1:
        # One survey index for the whole run, as one batch would write it;
        # the shards' own index files stay beside it.
        merged = subprocess.run([tool, "index", out_dir], stdin=subprocess.DEVNULL,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        if merged.returncode != 0:
            raise RuntimeError("radx index %s failed: %s" % (out_dir, merged.stderr.decode(errors="replace").strip()))
    by_source = {}
    for task in done:
        for row in task["rows"]:
            by_source[row.file] = row
    rows = [by_source[s] for s, _ in entries]
    tasks = [{k: t[k] for k in ("index", "returncode", "summary")} for t in sorted(done, key=lambda t: t["index"])]
    return SurveyResult(rows, tasks)
