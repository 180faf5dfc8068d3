"""Packs test payloads with the real packer onto the real bare launcher and
runs them. Error dialogs fall back to standard error: runs get no display."""

import ast
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import textwrap
import unittest

BUILD_DIR = os.environ.get("QORL_BUILD_DIR", os.path.join(os.path.dirname(__file__), "..", "..", "build"))
SOURCE_DIR = os.environ.get("QORL_SOURCE_DIR", os.path.join(os.path.dirname(__file__), "..", ".."))
LAUNCHER = os.environ.get("QORL_LAUNCHER") or os.path.join(BUILD_DIR, "qorl-launcher")
PACKER = os.path.join(SOURCE_DIR, "tools", "packer", "qorl_pack.py")
# The packer's options for every file the build puts beside build/qorl (the
# editor's extension files, the shared library they link, the failure dialog).
NATIVE_FILES = os.path.join(BUILD_DIR, "qorl-native-files.args")
FAILURE_DIALOG = os.path.join(BUILD_DIR, "qorl-failure-dialog.so")
PYTHON = "/usr/bin/python3.11"
SUPPORT_ENTRY = "Scripts.zembra\\support.py"
MAIN_ENTRY = "Scripts.zembra\\__main__.py"


def write(path, text):
    data = text if isinstance(text, bytes) else textwrap.dedent(text).encode("utf-8")
    with open(path, "wb") as out:
        out.write(data)
    return path


class PackedTestCase(unittest.TestCase):
    """Each test gets its own directory for scripts and payloads."""

    def setUp(self):
        self.work = tempfile.mkdtemp(prefix="qorl-e2e-")
        self.addCleanup(shutil.rmtree, self.work, True)
        self._counter = 0

    def file(self, name, text):
        return write(os.path.join(self.work, name), text)

    def pack(self, entry=None, bootstrap=None, directory=None, optimize=2, verbose=0,
             stdlib=("none",), options=(), native=False):
        """Packs the bare launcher with the real scripts and pylib, replacing
        the entry (and bootstrap) script by the given texts; with the failure
        dialog beside it, and with native, every native file the build ships
        (the extension table then lists the editor's modules). Returns the
        path of the executable."""
        self._counter += 1
        directory = directory or os.path.join(self.work, "out%d" % self._counter)
        os.makedirs(directory, exist_ok=True)
        output = os.path.join(directory, "qorl")
        command = [PYTHON, PACKER, "--launcher", LAUNCHER, "--output", output,
                   "--scripts", os.path.join(SOURCE_DIR, "Scripts.zembra"),
                   "--pylib", os.path.join(SOURCE_DIR, "pylib"),
                   "--optimize", str(optimize), "--verbose", str(verbose)]
        for name in stdlib or ():
            command += ["--stdlib-filter", name]
        if entry is not None:
            command += ["--entry-script", self.file("entry%d.py" % self._counter, entry)]
        if bootstrap is not None:
            command += ["--bootstrap-script", self.file("bootstrap%d.py" % self._counter, bootstrap)]
        if os.path.exists(FAILURE_DIALOG):
            command += ["--beside", FAILURE_DIALOG]
        if native:
            command.append("@" + NATIVE_FILES)
        command += list(options)
        result = subprocess.run(command, capture_output=True, text=True)
        self.assertEqual(result.returncode, 0, result.stderr)
        return output

    def run_qorl(self, executable, args=(), env=None, cwd=None, timeout=120):
        environment = dict(os.environ)
        for name in ("DISPLAY", "WAYLAND_DISPLAY", "PYTHONDONTWRITEBYTECODE"):
            environment.pop(name, None)
        environment.update(env or {})
        return subprocess.run([executable] + list(args), capture_output=True, cwd=cwd or self.work,
                              env=environment, timeout=timeout)

    def run_report(self, executable, **kwargs):
        """Runs an entry script whose last output line is the repr of a dict."""
        result = self.run_qorl(executable, **kwargs)
        self.assertEqual(result.returncode, 0, result.stderr.decode(errors="replace"))
        lines = result.stdout.decode().strip().splitlines()
        self.assertTrue(lines, result.stderr.decode(errors="replace"))
        return ast.literal_eval(lines[-1]), result


class PayloadLayout:
    """File offsets of a packed executable's payload, read as the launcher
    reads them, so that tests can damage one field."""

    def __init__(self, path):
        with open(path, "rb") as f:
            self.data = bytearray(f.read())
        size = len(self.data)
        self.end = size - 22
        directory_size, directory_offset = struct.unpack_from("<II", self.data, self.end + 12)
        self.directory = size - 22 - directory_size
        self.archive_start = self.directory - directory_offset
        self.records = {}
        count = struct.unpack_from("<h", self.data, self.end + 10)[0]
        position = self.directory
        for _ in range(count):
            name_length, extra_length, comment_length = struct.unpack_from("<hhh", self.data, position + 28)
            name = bytes(self.data[position + 46:position + 46 + name_length]).decode().replace("/", "\\")
            self.records[name] = position
            position += 46 + name_length + extra_length + comment_length

    def local_header(self, name):
        return self.archive_start + struct.unpack_from("<I", self.data, self.records[name] + 42)[0]

    def data_position(self, name):
        local = self.local_header(name)
        name_length, extra_length = struct.unpack_from("<hh", self.data, local + 26)
        return local + 30 + name_length + extra_length

    def put(self, position, fmt, value):
        struct.pack_into(fmt, self.data, position, value)

    def save(self, path, length=None):
        with open(path, "wb") as f:
            f.write(self.data if length is None else self.data[:length])
        os.chmod(path, 0o755)
        return path
