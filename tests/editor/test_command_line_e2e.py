"""End to end: the real packed build/qorl and its command line. Options are
answered without a window; a document named on the command line is open
(drawn in the display window) once the editor shows; a file that cannot be
read is reported and the editor starts without a document."""
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import x11_windows  # noqa: E402
from editor_run import MAIN_TITLE, QORL, SOURCE_DIR, wait_for  # noqa: E402

SAMPLE = os.path.join(SOURCE_DIR, "examples", "sample.sprite")
USAGE = "usage: qorl [FILE]\n"


def environment_without_display():
    environment = dict(os.environ)
    for name in ("DISPLAY", "WAYLAND_DISPLAY"):
        environment.pop(name, None)
    return environment


class Options(unittest.TestCase):
    """Run without a display: any attempt to open a window would end with
    status 1 and a traceback."""

    def run_qorl(self, args):
        return subprocess.run([QORL] + args, capture_output=True, text=True, timeout=60,
                              env=environment_without_display(), cwd=tempfile.gettempdir())

    def test_help_and_version_print_and_other_options_are_refused(self):
        version = os.environ.get("QORL_VERSION", "")
        cases = [
            # (arguments, status, standard output starts with, standard error holds)
            (["--version"], 0, "qorl %s\n" % version, None),
            (["--help"], 0, USAGE, None),
            (["-h"], 0, USAGE, None),
            (["--frobnicate"], 2, "", "qorl: unknown option '--frobnicate'\n" + USAGE),
            (["--display=:0", "walk.sprite"], 2, "", "unknown option '--display=:0'"),
            (["-v"], 2, "", "unknown option '-v'"),
            (["one.sprite", "two.sprite"], 2, "", "one document at a time"),
        ]
        for args, status, stdout, stderr in cases:
            with self.subTest(args=args):
                result = self.run_qorl(args)
                self.assertEqual(result.returncode, status, result.stderr)
                if stdout:
                    self.assertTrue(result.stdout.startswith(stdout), result.stdout)
                else:
                    self.assertEqual(result.stdout, "")
                if stderr:
                    self.assertIn(stderr, result.stderr)
                else:
                    self.assertEqual(result.stderr, "")

    def test_an_error_escaping_the_entry_script_ends_with_status_1(self):
        result = self.run_qorl([SAMPLE])
        self.assertEqual(result.returncode, 1, result.stderr)
        self.assertIn("Traceback (most recent call last):", result.stderr)
        self.assertIn("RuntimeError: the window system cannot be started", result.stderr)


@unittest.skipUnless(os.environ.get("DISPLAY"), "needs a display")
class OpenAtStart(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.mkdtemp(prefix="qorl-cmdline-")
        self.addCleanup(shutil.rmtree, self.work, True)
        self.display = x11_windows.Display()
        self.addCleanup(self.display.close)

    def start(self, args, cwd):
        """Starts the editor; returns the process, its display window and
        the path of its standard error."""
        errors = os.path.join(self.work, "stderr-%d.txt" % len(os.listdir(self.work)))
        with open(errors, "wb") as stderr:
            process = subprocess.Popen([QORL] + args, cwd=cwd, stdout=subprocess.DEVNULL, stderr=stderr)
        self.addCleanup(lambda: process.poll() is None and process.kill())
        view = wait_for(lambda: self.display.windows_named("Display"), 60)
        self.assertTrue(view, "the display window never appeared")
        return process, view[0], errors

    def close(self, process):
        for window in self.display.windows_named(MAIN_TITLE):
            self.display.request_close(window)
        try:
            process.wait(timeout=30)
        except subprocess.TimeoutExpired:
            process.kill()
            self.fail("the editor did not end after its main window was closed")
        return process.returncode

    def test_the_named_document_is_drawn(self):
        """A relative name is taken from the working directory, which the
        editor keeps; after "--" a name may start with a dash."""
        os.makedirs(os.path.join(self.work, "docs"))
        shutil.copy(SAMPLE, os.path.join(self.work, "docs", "walk.sprite"))
        shutil.copy(SAMPLE, os.path.join(self.work, "docs", "-walk.sprite"))
        for args in (["docs/walk.sprite"], ["--", "docs/-walk.sprite"]):
            with self.subTest(args=args):
                process, view, errors = self.start(args, self.work)
                # With no document the view is one flat colour; the sample's
                # first frame brings hundreds.
                self.assertTrue(wait_for(lambda: len(self.display.colours(view)) > 50, 30),
                                "the document was never drawn")
                self.assertEqual(self.close(process), 0)
                with open(errors) as stderr:
                    self.assertEqual(stderr.read(), "")

    def test_a_file_that_cannot_be_read_leaves_the_editor_without_document(self):
        damaged = os.path.join(self.work, "damaged.sprite")
        with open(SAMPLE, "rb") as good, open(damaged, "wb") as out:
            out.write(good.read()[:300])
        cases = [(damaged, "runs past the end"), (os.path.join(self.work, "missing.sprite"), "cannot open")]
        for path, reason in cases:
            with self.subTest(path=path):
                process, view, errors = self.start([path], self.work)

                def reported():
                    with open(errors) as stderr:
                        return stderr.read()
                text = wait_for(lambda: "Error in Open" in reported() and reported(), 30)
                self.assertIn("Error in Open: %s: " % path, text)
                self.assertIn(reason, text)
                time.sleep(0.3)  # a repaint of a document would come now
                self.assertIsNone(process.poll(), "the editor ended")
                self.assertLessEqual(len(self.display.colours(view)), 2)
                self.assertEqual(self.close(process), 0)
                self.assertEqual(reported().count("\n"), 1, reported())


if __name__ == "__main__":
    unittest.main()
