"""End to end: what the packed editor remembers between two runs in its
settings file (XDG_CONFIG_HOME of the test's own): the documents opened,
newest first, as `window.recentFiles` shows them, and where the user moved
the main and display windows; and a broken settings file, ignored with one
line on standard error. Needs a display (xvfb-run)."""
import ast
import os
import shutil
import subprocess
import sys
import tempfile
import textwrap
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import x11_windows  # noqa: E402
from editor_run import MAIN_TITLE, QORL, SOURCE_DIR, wait_for  # noqa: E402

# Opens the documents it is told to, prints what the window remembers, and
# waits for the test to close the window.
REPORTER = '''
import os, qorl
name = "Remembered"
type = "tool"
def execute(window, *more):
    pass

def report():
    w = qorl.main_window()
    for path in os.environ.get("OPEN", "").split(os.pathsep):
        if path:
            w.loadFile(path)
    print({"recent": w.recentFiles}, flush=True)

qorl.call_after(report)
'''


@unittest.skipUnless(os.environ.get("DISPLAY"), "needs a display")
class RememberedBetweenRuns(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.mkdtemp(prefix="qorl-settings-e2e-")
        self.addCleanup(shutil.rmtree, self.work, True)
        for name in ("a.sprite", "b.sprite"):
            shutil.copy(os.path.join(SOURCE_DIR, "examples", "sample.sprite"), os.path.join(self.work, name))
        plugin = os.path.join(self.work, "plugins", "reporter")
        os.makedirs(plugin)
        with open(os.path.join(plugin, "reporter.py"), "w") as f:
            f.write(textwrap.dedent(REPORTER))
        self.config = os.path.join(self.work, "config")
        self.display = x11_windows.Display()
        self.addCleanup(self.display.close)

    def start(self, opening=()):
        env = dict(os.environ, XDG_CONFIG_HOME=self.config, XDG_CACHE_HOME=os.path.join(self.work, "cache"),
                   OPEN=os.pathsep.join(opening))
        env.pop("PYTHONDONTWRITEBYTECODE", None)
        process = subprocess.Popen([QORL], cwd=self.work, env=env, stdout=subprocess.PIPE,
                                   stderr=subprocess.PIPE, text=True)
        self.addCleanup(lambda: process.poll() is None and process.kill())
        report = ast.literal_eval(process.stdout.readline())
        return process, report

    def window(self, title):
        found = wait_for(lambda: self.display.windows_named(title), 30)
        self.assertTrue(found, title + " never appeared")
        return found[0]

    def close(self, process):
        self.display.request_close(self.window(MAIN_TITLE))
        out, err = process.communicate(timeout=30)
        self.assertEqual(process.returncode, 0, err)
        return err

    def test_recent_documents_and_window_places_come_back(self):
        a, b = (os.path.join(self.work, n) for n in ("a.sprite", "b.sprite"))
        process, report = self.start([a, b])
        self.assertEqual(report["recent"], [b, a])
        # Moved as a user drags them (the toolkit keeps its own size when no
        # window manager asks; sizes are the GUI test's).
        main, display = self.window(MAIN_TITLE), self.window("Display")
        main_size, display_size = self.display.geometry(main)[2:], self.display.geometry(display)[2:]
        self.display.move_resize(main, 140, 110, *main_size)
        self.display.move_resize(display, 700, 60, *display_size)
        self.assertTrue(wait_for(lambda: self.display.geometry(main)[:2] == (140, 110), 10))
        self.assertEqual(self.close(process), "")
        with open(os.path.join(self.config, "qorl", "settings")) as f:
            self.assertIn("window main 140 110 %d %d\n" % main_size, f.read())

        process, report = self.start()
        self.assertEqual(report["recent"], [b, a])
        main, display = self.window(MAIN_TITLE), self.window("Display")
        self.assertTrue(wait_for(lambda: self.display.geometry(main)[:2] == (140, 110), 10),
                        self.display.geometry(main))
        self.assertEqual(self.display.geometry(display), (700, 60) + display_size)
        self.close(process)

    def test_a_broken_settings_file_is_ignored_with_one_line(self):
        os.makedirs(os.path.join(self.config, "qorl"))
        broken = os.path.join(self.config, "qorl", "settings")
        with open(broken, "w") as f:
            f.write("window main 1 2\n")
        a = os.path.join(self.work, "a.sprite")
        process, report = self.start([a])
        self.assertEqual(report["recent"], [a])
        err = self.close(process)
        self.assertEqual(len(err.splitlines()), 1, err)
        self.assertIn(broken, err)
        # Replaced by good settings on the way.
        with open(broken) as f:
            self.assertIn("recent " + a + "\n", f.read())


if __name__ == "__main__":
    unittest.main()
