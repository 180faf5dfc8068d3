"""Pictures in and out, against references in the same run:
 1. `qorl-sprite sheet` of the 100-frame sample document against `render
    --all` of the same frames (same size and zoom): the sheet should cost no
    more than rendering plus one PNG write.
 2. `qorl-sprite import` of 500 PNG files of 64 x 64, per image, against
    `qorl-sprite info` of the document it wrote (process start and reading).
Each command runs three times; the best wall time and the best processor
time (user + system, the renderer's threads included) are reported, the
latter being what to compare on a busy machine.
    bench/pictures/pictures_bench.py [BUILD_DIR]    (default: build; needs a
    display for drawing: run under xvfb-run -a)"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "support"))
from picture_files import write_png  # noqa: E402

BUILD = sys.argv[1] if len(sys.argv) > 1 else "build"
TOOL = os.path.join(BUILD, "qorl-sprite")


def measure(*args):
    """(best wall seconds, best processor seconds) of three runs."""
    walls, cpus = [], []
    for _ in range(3):
        start = time.monotonic()
        process = subprocess.Popen(list(args), stdout=subprocess.DEVNULL)
        _, status, usage = os.wait4(process.pid, 0)
        walls.append(time.monotonic() - start)
        cpus.append(usage.ru_utime + usage.ru_stime)
        if status != 0:
            raise SystemExit("%s failed" % " ".join(args))
    return min(walls), min(cpus)


def line(text, measured, reference=None):
    wall, cpu = measured
    ratio = "" if reference is None else "  (%.2f x, processor %.2f x)" % (wall / reference[0], cpu / reference[1])
    print("%-50s wall %6.3f s, processor %6.3f s%s" % (text, wall, cpu, ratio))


def main():
    work = tempfile.mkdtemp(prefix="qorl-pictures-bench-")
    try:
        sample = os.path.join(work, "sample.sprite")
        subprocess.run([os.path.join(BUILD, "bench", "gl", "make_sample_document"), sample], check=True)
        view = ("--size", "400x400", "--zoom", "10")
        render = measure(TOOL, "render", sample, "--all", os.path.join(work, "frames"), *view)
        frames = len(os.listdir(os.path.join(work, "frames")))
        one = measure(TOOL, "render", sample, "-o", os.path.join(work, "one.png"), *view)
        sheet = measure(TOOL, "sheet", sample, "-o", os.path.join(work, "sheet.png"), "--data",
                        os.path.join(work, "sheet.json"), *view)
        fitted = measure(TOOL, "sheet", sample, "-o", os.path.join(work, "fitted.png"), "--data",
                         os.path.join(work, "fitted.json"))
        line("render --all, %d frames of 400x400 (reference)" % frames, render)
        line("render of one frame (start-up and set-up)", one)
        line("sheet of the same frames, one 4000x4000 PNG", sheet, render)
        line("sheet at actual size (fitted frames)", fitted, render)

        pictures = os.path.join(work, "pictures")
        os.makedirs(pictures)
        paths = []
        for i in range(500):
            pixels = bytes((x * 3 + y + i) & 0xFF if c < 3 else 255
                           for y in range(64) for x in range(64) for c in range(4))
            paths.append(os.path.join(pictures, "p%03d.png" % i))
            write_png(paths[-1], 64, 64, pixels)
        document = os.path.join(work, "imported.sprite")
        imported = measure(TOOL, "import", *paths, "-o", document)
        info = measure(TOOL, "info", document)
        line("import of 500 PNGs of 64x64", imported)
        line("info of the document written (reference)", info)
        print("per image: wall %.3f ms, processor %.3f ms; beyond the reference: wall %.3f ms, processor %.3f ms"
              % (imported[0] * 2, imported[1] * 2, (imported[0] - info[0]) * 2, (imported[1] - info[1]) * 2))
    finally:
        shutil.rmtree(work, True)


if __name__ == "__main__":
    main()
