"""The shipped layout: the executable is the launcher alone, and the editor
(`qorlapp` and `qorl`, one file) and the `sprite` module are extension files
beside it, loaded when the entry script imports them, over one shared
document library. A Sprite that plugin code makes is the very type the window
takes, draws and hands back. Needs a display (xvfb-run)."""

import glob
import os
import subprocess
import unittest

from qorl_fixture import BUILD_DIR, PackedTestCase

ENTRY = """
import os

def toolkit_loaded():
    with open("/proc/self/maps") as maps:
        return any("libwx_" in line for line in maps)

report = {"toolkit_at_start": toolkit_loaded()}
import sprite
report["toolkit_after_sprite"] = toolkit_loaded()
import qorlapp, qorl
report["toolkit_after_qorlapp"] = toolkit_loaded()
report["files"] = sorted(os.path.basename(m.__file__) for m in (qorlapp, qorl, sprite))

def painted():
    window = qorl.main_window()
    try:
        s = sprite.Sprite()
        s.pal = bytes(1024)
        s.images, s.nImages = [], 0
        s.rgbaImages, s.ntextures = [(2, 2, bytes([255, 0, 0, 255]) * 4)], 1
        s.animations = []
        s.addAnim()
        s.animations[0][0]["subframes"][0]["rgba"] = 1
        window.sprite = s
        back = window.sprite
        report["handed_back"] = back is s and type(back) is sprite.Sprite
        report["textures"] = len(s.textures)
        s.animations[0][0]["subframes"][0]["x"] = 7
        window.update()
        report["row_x"] = window.lparams.GetItemText(0)
        try:
            window.sprite = object()
        except TypeError as error:
            report["refused"] = str(error)
    finally:
        qorlapp.close_main_window()

report["status"] = qorlapp.main(on_first_paint=painted)
print(repr(report))
"""


@unittest.skipUnless(os.environ.get("DISPLAY"), "needs a display")
class ExtensionFiles(PackedTestCase):
    def test_editor_loads_on_import_and_takes_a_plugin_made_sprite(self):
        executable = self.pack(entry=ENTRY, native=True, stdlib=("os",))
        report, result = self.run_report(executable, env={"DISPLAY": os.environ["DISPLAY"]})
        files = report.pop("files")
        self.assertEqual(len(set(files)), 2, files)  # qorlapp and qorl are one file
        self.assertTrue(all(f.endswith(".so") for f in files), files)
        self.assertEqual(report, {
            "toolkit_at_start": False,
            "toolkit_after_sprite": False,
            "toolkit_after_qorlapp": True,
            "handed_back": True,
            "textures": 1,
            "row_x": "7",
            "refused": "expected a sprite.Sprite, not object",
            "status": 0,
        })
        self.assertEqual(result.stderr, b"")


class OneCopyOfTheDocumentCode(unittest.TestCase):
    """The extension files use the document code of libqorl_core.so; a copy
    of their own would have its own interned keys and pools, which documents
    made by the other copy do not share."""

    DOCUMENT_SYMBOLS = ("qorl::Sprite::", "qorl::Dict::", "qorl::readSpriteBytes", "qorl::DocumentHistory::")

    def test_extension_files_define_no_document_code(self):
        files = [os.path.join(BUILD_DIR, "libqorl_core.so")]
        for module in ("qorlapp", "qorlimage", "sprite", "_decode"):
            files += glob.glob(os.path.join(BUILD_DIR, module + ".cpython-*.so"))
        self.assertEqual(len(files), 5, files)
        defined = {}
        for path in files:
            listing = subprocess.run(["nm", "-C", "--defined-only", path], capture_output=True, text=True,
                                     check=True).stdout
            # Global definitions only: inline functions instantiated in a
            # file are local to it and no second copy of anything.
            defined[os.path.basename(path)] = [
                line for line in listing.splitlines()
                if line.split(" ", 2)[1:2] in (["T"], ["D"], ["B"], ["R"])
                and line.split(" ", 2)[2].startswith(self.DOCUMENT_SYMBOLS)]
        self.assertTrue(defined.pop("libqorl_core.so"), "the shared library defines the document code")
        self.assertEqual({name: lines[:3] for name, lines in defined.items() if lines}, {})


if __name__ == "__main__":
    unittest.main()
