"""The whole standard library through the hook: pure-Python modules from the
archive, native ones built in or from the extension table, with sys.path the
one-item list of the executable's directory."""

import unittest

from qorl_fixture import PackedTestCase

ENTRY = """
import sys
path_before = list(sys.path)
import json, struct, collections, zipfile, io, ctypes, ctypes.util, decimal, hashlib, sqlite3
import xml.etree.ElementTree as ElementTree
import datetime, re, pickle, email.message, logging, unittest, asyncio, csv, tempfile, pathlib
import importlib, importlib.util, pkgutil, inspect, traceback, textwrap, fractions, uuid, lzma, bz2

buffer = io.BytesIO()
with zipfile.ZipFile(buffer, "w", zipfile.ZIP_DEFLATED) as archive:
    archive.writestr("a.txt", "zipped " * 10)
libc = ctypes.CDLL(None)
checks = {
    "json": json.loads(json.dumps({"a": [1, 2.5, None]})) == {"a": [1, 2.5, None]},
    "struct": struct.unpack("<I", struct.pack("<I", 0x0BAD3BAD))[0] == 0x0BAD3BAD,
    "collections": collections.OrderedDict(a=1).popitem() == ("a", 1),
    "zipfile": zipfile.ZipFile(buffer).read("a.txt") == b"zipped " * 10,
    "etree": ElementTree.fromstring("<r><c n='1'/></r>").find("c").get("n") == "1",
    "ctypes": libc.strlen(b"qorl") == 4,
    "decimal": str(decimal.Decimal("1.10") + decimal.Decimal("2.205")) == "3.305",
    "hashlib": hashlib.sha256(b"").hexdigest().startswith("e3b0c442"),
    "sqlite3": sqlite3.connect(":memory:").execute("select 6*7").fetchone() == (42,),
    "pickle": pickle.loads(pickle.dumps({1: (2, 3)}, 2)) == {1: (2, 3)},
    "lzma": lzma.decompress(lzma.compress(b"x" * 100)) == b"x" * 100,
    "find_spec": importlib.util.find_spec("no_such_module_anywhere") is None,
    "codec": "\\u00e9".encode("cp1252") == b"\\xe9" and "\\u00e9".encode("latin-1") == b"\\xe9",
    "traceback": "ValueError" in "".join(traceback.format_exception_only(ValueError, ValueError())),
}
native = {name: sys.modules[name].__file__.rsplit("/", 1)[0] == sys.prefix
          for name in ("_ctypes", "_json", "_decimal", "_sqlite3", "_hashlib", "_lzma")}
print(repr({"checks": checks, "native": native, "path": (path_before, sys.path),
            "json_file": json.__file__, "frozen_os": sys.modules["os"].__spec__.name}))
"""


class StandardLibrary(PackedTestCase):
    def test_pure_and_native_modules_import_and_work(self):
        executable = self.pack(entry=ENTRY, stdlib=None)
        report, result = self.run_report(executable)
        failed = [name for name, ok in report["checks"].items() if not ok]
        self.assertEqual(failed, [])
        self.assertEqual(report["native"], dict.fromkeys(report["native"], True))
        directory = executable.rsplit("/", 1)[0]
        self.assertEqual(report["path"], ([directory], [directory]))
        self.assertEqual(report["json_file"], "<package json\\__init__.pyo from archive>")
        self.assertEqual(result.stderr, b"")


if __name__ == "__main__":
    unittest.main()
