"""End to end: the bundled picture plugins inside the real packed build/qorl,
found in build/plugins beside it, driven the way a plugin author would (a
tool plugin of the working directory, call_after, the window object), with
every dialog answered from qorl.queue_dialog_answers. Pictures go in, frames,
a sheet with its atlas and a GIF come out with the pictures' pixels; an
animated GIF comes in frame by frame with its delays; the
sheet is cut up again; bad input ends in a message and changes nothing.
Needs a display (xvfb-run)."""
import ast
import json
import os
import shutil
import subprocess
import sys
import tempfile
import textwrap
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from editor_run import BUILD_DIR, QORL  # noqa: E402
from picture_files import crop, gif_blocks, read_png, write_png  # noqa: E402

DRIVER = '''
import os
import qorl
import qorlimage

name = "Picture plugins driver"
type = "tool"
doc = "Runs the bundled picture plugins."

report = {}


def plugin_id(window, plugin_name):
    for base, plugins in ((310, window.importplugins), (350, window.exportplugins)):
        for i, plugin in enumerate(plugins):
            if plugin.name == plugin_name:
                return base + i
    raise LookupError(plugin_name)


def run_plugin(window, plugin_name, *answers):
    qorl.queue_dialog_answers(*answers)
    window.pluginmenu(plugin_id(window, plugin_name))
    return qorl.dialog_answers_left()


def images(window):
    return [(w, h) for (w, h, _) in window.sprite.rgbaImages] if window.sprite is not None else None


def execute(window, repeated=0):
    pass


def run():
    w = qorl.main_window()
    try:
        report["importers"] = [m.name for m in w.importplugins]
        report["exporters"] = [m.name for m in w.exportplugins]
        report["help"] = [len(m.doc) > 100 for m in w.importplugins + w.exportplugins]
        report["imported_left"] = run_plugin(w, "Import pictures...", ["in0.png", "in1.png", "in2.png"])
        report["imported"] = images(w)
        report["frames_left"] = run_plugin(w, "Export frames as PNG...", "out/walk.png")
        report["status"] = w.GetStatusText()
        report["sheet_left"] = run_plugin(w, "Export sprite sheet...", "out/sheet", "grid")
        report["packed_left"] = run_plugin(w, "Export sprite sheet...", "out/packed", "maxrects")
        report["gif_left"] = run_plugin(w, "Export animation as GIF...", "out/walk.gif")
        report["webp_left"] = run_plugin(w, "Export animation as WebP...", "out/walk")
        report["apng_left"] = run_plugin(w, "Export animation as APNG...", "out/walk_anim.png")
        # An animated GIF comes in as one frame per GIF frame, with its delay.
        opaque = bytes(v if i % 4 < 3 else 255 for i, v in enumerate(range(192)))
        qorlimage.save_gif("timed.gif", [(8, 6, opaque, 40), (8, 6, opaque[::-1], 250), (8, 6, bytes(192))])
        frames = qorlimage.load_frames("timed.gif")
        report["loaded"] = [(width, height, ms) for (width, height, _, ms) in frames]
        qorlimage.save_gif("copy.gif", frames)
        report["copy_same"] = qorlimage.load_frames("copy.gif") == frames
        report["timed_left"] = run_plugin(w, "Import pictures...", ["timed.gif"], "discard")
        report["timed"] = [(len(f["subframes"]), f.get("duration")) for f in w.sprite.animations[0]]
        report["timed_images"] = images(w)
        report["timed_gif_left"] = run_plugin(w, "Export animation as GIF...", "out/timed.gif")
        # The sheet cut up again, its frames exported once more.
        # The imported pictures were never saved: "Save changes to Untitled?"
        report["sliced_left"] = run_plugin(w, "Import sprite sheet...", "out/sheet.png", 2, 2, "discard")
        report["sliced"] = images(w)
        report["again_left"] = run_plugin(w, "Export frames as PNG...", "again/walk.png")
        # "Repeat last command" asks nothing: the same folder and name.
        os.remove("again/walk_a1_f1.png")
        w.pluginmenuRepeat()
        report["repeated"] = os.path.exists("again/walk_a1_f1.png")
        # Bad input: a message (answered "ok"), the document as it was.
        report["bad_left"] = run_plugin(w, "Import pictures...", ["in0.png", "broken.png"], "ok")
        report["uneven_left"] = run_plugin(w, "Import sprite sheet...", "out/sheet.png", 3, 2, "ok")
        report["after_bad"] = images(w)
        report["unwritable_left"] = run_plugin(w, "Export sprite sheet...", "plain/sheet.png", "maxrects", "ok")
        report["bad_packing_left"] = run_plugin(w, "Export sprite sheet...", "out/odd.png", "spiral", "ok")
        w.sprite = None
        report["no_document_left"] = run_plugin(w, "Export animation as GIF...", "ok")
    finally:
        w.Close()
    print(report, flush=True)


qorl.call_after(run)
'''


def pattern(width, height, seed):
    return bytes(v & 0xFF for y in range(height) for x in range(width)
                 for v in (x * 37 + seed, y * 41 + 3, x * y + seed * 7, 255 - (x * 29 + y * 53 + seed) % 200))


@unittest.skipUnless(os.environ.get("DISPLAY"), "needs a display")
class BundledPicturePlugins(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.mkdtemp(prefix="qorl-picture-plugins-")
        self.addCleanup(shutil.rmtree, self.work, True)
        os.makedirs(os.path.join(self.work, "plugins", "driver"))
        with open(os.path.join(self.work, "plugins", "driver", "driver.py"), "w") as f:
            f.write(textwrap.dedent(DRIVER))
        for name in ("out", "again"):
            os.makedirs(os.path.join(self.work, name))
        with open(os.path.join(self.work, "plain"), "w") as f:
            f.write("a file where a folder should be")
        with open(os.path.join(self.work, "broken.png"), "wb") as f:
            f.write(b"\x89PNG\r\n\x1a\n broken")
        # Same size, so that the sheet's cells are the pictures' frames.
        self.pictures = [(8, 6, pattern(8, 6, seed)) for seed in (1, 2, 3)]
        for i, (w, h, rgba) in enumerate(self.pictures):
            write_png(os.path.join(self.work, "in%d.png" % i), w, h, rgba)

    def picture_in_frame(self, path, w, h):
        """The w x h block at the centre of an actual-size frame file."""
        width, height, rgba = read_png(path)
        return crop(width, rgba, (width - w) // 2, (height - h) // 2, w, h)

    def test_pictures_in_and_out_through_the_bundled_plugins(self):
        result = subprocess.run([QORL], cwd=self.work, capture_output=True, text=True, timeout=120)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertNotIn("Can't import", result.stdout)
        report = ast.literal_eval(result.stdout.strip().splitlines()[-1])

        self.assertEqual(report["importers"], ["Import pictures...", "Import sprite sheet..."])
        self.assertEqual(sorted(report["exporters"]), ["Export animation as APNG...", "Export animation as GIF...",
                                                       "Export animation as WebP...", "Export frames as PNG...",
                                                       "Export sprite sheet..."])
        self.assertEqual(report["help"], [True] * 7)
        self.assertEqual(report["imported"], [(8, 6)] * 3)
        self.assertEqual(report["loaded"], [(8, 6, 40), (8, 6, 250), (8, 6, 100)])
        self.assertTrue(report["copy_same"], "load_frames then save_gif keeps pixels and timing")
        self.assertEqual(report["timed"], [(1, 40), (1, 250), (1, None)])
        self.assertEqual(report["timed_images"], [(8, 6)] * 3)
        for key in ("imported_left", "frames_left", "sheet_left", "packed_left", "gif_left", "webp_left",
                    "apng_left", "timed_left",
                    "timed_gif_left",
                    "sliced_left",
                    "again_left", "bad_left", "uneven_left", "unwritable_left", "bad_packing_left",
                    "no_document_left"):
            self.assertEqual(report[key], 0, key + ": every queued answer was asked for")
        self.assertTrue(report["status"].startswith("3 frames written"), report["status"])

        out = os.path.join(self.work, "out")
        for i, (w, h, rgba) in enumerate(self.pictures):
            self.assertEqual(self.picture_in_frame(os.path.join(out, "walk_a1_f%d.png" % (i + 1)), w, h), rgba)
        with open(os.path.join(out, "sheet.json")) as f:
            atlas = json.load(f)
        self.assertEqual(atlas["meta"]["image"], "sheet.png")
        self.assertEqual([t["to"] for t in atlas["meta"]["frameTags"]], [2])
        width, _, sheet = read_png(os.path.join(out, "sheet.png"))
        for (w, h, rgba), entry in zip(self.pictures, atlas["frames"].values()):
            r = entry["frame"]
            cell = crop(width, sheet, r["x"], r["y"], r["w"], r["h"])
            self.assertEqual(crop(r["w"], cell, (r["w"] - w) // 2, (r["h"] - h) // 2, w, h), rgba)
        # Packed: each picture is its own trimmed rectangle, placed back at
        # its spriteSourceSize in the whole frame.
        with open(os.path.join(out, "packed.json")) as f:
            packed = json.load(f)
        width, _, sheet = read_png(os.path.join(out, "packed.png"))
        for (w, h, rgba), entry in zip(self.pictures, packed["frames"].values()):
            r, s = entry["frame"], entry["spriteSourceSize"]
            self.assertTrue(entry["trimmed"])
            self.assertEqual((r["w"], r["h"], s["w"], s["h"]), (w, h, w, h))
            whole = entry["sourceSize"]
            self.assertEqual((s["x"], s["y"]), ((whole["w"] - w) // 2, (whole["h"] - h) // 2))
            self.assertEqual(crop(width, sheet, r["x"], r["y"], w, h), rgba)
        gif = gif_blocks(os.path.join(out, "walk.gif"))
        self.assertEqual((len(gif["frames"]), gif["loops"], gif["frames"][0]["delay_cs"]), (3, 0, 10))
        # WebP and APNG keep every frame's pixels, alpha included: the
        # frames exported as PNG files, read by Pillow.
        from PIL import Image
        for name in ("walk.webp", "walk_anim.png"):
            with Image.open(os.path.join(out, name)) as image:
                self.assertEqual(image.n_frames, 3, name)
                for i in range(3):
                    image.seek(i)
                    frame = read_png(os.path.join(out, "walk_a1_f%d.png" % (i + 1)))
                    self.assertEqual(image.size, frame[:2])
                    self.assertEqual(image.convert("RGBA").tobytes(), frame[2], (name, i))
        # The imported GIF's frames keep their delays on the way out again.
        timed = gif_blocks(os.path.join(out, "timed.gif"))
        self.assertEqual([f["delay_cs"] for f in timed["frames"]], [4, 25, 10])

        # Sliced: the fourth cell of the 2 x 2 sheet is empty and left out;
        # the frames come back with the pictures' pixels once more.
        self.assertEqual(len(report["sliced"]), 3)
        for i, (w, h, rgba) in enumerate(self.pictures):
            path = os.path.join(self.work, "again", "walk_a1_f%d.png" % (i + 1))
            self.assertEqual(self.picture_in_frame(path, w, h), rgba)
        self.assertTrue(report["repeated"])
        self.assertEqual(report["after_bad"], report["sliced"], "failed imports change nothing")
        self.assertFalse(os.path.exists(os.path.join(out, "sheet.json.tmp")))
        self.assertEqual(sorted(os.listdir(out)), ["packed.json", "packed.png", "sheet.json", "sheet.png", "timed.gif",
                                                   "walk.gif", "walk.webp",
                                                   "walk_a1_f1.png", "walk_a1_f2.png", "walk_a1_f3.png",
                                                   "walk_anim.png"])


if __name__ == "__main__":
    unittest.main()
