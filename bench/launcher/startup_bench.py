#!/usr/bin/python3.11
"""Start-up time of the packed executable (whole standard library in the
archive, trivial entry script), exec to exit, against `python3.11 -S -c pass`
in the same run. Target: at most 1.3x the bare interpreter.

    bench/launcher/startup_bench.py BUILD_DIR [RUNS]
"""

import os
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(os.path.dirname(HERE))


def timed(command, runs):
    samples = []
    for _ in range(runs):
        start = time.perf_counter()
        subprocess.run(command, check=True, stdout=subprocess.DEVNULL)
        samples.append(time.perf_counter() - start)
    return samples


def timed_failing(command):
    start = time.perf_counter()
    subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return [time.perf_counter() - start]


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else os.path.join(SOURCE, "build")
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 40
    with tempfile.TemporaryDirectory(prefix="qorl-startup-bench-") as work:
        entry = os.path.join(work, "entry.py")
        with open(entry, "w") as f:
            f.write("pass\n")
        executable = os.path.join(work, "qorl")
        subprocess.run(["/usr/bin/python3.11", os.path.join(SOURCE, "tools/packer/qorl_pack.py"),
                        "--launcher", os.path.join(build, "qorl-launcher"), "--output", executable,
                        "--scripts", os.path.join(SOURCE, "Scripts.zembra"),
                        "--pylib", os.path.join(SOURCE, "pylib"), "--entry-script", entry], check=True)
        with open(executable, "rb") as f:
            f.seek(-12, os.SEEK_END)
            entries = int.from_bytes(f.read(2), "little")
        reference_command = ["/usr/bin/python3.11", "-S", "-c", "pass"]
        # The bare image finds no payload and exits at once (its message goes
        # to standard error without a display): the cost of loading the
        # executable and its shared libraries (toolkit included) alone.
        bare_command = ["env", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", os.path.join(build, "qorl-launcher")]
        timed([executable], 3)
        timed(reference_command, 3)
        packed, reference, bare = [], [], []
        for _ in range(runs):  # interleaved, so load changes hit all alike
            packed += timed([executable], 1)
            reference += timed(reference_command, 1)
            bare += timed_failing(bare_command)
        p, r, b = statistics.median(packed), statistics.median(reference), statistics.median(bare)
        print("archive entries: %d" % entries)
        print("packed qorl, trivial entry:  median %.2f ms (min %.2f)" % (p * 1e3, min(packed) * 1e3))
        print("python3.11 -S -c pass:       median %.2f ms (min %.2f)" % (r * 1e3, min(reference) * 1e3))
        print("bare image, no payload:      median %.2f ms (min %.2f)" % (b * 1e3, min(bare) * 1e3))
        print("ratio: %.2fx (target <= 1.3x)" % (p / r))
        print("ratio without the loading of the image's libraries: %.2fx" % ((p - b) / r))


if __name__ == "__main__":
    main()
