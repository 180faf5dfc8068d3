"""Whole processes, same run: `qorl-sprite info` of the structure-heavy
document (memo-fetched keys, as Python's pickler writes it) against a Python
process that reads the same file with pickle.loads, and `qorl-sprite info`
of the pixel-heavy document against a process that only reads the file into
memory. Time is user + system CPU of the child (best of RUNS), memory its
peak resident set.

  info_bench.py QORL_SPRITE READ_WHOLE_FILE STRUCTURE_MEMO.sprite PIXEL.sprite
"""
import os
import subprocess
import sys

PYTHON = os.environ.get("PYTHON", "/usr/bin/python3.11")
RUNS = int(os.environ.get("RUNS", "5"))

LOADS = r"""
import pickle, sys, types
m = types.ModuleType("sprite")
class Sprite: pass
Sprite.__module__ = "sprite"
m.Sprite = Sprite
sys.modules["sprite"] = m
with open(sys.argv[1], "rb") as f:
    s = pickle.loads(f.read(), encoding="bytes")
"""


def run(argv):
    """(cpu seconds, peak RSS bytes) of one child process."""
    proc = subprocess.Popen(argv, stdout=subprocess.DEVNULL)
    _, status, usage = os.wait4(proc.pid, 0)
    proc.returncode = os.waitstatus_to_exitcode(status)
    if proc.returncode != 0:
        sys.exit(f"{argv} exited with {proc.returncode}")
    return usage.ru_utime + usage.ru_stime, usage.ru_maxrss * 1024


def best(argv):
    results = [run(argv) for _ in range(RUNS)]
    return min(r[0] for r in results), max(r[1] for r in results)


def row(label, ours, ref, ref_label):
    print(f"  {label:34s} {ours[0] * 1000:8.1f} ms {ours[1] / 1e6:7.1f} MB   "
          f"{ref_label:28s} {ref[0] * 1000:8.1f} ms {ref[1] / 1e6:7.1f} MB   "
          f"time {ours[0] / ref[0]:5.2f}x  memory {ours[1] / ref[1]:5.2f}x")


def main():
    qorl_sprite, read_whole, structure, pixel = sys.argv[1:5]
    print(f"structure-heavy {os.path.getsize(structure) / 1e6:.1f} MB, "
          f"pixel-heavy {os.path.getsize(pixel) / 1e6:.1f} MB; best CPU of {RUNS}, peak RSS")
    row("qorl-sprite info structure-heavy", best([qorl_sprite, "info", structure]),
        best([PYTHON, "-S", "-c", LOADS, structure]), "python pickle.loads")
    row("qorl-sprite info pixel-heavy", best([qorl_sprite, "info", pixel]),
        best([read_whole, pixel]), "plain read into memory")


if __name__ == "__main__":
    main()
