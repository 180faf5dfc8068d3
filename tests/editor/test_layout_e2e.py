"""End to end: the real packed build/qorl starts the editor from its entry
script, shows the main window and the display window, and ends cleanly (exit
status 0, nothing on standard error) when the main window is closed.
Needs a display (the test run is wrapped in xvfb-run)."""
import ast
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import x11_windows  # noqa: E402
from editor_run import BUILD_DIR, MAIN_TITLE, QORL, SOURCE_DIR, wait_for  # noqa: E402

PACKER = os.path.join(SOURCE_DIR, "tools", "packer", "qorl_pack.py")


@unittest.skipUnless(os.environ.get("DISPLAY"), "needs a display")
class EditorStart(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.mkdtemp(prefix="qorl-ui-e2e-")
        self.addCleanup(shutil.rmtree, self.work, True)
        self.display = x11_windows.Display()
        self.addCleanup(self.display.close)

    def start(self, executable, cwd):
        process = subprocess.Popen([executable], cwd=cwd, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        self.addCleanup(lambda: process.poll() is None and process.kill())
        return process

    def test_real_executable_shows_both_windows_and_closes_cleanly(self):
        examples = os.path.join(self.work, "examples")
        shutil.copytree(os.path.join(SOURCE_DIR, "examples"), examples)
        process = self.start(QORL, examples)
        main = wait_for(lambda: self.display.windows_named(MAIN_TITLE), 60)
        self.assertTrue(main, "the main window never appeared")
        self.assertTrue(self.display.windows_named("Display"), "the display window is missing")
        self.assertIsNone(process.poll())
        time.sleep(0.5)  # let the first repaints run
        for window in main:
            self.display.request_close(window)
        try:
            out, err = process.communicate(timeout=30)
        except subprocess.TimeoutExpired:
            process.kill()
            self.fail("the editor did not end after its main window was closed")
        self.assertEqual(process.returncode, 0, err.decode(errors="replace"))
        self.assertEqual(err.decode(errors="replace"), "")
        self.assertFalse(self.display.windows_named(MAIN_TITLE))

    def pack(self, entry_text):
        entry = os.path.join(self.work, "entry.py")
        with open(entry, "w") as f:
            f.write(entry_text)
        output = os.path.join(self.work, "qorl")
        launcher = os.path.join(BUILD_DIR, "qorl-launcher")
        command = ["/usr/bin/python3.11", PACKER, "--launcher", launcher, "--output", output,
                   "--scripts", os.path.join(SOURCE_DIR, "Scripts.zembra"),
                   "--pylib", os.path.join(SOURCE_DIR, "pylib"), "--optimize", "2", "--verbose", "0",
                   "--entry-script", entry]
        command.append("@" + os.path.join(BUILD_DIR, "qorl-native-files.args"))
        packed = subprocess.run(command, capture_output=True, text=True)
        self.assertEqual(packed.returncode, 0, packed.stderr)
        return output

    def test_entry_script_sees_the_first_repaint(self):
        """The same executable image packed with a test entry script: main()
        runs the editor, the hook runs after the view's first repaint, and
        main() returns once the window is closed."""
        output = self.pack(
            "import qorlapp\n"
            "seen = []\n"
            "def painted():\n"
            "    seen.append(1)\n"
            "    qorlapp.close_main_window()\n"
            "status = qorlapp.main(on_first_paint=painted)\n"
            "print({'status': status, 'painted': len(seen)})\n")
        result = subprocess.run([output], cwd=self.work, capture_output=True, text=True, timeout=60)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stdout.strip().splitlines()[-1], "{'status': 0, 'painted': 1}")
        self.assertEqual(result.stderr, "")


    def test_example_plugins_work_on_the_real_document_module(self):
        """The sample plugins in examples/plugins, imported inside the packed
        executable: the importer builds a document, the tool mirrors it."""
        plugins = os.path.join(os.path.abspath(SOURCE_DIR), "examples", "plugins")
        output = self.pack(
            "import sys\n"
            "sys.path[:0] = [%r, %r]\n"
            "import checkerboard, mirror_all\n"
            "doc = checkerboard.getSprite(None)\n"
            "calls = []\n"
            "class Window:\n"
            "    sprite = doc\n"
            "    def updateLists(self): calls.append('updateLists')\n"
            "    def updateDisplay(self): calls.append('updateDisplay')\n"
            "before = [s['direction'] for s in doc.animations[0][0]['subframes']]\n"
            "mirror_all.execute(Window())\n"
            "after = [s['direction'] for s in doc.animations[0][0]['subframes']]\n"
            "w, h, px = doc.rgbaImages[0]\n"
            "print({'kinds': (checkerboard.type, mirror_all.type), 'size': (w, h, len(px)),\n"
            "       'ntextures': doc.ntextures, 'before': before, 'after': after, 'calls': calls})\n"
            % (os.path.join(plugins, "checkerboard"), os.path.join(plugins, "mirror_all")))
        result = subprocess.run([output], cwd=self.work, capture_output=True, text=True, timeout=60)
        self.assertEqual(result.returncode, 0, result.stderr)
        report = ast.literal_eval(result.stdout.strip().splitlines()[-1])
        self.assertEqual(report, {"kinds": ("importer", "tool"), "size": (32, 32, 32 * 32 * 4), "ntextures": 1,
                                  "before": [1], "after": [0], "calls": ["updateLists", "updateDisplay"]})


if __name__ == "__main__":
    unittest.main()
