#!/usr/bin/python3.11
"""Importing 200 small modules, timed inside the process:
  - from a directory through the archive import hook (packed executable)
    against plain `python3.11 -S` importing the same directory (target: at
    most 1.3x); both use the same compiled copies in __pycache__;
  - from the archive against the directory case (target: at most 1.0x).

    bench/importhook/import_bench.py BUILD_DIR [RUNS]
"""

import os
import statistics
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(os.path.dirname(HERE))
PYTHON = "/usr/bin/python3.11"
COUNT = 200

MODULE_TEXT = '''"""Module %(i)d."""
VALUE = %(i)d
TABLE = {"name": "mod_%(i)03d", "items": [1, 2, 3], "ratio": %(i)d / 7}


class Thing%(i)d:
    def __init__(self, x):
        self.x = x

    def scaled(self, factor=2):
        return self.x * factor + VALUE


def helper(values):
    return sum(v * VALUE for v in values)
'''

TIMER = '''
import sys, time
{setup}
start = time.perf_counter()
for i in range(%d):
    __import__("mod_%%03d" %% i)
print(time.perf_counter() - start)
''' % COUNT


def run_seconds(command):
    output = subprocess.run(command, check=True, capture_output=True, text=True).stdout
    return float(output.strip().splitlines()[-1])


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else os.path.join(SOURCE, "build")
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 15
    with tempfile.TemporaryDirectory(prefix="qorl-import-bench-") as work:
        modules = os.path.join(work, "modules")
        os.makedirs(modules)
        module_options = []
        for i in range(COUNT):
            path = os.path.join(modules, "mod_%03d.py" % i)
            with open(path, "w") as f:
                f.write(MODULE_TEXT % {"i": i})
            module_options += ["--module", "mod_%03d=%s" % (i, path)]

        def pack(name, entry_text, extra):
            entry = os.path.join(work, name + ".py")
            with open(entry, "w") as f:
                f.write(entry_text)
            out = os.path.join(work, name, "qorl")
            subprocess.run([PYTHON, os.path.join(SOURCE, "tools/packer/qorl_pack.py"),
                            "--launcher", os.path.join(build, "qorl-launcher"), "--output", out,
                            "--scripts", os.path.join(SOURCE, "Scripts.zembra"),
                            "--pylib", os.path.join(SOURCE, "pylib"), "--stdlib-filter", "none",
                            "--entry-script", entry] + extra, check=True)
            return out

        from_directory = pack("from_directory", TIMER.format(setup="sys.path.insert(0, %r)" % modules), [])
        from_archive = pack("from_archive", TIMER.format(setup=""), module_options)
        reference = [PYTHON, "-S", "-c", TIMER.format(setup="sys.path.insert(0, %r)" % modules)]
        # Both write and then read the same compiled copies in __pycache__.
        run_seconds(reference)
        run_seconds([from_directory])
        results = {"reference": [], "directory": [], "archive": []}
        environment_note = os.environ.get("PYTHONDONTWRITEBYTECODE")
        for _ in range(runs):
            results["reference"].append(run_seconds(reference))
            results["directory"].append(run_seconds([from_directory]))
            results["archive"].append(run_seconds([from_archive]))
        median = {k: statistics.median(v) for k, v in results.items()}
        print("200 modules, median of %d runs%s" % (runs, " (PYTHONDONTWRITEBYTECODE set)" if environment_note else ""))
        print("python3.11 -S, directory:      %.2f ms" % (median["reference"] * 1e3))
        print("qorl hook, directory:          %.2f ms" % (median["directory"] * 1e3))
        print("qorl hook, archive:            %.2f ms" % (median["archive"] * 1e3))
        print("directory / python: %.2fx (target <= 1.3x)" % (median["directory"] / median["reference"]))
        print("archive / directory: %.2fx (target <= 1.0x)" % (median["archive"] / median["directory"]))


if __name__ == "__main__":
    main()
