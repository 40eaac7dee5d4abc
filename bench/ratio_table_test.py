#!/usr/bin/python3
"""The ratio table of `make bench` on a small report and on damaged ones."""

import io
import json
import os
import sys
import tempfile
import unittest
from contextlib import redirect_stderr, redirect_stdout

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import ratio_table  # noqa: E402

FIXTURE = os.path.join(HERE, "ratio_table_fixture.json")


def table_of(paths):
    out, err = io.StringIO(), io.StringIO()
    with redirect_stdout(out), redirect_stderr(err):
        status = ratio_table.main(["ratio_table.py"] + paths)
    return status, out.getvalue(), err.getvalue()


def cells(table):
    """{label: [cells]} of the Markdown rows."""
    rows = {}
    for line in table.splitlines()[2:]:
        parts = [c.strip() for c in line.strip("|").split("|")]
        rows[parts[0]] = parts[1:]
    return rows


class Names(unittest.TestCase):
    def test_conforming_names_and_runner_suffixes(self):
        cases = [
            ("class-d/measure/fast/640x512", ("class-d", "measure", "fast", "640x512")),
            ("class-g/table_rebuild/reference/1280x1024/real_time",
             ("class-g", "table_rebuild", "reference", "1280x1024")),
            ("batch/files/fast/640x512/process_time", ("batch", "files", "fast", "640x512")),
            ("vexa/process/fast/640x512/iterations:3/repeats:2", ("vexa", "process", "fast", "640x512")),
            ("class_d_measure", None),
            ("class-d/measure/slow/640x512", None),          # unknown impl
            ("thermal/measure/fast/640x512", None),          # unknown kind
            ("class-d/measure/fast/640", None),              # no size
            ("class-d/measure/fast/0x512", None),
            ("class-d/measure/fast/640x512/extra", None),    # not a runner suffix
            ("png_encode/level:1/filter_rows:no/640x512", None),
            ("class-d//fast/640x512", None),
        ]
        for name, expected in cases:
            with self.subTest(name=name):
                self.assertEqual(ratio_table.parse_name(name), expected)


class Table(unittest.TestCase):
    def test_fixture_rows_and_numbers(self):
        status, out, err = table_of([FIXTURE])
        self.assertEqual(status, 0, err)
        self.assertEqual(err, "")
        lines = out.splitlines()
        self.assertEqual(lines[0], "| benchmark | fast (ms) | reference (ms) | speed-up (reference / fast) "
                                   "| fast / floor | pixels/s |")
        rows = cells(out)
        # Kinds in their order, then operation, then size; the batch last.
        self.assertEqual(list(rows), [
            "class-d/measure/640x512", "class-g/table_rebuild/640x512", "vexa/process/640x512",
            "lumo/measure/1280x1024", "floor/gather/640x512", "batch/files/640x512 (CPU per file)"])
        # us and ns reports both in ms; reference / fast; fast / floor of the same size.
        self.assertEqual(rows["class-d/measure/640x512"], ["0.400", "10.8", "27.0", "2.00", "819 M"])
        # No reference; pixels/s from the time when the report has no rate.
        self.assertEqual(rows["class-g/table_rebuild/640x512"], ["0.500", "–", "–", "2.50", "655 M"])
        # Repetitions: the report's median, not the mean.
        self.assertEqual(rows["vexa/process/640x512"], ["5.00", "20.0", "4.00", "25.0", "65.5 M"])
        # No floor of that size; an errored reference is left out.
        self.assertEqual(rows["lumo/measure/1280x1024"], ["2.00", "–", "–", "–", "655 M"])
        self.assertEqual(rows["floor/gather/640x512"], ["0.200", "–", "–", "1.00", "1.64 G"])
        # CPU per file: 240 ms / 12 files against 1122 ms / 12 files.
        self.assertEqual(rows["batch/files/640x512 (CPU per file)"], ["20.0", "93.5", "4.67", "–", "16.4 M"])
        for ignored in ("class_d_measure", "png_encode", "slow"):
            self.assertNotIn(ignored, out)

    def test_folder_and_damaged_reports(self):
        with tempfile.TemporaryDirectory() as d:
            with open(FIXTURE, encoding="utf-8") as f:
                report = json.load(f)
            with open(os.path.join(d, "a.json"), "w", encoding="utf-8") as f:
                json.dump(report, f)
            # The same name in a second report: the first one stands.
            with open(os.path.join(d, "b.json"), "w", encoding="utf-8") as f:
                json.dump({"benchmarks": [
                    {"name": "floor/gather/fast/640x512", "run_type": "iteration", "cpu_time": 9.0,
                     "time_unit": "ms"},
                    {"name": "lumo/process/fast/640x512", "run_type": "iteration", "cpu_time": 1.0,
                     "time_unit": "ms"}]}, f)
            with open(os.path.join(d, "c.json"), "w", encoding="utf-8") as f:
                f.write('{"benchmarks": [{"name": "lumo/')   # a program that died mid-report
            with open(os.path.join(d, "notes.txt"), "w", encoding="utf-8") as f:
                f.write("not read")
            status, out, err = table_of([d])
            self.assertEqual(status, 0, err)
            rows = cells(out)
            self.assertEqual(rows["floor/gather/640x512"][0], "0.200")
            self.assertEqual(rows["lumo/process/640x512"], ["1.00", "–", "–", "5.00", "328 M"])
            self.assertIn("c.json: not a benchmark report", err)
            self.assertIn("floor/gather/fast/640x512 also in an earlier report", err)

    def test_nothing_conforming_and_usage(self):
        with tempfile.TemporaryDirectory() as d:
            path = os.path.join(d, "old.json")
            with open(path, "w", encoding="utf-8") as f:
                json.dump({"benchmarks": [{"name": "class_d_measure", "run_type": "iteration", "cpu_time": 1.0,
                                           "time_unit": "ms"},
                                          # A batch without its file count says nothing per file.
                                          {"name": "batch/files/fast/640x512", "run_type": "iteration",
                                           "cpu_time": 1.0, "time_unit": "ms"}]}, f)
            status, out, err = table_of([path])
            self.assertEqual(status, 1)
            self.assertEqual(out, "")
            self.assertIn("no benchmark named", err)
            status, out, err = table_of([os.path.join(d, "missing.json")])
            self.assertEqual(status, 1)
            self.assertIn("missing.json: not a benchmark report", err)
        self.assertEqual(table_of([])[0], 2)


if __name__ == "__main__":
    unittest.main()
