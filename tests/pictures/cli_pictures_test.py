"""qorl-sprite import, sheet and gif as built, on pictures this test writes
with its own PNG writer and reads back with its own readers: pictures in,
document, sheet and atlas out with the same pixels; the GIF's frames, delays
and loop; frame durations through sheet atlases and GIFs and back in; bad input failing with a message, the right status and no output;
inputs never written. Needs a display for drawing (xvfb-run)."""
import base64
import json
import math
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from editor_run import BUILD_DIR  # noqa: E402
from picture_files import bottom_first, crop, gif_blocks, read_png, write_png  # noqa: E402

QORL_SPRITE = os.path.join(BUILD_DIR, "qorl-sprite")


def pattern(width, height, seed):
    """Top-first RGBA where every pixel differs and alpha runs 0..255."""
    return bytes(v & 0xFF for y in range(height) for x in range(width)
                 for v in (x * 37 + seed, y * 41 + 3, x * y + seed * 7, x * 29 + y * 53 + seed))


def next_power_of_two(n):
    p = 1
    while p < n:
        p *= 2
    return p


def placed(block, w, h, x, y, whole_w, whole_h):
    """Top-first pixels: the w x h block at (x, y) of a transparent picture."""
    out = bytearray(whole_w * whole_h * 4)
    for row in range(h):
        at = ((y + row) * whole_w + x) * 4
        out[at:at + w * 4] = block[row * w * 4:(row + 1) * w * 4]
    return bytes(out)


def parse_godot_value(text, at=0):
    """(value, next position) of one Godot 4 text value: numbers, strings,
    &"string names" as ("&", text), true/false, [arrays], {dictionaries} and
    Constructor(arguments) as (name, [arguments])."""
    def skip(i):
        while i < len(text) and text[i] in " \t\n,":
            i += 1
        return i
    at = skip(at)
    c = text[at]
    if c == "&":
        value, at = parse_godot_value(text, at + 1)
        return ("&", value), at
    if c == '"':
        out, at = "", at + 1
        while text[at] != '"':
            if text[at] == "\\":
                at += 1
                out += {"n": "\n"}.get(text[at], text[at])
            else:
                out += text[at]
            at += 1
        return out, at + 1
    if c in "[{(":
        close, items, at = {"[": "]", "{": "}", "(": ")"}[c], [], at + 1
        while True:
            at = skip(at)
            if text[at] == close:
                return (dict(items) if c == "{" else items), at + 1
            value, at = parse_godot_value(text, at)
            if c == "{":
                at = skip(at)
                assert text[at] == ":", text[at:at + 20]
                item, at = parse_godot_value(text, at + 1)
                value = (value, item)
            items.append(value)
    end = at
    while end < len(text) and (text[end].isalnum() or text[end] in "_.-+"):
        end += 1
    word = text[at:end]
    if end < len(text) and text[end] == "(":
        arguments, at = parse_godot_value(text, end)
        return (word, arguments), at
    if word in ("true", "false"):
        return word == "true", end
    assert re.fullmatch(r"-?[0-9]+(\.[0-9]+)?", word), word
    return (float(word) if "." in word else int(word)), end


def parse_tres(text):
    """[(section kind, {attribute: value}, {property: value}), ...] of a
    Godot text resource."""
    sections, at = [], 0
    while at < len(text):
        if text[at] in " \n":
            at += 1
            continue
        assert text[at] == "[", text[at:at + 40]
        end = text.index("]", at)
        words = text[at + 1:end].split(" ", 1)
        attributes, rest = {}, words[1] if len(words) > 1 else ""
        while rest.strip():
            key, rest = rest.strip().split("=", 1)
            value, used = parse_godot_value(rest)
            attributes[key] = value
            rest = rest[used:]
        properties, at = {}, end + 1
        while True:
            while at < len(text) and text[at] == "\n":
                at += 1
            if at >= len(text) or text[at] == "[":
                break
            key, _ = text[at:].split(" = ", 1)
            value, at = parse_godot_value(text, at + len(key) + 3)
            properties[key] = value
        sections.append((words[0], attributes, properties))
    return sections


def parse_libgdx_atlas(text):
    """(page, regions) of a one-page libGDX/Spine .atlas: the page's name and
    fields, each region's name and fields (values split at commas, numbers
    as ints)."""
    lines = text.split("\n")
    assert lines[0] == "", "a blank line opens each page"
    def fields(line):
        key, value = line.strip().split(":", 1)
        parts = [p.strip() for p in value.split(",")]
        return key, [int(p) if p.lstrip("-").isdigit() else p for p in parts]
    page, at = {"name": lines[1]}, 2
    while at < len(lines) and ":" in lines[at] and not lines[at].startswith(" "):
        key, value = fields(lines[at])
        page[key] = value
        at += 1
    regions = []
    for line in lines[at:]:
        if not line:
            continue
        if line.startswith("  "):
            key, value = fields(line)
            regions[-1][key] = value
        else:
            regions.append({"name": line})
    return page, regions


class PictureCommands(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.mkdtemp(prefix="qorl-pictures-cli-")
        self.addCleanup(shutil.rmtree, self.work, True)
        # Three pictures, two of odd width.
        self.pictures = [(16, 12, pattern(16, 12, 1)), (9, 5, pattern(9, 5, 2)), (3, 2, pattern(3, 2, 3))]
        self.paths = []
        for i, (w, h, rgba) in enumerate(self.pictures):
            self.paths.append(self.path("in%d.png" % i))
            write_png(self.paths[-1], w, h, rgba)

    def path(self, name):
        return os.path.join(self.work, name)

    def run_tool(self, *args):
        return subprocess.run([QORL_SPRITE] + list(args), capture_output=True, text=True, timeout=120)

    def snapshot(self):
        """Every file in the work folder with its bytes."""
        files = {}
        for name in sorted(os.listdir(self.work)):
            with open(self.path(name), "rb") as f:
                files[name] = f.read()
        return files

    def imported(self):
        result = self.run_tool("import", *self.paths, "-o", self.path("doc.sprite"))
        self.assertEqual(result.returncode, 0, result.stderr)
        return self.path("doc.sprite")

    def test_pictures_in_sheet_and_atlas_out_give_back_the_same_pixels(self):
        before = self.snapshot()
        document = self.imported()
        for name, data in before.items():
            with open(self.path(name), "rb") as f:
                self.assertEqual(f.read(), data, "input %s untouched" % name)
        result = self.run_tool("sheet", document, "-o", self.path("walk.png"), "--data", self.path("walk.json"),
                               "--pack", "grid")
        self.assertEqual(result.returncode, 0, result.stderr)
        with open(self.path("walk.json")) as f:
            atlas = json.load(f)
        width, height, sheet = read_png(self.path("walk.png"))
        meta = atlas["meta"]
        self.assertEqual((meta["app"], meta["image"], meta["format"], meta["scale"]),
                         ("qorl", "walk.png", "RGBA8888", "1"))
        self.assertEqual(meta["size"], {"w": width, "h": height})
        self.assertEqual(meta["frameTags"], [{"name": "animation 1", "from": 0, "to": 2, "direction": "forward"}])
        self.assertEqual(list(atlas["frames"]), ["walk_a1_f1", "walk_a1_f2", "walk_a1_f3"])
        for (w, h, rgba), entry in zip(self.pictures, atlas["frames"].values()):
            rect = entry["frame"]
            self.assertEqual((entry["rotated"], entry["trimmed"], entry["duration"]), (False, False, 100))
            self.assertEqual(entry["sourceSize"], {"w": rect["w"], "h": rect["h"]})
            self.assertEqual(entry["spriteSourceSize"], {"x": 0, "y": 0, "w": rect["w"], "h": rect["h"]})
            cell = crop(width, sheet, rect["x"], rect["y"], rect["w"], rect["h"])
            # Actual size, centred: the picture sits centred in its
            # power-of-two texture, which is centred in the cell.
            tw, th = next_power_of_two(w), next_power_of_two(h)
            left = rect["w"] // 2 - tw // 2 + (tw - w) // 2
            bottom = rect["h"] // 2 - th // 2 + (th - h) // 2
            top = rect["h"] - bottom - h
            self.assertEqual(crop(rect["w"], cell, left, top, w, h), bytes(
                0 if rgba[i - i % 4 + 3] == 0 and i % 4 < 3 else rgba[i] for i in range(len(rgba))))
            outside = [cell[i + 3] for i in range(0, len(cell), 4)
                       if not (left <= (i // 4) % rect["w"] < left + w and top <= (i // 4) // rect["w"] < top + h)]
            self.assertEqual(set(outside), {0}, "nothing drawn outside the picture")

    def grid_cells(self, document):
        """Each frame whole, cut from a grid sheet: {name: top-first RGBA}."""
        result = self.run_tool("sheet", document, "-o", self.path("grid.png"), "--data", self.path("grid.json"),
                               "--pack", "grid")
        self.assertEqual(result.returncode, 0, result.stderr)
        width, _, sheet = read_png(self.path("grid.png"))
        with open(self.path("grid.json")) as f:
            frames = json.load(f)["frames"]
        return {name: crop(width, sheet, e["frame"]["x"], e["frame"]["y"], e["frame"]["w"], e["frame"]["h"])
                for name, e in frames.items()}

    def rebuilt(self, sheet_path, entry):
        """A frame as an engine draws it: the atlas rectangle placed at its
        spriteSourceSize in a transparent picture of sourceSize."""
        width, _, sheet = read_png(sheet_path)
        r, s, size = entry["frame"], entry["spriteSourceSize"], entry["sourceSize"]
        self.assertEqual((r["w"], r["h"]), (s["w"], s["h"]))
        out = bytearray(size["w"] * size["h"] * 4)
        block = crop(width, sheet, r["x"], r["y"], r["w"], r["h"])
        for y in range(r["h"]):
            at = ((s["y"] + y) * size["w"] + s["x"]) * 4
            out[at:at + r["w"] * 4] = block[y * r["w"] * 4:(y + 1) * r["w"] * 4]
        return bytes(out)

    def test_packed_sheets_rebuild_every_frame(self):
        # The third picture twice: stored once, one rectangle for both.
        w, h, rgba = self.pictures[2]
        write_png(self.path("again.png"), w, h, rgba)
        result = self.run_tool("import", *self.paths, self.path("again.png"), "-o", self.path("doc.sprite"))
        self.assertEqual(result.returncode, 0, result.stderr)
        document = self.path("doc.sprite")
        whole = self.grid_cells(document)
        cases = [
            ([], "hash"),
            (["--padding", "0", "--extrude", "2", "--format", "array"], "array"),
            (["--power-of-two", "--padding", "4"], "hash"),
        ]
        for options, layout in cases:
            with self.subTest(options=options):
                result = self.run_tool("sheet", document, "-o", self.path("p.png"), "--data", self.path("p.json"),
                                       *options)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertIn("4 frames packed as 3 rectangles", result.stdout)
                with open(self.path("p.json")) as f:
                    atlas = json.load(f)
                if layout == "array":
                    entries = [(e.pop("filename"), e) for e in atlas["frames"]]
                else:
                    entries = list(atlas["frames"].items())
                self.assertEqual([n for n, _ in entries], ["p_a1_f1", "p_a1_f2", "p_a1_f3", "p_a1_f4"])
                self.assertEqual(atlas["meta"]["frameTags"],
                                 [{"name": "animation 1", "from": 0, "to": 3, "direction": "forward"}])
                for (name, entry), cell in zip(entries, whole.values()):
                    self.assertEqual(set(entry), {"frame", "rotated", "trimmed", "spriteSourceSize", "sourceSize",
                                                  "duration"})
                    self.assertTrue(entry["trimmed"])
                    self.assertEqual(self.rebuilt(self.path("p.png"), entry), cell, name)
                self.assertEqual(entries[2][1]["frame"], entries[3][1]["frame"], "identical frames share")
                width, height, _ = read_png(self.path("p.png"))
                self.assertEqual(atlas["meta"]["size"], {"w": width, "h": height})
                if "--power-of-two" in options:
                    self.assertEqual((width & (width - 1), height & (height - 1)), (0, 0))
        # Far smaller than the grid of whole frames.
        grid_width, grid_height, _ = read_png(self.path("grid.png"))
        self.assertLess(width * height, grid_width * grid_height / 2)

    def test_sheet_options_and_gif(self):
        document = self.imported()
        result = self.run_tool("sheet", document, "-o", self.path("s.png"), "--data", self.path("s.json"),
                               "--size", "40x30", "--pack", "grid", "--columns", "1", "--zoom", "5")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(read_png(self.path("s.png"))[:2], (40, 90))
        # --columns alone means the grid, as it did before packing came.
        result = self.run_tool("sheet", document, "-o", self.path("c.png"), "--data", self.path("c.json"),
                               "--size", "40x30", "--columns", "3", "--zoom", "5")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(read_png(self.path("c.png"))[:2], (120, 30))
        with open(self.path("c.json")) as f:
            self.assertEqual({e["trimmed"] for e in json.load(f)["frames"].values()}, {False})

        result = self.run_tool("gif", document, "-o", self.path("a.gif"))
        self.assertEqual(result.returncode, 0, result.stderr)
        gif = gif_blocks(self.path("a.gif"))
        self.assertEqual(gif["size"], (18, 18))
        self.assertEqual(gif["loops"], 0, "loops forever")
        self.assertEqual([(f["delay_cs"], f["transparent"]) for f in gif["frames"]], [(10, True)] * 3)
        # Each frame after the first stores only what changed: "keep" or
        # "clear" decides what the next one is drawn over.
        self.assertTrue({f["disposal"] for f in gif["frames"]} <= {1, 2}, gif["frames"])

    def json_of(self, document):
        result = self.run_tool("json", document)
        self.assertEqual(result.returncode, 0, result.stderr)
        return json.loads(result.stdout)

    def with_durations(self, document, durations):
        """The document with its frames' "duration" set (None: no key)."""
        doc = self.json_of(document)
        for frame, duration in zip(doc["animations"][0], durations):
            if duration is not None:
                frame["duration"] = duration
        with open(self.path("timed.json"), "w") as f:
            json.dump(doc, f)
        result = self.run_tool("fromjson", self.path("timed.json"), self.path("timed.sprite"))
        self.assertEqual(result.returncode, 0, result.stderr)
        return self.path("timed.sprite")

    def test_frame_durations_go_out_to_atlas_and_gif_and_come_back_in(self):
        timed = self.with_durations(self.imported(), [30, None, 1234])
        for pack in ("grid", "maxrects"):
            result = self.run_tool("sheet", timed, "-o", self.path("s.png"), "--data", self.path("s.json"),
                                   "--pack", pack)
            self.assertEqual(result.returncode, 0, result.stderr)
            with open(self.path("s.json")) as f:
                frames = json.load(f)["frames"]
            self.assertEqual([e["duration"] for e in frames.values()], [30, 100, 1234], pack)
            self.assertEqual(list(next(iter(frames.values())))[-1], "duration", "the last field, as before")

        result = self.run_tool("gif", timed, "-o", self.path("t.gif"))
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn("3 frames of 18x18 pixels, 1364 ms in all", result.stdout)
        self.assertEqual([f["delay_cs"] for f in gif_blocks(self.path("t.gif"))["frames"]], [3, 10, 123])

        result = self.run_tool("import", self.path("t.gif"), "-o", self.path("back.sprite"))
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn("3 images, 1 animation of 3 frames", result.stdout)
        back = self.json_of(self.path("back.sprite"))
        self.assertEqual([f.get("duration", "none") for f in back["animations"][0]], [30, "none", 1230])
        # Each frame comes back as the GIF shows it: the frame as drawn, its
        # pixels opaque or not at alpha 128 (these few colours fit a palette).
        for frame, drawn in enumerate(self.grid_cells(timed).values()):
            expected = bytearray()
            for i in range(0, len(drawn), 4):
                expected += drawn[i:i + 3] + b"\xff" if drawn[i + 3] >= 128 else bytes(4)
            width, height, pixels = back["rgbaImages"][frame]["$tuple"]
            self.assertEqual((width, height), (18, 18))
            self.assertEqual(base64.b64decode(pixels["$bytes"]), bottom_first(18, 18, bytes(expected)), frame)

    def test_render_writes_what_sheet_writes(self):
        """Semi-transparent frames: an opaque orange square under a subframe
        alpha of 191, and the pattern whose own alpha runs 0..255, drawn
        magnified so edges are filtered too. `render` once wrote colour
        multiplied by alpha and alpha squared here."""
        write_png(self.path("orange.png"), 4, 4, bytes((255, 128, 0, 255)) * 16)
        imported = self.run_tool("import", self.path("orange.png"), self.paths[1], "-o", self.path("two.sprite"))
        self.assertEqual(imported.returncode, 0, imported.stderr)
        result = self.run_tool("json", self.path("two.sprite"))
        self.assertEqual(result.returncode, 0, result.stderr)
        document = json.loads(result.stdout)
        document["animations"][0][0]["subframes"][0]["alpha"] = 191
        with open(self.path("two.json"), "w") as f:
            json.dump(document, f)
        result = self.run_tool("fromjson", self.path("two.json"), self.path("two.sprite"))
        self.assertEqual(result.returncode, 0, result.stderr)

        view = ["--size", "40x30", "--zoom", "1.3"]
        result = self.run_tool("sheet", self.path("two.sprite"), "-o", self.path("s.png"), "--data",
                               self.path("s.json"), "--pack", "grid", "--columns", "2", *view)
        self.assertEqual(result.returncode, 0, result.stderr)
        width, _, sheet = read_png(self.path("s.png"))
        for frame in (1, 2):
            out = self.path("f%d.png" % frame)
            result = self.run_tool("render", self.path("two.sprite"), "-o", out, "--frame", str(frame), *view)
            self.assertEqual(result.returncode, 0, result.stderr)
            w, h, rendered = read_png(out)
            self.assertEqual((w, h), (40, 30))
            cell = crop(width, sheet, 40 * (frame - 1), 0, 40, 30)
            alphas = set(cell[3::4])
            self.assertTrue(any(0 < a < 255 for a in alphas), "frame %d has semi-transparent pixels" % frame)
            self.assertEqual(rendered, cell, "frame %d: render and sheet agree pixel for pixel" % frame)
            if frame == 1:
                centre = (15 * 40 + 20) * 4
                self.assertEqual(tuple(rendered[centre:centre + 4]), (255, 128, 0, 191))

    def test_filter_nearest_keeps_magnified_pixels_square(self):
        """A 2x2 black and white checker drawn 16 times magnified: nearest
        filtering gives only the two colours with a hard edge between the
        cells, linear (the default) blends them. Sheets and GIFs take the
        same option; anything but the two names is refused."""
        checker = bytes((255, 255, 255, 255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255, 255))
        write_png(self.path("checker.png"), 2, 2, checker)
        document = self.path("checker.sprite")
        result = self.run_tool("import", self.path("checker.png"), "-o", document)
        self.assertEqual(result.returncode, 0, result.stderr)
        # One sprite pixel per 16 picture pixels upwards in a 64x64 picture.
        zoom = 64 * 0.04 / (2 * math.tan(math.radians(22.5))) / 16
        view = ["--size", "64x64", "--zoom", repr(zoom)]

        def middle_row(*options):
            out = self.path("out.png")
            result = self.run_tool("render", document, "-o", out, *view, *options)
            self.assertEqual(result.returncode, 0, result.stderr)
            width, _, rgba = read_png(out)
            row = 24  # inside the upper cells, away from the vertical middle
            return [rgba[(row * width + x) * 4] for x in range(18, 46)]

        nearest = middle_row("--filter", "nearest")
        self.assertEqual(set(nearest), {0, 255}, nearest)
        self.assertEqual(sum(1 for a, b in zip(nearest, nearest[1:]) if a != b), 1, "one hard edge")
        for linear in (middle_row(), middle_row("--filter", "linear")):
            self.assertTrue(any(40 < v < 215 for v in linear), linear)

        result = self.run_tool("sheet", document, "-o", self.path("s.png"), "--data", self.path("s.json"),
                               *view, "--pack", "grid", "--filter", "nearest")
        self.assertEqual(result.returncode, 0, result.stderr)
        _, _, sheet = read_png(self.path("s.png"))
        self.assertEqual(set(sheet[0::4]) | {0}, {0, 255}, "no blended reds on the sheet")
        result = self.run_tool("gif", document, "-o", self.path("a.gif"), *view, "--filter", "nearest")
        self.assertEqual(result.returncode, 0, result.stderr)
        for command in (["render", document, "-o", self.path("bad.png")], ["gif", document, "-o", self.path("bad.gif")]):
            result = self.run_tool(*command, "--filter", "cubic")
            self.assertEqual(result.returncode, 2, result.stderr)
            self.assertIn('--filter needs nearest or linear, not "cubic"', result.stderr)
        self.assertFalse(os.path.exists(self.path("bad.png")) or os.path.exists(self.path("bad.gif")))

    def test_scale_draws_frames_at_that_many_times_actual_size(self):
        """The largest picture is 16x12: it reaches 8.5 sprite pixels from
        the origin (with the half pixel around it), so the side at scale S
        is the even 2 * ceil(8.5 S). Sheets and `render` agree cell for
        frame; a whole-number scale keeps pixels square, so scale 2 is scale
        1 with every pixel doubled."""
        document = self.imported()
        rendered = {}
        for scale, text, side in ((1, "1", 18), (2, "2", 34), (0.5, "0.5", 10)):
            with self.subTest(scale=scale):
                result = self.run_tool("sheet", document, "-o", self.path("s.png"), "--data", self.path("s.json"),
                                       "--pack", "grid", "--columns", "3", "--scale", text)
                self.assertEqual(result.returncode, 0, result.stderr)
                with open(self.path("s.json")) as f:
                    self.assertEqual(json.load(f)["meta"]["scale"], text)
                width, height, sheet = read_png(self.path("s.png"))
                self.assertEqual((width, height), (3 * side, side))
                for frame in (1, 2, 3):
                    out = self.path("r.png")
                    result = self.run_tool("render", document, "-o", out, "--frame", str(frame), "--scale", text)
                    self.assertEqual(result.returncode, 0, result.stderr)
                    w, h, pixels = read_png(out)
                    self.assertEqual((w, h), (side, side))
                    self.assertEqual(pixels, crop(width, sheet, side * (frame - 1), 0, side, side), frame)
                    rendered[scale, frame] = pixels
                result = self.run_tool("gif", document, "-o", self.path("s.gif"), "--scale", text)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(gif_blocks(self.path("s.gif"))["size"], (side, side))
        for frame in (1, 2, 3):
            single = rendered[1, frame]
            doubled = b"".join(single[((y // 2) * 18 + x // 2) * 4:((y // 2) * 18 + x // 2) * 4 + 4]
                               for y in range(36) for x in range(36))
            self.assertEqual(rendered[2, frame], crop(36, doubled, 1, 1, 34, 34), frame)
        # At scale 1 the frames are the actual-size pixels the default gives.
        result = self.run_tool("render", document, "-o", self.path("d.png"), "--size", "18x18", "--zoom",
                               repr(18 * 0.04 / (2 * math.tan(math.radians(22.5)))))
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(read_png(self.path("d.png"))[2], rendered[1, 1])

        for args, message in (
                (["--scale", "2", "--zoom", "3"], "--scale sets the size and zoom"),
                (["--scale", "2", "--size", "8x8"], "--scale sets the size and zoom"),
                (["--scale", "0"], "--scale needs a number above 0"),
                (["--scale", "-1"], "--scale needs a number above 0"),
                (["--scale", "big"], "--scale needs a number above 0")):
            for command in (["render", document, "-o", self.path("bad.png")],
                            ["sheet", document, "-o", self.path("bad.png"), "--data", self.path("bad.json")],
                            ["gif", document, "-o", self.path("bad.gif")]):
                result = self.run_tool(*command, *args)
                self.assertEqual(result.returncode, 2, (command, args, result.stderr))
                self.assertIn(message, result.stderr)
        result = self.run_tool("render", document, "-o", self.path("bad.png"), "--scale", "1000")
        self.assertEqual(result.returncode, 1, result.stderr)
        self.assertIn("at scale 1000 the frames need 17000 pixels a side", result.stderr)
        self.assertFalse(any(name.startswith("bad") for name in os.listdir(self.work)))

    def named(self, names, durations=(None, None, None)):
        """A document of three animations (the three pictures, the last two,
        the first twice) with `animationNames` set to `names` (None: none)
        and the first animation's frames lasting `durations`."""
        doc = self.json_of(self.imported())
        frames = doc["animations"][0]
        doc["animations"] = [[dict(f) for f in frames], frames[1:], [frames[0], frames[0]]]
        for frame, duration in zip(doc["animations"][0], durations):
            if duration is not None:
                frame["duration"] = duration
        if names is not None:
            doc["animationNames"] = [{"$bytes": base64.b64encode(n.encode()).decode()} if isinstance(n, str) else n
                                     for n in names]
        with open(self.path("named.json"), "w") as f:
            json.dump(doc, f)
        result = self.run_tool("fromjson", self.path("named.json"), self.path("named.sprite"))
        self.assertEqual(result.returncode, 0, result.stderr)
        return self.path("named.sprite")

    def atlas(self, document, *options):
        result = self.run_tool("sheet", document, "-o", self.path("n.png"), "--data", self.path("n.json"), *options)
        self.assertEqual(result.returncode, 0, result.stderr)
        with open(self.path("n.json")) as f:
            return json.load(f)

    def test_atlases_name_animations_and_their_frames(self):
        document = self.named(["walk", "run", "idle"])
        for pack in ("grid", "maxrects"):
            atlas = self.atlas(document, "--pack", pack)
            keys = list(atlas["frames"])
            self.assertEqual(keys, ["n_a1_f1", "n_a1_f2", "n_a1_f3", "n_a2_f1", "n_a2_f2", "n_a3_f1", "n_a3_f2"])
            self.assertEqual(atlas["meta"]["frameTags"], [
                {"name": "walk", "from": 0, "to": 2, "direction": "forward"},
                {"name": "run", "from": 3, "to": 4, "direction": "forward"},
                {"name": "idle", "from": 5, "to": 6, "direction": "forward"}])
            # What PixiJS builds sheet.animations from: each tag's frames.
            self.assertEqual(atlas["animations"], {tag["name"]: keys[tag["from"]:tag["to"] + 1]
                                                   for tag in atlas["meta"]["frameTags"]})
        atlas = self.atlas(document, "--keys", "index", "--format", "array")
        self.assertEqual([e["filename"] for e in atlas["frames"]], [str(i) for i in range(7)])
        self.assertEqual(atlas["animations"]["run"], ["3", "4"])
        # --anim picks animations by name or number, in the order given.
        for picks in (["--anim", "idle", "--anim", "walk"], ["--anim", "3", "--anim", "1"]):
            atlas = self.atlas(document, "--keys", "index", *picks)
            self.assertEqual(atlas["animations"], {"idle": ["0", "1"], "walk": ["2", "3", "4"]}, picks)
            self.assertEqual([t["name"] for t in atlas["meta"]["frameTags"]], ["idle", "walk"])
        result = self.run_tool("gif", document, "-o", self.path("run.gif"), "--anim", "run")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(len(gif_blocks(self.path("run.gif"))["frames"]), 2)

        for args, status, message in (
                (["sheet", document, "-o", self.path("x.png"), "--data", self.path("x.json"), "--anim", "jump"], 1,
                 'there is no animation "jump": the document has 3'),
                (["sheet", document, "-o", self.path("x.png"), "--data", self.path("x.json"), "--anim", "4"], 1,
                 "there is no animation 4"),
                (["sheet", document, "-o", self.path("x.png"), "--data", self.path("x.json"), "--anim", "0"], 2,
                 "--anim needs a whole number from 1"),
                (["sheet", document, "-o", self.path("x.png"), "--data", self.path("x.json"), "--anim", "run",
                  "--anim", "2"], 2, "is given twice"),
                (["sheet", document, "-o", self.path("x.png"), "--data", self.path("x.json"), "--keys", "ids"], 2,
                 "--keys needs names or index"),
                (["gif", document, "-o", self.path("x.gif"), "--anim", "run", "--anim", "walk"], 2, "--anim given twice")):
            result = self.run_tool(*args)
            self.assertEqual(result.returncode, status, (args, result.stderr))
            self.assertIn(message, result.stderr, args)

        # Names come from animationNames only when it fits: one non-empty
        # text per animation; otherwise "animation N". A repeated name gets
        # its number, so the atlas's map keeps every animation.
        cases = [(None, ["animation 1", "animation 2", "animation 3"]),
                 (["walk", "run"], ["animation 1", "animation 2", "animation 3"]),
                 (["walk", "", 7], ["walk", "animation 2", "animation 3"]),
                 (["same", "same", "other"], ["same", "same (2)", "other"])]
        for names, expected in cases:
            with self.subTest(names=names):
                atlas = self.atlas(self.named(names))
                self.assertEqual([t["name"] for t in atlas["meta"]["frameTags"]], expected)
                self.assertEqual(list(atlas["animations"]), expected)

    def test_webp_and_apng_keep_every_frame_duration_and_alpha(self):
        """Pillow reads them back: the frames as drawn (alpha 0..255 exact),
        their own durations, looping forever. The WebP comes back in through
        `import` and qorlimage.load_frames the same."""
        from PIL import Image
        timed = self.with_durations(self.imported(), [30, None, 1234])
        drawn = list(self.grid_cells(timed).values())
        self.assertTrue(any(0 < a < 255 for a in drawn[0][3::4]), "partly transparent pixels to keep")
        for command, name in (("webp", "a.webp"), ("apng", "a.png")):
            with self.subTest(command=command):
                result = self.run_tool(command, timed, "-o", self.path(name))
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertIn("3 frames of 18x18 pixels, 1364 ms in all", result.stdout)
                with Image.open(self.path(name)) as image:
                    self.assertEqual((image.format, image.size, image.n_frames), (command.upper().replace("APNG", "PNG"), (18, 18), 3))
                    self.assertEqual(image.info.get("loop"), 0)
                    for frame, expected in enumerate(drawn):
                        image.seek(frame)
                        self.assertEqual(image.convert("RGBA").tobytes(), expected, (command, frame))
                        self.assertEqual(image.info["duration"], [30, 100, 1234][frame])

        result = self.run_tool("import", self.path("a.webp"), "-o", self.path("back.sprite"))
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn("3 images, 1 animation of 3 frames", result.stdout)
        back = self.json_of(self.path("back.sprite"))
        self.assertEqual([f.get("duration", "none") for f in back["animations"][0]], [30, "none", 1234])
        for frame, expected in enumerate(drawn):
            width, height, pixels = back["rgbaImages"][frame]["$tuple"]
            self.assertEqual(base64.b64decode(pixels["$bytes"]), bottom_first(18, 18, expected), frame)
        script = ("import qorlimage, sys\n"
                  "print([(w, h, len(p), d) for w, h, p, d in qorlimage.load_frames(sys.argv[1])])\n")
        result = subprocess.run([sys.executable, "-c", script, self.path("a.webp")], cwd=BUILD_DIR,
                                capture_output=True, text=True, timeout=120)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stdout.strip(), str([(18, 18, 18 * 18 * 4, d) for d in (30, 100, 1234)]))

        # Lossy at a quality (VP8 frames with an alpha plane), else lossless (VP8L).
        result = self.run_tool("webp", timed, "-o", self.path("q.webp"), "--quality", "50", "--scale", "4")
        self.assertEqual(result.returncode, 0, result.stderr)
        result = self.run_tool("webp", timed, "-o", self.path("l.webp"), "--scale", "4")
        self.assertEqual(result.returncode, 0, result.stderr)
        for name, lossy in (("q.webp", True), ("l.webp", False)):
            with open(self.path(name), "rb") as f:
                data = f.read()
            self.assertEqual((b"VP8 " in data, b"ALPH" in data, b"VP8L" in data), (lossy, lossy, not lossy), name)
        with Image.open(self.path("q.webp")) as image:
            self.assertEqual((image.size, image.n_frames), ((68, 68), 3))
            self.assertEqual(image.convert("RGBA").getextrema()[3][0], 0, "transparent pixels stay")

        with open(self.path("l.webp"), "rb") as f:
            whole = f.read()
        for name, data, message in (("cut.webp", whole[:len(whole) // 2], "cut.webp: not a WebP picture"),
                                    ("junk.webp", b"RIFF\x20\x00\x00\x00WEBPVP8X" + bytes(24), "junk.webp: ")):
            with open(self.path(name), "wb") as f:
                f.write(data)
            result = self.run_tool("import", self.path(name), "-o", self.path("x.sprite"))
            self.assertEqual(result.returncode, 1, result.stderr)
            self.assertIn(message, result.stderr)
        for args, message in ((["webp", timed, "-o", self.path("x.webp"), "--quality", "101"], "--quality needs"),
                              (["apng", timed, "-o", self.path("x.png"), "--quality", "50"], "unknown option --quality"),
                              (["webp", timed, "-o", self.path("x.webp"), "--matte", "ffffff"], "unknown option --matte")):
            result = self.run_tool(*args)
            self.assertEqual(result.returncode, 2, result.stderr)
            self.assertIn(message, result.stderr)
        self.assertFalse(os.path.exists(self.path("x.sprite")) or os.path.exists(self.path("x.webp")))

    def test_gif_says_what_the_alpha_threshold_did_and_matte_blends_first(self):
        """Blue at alpha 200 turns solid, red at 40 vanishes: the GIF says so
        on standard error. Over a white matte the blue is first blended
        towards white; an opaque pixel and a clear one stay as they were."""
        from PIL import Image
        write_png(self.path("edge.png"), 4, 1, bytes((0, 0, 255, 200, 255, 0, 0, 40, 0, 255, 0, 255, 0, 0, 0, 0)))
        document = self.path("edge.sprite")
        result = self.run_tool("import", self.path("edge.png"), "-o", document)
        self.assertEqual(result.returncode, 0, result.stderr)
        cases = [([], (0, 0, 255), "GIF keeps no partial alpha: 1 partly transparent pixel dropped (alpha below 128), "
                                   "1 made solid; --matte RRGGBB blends them over a colour first"),
                 (["--matte", "ffffff"], (55, 55, 255), "1 made solid (blended over the matte first)"),
                 (["--matte", "#000000"], (0, 0, 200), "1 made solid (blended over the matte first)")]
        for options, blue, message in cases:
            with self.subTest(options=options):
                result = self.run_tool("gif", document, "-o", self.path("e.gif"), "--scale", "1", *options)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(result.stderr.count("\n"), 1, result.stderr)
                self.assertIn(message, result.stderr)
                with Image.open(self.path("e.gif")) as image:
                    row = image.convert("RGBA").tobytes()[(image.height // 2) * image.width * 4:]
                    left = (image.width // 2 - 2) * 4
                    self.assertEqual([tuple(row[left + 4 * i:left + 4 * i + 4]) for i in range(4)],
                                     [blue + (255,), (0, 0, 0, 0), (0, 255, 0, 255), (0, 0, 0, 0)])
        result = self.run_tool("gif", document, "-o", self.path("x.gif"), "--matte", "white")
        self.assertEqual(result.returncode, 2, result.stderr)
        self.assertIn('--matte needs a colour as six hexadecimal digits RRGGBB, not "white"', result.stderr)

    def test_godot_and_libgdx_files_give_back_every_frame_by_animation(self):
        """Read back by small parsers of their grammars: each animation by
        name, each frame's region placed in its whole frame gives the frame
        as drawn (trimmed by maxrects), in order, with its timing."""
        document = self.named(["walk", "run", "idle"], (50, 100, 150))
        cells = list(self.grid_cells(document).values())
        by_animation = {"walk": cells[0:3], "run": cells[3:5], "idle": cells[5:7]}
        os.mkdir(self.path("godot"))
        result = self.run_tool("sheet", document, "-o", self.path("p.png"), "--data", self.path("p.json"),
                               "--godot", self.path("godot/p.tres"))
        self.assertEqual(result.returncode, 0, result.stderr)
        width, _, sheet = read_png(self.path("p.png"))
        with open(self.path("godot/p.tres")) as f:
            sections = parse_tres(f.read())
        header, ext = sections[0], sections[1]
        self.assertEqual((header[0], header[1]["type"], header[1]["format"]), ("gd_resource", "SpriteFrames", 3))
        self.assertEqual(header[1]["load_steps"], len(sections) - 1)
        self.assertEqual((ext[0], ext[1]["type"], ext[1]["path"]), ("ext_resource", "Texture2D", "../p.png"))
        textures = {attrs["id"]: props for kind, attrs, props in sections if kind == "sub_resource"}
        animations = sections[-1][2]["animations"]
        self.assertEqual([(a["name"], a["loop"], a["speed"]) for a in animations],
                         [(("&", "walk"), True, 20.0), (("&", "run"), True, 10.0), (("&", "idle"), True, 10.0)])
        self.assertEqual([f["duration"] for f in animations[0]["frames"]], [1.0, 2.0, 3.0])
        trimmed = 0
        for animation in animations:
            for frame, expected in zip(animation["frames"], by_animation[animation["name"][1]], strict=True):
                texture = textures[frame["texture"][1][0]]
                self.assertEqual(texture["atlas"], ("ExtResource", ["1_sheet"]))
                x, y, w, h = texture["region"][1]
                mx, my, mw, mh = texture.get("margin", ("Rect2", [0, 0, 0, 0]))[1]
                trimmed += "margin" in texture
                self.assertEqual(placed(crop(width, sheet, x, y, w, h), w, h, mx, my, w + mw, h + mh), expected)
        self.assertGreater(trimmed, 0, "maxrects trims, and the margins put frames back")

        result = self.run_tool("sheet", document, "-o", self.path("g.png"), "--data", self.path("g.atlas"),
                               "--format", "libgdx", "--scale", "1", "--pack", "grid")
        self.assertEqual(result.returncode, 0, result.stderr)
        width, height, sheet = read_png(self.path("g.png"))
        with open(self.path("g.atlas")) as f:
            page, regions = parse_libgdx_atlas(f.read())
        self.assertEqual(page, {"name": "g.png", "size": [width, height], "format": ["RGBA8888"],
                                "filter": ["Nearest", "Nearest"], "repeat": ["none"]})
        self.assertEqual([(r["name"], r["index"]) for r in regions],
                         [("walk", [0]), ("walk", [1]), ("walk", [2]), ("run", [0]), ("run", [1]),
                          ("idle", [0]), ("idle", [1])])
        for region in regions:
            (x, y), (w, h), (ow, oh), (ox, oy) = region["xy"], region["size"], region["orig"], region["offset"]
            self.assertEqual(region["rotate"], ["false"])
            # Offsets count from the whole frame's bottom-left corner.
            self.assertEqual(placed(crop(width, sheet, x, y, w, h), w, h, ox, oh - oy - h, ow, oh),
                             by_animation[region["name"]][region["index"][0]])
        for args, message in ((["--format", "libgdx", "--keys", "index"], "--keys names the frames of a JSON atlas"),
                              (["--godot", self.path("p.png")], "given for two outputs")):
            result = self.run_tool("sheet", document, "-o", self.path("p.png"), "--data", self.path("x.atlas"), *args)
            self.assertNotEqual(result.returncode, 0)
            self.assertIn(message, result.stderr)
        self.assertFalse(os.path.exists(self.path("x.atlas")))

    def test_bad_input_fails_with_a_message_and_no_output(self):
        document = self.imported()
        with open(self.path("cut.png"), "wb") as f, open(self.paths[0], "rb") as whole:
            f.write(whole.read()[:60])
        with open(self.path("plain"), "w") as f:
            f.write("a file where a folder should be")
        before = self.snapshot()
        cases = [
            (["import", self.path("missing.png"), "-o", self.path("x.sprite")], 1,
             "missing.png: cannot open: No such file"),
            (["import", self.path("cut.png"), "-o", self.path("x.sprite")], 1, "cut.png: not a picture"),
            (["import", self.paths[0], "-o", self.path("plain/x.sprite")], 1, "plain/x.sprite"),
            (["import", self.paths[0], "-o", self.paths[0]], 1, "inputs are never written"),
            (["import", "-o", self.path("x.sprite")], 2, "at least one picture"),
            (["import", self.paths[0]], 2, "-o is needed"),
            (["sheet", document, "-o", self.path("x.png")], 2, "--data is needed"),
            (["sheet", document, "-o", self.path("x.bmp"), "--data", self.path("x.json")], 2, "name it .png"),
            (["sheet", document, "-o", self.path("x.png"), "--data", document], 1, "inputs are never written"),
            (["sheet", document, "-o", self.path("x.png"), "--data", self.path("plain/x.json")], 1,
             "cannot write"),
            (["sheet", document, "-o", self.path("x.png"), "--data", self.path("x.json"), "--pack", "grid",
              "--columns", "0"], 2, "--columns needs"),
            (["sheet", document, "-o", self.path("x.png"), "--data", self.path("x.json"), "--pack", "maxrects",
              "--columns", "2"], 2, "--columns applies to --pack grid only"),
            (["sheet", document, "-o", self.path("x.png"), "--data", self.path("x.json"), "--pack", "grid",
              "--extrude", "1"], 2, "--extrude applies to --pack maxrects only"),
            (["sheet", document, "-o", self.path("x.png"), "--data", self.path("x.json"), "--pack", "spiral"], 2,
             "--pack needs maxrects or grid"),
            (["sheet", document, "-o", self.path("x.png"), "--data", self.path("x.json"), "--format", "xml"], 2,
             "--format needs hash or array"),
            (["sheet", document, "-o", self.path("x.png"), "--data", self.path("x.json"), "--max-size", "12"], 1,
             "do not fit on a sheet of 12x12 pixels"),
            (["sheet", document, "-o", self.path("x.png"), "--data", self.path("x.json"), "--pack", "grid",
              "--max-size", "20"], 1, "larger than the largest side allowed"),
            (["sheet", self.paths[0], "-o", self.path("x.png"), "--data", self.path("x.json")], 1, "in0.png"),
            (["gif", document, "-o", self.path("x.gif"), "--anim", "2"], 1, "no animation 2"),
            (["gif", document, "-o", self.path("x.gif"), "--size", "0x4"], 2, "--size needs"),
            (["gif", document, "-o", self.path("x.gif"), "--zoom", "near"], 2, "--zoom needs"),
            (["gif", document, "-o", self.path("x.gif"), "--bogus", "1"], 2, "unknown option --bogus"),
        ]
        for args, status, message in cases:
            result = self.run_tool(*args)
            self.assertEqual(result.returncode, status, (args, result.stderr))
            self.assertIn(message, result.stderr, args)
        self.assertEqual(self.snapshot(), before, "no output, nothing half-written, inputs as they were")

    def test_pipes_devices_and_folders_as_pictures_fail_at_once(self):
        """None of them is read: a pipe without a writer, /dev/zero or a
        link to it would otherwise hang the reader or fill its memory."""
        os.mkfifo(self.path("pipe.png"))
        os.mkdir(self.path("folder.png"))
        os.symlink("/dev/zero", self.path("zero.png"))
        cases = [(self.path("pipe.png"), "not a regular file (a named pipe)"),
                 ("/dev/zero", "not a regular file (a character device)"),
                 (self.path("zero.png"), "not a regular file (a character device)"),
                 (self.path("folder.png"), "not a regular file (a directory)")]
        names = sorted(os.listdir(self.work))
        for path, why in cases:
            with self.subTest(path=path):
                result = self.run_tool("import", self.paths[0], path, "-o", self.path("x.sprite"))
                self.assertEqual(result.returncode, 1, result.stderr)
                self.assertIn("%s: cannot open: %s" % (path, why), result.stderr)
        self.assertEqual(sorted(os.listdir(self.work)), names, "no output")
        # The plugins' module says the same, as OSError with an errno.
        script = ("import errno, qorlimage, sys\n"
                  "for path in sys.argv[1:]:\n"
                  "    for call in (lambda: qorlimage.load(path), lambda: qorlimage.import_pictures([path]),\n"
                  "                 lambda: qorlimage.import_sheet(path, 1, 1)):\n"
                  "        try:\n"
                  "            call()\n"
                  "        except OSError as e:\n"
                  "            print(errno.errorcode[e.errno], e.strerror)\n")
        result = subprocess.run([sys.executable, "-c", script] + [path for path, _ in cases], cwd=BUILD_DIR,
                                capture_output=True, text=True, timeout=120)
        self.assertEqual(result.returncode, 0, result.stderr)
        expected = []
        for path, why in cases:
            code = "EISDIR" if "directory" in why else "EINVAL"
            expected += ["%s %s: cannot open: %s" % (code, path, why)] * 3
        self.assertEqual(result.stdout.splitlines(), expected)


if __name__ == "__main__":
    unittest.main()
