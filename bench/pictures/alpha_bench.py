"""Animations with full alpha, against the usual writers of the same frames,
in the same run: the lossless animated WebP of `qorl-sprite webp` against
`img2webp -lossless` (size, and whether every pixel comes back exactly),
and the APNG of `qorl-sprite apng` against Pillow's APNG writer (size).
The frames are gif_bench.py's pixel-art walker and painted ball (soft edges
and a translucent shadow), rendered once by `qorl-sprite sheet --pack grid`,
the same frames both writers draw. Pillow decodes every file.

    xvfb-run -a /usr/bin/python3.11 bench/pictures/alpha_bench.py [BUILD_DIR]
Needs img2webp (Debian: webp) and Pillow (python3-pil)."""
import json
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "support"))
from gif_bench import FRAMES, painted, pixel_art  # noqa: E402
from picture_files import crop, read_png, write_png  # noqa: E402

BUILD = sys.argv[1] if len(sys.argv) > 1 else "build"
TOOL = os.path.join(BUILD, "qorl-sprite")


def decoded(path):
    """Every frame of an animation as Pillow shows it (top-first RGBA)."""
    from PIL import Image
    frames = []
    with Image.open(path) as image:
        for i in range(getattr(image, "n_frames", 1)):
            image.seek(i)
            frames.append(image.convert("RGBA").tobytes())
    return frames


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
    size = (entries[0]["frame"]["w"], entries[0]["frame"]["h"])

    ours_webp, ref_webp = os.path.join(folder, "ours.webp"), os.path.join(folder, "reference.webp")
    subprocess.run([TOOL, "webp", document, "-o", ours_webp], check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["img2webp", "-loop", "0", "-lossless", "-d", "100", *frame_paths, "-o", ref_webp],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    ours_apng, ref_apng = os.path.join(folder, "ours.png"), os.path.join(folder, "reference.png")
    subprocess.run([TOOL, "apng", document, "-o", ours_apng], check=True, stdout=subprocess.DEVNULL)
    from PIL import Image
    images = [Image.frombytes("RGBA", size, frame) for frame in rendered]
    images[0].save(ref_apng, save_all=True, append_images=images[1:], duration=100, loop=0)

    ok = True
    print("%-10s %2d frames of %dx%d" % (name, len(rendered), size[0], size[1]))
    for label, ours, reference in (("webp", ours_webp, ref_webp), ("apng", ours_apng, ref_apng)):
        exact = decoded(ours) == rendered
        ref_exact = decoded(reference) == rendered
        our_size, ref_size = os.path.getsize(ours), os.path.getsize(reference)
        print("  %-5s qorl-sprite %7d bytes (%s)   reference %7d bytes (%s)   ratio %.3f" % (
            label, our_size, "exact" if exact else "NOT EXACT", ref_size, "exact" if ref_exact else "not exact",
            our_size / ref_size))
        ok = ok and exact
    return ok


def main():
    if not shutil.which("img2webp"):
        raise SystemExit("alpha_bench needs img2webp (Debian: webp)")
    work = tempfile.mkdtemp(prefix="qorl-alpha-bench-")
    try:
        results = [run("pixel-art", pixel_art, work), run("painted", painted, work)]
    finally:
        if not os.environ.get("KEEP"):
            shutil.rmtree(work, True)
    print("every pixel exact" if all(results) else "pixels NOT exact")
    return 0 if all(results) else 1


if __name__ == "__main__":
    sys.exit(main())
