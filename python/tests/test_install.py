"""`pip install` of the package with nothing but what Debian installed: no
package index, no build isolation."""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def have(module):
    return subprocess.run([sys.executable, "-c", "import " + module], capture_output=True).returncode == 0


# Packaging only: nothing of the library runs here that the other tests do
# not run, so the sanitizer build leaves it out.
@unittest.skipIf(os.environ.get("RADX_TEST_SANITIZED") == "1", "packaging is checked by the plain build")
@unittest.skipUnless(have("pip") and have("venv") and have("setuptools"), "pip, venv or setuptools missing")
class OfflineInstall(unittest.TestCase):
    def test_pip_installs_into_a_venv_without_network(self):
        work = tempfile.mkdtemp(prefix="radx-install-")
        self.addCleanup(shutil.rmtree, work, True)
        # A copy: building writes build/ and *.egg-info beside the sources.
        src = shutil.copytree(HERE, os.path.join(work, "python"), ignore=shutil.ignore_patterns("tests", "build",
                                                                                            "*.egg-info"))
        venv = os.path.join(work, "venv")
        # Debian's pip, seen through the system site packages, installs into the venv.
        subprocess.run([sys.executable, "-m", "venv", "--system-site-packages", "--without-pip", venv], check=True)
        py = os.path.join(venv, "bin", "python")
        env = dict(os.environ, PIP_NO_INDEX="1", PIP_DISABLE_PIP_VERSION_CHECK="1")
        env.pop("PYTHONPATH", None)
        p = subprocess.run([py, "-m", "pip", "install", "--no-build-isolation", "--no-index", src],
                           capture_output=True, text=True, env=env)
        self.assertEqual(p.returncode, 0, p.stdout + p.stderr)
        p = subprocess.run([py, "-c", "import radx, radx.survey; print(radx.__file__); print(radx.api_version().api)"],
                           capture_output=True, text=True, env=env, cwd=work)
        self.assertEqual(p.returncode, 0, p.stderr)
        where, api = p.stdout.split()
        self.assertTrue(where.startswith(venv), where)
        self.assertEqual(api, "19")


if __name__ == "__main__":
    unittest.main()
