"""radx.survey on a real dask.distributed cluster of two worker processes,
against one plain `radx batch`, and reruns with skip_existing."""

import filecmp
import os
import shutil
import tempfile
import unittest

import support

try:
    from dask.distributed import Client, LocalCluster
except ImportError:   # pragma: no cover - the Makefile installs it
    LocalCluster = None

import radx.survey


def relative_files(top):
    out = set()
    for root, _, files in os.walk(top):
        out.update(os.path.relpath(os.path.join(root, f), top) for f in files)
    return out


@unittest.skipIf(LocalCluster is None, "dask.distributed is not installed")
class SurveyOnDask(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.dir = tempfile.mkdtemp(prefix="radx-survey-")
        cls.inputs = os.path.join(cls.dir, "in")
        for i, f in enumerate(support.samples()):
            # Half one folder down, to see relative output names kept.
            target = os.path.join(cls.inputs, "sub" if i % 2 else "", os.path.basename(f))
            os.makedirs(os.path.dirname(target), exist_ok=True)
            shutil.copy(f, target)
        with open(os.path.join(cls.inputs, "sub", "broken.jpg"), "wb") as f:
            f.write(b"not an R-JPEG\n")
        cls.cluster = LocalCluster(n_workers=2, threads_per_worker=1, processes=True, dashboard_address=None)
        cls.client = Client(cls.cluster)

    @classmethod
    def tearDownClass(cls):
        cls.client.close()
        cls.cluster.close()
        shutil.rmtree(cls.dir, True)

    def test_survey_writes_what_one_batch_writes_and_reruns_skip_the_done(self):
        self.assertEqual(len(self.client.scheduler_info()["workers"]), 2)
        out, ref = os.path.join(self.dir, "out"), os.path.join(self.dir, "ref")
        one = support.tool("batch", self.inputs, "-o", ref, "--palette", "rainbow", check=False)
        self.assertEqual(one.returncode, 1, one.stderr)

        table = radx.survey.run([self.inputs], out, client=self.client, shards=2, palette="rainbow")
        self.assertEqual([t["index"] for t in table.tasks], [0, 1])
        self.assertTrue(all("shard" in t["summary"] for t in table.tasks), table.tasks)
        by_name = {os.path.basename(r.file): r for r in table}
        self.assertEqual(set(by_name), {os.path.basename(f) for f in support.samples()} | {"broken.jpg"})
        broken = by_name.pop("broken.jpg")
        self.assertEqual(broken.status, "failed")
        self.assertIn("RADX_ERROR_RJPEG_PARSE (-7)", broken.error)
        self.assertEqual(table.failed, [broken])
        for name, row in by_name.items():
            with self.subTest(file=name):
                self.assertEqual(row.status, "ok", row.error)
                self.assertLessEqual(row.min, row.mean)
                self.assertLessEqual(row.mean, row.max)
                with radx.open(row.file) as img:
                    whole = img.rect(0, 0, img.width, img.height)
                self.assertEqual(row.max, radx._f32(whole.max))
                self.assertEqual(row.hottest, whole.max_point)

        # The same files, byte for byte, as one batch over everything, and the
        # shards' index files merged into the one index of that batch.
        shard_index = {"index-%d-of-2.%s" % (i, ext) for i in range(2) for ext in ("csv", "geojson")}
        self.assertEqual(relative_files(out), relative_files(ref) | shard_index)
        _, mismatch, errors = filecmp.cmpfiles(out, ref, sorted(relative_files(ref)), shallow=False)
        self.assertEqual((mismatch, errors), ([], []))

        # A rerun redoes nothing but the failure; a deleted output is redone.
        # (The survey index is written anew by every run; the images are not.)
        per_file = sorted(relative_files(ref) - {"index.csv", "index.geojson"})
        times = {f: os.stat(os.path.join(out, f)).st_mtime_ns for f in per_file}
        again = radx.survey.run([self.inputs], out, client=self.client, shards=2, skip_existing=True,
                                palette="rainbow")
        self.assertEqual(sorted(r.status for r in again), ["failed"] + ["skipped"] * len(by_name))
        self.assertEqual([r.max for r in again], [r.max for r in table])
        self.assertEqual({f: os.stat(os.path.join(out, f)).st_mtime_ns for f in per_file}, times)

        victim = sorted(f for f in relative_files(out) if f.endswith(".tiff"))[0]
        os.remove(os.path.join(out, victim))
        third = radx.survey.run([self.inputs], out, client=self.client, shards=2, skip_existing=True,
                                palette="rainbow")
        redone = [os.path.relpath(r.file, self.inputs) for r in third if r.status == "ok"]
        self.assertEqual([os.path.splitext(f)[0] for f in redone], [os.path.splitext(victim)[0]])
        self.assertTrue(filecmp.cmp(os.path.join(out, victim), os.path.join(ref, victim), shallow=False))

    def test_without_a_client_a_local_cluster_runs_the_survey(self):
        out = os.path.join(self.dir, "local")
        good = [f for f in support.samples()][:2]
        table = radx.survey.run(good, out, shards=1)
        self.assertEqual([r.status for r in table], ["ok", "ok"])
        self.assertEqual(len(table.tasks), 1)
        self.assertEqual(relative_files(out), {os.path.splitext(os.path.basename(f))[0] + ext
                                               for f in good for ext in (".png", ".tiff", ".json")}
                         | {"index.csv", "index.geojson"})

    def test_output_compression_options_reach_the_tool(self):
        self.assertEqual(radx.survey._option_args({"png_level": 9, "tiff_compression": "deflate"}),
                         ["--png-level", "9", "--tiff-compression", "deflate"])

    def test_bad_options_are_refused_before_any_task(self):
        with self.assertRaises(TypeError):
            radx.survey.run([self.inputs], os.path.join(self.dir, "x"), client=self.client, colour="red")
        with self.assertRaises(ValueError):
            radx.survey.run([self.inputs], os.path.join(self.dir, "x"), client=self.client, shards=0)
        self.assertFalse(os.path.exists(os.path.join(self.dir, "x")))


if __name__ == "__main__":
    unittest.main()
