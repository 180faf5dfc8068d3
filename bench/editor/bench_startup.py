#!/usr/bin/env python3
"""Start-up time of the editor: from exec of the packed executable to the
first completed repaint of its view, against a bare wxWidgets program that
opens one frame with one GL canvas and repaints it once (same run, runs
alternated). Needs a display: xvfb-run -a python3 bench_startup.py BUILD_DIR

The editor is packed with an entry script that runs the real main() with a
hook on the first repaint; the hook prints a line and closes the window.
Target: the editor takes at most 1.3 times the reference."""
import os
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE_DIR = os.path.normpath(os.path.join(HERE, "..", ".."))

ENTRY = """\
import qorlapp
def painted():
    print("first-paint", flush=True)
    qorlapp.close_main_window()
qorlapp.main(on_first_paint=painted)
"""


def time_to_line(command, cwd):
    start = time.perf_counter()
    # Settings and recovery copies of its own: copies left by the user's
    # sessions would have the editor ask about them instead of closing.
    env = dict(os.environ, XDG_CONFIG_HOME=os.path.join(cwd, "config"), XDG_CACHE_HOME=os.path.join(cwd, "cache"))
    process = subprocess.Popen(command, cwd=cwd, env=env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    line = process.stdout.readline()
    elapsed = time.perf_counter() - start
    process.wait(timeout=60)
    if line.strip() != b"first-paint":
        raise RuntimeError("%s printed %r" % (command[0], line))
    return elapsed


def main():
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(SOURCE_DIR, "build"))
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 7
    work = tempfile.mkdtemp(prefix="qorl-bench-startup-")
    entry = os.path.join(work, "entry.py")
    with open(entry, "w") as f:
        f.write(ENTRY)
    editor = os.path.join(work, "qorl")
    command = ["/usr/bin/python3.11", os.path.join(SOURCE_DIR, "tools", "packer", "qorl_pack.py"),
               "--launcher", os.path.join(build, "qorl-launcher"), "--output", editor,
               "--scripts", os.path.join(SOURCE_DIR, "Scripts.zembra"),
               "--pylib", os.path.join(SOURCE_DIR, "pylib"), "--optimize", "2", "--verbose", "0",
               "--entry-script", entry]
    command.append("@" + os.path.join(build, "qorl-native-files.args"))
    subprocess.run(command, check=True, capture_output=True)
    reference = os.path.join(build, "bench", "ui", "bench_startup_reference")

    # One warm-up run each (page cache), then alternate.
    time_to_line([editor], work)
    time_to_line([reference], work)
    editor_times, reference_times = [], []
    for _ in range(runs):
        editor_times.append(time_to_line([editor], work))
        reference_times.append(time_to_line([reference], work))
    e, r = statistics.median(editor_times), statistics.median(reference_times)
    print("start-up to first repaint, median of %d runs:" % runs)
    print("  editor    %.1f ms  (runs: %s)" % (e * 1000, ", ".join("%.0f" % (t * 1000) for t in editor_times)))
    print("  reference %.1f ms  (runs: %s)" % (r * 1000, ", ".join("%.0f" % (t * 1000) for t in reference_times)))
    print("  ratio     %.2f  (target <= 1.3)" % (e / r))


if __name__ == "__main__":
    main()
