"""qorl-sprite run as built: a script loads a document, edits it, renders a
frame and saves it, with no display (DISPLAY unset); sys.argv is the
script's, and the exit status is the script's own, or 1 with a traceback
that starts in the script for an uncaught error."""
import json
import os
import shutil
import subprocess
import sys
import tempfile
import textwrap
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from editor_run import BUILD_DIR  # noqa: E402
from picture_files import write_png  # noqa: E402

QORL_SPRITE = os.path.join(BUILD_DIR, "qorl-sprite")


class RunScripts(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.mkdtemp(prefix="qorl-run-")
        self.addCleanup(shutil.rmtree, self.work, True)
        self.environment = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
        write_png(self.path("red.png"), 4, 2, bytes((255, 0, 0, 255)) * 8)
        result = self.tool("import", self.path("red.png"), "-o", self.path("doc.sprite"))
        self.assertEqual(result.returncode, 0, result.stderr)

    def path(self, name):
        return os.path.join(self.work, name)

    def tool(self, *args):
        return subprocess.run([QORL_SPRITE, *args], capture_output=True, text=True, timeout=120,
                              env=self.environment, cwd=self.work)

    def script(self, name, body):
        with open(self.path(name), "w") as f:
            f.write(textwrap.dedent(body))
        return self.path(name)

    def test_a_script_loads_edits_renders_and_saves_without_a_display(self):
        # A module beside the script is importable, as with `python SCRIPT`.
        self.script("helper.py", "SHIFT = 7\n")
        script = self.script("edit.py", """\
            import sys, sprite, qorlimage, helper
            document = sprite.load(sys.argv[1])
            document.animations[0][0]["subframes"][0]["x"] = helper.SHIFT
            width, height, zoom = qorlimage.fit_frames(document)
            pixels = qorlimage.render(document, 0, 0, width, height, zoom)
            red = sum(1 for i in range(0, len(pixels), 4) if pixels[i:i + 4] == bytes((255, 0, 0, 255)))
            print(sys.argv[1:], width, red)
            sprite.save(document, sys.argv[2])
            """)
        result = self.tool("run", script, "doc.sprite", "out.sprite", "--flag")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stdout.split(), ["['doc.sprite',", "'out.sprite',", "'--flag']", "20", "8"])
        saved = json.loads(self.tool("json", self.path("out.sprite")).stdout)
        self.assertEqual(saved["animations"][0][0]["subframes"][0]["x"], 7)
        self.assertEqual(sorted(os.listdir(self.work)),
                         ["doc.sprite", "edit.py", "helper.py", "out.sprite", "red.png"], "no temporary file left")

    def test_exit_statuses_are_the_scripts(self):
        cases = [
            ("print('done')\n", 0, ""),
            ("import sys\nsys.exit(3)\n", 3, ""),
            ("raise SystemExit('stopped: bad input')\n", 1, "stopped: bad input"),
            ("def f():\n    raise ValueError('no frames')\nf()\n", 1,
             'File "%s", line 3, in <module>' % self.path("s.py")),
            ("import sprite\nsprite.load('missing.sprite')\n", 1,
             "FileNotFoundError: [Errno 2] missing.sprite: cannot open"),
            ("import sprite\nsprite.load('red.png')\n", 1, "sprite.SpriteError: "),
            ("import sprite\nsprite.save(sprite.load('doc.sprite'), 'no/such/dir.sprite')\n", 1, "OSError"),
        ]
        for body, status, message in cases:
            with self.subTest(body=body):
                result = self.tool("run", self.script("s.py", body))
                self.assertEqual(result.returncode, status, result.stderr)
                self.assertIn(message, result.stderr)
                if status == 1 and "Error" in message:
                    self.assertTrue(result.stderr.startswith("Traceback"), result.stderr)
                    self.assertNotIn("runpy", result.stderr, "the traceback starts in the script")
        for args, status, message in ((["run"], 2, "give the script to run"),
                                      (["run", "missing.py"], 1, "missing.py: cannot open: No such file"),
                                      (["run", self.work], 1, "not a regular file")):
            result = self.tool(*args)
            self.assertEqual(result.returncode, status, result.stderr)
            self.assertIn(message, result.stderr)


if __name__ == "__main__":
    unittest.main()
