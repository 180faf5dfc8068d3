"""Animated GIF size and colour error against ImageMagick, in the same run.

Two animations made here, a pixel-art one (a dozen colours) and a painted
one (shaded, thousands of colours, soft edges), are imported with
`qorl-sprite import`; their frames are rendered once (`qorl-sprite sheet
--pack grid --columns 1`, the same frames `gif` draws) and written as
`qorl-sprite gif` and as the reference, ImageMagick's
    convert -delay 10 -loop 0 -dispose Background FRAMES... -layers Optimize ref.gif
("-dispose Background" tells it that each frame replaces the one before;
without it, it takes the frames as laid over each other, and its optimised
GIF keeps pixels of earlier frames where later ones are transparent).
Both GIFs are then composed frame by frame by ImageMagick (-coalesce) and
compared with the rendered frames: the mean absolute colour error per channel
on the opaque pixels (alpha >= 128), and the pixels whose transparency is
wrong. Target: no larger than the reference, and no larger an error.

    xvfb-run -a /usr/bin/python3.11 bench/pictures/gif_bench.py [BUILD_DIR]
Needs ImageMagick (`convert`)."""
import glob
import json
import math
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "support"))
from picture_files import crop, read_png, write_png  # noqa: E402

BUILD = sys.argv[1] if len(sys.argv) > 1 else "build"
TOOL = os.path.join(BUILD, "qorl-sprite")
FRAMES = 12


def pixel_art(frame):
    """A 32 x 32 walker in seven colours on a transparent field."""
    size, colours = 32, [(34, 32, 52), (69, 40, 60), (102, 57, 49), (217, 160, 102), (238, 195, 154),
                         (91, 110, 225), (255, 255, 255)]
    bob = (0, 1, 2, 1)[frame % 4]
    stride = (frame % 6) - 3
    pixels = bytearray(size * size * 4)

    def put(x, y, c):
        if 0 <= x < size and 0 <= y < size:
            pixels[(y * size + x) * 4:(y * size + x) * 4 + 4] = bytes(colours[c]) + b"\xff"

    for y in range(6 + bob, 14 + bob):          # head
        for x in range(11, 21):
            put(x, y, 4 if 1 < x - 11 < 8 else 3)
    put(14, 9 + bob, 0)
    put(18, 9 + bob, 0)
    for y in range(14 + bob, 23):               # body
        for x in range(10, 22):
            put(x, y, 5 if (x + y) % 5 else 1)
    for y in range(23, 30):                     # legs
        put(13 + stride // 2, y, 2)
        put(14 + stride // 2, y, 2)
        put(18 - stride // 2, y, 2)
        put(19 - stride // 2, y, 2)
    for y in range(15 + bob, 21):               # arms swinging
        put(8 - stride // 3, y, 3)
        put(23 + stride // 3, y, 3)
    put(16, 4 + bob, 6)
    return size, size, bytes(pixels)


def painted(frame):
    """A 96 x 96 shaded ball with a moving light and a soft shadow."""
    size = 96
    angle = 2 * math.pi * frame / FRAMES
    lx, ly, lz = math.cos(angle) * 0.6, -0.5, 0.62
    cx, cy = 48 + 6 * math.sin(angle), 44
    pixels = bytearray(size * size * 4)
    for y in range(size):
        for x in range(size):
            dx, dy = (x + 0.5 - cx) / 34, (y + 0.5 - cy) / 34
            d2 = dx * dx + dy * dy
            i = (y * size + x) * 4
            if d2 < 1:
                nz = math.sqrt(1 - d2)
                light = max(0.0, dx * lx + dy * ly + nz * lz)
                spec = light ** 24
                r = 40 + 180 * light + 60 * spec + 20 * dx
                g = 20 + 90 * light * (0.6 + 0.4 * nz) + 70 * spec
                b = 70 + 120 * light * (1 - dy) * 0.6 + 80 * spec
                edge = min(1.0, (1 - math.sqrt(d2)) * 34 / 1.5)  # antialiased rim
                pixels[i:i + 4] = bytes(max(0, min(255, int(v))) for v in (r, g, b, 255 * edge))
            else:
                sx, sy = (x + 0.5 - 48) / 36, (y + 0.5 - 86) / 7
                s = sx * sx + sy * sy
                if s < 1:
                    pixels[i:i + 4] = bytes((10, 8, 20, int(160 * (1 - s))))
    return size, size, bytes(pixels)


def gif_frames(path, work, tag):
    """Composed frames (top-first RGBA) of a GIF, as ImageMagick shows them."""
    folder = os.path.join(work, "coalesced-" + tag)
    os.makedirs(folder)
    subprocess.run(["convert", path, "-coalesce", os.path.join("PNG32:" + folder, "f%04d.png")], check=True)
    return [read_png(p)[2] for p in sorted(glob.glob(os.path.join(folder, "f*.png")))]


def compare(rendered, composed):
    """(mean absolute error per channel on opaque pixels, wrong transparency)."""
    error, opaque, wrong = 0, 0, 0
    for want, got in zip(rendered, composed):
        for i in range(0, len(want), 4):
            visible = want[i + 3] >= 128
            if visible != (got[i + 3] >= 128):
                wrong += 1
            if visible:
                opaque += 1
                error += abs(want[i] - got[i]) + abs(want[i + 1] - got[i + 1]) + abs(want[i + 2] - got[i + 2])
    if len(rendered) != len(composed):
        wrong += 1 << 30
    return error / max(1, 3 * opaque), wrong


def run(name, make, work):
    folder = os.path.join(work, name)
    os.makedirs(folder)
    paths = []
    for f in range(FRAMES):
        w, h, rgba = make(f)
        paths.append(os.path.join(folder, "in%02d.png" % f))
        write_png(paths[-1], w, h, rgba)
    document = os.path.join(folder, "doc.sprite")
    subprocess.run([TOOL, "import", *paths, "-o", document], check=True, stdout=subprocess.DEVNULL)

    # The rendered frames, one per file, for the reference.
    sheet, atlas = os.path.join(folder, "frames.png"), os.path.join(folder, "frames.json")
    subprocess.run([TOOL, "sheet", document, "-o", sheet, "--data", atlas, "--pack", "grid", "--columns", "1"],
                   check=True, stdout=subprocess.DEVNULL)
    width, _, pixels = read_png(sheet)
    with open(atlas) as f:
        entries = list(json.load(f)["frames"].values())
    rendered, frame_paths = [], []
    for i, entry in enumerate(entries):
        r = entry["frame"]
        rendered.append(crop(width, pixels, r["x"], r["y"], r["w"], r["h"]))
        frame_paths.append(os.path.join(folder, "frame%02d.png" % i))
        write_png(frame_paths[-1], r["w"], r["h"], rendered[-1])

    ours, reference = os.path.join(folder, "ours.gif"), os.path.join(folder, "reference.gif")
    subprocess.run([TOOL, "gif", document, "-o", ours], check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["convert", "-delay", "10", "-loop", "0", "-dispose", "Background", *frame_paths,
                    "-layers", "Optimize", reference],
                   check=True)
    our_error, our_wrong = compare(rendered, gif_frames(ours, folder, "ours"))
    ref_error, ref_wrong = compare(rendered, gif_frames(reference, folder, "reference"))
    our_size, ref_size = os.path.getsize(ours), os.path.getsize(reference)
    print("%-10s %2d frames of %dx%d" % (name, len(rendered), entries[0]["frame"]["w"], entries[0]["frame"]["h"]))
    print("  size      qorl-sprite gif %7d bytes   reference %7d bytes   ratio %.3f  %s"
          % (our_size, ref_size, our_size / ref_size, "ok" if our_size <= ref_size else "LARGER"))
    print("  error     qorl-sprite gif %7.3f         reference %7.3f         (mean per channel, opaque)  %s"
          % (our_error, ref_error, "ok" if our_error <= ref_error else "WORSE"))
    print("  wrong transparency: qorl-sprite gif %d pixels, reference %d pixels" % (our_wrong, ref_wrong))
    return our_size <= ref_size and our_error <= ref_error and our_wrong == 0


def main():
    if not shutil.which("convert"):
        raise SystemExit("gif_bench needs ImageMagick's convert (Debian: imagemagick)")
    work = tempfile.mkdtemp(prefix="qorl-gif-bench-")
    try:
        results = [run("pixel-art", pixel_art, work), run("painted", painted, work)]
    finally:
        if not os.environ.get("KEEP"):
            shutil.rmtree(work, True)
        else:
            print("kept", work)
    print("target met" if all(results) else "target NOT met")
    return 0 if all(results) else 1


if __name__ == "__main__":
    sys.exit(main())
