"""The archive import hook in the packed executable: search order, module
attributes, the extension table, directories, and the failures that leave
an import statement."""

import os
import shutil
import unittest

from qorl_fixture import PackedTestCase

TEST_EXTENSION = os.environ.get("QORL_TEST_EXTENSION", "")
DECODE_EXTENSION = os.environ.get("QORL_DECODE_EXTENSION", "")


class ImportHook(PackedTestCase):
    def package_options(self):
        """An archive package hookpkg with a module wx that imports its
        native sibling wxc through the extension table, and a module shadow."""
        return [
            "--package", "hookpkg=" + self.file("hookpkg_init.py", "from . import helper\n"),
            "--module", "hookpkg.helper=" + self.file("helper.py", "NAME = 'helper'\n"),
            "--module", "hookpkg.wx=" + self.file("wx.py", "import hookpkg.wxc\nANSWER = hookpkg.wxc.answer()\n"),
            "--module", "shadow=" + self.file("shadow_archive.py", "ORIGIN = 'archive'\n"),
            "--module", "broken=" + self.file("broken.py", "COUNT = 1\nraise RuntimeError('body fails')\n"),
            "--extension", "hookpkg.wxc=" + TEST_EXTENSION,
            # A module entry wins over a package entry of the same name.
            "--module", "dual=" + self.file("dual_module.py", "ORIGIN = 'module'\n"),
            "--package", "dual=" + self.file("dual_package.py", "ORIGIN = 'package'\n"),
        ]

    def test_namespace_and_importers_after_bootstrap(self):
        entry = """
        import sys
        print(repr({
            "names": sorted(k for k in globals() if not k.startswith("__")),
            "importers": [type(i).__name__ for i in sys.importers],
            "meta_path": [type(f).__name__ for f in sys.meta_path],
            "path": sys.path,
            "row": _extensions_mapping.get("_ctypes"),
        }))
        """
        report, _ = self.run_report(self.pack(entry=entry, stdlib=("ctypes", "_ctypes")))
        self.assertEqual(report["names"], ["_ModuleType", "_extensions_mapping", "sys"])
        self.assertEqual(report["importers"], ["BuiltinImporter", "_MyImporter"])
        self.assertEqual(report["meta_path"], ["_MyImportManager"])
        self.assertEqual(report["row"], ("_ctypes.cpython-311-x86_64-linux-gnu.so",
                                         (".cpython-311-x86_64-linux-gnu.so", "rb", 3)))

    def test_archive_package_module_and_extension_attributes(self):
        entry = """
        import sys
        import hookpkg.wx
        import hookpkg, hookpkg.wxc, math, dual
        print(repr({
            "dual": (dual.ORIGIN, dual.__ispkg__),
            "pkg": (hookpkg.__ispkg__, hookpkg.__path__, hookpkg.__file__,
                    hookpkg.__importer__ is sys.importers[1]),
            "wx": (hookpkg.wx.__ispkg__, hookpkg.wx.__file__, hookpkg.wx.ANSWER,
                   hookpkg.wx.__importer__ is sys.importers[1]),
            "wxc": (hookpkg.wxc.__ispkg__, hookpkg.wxc.__file__, hookpkg.wxc.answer()),
            "relative": hookpkg.helper.NAME,
            "builtin": math.__importer__ is sys.importers[0],
            "prefix": sys.prefix,
        }))
        """
        executable = self.pack(entry=entry, options=self.package_options())
        directory = os.path.dirname(executable)
        report, _ = self.run_report(executable)
        self.assertEqual(report["pkg"], (1, [directory], "<package hookpkg\\__init__.pyo from archive>", True))
        self.assertEqual(report["wx"], (0, "<hookpkg\\wx from archive>", 42, True))
        self.assertEqual(report["wxc"], (0, directory + "/wxc.so", 42))
        self.assertEqual(report["relative"], "helper")
        self.assertEqual(report["dual"], ("module", 0))
        self.assertTrue(report["builtin"])

    def test_search_order_between_archive_and_directories(self):
        entry = """
        import sys
        plugins = sys.argv[1]
        sys.path.insert(0, plugins)
        import shadow              # archive first, though plugins is first on sys.path
        import hookpkg             # first imported now: __path__ is the new sys.path[0]
        import plain               # only in the plugin directory
        plain_origin = plain.ORIGIN
        outcome = {}
        for name in ("split", "hookpkg.extra", "dirpkg.sub", "dirpkg.nosuch"):
            try:
                module = __import__(name)
                outcome[name] = getattr(module, "ORIGIN", None)
            except ImportError as error:
                outcome[name] = (type(error).__name__, error.name)
        import dirpkg.sub
        import importlib
        with open(plain.__file__, "w") as f:
            f.write("ORIGIN = 'changed and reloaded'\\n")
        reloaded = importlib.reload(plain)
        print(repr({
            "reloaded": (reloaded is plain, plain.ORIGIN),
            "shadow": shadow.ORIGIN, "pkg_path": hookpkg.__path__, "plain": (plain_origin, plain.__file__),
            "outcome": outcome, "sub": (dirpkg.sub.ORIGIN, dirpkg.__ispkg__, dirpkg.__path__),
        }))
        """
        plugins = os.path.join(self.work, "plugins")
        os.makedirs(os.path.join(plugins, "split"))               # no __init__: hides split.py
        os.makedirs(os.path.join(plugins, "dirpkg"))
        os.makedirs(os.path.join(plugins, "hookpkg"))
        self.file("plugins/split.py", "ORIGIN = 'file'\n")
        self.file("plugins/shadow.py", "ORIGIN = 'plugin directory'\n")
        self.file("plugins/plain.py", "ORIGIN = 'plugin directory'\n")
        self.file("plugins/hookpkg/extra.py", "ORIGIN = 'directory'\n")  # not for an archive package
        self.file("plugins/dirpkg/__init__.py", "")
        self.file("plugins/dirpkg/sub.py", "ORIGIN = 'package directory'\n")
        executable = self.pack(entry=entry, options=self.package_options(), stdlib=("importlib", "warnings"))
        report, _ = self.run_report(executable, args=[plugins])
        self.assertEqual(report["reloaded"], (True, "changed and reloaded"))
        self.assertEqual(report["shadow"], "archive")
        self.assertEqual(report["pkg_path"], [plugins])
        self.assertEqual(report["plain"], ("plugin directory", os.path.join(plugins, "plain.py")))
        self.assertEqual(report["outcome"], {
            "split": ("ModuleNotFoundError", "split"),
            "hookpkg.extra": ("ModuleNotFoundError", "hookpkg.extra"),
            "dirpkg.sub": None,
            "dirpkg.nosuch": ("ModuleNotFoundError", "dirpkg.nosuch"),
        })
        self.assertEqual(report["sub"], ("package directory", 1, [os.path.join(plugins, "dirpkg")]))
        # The directory importer wrote compiled copies beside the sources.
        self.assertTrue(os.listdir(os.path.join(plugins, "__pycache__")))

    def test_later_changes_to_importers_and_other_mechanisms(self):
        entry = """
        import sys
        class Dynamic(sys.importers[1].__class__.__mro__[1]):   # imputil.Importer
            def get_code(self, parent, modname, fqname):
                if fqname == "dynamic":
                    return 0, compile("VALUE = 42", "<dynamic>", "exec"), {"__file__": "<dynamic>"}
                return None
        importer = Dynamic()
        sys.importers.append(importer)
        import dynamic
        made = type(sys)("made")       # a module from another mechanism
        made.x = "attribute"
        sys.modules["made"] = made
        from made import x
        outcome = {}
        for statement in ("from made import y", "import made.y", "from math import nosuch"):
            try:
                exec(statement, {})
                outcome[statement] = "imported"
            except ImportError as error:
                outcome[statement] = type(error).__name__
        print(repr({"dynamic": (dynamic.VALUE, dynamic.__importer__ is importer), "x": x,
                    "outcome": outcome}))
        """
        report, _ = self.run_report(self.pack(entry=entry))
        self.assertEqual(report["dynamic"], (42, True))
        self.assertEqual(report["x"], "attribute")
        self.assertEqual(report["outcome"], {"from made import y": "ImportError",
                                             "import made.y": "ModuleNotFoundError",
                                             "from math import nosuch": "ImportError"})

    def test_failures_leave_the_import_statement_unchanged(self):
        entry = """
        import sys
        outcome = {}
        for name in ("hookpkg.wxc", "badmarshal", "badmagic", "damaged", "broken", "broken", "no.such.name"):
            try:
                __import__(name)
                outcome[name] = "imported"
            except BaseException as error:
                outcome.setdefault(name, [])
                outcome[name].append((type(error).__name__, str(error)))
        outcome["broken in sys.modules"] = "broken" in sys.modules
        print(repr(outcome))
        """
        options = self.package_options() + [
            "--raw-entry", "badmarshal.pyo=" + self.file("badmarshal", b"\xa7\r\r\n\0\0\0\0\xff\xfe"),
            "--raw-entry", "badmagic.pyo=" + self.file("badmagic", b"\x00\x00\r\n\0\0\0\0\xe3"),
            "--raw-entry", "damaged.pyo=" + self.file("damaged", "x" * 500),
        ]
        executable = self.pack(entry=entry, options=options)
        os.unlink(os.path.join(os.path.dirname(executable), "wxc.so"))  # a row whose file is missing
        from qorl_fixture import PayloadLayout
        layout = PayloadLayout(executable)
        layout.data[layout.data_position("damaged.pyo")] = 0x07
        layout.save(executable)
        report, _ = self.run_report(executable)
        self.assertEqual(report["hookpkg.wxc"][0][0], "FileNotFoundError")
        self.assertIn("wxc.so", report["hookpkg.wxc"][0][1])
        self.assertIn(report["badmarshal"][0][0], ("ValueError", "EOFError"))
        self.assertEqual(report["badmagic"][0][0], "ImportError")
        self.assertEqual(report["damaged"][0][0], "OSError")
        self.assertIn("damaged.pyo", report["damaged"][0][1])
        # A body that raises runs again at the next import (not left half made).
        self.assertEqual(report["broken"], [("RuntimeError", "body fails")] * 2)
        self.assertFalse(report["broken in sys.modules"])
        self.assertEqual(report["no.such.name"], [("ModuleNotFoundError", "No module named 'no'")])

    @unittest.skipUnless(DECODE_EXTENSION, "the document layer's _decode is not built")
    def test_shipped_decoder_extension_through_the_table(self):
        entry = """
        import sys, decode
        palette = bytes(range(256)) * 4
        print(repr({"row": _extensions_mapping["_decode"][0], "file": sys.modules["_decode"].__file__,
                    "rgba": decode.rgbaDecode(bytes([0, 1]), palette)}))
        """
        executable = self.pack(entry=entry, native=True)
        report, _ = self.run_report(executable)
        self.assertEqual(report["row"], os.path.basename(DECODE_EXTENSION))
        self.assertEqual(report["file"], os.path.join(os.path.dirname(executable), report["row"]))
        self.assertEqual(report["rgba"][3], 0)    # palette index 0 is transparent
        self.assertEqual(report["rgba"][7], 255)


if __name__ == "__main__":
    unittest.main()
