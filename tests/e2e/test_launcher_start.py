"""Start-up of the packed executable: directory, search path, environment,
flags from ScriptInfo, command line, and how scripts are run."""

import os
import unittest

from qorl_fixture import MAIN_ENTRY, SUPPORT_ENTRY, PackedTestCase

REPORT_ENTRY = """
import os, sys
print(repr({
    "argv": sys.argv, "path": sys.path, "prefix": sys.prefix,
    "optimize": sys.flags.optimize, "verbose": sys.flags.verbose,
    "no_site": sys.flags.no_site, "inspect": sys.flags.inspect,
    "environment": sorted(k for k in os.environ if k in (
        "PYTHONPATH", "PYTHONSTARTUP", "PYTHONOPTIMIZE", "PYTHONVERBOSE",
        "PYTHONUNBUFFERED", "PYTHONINSPECT", "PYTHONDEBUG")),
    "encodings_frozen": sys.modules["encodings"].__spec__.origin,
}))
"""

MEDDLING_ENVIRONMENT = {
    "PYTHONPATH": "/nonexistent/path", "PYTHONSTARTUP": "/nonexistent/startup.py",
    "PYTHONOPTIMIZE": "0", "PYTHONVERBOSE": "1", "PYTHONUNBUFFERED": "1",
    "PYTHONINSPECT": "1", "PYTHONDEBUG": "1",
    # Start-up must not depend on these either: they name codecs.
    "PYTHONIOENCODING": "latin-1", "LC_ALL": "C", "LANG": "de_DE.ISO-8859-1",
}


class StartUp(PackedTestCase):
    def test_runs_from_an_awkward_directory_with_its_own_files_only(self):
        # Longer than the 259 characters a fixed path buffer would hold.
        directory = os.path.join(self.work, "it's; [a] (b) {c}", "d" * 150, "e" * 150)
        executable = self.pack(entry=REPORT_ENTRY, directory=directory)
        elsewhere = os.path.join(self.work, "elsewhere")
        os.makedirs(elsewhere)
        report, result = self.run_report(executable, args=["a b", "c'd", ""], cwd=elsewhere,
                                       env=MEDDLING_ENVIRONMENT)
        self.assertEqual(report["path"], [directory])
        self.assertEqual(report["prefix"], directory)
        self.assertEqual(report["argv"], [executable, "a b", "c'd", ""])
        # ScriptInfo alone decides the flags; none of the seven variables survives.
        self.assertEqual((report["optimize"], report["verbose"], report["no_site"], report["inspect"]),
                         (2, 0, 1, 0))
        self.assertEqual(report["environment"], [])
        self.assertEqual(report["encodings_frozen"], "frozen")
        self.assertEqual(result.stderr, b"")

    def test_flags_and_compiled_suffix_follow_script_info(self):
        for optimize, verbose in ((0, 0), (1, 0), (0, 1)):
            with self.subTest(optimize=optimize, verbose=verbose):
                entry = REPORT_ENTRY + "\nimport sys; assert 'imputil' in sys.modules\n"
                executable = self.pack(entry=entry, optimize=optimize, verbose=verbose)
                report, result = self.run_report(executable)
                self.assertEqual((report["optimize"], report["verbose"]), (optimize, verbose))
                self.assertEqual(b"import " in result.stderr, verbose == 1)

    def test_script_text_with_cr_lf_and_no_final_line_end_runs(self):
        entry = b"import sys\r\nx = 'a\\r'\r\n\r\nif x:\r\n    print('ran', len(x))"
        executable = self.pack(entry=entry)
        result = self.run_qorl(executable)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stdout, b"ran 2\n")

    def test_exit_status_of_scripts(self):
        cases = [
            # (bootstrap, entry, status, text on stdout, text on stderr)
            (None, "raise ValueError('entry fails')", 1, b"", b"ValueError: entry fails"),
            ("print('before')\nraise ValueError('half-way')\nprint('after')\n", "print('entry ran')", 0,
             b"before\nentry ran\n", b"half-way"),
            (None, "import sys\nprint('x')\nsys.exit(7)", 7, b"x\n", b""),
            ("raise SystemExit(9)", "print('entry ran')", 9, b"", b""),
            (None, "raise SystemExit('fatal text')", 1, b"", b"fatal text"),
        ]
        for bootstrap, entry, status, stdout, stderr in cases:
            with self.subTest(entry=entry, bootstrap=bootstrap):
                result = self.run_qorl(self.pack(entry=entry, bootstrap=bootstrap))
                self.assertEqual(result.returncode, status, result.stderr)
                self.assertEqual(result.stdout, stdout)
                self.assertIn(stderr, result.stderr)

    def test_traceback_names_the_script_entry(self):
        executable = self.pack(entry="def f():\n    raise KeyError('inside')\nf()\n",
                               bootstrap="raise RuntimeError('in bootstrap')\n")
        result = self.run_qorl(executable)
        self.assertEqual(result.returncode, 1)
        self.assertIn(('File "%s", line 1' % SUPPORT_ENTRY).encode(), result.stderr)
        self.assertIn(('File "%s", line 2, in f' % MAIN_ENTRY).encode(), result.stderr)


if __name__ == "__main__":
    unittest.main()
