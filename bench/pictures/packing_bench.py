"""Sheet packing against a textbook MaxRects reference, in the same run.

Packed area: the share of the sheet that the frames' rectangles fill, for
`qorl-sprite sheet` (its default MaxRects packing) and for the reference
written below (Jylanki's MaxRects, best short side fit, rectangles by
decreasing area, in the smallest square found growing 1 % at a time, cut to
what is used), on the same trimmed rectangles with the same 1-pixel padding.
Target: at least 0.95 of the reference's share.
 1. 500 frames of a document made here (pictures of random sizes with
    transparent margins, imported), as the sheet's atlas gives them trimmed;
 2. 500 rectangles of mixed sizes (many small, a few large).
Packing time: the library's packer alone (`build/bench/pictures/
packing_bench`, best of 5) on the 500 rectangles of each; target under
100 ms. The reference's time is shown for scale.

    /usr/bin/python3.11 bench/pictures/packing_bench.py [BUILD_DIR]
(under xvfb-run -a when no X display: the frames are drawn)"""
import json
import math
import os
import random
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
PACKER = os.path.join(BUILD, "bench", "pictures", "packing_bench")
PADDING = 1


class ReferenceMaxRects:
    """Textbook MaxRects bin: free space as maximal rectangles (x, y, w, h)."""

    def __init__(self, width, height):
        self.free = [(0, 0, width, height)]

    def insert(self, w, h):
        best, best_short, best_long = None, None, None
        for fx, fy, fw, fh in self.free:
            if w <= fw and h <= fh:
                short, long_ = min(fw - w, fh - h), max(fw - w, fh - h)
                if best is None or (short, long_) < (best_short, best_long):
                    best, best_short, best_long = (fx, fy), short, long_
        if best is None:
            return None
        used = (best[0], best[1], w, h)
        self.split(used)
        return used

    def split(self, used):
        ux, uy, uw, uh = used
        kept, new = [], []
        for f in self.free:
            fx, fy, fw, fh = f
            if ux >= fx + fw or ux + uw <= fx or uy >= fy + fh or uy + uh <= fy:
                kept.append(f)
                continue
            if ux > fx:
                new.append((fx, fy, ux - fx, fh))
            if ux + uw < fx + fw:
                new.append((ux + uw, fy, fx + fw - ux - uw, fh))
            if uy > fy:
                new.append((fx, fy, fw, uy - fy))
            if uy + uh < fy + fh:
                new.append((fx, uy + uh, fw, fy + fh - uy - uh))
        self.free = kept + new
        self.prune(len(kept))

    def prune(self, old):
        """Drops free rectangles inside another; the `old` first ones held
        none of each other before, so only pairs with a new one are tried."""
        def inside(a, b):
            return a[0] >= b[0] and a[1] >= b[1] and a[0] + a[2] <= b[0] + b[2] and a[1] + a[3] <= b[1] + b[3]
        result = []
        for i, a in enumerate(self.free):
            others = range(len(self.free)) if i >= old else range(old, len(self.free))
            if any(j != i and inside(a, self.free[j]) and (a != self.free[j] or j < i) for j in others):
                continue
            result.append(a)
        self.free = result


def reference_pack(sizes):
    """(width, height) of the used part of the smallest square found."""
    padded = sorted(((w + PADDING, h + PADDING) for w, h in sizes), key=lambda s: -s[0] * s[1])
    side = max(max(max(s) for s in padded), int(math.ceil(math.sqrt(sum(w * h for w, h in padded)))))
    while True:
        packer, used = ReferenceMaxRects(side, side), []
        for w, h in padded:
            placed = packer.insert(w, h)
            if placed is None:
                break
            used.append(placed)
        else:
            return (max(x + w for x, _, w, _ in used) - PADDING, max(y + h for _, y, _, h in used) - PADDING)
        side = max(side + 1, int(side * 1.01))


def filled(sizes, width, height):
    return sum(w * h for w, h in sizes) / (width * height)


def library_pack(sizes, work):
    """(milliseconds, width, height) from the library's packer alone."""
    path = os.path.join(work, "sizes.txt")
    with open(path, "w") as f:
        f.write("".join("%d %d\n" % s for s in sizes))
    out = subprocess.run([PACKER, path, str(PADDING), "5"], check=True, capture_output=True, text=True).stdout.split()
    return float(out[2]), int(out[4]), int(out[5])


def document_frames(work):
    """The distinct trimmed rectangles and the sheet's size of a 500-frame
    document packed by `qorl-sprite sheet`."""
    rng = random.Random(5)
    paths = []
    for i in range(500):
        w, h = rng.randint(20, 72), rng.randint(20, 72)
        cw, ch = rng.randint(6, w), rng.randint(6, h)
        left, top = rng.randint(0, w - cw), rng.randint(0, h - ch)
        colour = bytes((rng.randrange(256), rng.randrange(256), rng.randrange(256), 255))
        rows = []
        for y in range(h):
            row = bytearray(w * 4)
            if top <= y < top + ch:
                for x in range(left, left + cw):
                    row[x * 4:x * 4 + 4] = colour[:2] + bytes(((x * 7 + y * 3 + i) & 0xFF,)) + colour[3:]
            rows.append(bytes(row))
        paths.append(os.path.join(work, "p%03d.png" % i))
        write_png(paths[-1], w, h, b"".join(rows))
    document = os.path.join(work, "frames.sprite")
    subprocess.run([TOOL, "import", *paths, "-o", document], check=True, stdout=subprocess.DEVNULL)
    sheet, atlas = os.path.join(work, "sheet.png"), os.path.join(work, "sheet.json")
    start = time.monotonic()
    subprocess.run([TOOL, "sheet", document, "-o", sheet, "--data", atlas], check=True, stdout=subprocess.DEVNULL)
    whole = time.monotonic() - start
    with open(atlas) as f:
        data = json.load(f)
    rects = {(e["frame"]["x"], e["frame"]["y"], e["frame"]["w"], e["frame"]["h"]) for e in data["frames"].values()}
    sizes = [(w, h) for _, _, w, h in sorted(rects)]
    # The same frames in the grid layout, whole, for scale.
    subprocess.run([TOOL, "sheet", document, "-o", sheet, "--data", atlas, "--pack", "grid"], check=True,
                   stdout=subprocess.DEVNULL)
    with open(atlas) as f:
        grid = json.load(f)["meta"]["size"]
    print("grid layout of the same frames: %dx%d, %.3f filled by the frames' visible rectangles"
          % (grid["w"], grid["h"], filled(sizes, grid["w"], grid["h"])))
    return sizes, (data["meta"]["size"]["w"], data["meta"]["size"]["h"]), whole


def report(name, sizes, ours, work):
    start = time.monotonic()
    ref_w, ref_h = reference_pack(sizes)
    ref_time = time.monotonic() - start
    ms, lib_w, lib_h = library_pack(sizes, work)
    ours = ours or (lib_w, lib_h)
    share, ref_share = filled(sizes, *ours), filled(sizes, ref_w, ref_h)
    print("%s: %d rectangles" % (name, len(sizes)))
    print("  packed area  qorl %5dx%-5d %.3f filled   reference %5dx%-5d %.3f filled   ratio %.3f  %s"
          % (ours[0], ours[1], share, ref_w, ref_h, ref_share, share / ref_share,
             "ok" if share >= 0.95 * ref_share else "BELOW 0.95"))
    print("  packing time qorl %.2f ms (best of 5)   reference (Python) %.0f ms   %s"
          % (ms, ref_time * 1000, "ok" if ms < 100 else "ABOVE 100 ms"))
    return share >= 0.95 * ref_share and ms < 100


def main():
    work = tempfile.mkdtemp(prefix="qorl-packing-bench-")
    try:
        sizes, sheet, whole = document_frames(work)
        print("qorl-sprite sheet of 500 frames: %.2f s in all (drawing, trimming, packing, PNG)" % whole)
        ok = report("document frames, trimmed", sizes, sheet, work)
        rng = random.Random(11)
        mixed = [(rng.randint(4, 24), rng.randint(4, 24)) for _ in range(440)] + \
                [(rng.randint(40, 160), rng.randint(40, 160)) for _ in range(60)]
        ok = report("mixed sizes", mixed, None, work) and ok
    finally:
        shutil.rmtree(work, True)
    print("target met" if ok else "target NOT met")
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
