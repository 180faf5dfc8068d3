"""End to end: the real packed build/qorl starts the editor from its entry
script, shows the main window and the display window, and ends cleanly (exit
status 0, nothing on standard error) when the main window is closed.
Needs a display (the test run is wrapped in xvfb-run)."""
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import x11_windows  # noqa: E402

BUILD_DIR = os.environ.get("QORL_BUILD_DIR", os.path.join(os.path.dirname(__file__), "..", "..", "build"))
SOURCE_DIR = os.environ.get("QORL_SOURCE_DIR", os.path.join(os.path.dirname(__file__), "..", ".."))
QORL = os.path.join(BUILD_DIR, "qorl")
PACKER = os.path.join(SOURCE_DIR, "tools", "packer", "qorl_pack.py")
MAIN_TITLE = "qorl all-in-one editor"


def wait_for(predicate, timeout):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        value = predicate()
        if value:
            return value
        time.sleep(0.1)
    return predicate()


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

    def test_entry_script_sees_the_first_repaint(self):
        """The same executable image packed with a test entry script: main()
        runs the editor, the hook runs after the view's first repaint, and
        main() returns once the window is closed."""
        entry = os.path.join(self.work, "entry.py")
        with open(entry, "w") as f:
            f.write(
                "import qorlapp\n"
                "seen = []\n"
                "def painted():\n"
                "    seen.append(1)\n"
                "    qorlapp.close_main_window()\n"
                "status = qorlapp.main(on_first_paint=painted)\n"
                "print({'status': status, 'painted': len(seen)})\n")
        output = os.path.join(self.work, "qorl")
        launcher = os.path.join(BUILD_DIR, "qorl-launcher")
        command = ["/usr/bin/python3.11", PACKER, "--launcher", launcher, "--output", output,
                   "--scripts", os.path.join(SOURCE_DIR, "Scripts.zembra"),
                   "--pylib", os.path.join(SOURCE_DIR, "pylib"), "--optimize", "2", "--verbose", "0",
                   "--entry-script", entry]
        for name in os.listdir(BUILD_DIR):
            if name.startswith("_decode.") and name.endswith(".so"):
                command += ["--extension", os.path.join(BUILD_DIR, name)]
        packed = subprocess.run(command, capture_output=True, text=True)
        self.assertEqual(packed.returncode, 0, packed.stderr)
        result = subprocess.run([output], cwd=self.work, capture_output=True, text=True, timeout=60)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stdout.strip().splitlines()[-1], "{'status': 0, 'painted': 1}")
        self.assertEqual(result.stderr, "")


if __name__ == "__main__":
    unittest.main()
