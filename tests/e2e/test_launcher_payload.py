"""get_code and damaged payloads, through the real executable: every damage
ends in a clean failure (a message or a traceback and status 255, or an
exception inside the script), never a crash."""

import importlib.util
import os
import subprocess
import time
import unittest

from qorl_fixture import MAIN_ENTRY, SUPPORT_ENTRY, PackedTestCase, PayloadLayout

# Keeps get_code in "__main__" for the entry script.
PLAIN_BOOTSTRAP = "print('bootstrap ran')\n"

GET_CODE_ENTRY = r"""
def outcome(*args):
    try:
        data = get_code(*args)
        return ("bytes", len(data), data[:4])
    except Exception as error:
        return (type(error).__name__, error.args)

print(repr({
    "bootstrap": get_code("Scripts.zembra\\support.py"),
    "imputil": outcome("imputil.pyo"),
    "slash": outcome("Scripts.zembra/support.py"),
    "missing": outcome("no\\such.pyo"),
    "number": outcome(5),
    "none": outcome(),
    "damaged": outcome("damaged.bin"),
    "after_damaged": outcome("intact.bin"),
}))
"""


class GetCode(PackedTestCase):
    def test_entries_absent_names_wrong_arguments_and_damaged_data(self):
        executable = self.pack(entry=GET_CODE_ENTRY, bootstrap=PLAIN_BOOTSTRAP, options=[
            "--raw-entry", "damaged.bin=" + self.file("damaged.bin", "to be damaged " * 50),
            "--raw-entry", "intact.bin=" + self.file("intact.bin", "intact " * 50)])
        layout = PayloadLayout(executable)
        layout.data[layout.data_position("damaged.bin")] = 0x07  # reserved deflate block type
        layout.save(executable)
        report, _ = self.run_report(executable)
        self.assertEqual(report["bootstrap"], PLAIN_BOOTSTRAP.encode())
        kind, length, magic = report["imputil"]
        self.assertEqual((kind, magic), ("bytes", importlib.util.MAGIC_NUMBER))
        self.assertGreater(length, 8)
        self.assertEqual(report["slash"], ("KeyError", ("Scripts.zembra/support.py",)))
        self.assertEqual(report["missing"], ("KeyError", ("no\\such.pyo",)))
        self.assertEqual(report["number"][0], "TypeError")
        self.assertEqual(report["none"][0], "TypeError")
        self.assertEqual(report["damaged"][0], "OSError")
        self.assertIn("damaged.bin", report["damaged"][1][0])
        self.assertEqual(report["after_damaged"], ("bytes", 350, b"inta"))


class DamagedPayload(PackedTestCase):
    def setUp(self):
        super().setUp()
        self.executable = self.pack(entry="print('entry ran')\n")
        self.layout = PayloadLayout(self.executable)

    def run_damaged(self, damage, length=None):
        layout = PayloadLayout(self.executable)
        damage(layout)
        return self.run_qorl(layout.save(os.path.join(self.work, "damaged"), length))

    def assert_failed_with(self, result, text):
        self.assertEqual(result.returncode, 255, result.stderr)
        self.assertIn(text.encode(), result.stderr)
        self.assertEqual(result.stdout, b"")

    def test_script_info_rejected(self):
        size = len(self.layout.data)
        cases = {
            "wrong marker": lambda l: l.put(l.archive_start - 4, "<I", 0x0BAD3BAE),
            "area before the file": lambda l: l.put(l.end + 16, "<I", size),
            "area past the file": lambda l: l.put(l.end + 12, "<I", 0xFFFFFFF0),
        }
        for what, damage in cases.items():
            with self.subTest(what):
                result = self.run_damaged(damage)
                self.assert_failed_with(result, "Could not get Script info")
                self.assertNotIn(b"Traceback", result.stderr)

    @unittest.skipUnless(os.environ.get("DISPLAY"), "needs a display (the tests run under Xvfb)")
    def test_failure_with_a_display_waits_in_a_dialog(self):
        # The dialog comes from the helper file beside the executable; without
        # it the text goes to standard error as when there is no display.
        layout = PayloadLayout(self.executable)
        layout.put(layout.archive_start - 4, "<I", 0)
        beside_helper = layout.save(os.path.join(os.path.dirname(self.executable), "dialog"))
        process = subprocess.Popen([beside_helper], stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        try:
            time.sleep(3)
            self.assertIsNone(process.poll(), "the failure must wait for the user's OK")
        finally:
            process.kill()
            _, stderr = process.communicate()
        self.assertNotIn(b"Could not get Script info", stderr)

        alone = layout.save(os.path.join(self.work, "alone"))
        result = subprocess.run([alone], capture_output=True, timeout=60)
        self.assertEqual(result.returncode, 255, result.stderr)
        self.assertEqual(result.stderr, b"Could not get Script info\n\n")

    def test_truncated_executable(self):
        size = len(self.layout.data)
        # Shorter files are no longer executables at all.
        middle_of_archive = (self.layout.archive_start + size) // 2
        for length in (self.layout.archive_start - 12, self.layout.archive_start, middle_of_archive, size - 23,
                       size - 1):
            with self.subTest(length=length):
                result = self.run_damaged(lambda l: None, length)
                self.assertEqual(result.returncode, 255, result.stderr)
                self.assertTrue(b"Could not get Script info" in result.stderr
                                or b"Opening archive" in result.stderr, result.stderr)

    def test_damaged_directory_stops_the_start(self):
        # The codecs the interpreter needs to start come from the archive, so a
        # directory that cannot be read ends the start before any script.
        support = self.layout.records[SUPPORT_ENTRY]
        cases = {
            "end record signature": lambda l: l.put(l.end, "<I", 0x06054B51),
            "entry count 0": lambda l: l.put(l.end + 10, "<H", 0),
            "central record signature": lambda l: l.put(l.directory, "<I", 0),
            "local header signature": lambda l: l.put(l.local_header(SUPPORT_ENTRY), "<I", 0),
            "name length past the end": lambda l: l.put(support + 28, "<h", 0x7FFF),
            "local header offset past the end": lambda l: l.put(support + 42, "<I", 0x7FFFFFF0),
        }
        for what, damage in cases.items():
            with self.subTest(what):
                result = self.run_damaged(damage)
                self.assert_failed_with(result, "Initialising the interpreter")
                self.assertIn(b"codec", result.stderr)

    def test_missing_or_damaged_scripts(self):
        cases = [
            ("bootstrap missing", ["--omit", SUPPORT_ENTRY], None, "KeyError: 'Scripts.zembra\\\\support.py'", b""),
            ("entry missing", ["--omit", MAIN_ENTRY], None, "KeyError: 'Scripts.zembra\\\\__main__.py'",
             b"bootstrap ran\n"),
            ("entry damaged", [], MAIN_ENTRY, "OSError: cannot extract archive entry 'Scripts.zembra\\__main__.py'",
             b"bootstrap ran\n"),
            ("bootstrap damaged", [], SUPPORT_ENTRY, "OSError", b""),
        ]
        for what, options, damaged, text, stdout in cases:
            with self.subTest(what):
                executable = self.pack(entry="print('entry ran')\n" * 40, bootstrap=PLAIN_BOOTSTRAP * 40,
                                       options=options)
                if damaged:
                    layout = PayloadLayout(executable)
                    layout.data[layout.data_position(damaged)] = 0x07
                    layout.save(executable)
                result = self.run_qorl(executable)
                self.assertEqual(result.returncode, 255, result.stderr)
                self.assertIn(text.encode(), result.stderr)
                self.assertEqual(result.stdout, stdout * 40 if stdout else b"")


if __name__ == "__main__":
    unittest.main()
