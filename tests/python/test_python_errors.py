"""The modules for plugins raise one type for one failure: the extension
files `sprite` and `qorlimage` as the system interpreter loads them from the
build directory (the editor's `qorl` shares the same translation)."""

import json
import os
import subprocess
import sys
import tempfile
import unittest

BUILD_DIR = os.environ["QORL_BUILD_DIR"]

# Each case: a call, then the type it raised, its errno and filename.
SCRIPT = r"""
import json, os, sys
import qorlimage, sprite
work = sys.argv[1]
broken = sprite.Sprite()  # no attributes at all: fails the document's checks
cases = {
    "missing picture": lambda: qorlimage.load(os.path.join(work, "missing.png")),
    "missing frames": lambda: qorlimage.load_frames(os.path.join(work, "missing.gif")),
    "folder as sheet": lambda: qorlimage.import_sheet(work, 1, 1),
    "save into a missing folder": lambda: qorlimage.save(os.path.join(work, "no", "x.png"), 1, 1, b"\0" * 4),
    "damaged document rendered": lambda: qorlimage.render(broken, 0, 0),
    "damaged document measured": lambda: qorlimage.fit_frames(broken),
    "short pixels": lambda: qorlimage.save(os.path.join(work, "x.png"), 2, 2, b"12"),
    "not a picture": lambda: qorlimage.load(os.path.join(work, "text.png")),
}
with open(os.path.join(work, "text.png"), "w") as f:
    f.write("not a picture")
report = {}
for name, call in cases.items():
    try:
        call()
        report[name] = None
    except Exception as e:
        report[name] = [type(e).__module__ + "." + type(e).__qualname__,
                        getattr(e, "errno", None), getattr(e, "filename", None),
                        isinstance(e, ValueError)]
print(json.dumps(report))
"""


class OneTypeForOneFailure(unittest.TestCase):
    def test_files_documents_and_arguments(self):
        with tempfile.TemporaryDirectory() as work:
            result = subprocess.run([sys.executable, "-c", SCRIPT, work], cwd=BUILD_DIR, capture_output=True,
                                    text=True, timeout=120)
            self.assertEqual(result.returncode, 0, result.stderr)
            report = json.loads(result.stdout)
            join = os.path.join
            self.assertEqual(report, {
                "missing picture": ["builtins.FileNotFoundError", 2, join(work, "missing.png"), False],
                "missing frames": ["builtins.FileNotFoundError", 2, join(work, "missing.gif"), False],
                "folder as sheet": ["builtins.IsADirectoryError", 21, work, False],
                "save into a missing folder": ["builtins.FileNotFoundError", 2, join(work, "no", "x.png"), False],
                "damaged document rendered": ["sprite.SpriteError", None, None, True],
                "damaged document measured": ["sprite.SpriteError", None, None, True],
                "short pixels": ["builtins.ValueError", None, None, True],
                "not a picture": ["builtins.ValueError", None, None, True],
            })


if __name__ == "__main__":
    unittest.main()
