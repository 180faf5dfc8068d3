"""Time of `qorl-sprite gif` for 120 frames of 160 x 160 (painted: soft
edges, thousands of colours) against ImageMagick's
`convert -layers Optimize` of the same rendered frames, in the same run.
qorl-sprite's time includes reading the document and rendering every frame;
ImageMagick's only encoding PNG files that are already drawn. Sizes are
printed beside the times.

    xvfb-run -a /usr/bin/python3.11 bench/pictures/gif_time_bench.py [BUILD_DIR]
Needs ImageMagick (`convert`)."""
import json
import math
import os
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "support"))
from picture_files import crop, read_png, write_png  # noqa: E402

BUILD = sys.argv[1] if len(sys.argv) > 1 else "build"
TOOL = os.path.join(BUILD, "qorl-sprite")
FRAMES, SIZE = 120, 158  # 158 + the half pixel around each image: 160 x 160 frames


def frame_pixels(frame):
    """A shaded disc whose light turns, on a transparent field."""
    angle = 2 * math.pi * frame / FRAMES
    lx, ly = math.cos(angle), math.sin(angle)
    out = bytearray(SIZE * SIZE * 4)
    for y in range(SIZE):
        for x in range(SIZE):
            dx, dy = (x - SIZE / 2) / (SIZE / 2.2), (y - SIZE / 2) / (SIZE / 2.2)
            d = math.sqrt(dx * dx + dy * dy)
            if d < 1:
                light = max(0.0, 0.5 + 0.5 * (dx * lx + dy * ly))
                i = (y * SIZE + x) * 4
                out[i:i + 4] = bytes((int(60 + 190 * light), int(40 + 120 * light * (1 - d)), int(90 + 100 * d),
                                      int(255 * min(1.0, (1 - d) * 20))))
    return bytes(out)


def timed(command):
    start = time.perf_counter()
    subprocess.run(command, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return time.perf_counter() - start


def main():
    if not shutil.which("convert"):
        raise SystemExit("gif_time_bench needs ImageMagick's convert (Debian: imagemagick)")
    work = tempfile.mkdtemp(prefix="qorl-gif-time-")
    try:
        paths = []
        for f in range(FRAMES):
            paths.append(os.path.join(work, "in%03d.png" % f))
            write_png(paths[-1], SIZE, SIZE, frame_pixels(f))
        document = os.path.join(work, "doc.sprite")
        subprocess.run([TOOL, "import", *paths, "-o", document], check=True, stdout=subprocess.DEVNULL)
        sheet, atlas = os.path.join(work, "frames.png"), os.path.join(work, "frames.json")
        subprocess.run([TOOL, "sheet", document, "-o", sheet, "--data", atlas, "--pack", "grid", "--columns", "1"],
                       check=True, stdout=subprocess.DEVNULL)
        width, _, pixels = read_png(sheet)
        with open(atlas) as f:
            entries = list(json.load(f)["frames"].values())
        frame_paths = []
        for i, entry in enumerate(entries):
            r = entry["frame"]
            frame_paths.append(os.path.join(work, "frame%03d.png" % i))
            write_png(frame_paths[-1], r["w"], r["h"], crop(width, pixels, r["x"], r["y"], r["w"], r["h"]))
        ours, reference = os.path.join(work, "ours.gif"), os.path.join(work, "reference.gif")
        our_time = timed([TOOL, "gif", document, "-o", ours])
        ref_time = timed(["convert", "-delay", "10", "-loop", "0", "-dispose", "Background", *frame_paths,
                          "-layers", "Optimize", reference])
        print("%d frames of %dx%d" % (len(entries), entries[0]["frame"]["w"], entries[0]["frame"]["h"]))
        print("  qorl-sprite gif %6.2f s %8d bytes" % (our_time, os.path.getsize(ours)))
        print("  ImageMagick     %6.2f s %8d bytes   time ratio %.2f" % (ref_time, os.path.getsize(reference),
                                                                        our_time / ref_time))
    finally:
        shutil.rmtree(work, True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
