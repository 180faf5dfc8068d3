#!/usr/bin/python3.11
"""Packs the shipped executable: the bare launcher image, then ScriptInfo
(optimize, verbose, marker 0x0BAD3BAD; three little-endian 32-bit words), then
a zip archive whose end record is the file's last 22 bytes.

The archive holds the two scripts of Scripts.zembra as source text, the
modules of pylib and the pure-Python standard library of the embedded
interpreter, compiled at the optimize level written into ScriptInfo. A compiled
entry is the interpreter's 4-byte magic number, a 4-byte time stamp and the
marshalled code object; it is named by its dotted module name with '/' between
the parts plus ".pyo" (".pyc" when optimize is 0); a package is stored as
"<name>/__init__.pyo". The launcher reads names in backslash form.

Native extension files are copied beside the output, and the bootstrap
script's extension table gets one row for each; other files the executable or
its extensions need beside them (shared libraries, the failure dialog helper)
are copied too. Options can be read from a file, one a line: @FILE.

Must run under the interpreter the launcher embeds (/usr/bin/python3.11).
"""

import argparse
import fnmatch
import importlib.machinery
import importlib.util
import marshal
import io
import os
import re
import shutil
import struct
import sys
import sysconfig
import tempfile
import zipfile

SCRIPT_INFO_MARKER = 0x0BAD3BAD
SCRIPTS_FOLDER = "Scripts.zembra"
BOOTSTRAP_SCRIPT = "support.py"
ENTRY_SCRIPT = "__main__.py"
# Always packed: the interpreter loads these codecs while it initialises.
STARTUP_PACKAGES = ("encodings",)
# Parts of the standard library that are tests, tools or third-party.
STDLIB_SKIPPED_DIRS = {"test", "tests", "idle_test", "__pycache__", "site-packages",
                       "dist-packages", "lib-dynload", "_bundled", "__phello__"}
STDLIB_SKIPPED_PREFIXES = ("config-",)
# Native modules of the standard library that exist only to test the interpreter.
STDLIB_SKIPPED_EXTENSIONS = ("_test*", "_xx*", "xx*", "_ctypes_test")
# Native modules of the standard library for a terminal or a system service
# that no plugin of an editor needs; leaving them out leaves out the
# libraries only they bring too (ncurses, readline, NIS, gdbm or Berkeley DB).
STDLIB_LEFT_OUT_EXTENSIONS = ("_curses", "_curses_panel", "readline", "nis", "_dbm")
C_EXTENSION_KIND = 3
# The line of the bootstrap script that the generated table replaces.
EXTENSION_TABLE_LINE = re.compile(r"^_extensions_mapping = \{\}.*$", re.MULTILINE)
FIXED_DATE = (1980, 1, 1, 0, 0, 0)


class PackError(Exception):
    pass


def compiled_suffix(optimize):
    return ".pyo" if optimize else ".pyc"


def module_filename(dotted, is_package, optimize):
    """The co_filename of a module: the __file__ the import hook gives it."""
    backslashed = dotted.replace(".", "\\")
    if is_package:
        return "<package %s\\__init__%s from archive>" % (backslashed, compiled_suffix(optimize))
    return "<%s from archive>" % backslashed


def compile_module(source_path, dotted, is_package, optimize):
    with open(source_path, "rb") as source_file:
        source = source_file.read()
    filename = module_filename(dotted, is_package, optimize)
    try:
        code = compile(source, filename, "exec", optimize=optimize, dont_inherit=True)
    except SyntaxError as error:
        raise PackError("%s: %s" % (source_path, error)) from error

    stamp = int(os.stat(source_path).st_mtime) & 0xFFFFFFFF
    return importlib.util.MAGIC_NUMBER + struct.pack("<I", stamp) + marshal.dumps(code)


def module_entry_name(dotted, is_package, optimize):
    parts = dotted.split(".")
    if is_package:
        parts.append("__init__")
    return "/".join(parts) + compiled_suffix(optimize)


def walk_modules(root, skip_dir=lambda name: False):
    """Yields (dotted name, is package, source path) for the .py files of a
    library directory: top-level modules and packages with their submodules."""
    for dirpath, dirnames, filenames in os.walk(root):
        dirnames[:] = sorted(d for d in dirnames if not skip_dir(d))
        relative = os.path.relpath(dirpath, root)
        package_parts = [] if relative == "." else relative.split(os.sep)
        if package_parts and "__init__.py" not in filenames:
            dirnames[:] = []  # not a package: nothing below it is importable
            continue
        for filename in sorted(filenames):
            if not filename.endswith(".py"):
                continue
            stem = filename[:-3]
            if stem == "__init__":
                if package_parts:
                    yield ".".join(package_parts), True, os.path.join(dirpath, filename)
            elif "." not in stem and "-" not in stem:
                yield ".".join(package_parts + [stem]), False, os.path.join(dirpath, filename)


def stdlib_skip_dir(name):
    return name in STDLIB_SKIPPED_DIRS or name.startswith(STDLIB_SKIPPED_PREFIXES)


def wanted_top_level(dotted, filters):
    top = dotted.split(".")[0]
    return top in STARTUP_PACKAGES or filters is None or top in filters


def split_assignment(text, option):
    name, sep, path = text.partition("=")
    if not sep or not name or not path:
        raise PackError("%s expects NAME=FILE, got %r" % (option, text))
    return name, path


def extension_row(path, module_name=None):
    """(module name, file name, suffix) of a native extension file: the
    module name is the file name up to its first dot."""
    filename = os.path.basename(path)
    stem, dot, rest = filename.partition(".")
    if not dot:
        raise PackError("native extension %s has no suffix" % path)
    return module_name or stem, filename, "." + rest


def generate_extension_table(rows):
    lines = ["_extensions_mapping = {"]
    for module_name, filename, suffix in sorted(rows):
        lines.append("    %r: (%r, (%r, 'rb', %d))," % (module_name, filename, suffix, C_EXTENSION_KIND))
    lines.append("}")
    return "\n".join(lines)


def fill_extension_table(script_text, rows):
    text = script_text.decode("utf-8")
    if len(EXTENSION_TABLE_LINE.findall(text)) != 1:
        return script_text  # a script of its own (tests): leave it as it is
    table = generate_extension_table(rows)
    return EXTENSION_TABLE_LINE.sub(lambda match: table, text).encode("utf-8")


def copy_beside(source, output_dir):
    target = os.path.join(output_dir, os.path.basename(source))
    if os.path.abspath(source) == os.path.abspath(target):
        return
    if os.path.exists(target):
        a, b = os.stat(source), os.stat(target)
        if a.st_size == b.st_size and int(a.st_mtime) == int(b.st_mtime):
            return
    shutil.copy2(source, target)


def parse_arguments(argv):
    parser = argparse.ArgumentParser(
        description="Append ScriptInfo and the module archive to the bare launcher.",
        fromfile_prefix_chars="@")
    parser.add_argument("--launcher", required=True, help="the bare launcher image")
    parser.add_argument("--output", required=True, help="the executable to write")
    parser.add_argument("--scripts", help="folder with support.py and __main__.py")
    parser.add_argument("--pylib", help="folder of the application's modules")
    parser.add_argument("--stdlib", default=sysconfig.get_paths()["stdlib"],
                        help="pure-Python standard library (default: this interpreter's)")
    parser.add_argument("--stdlib-extensions", default=sysconfig.get_config_var("DESTSHARED"),
                        help="folder of the standard library's native modules")
    parser.add_argument("--stdlib-filter", action="append", metavar="NAME",
                        help="pack only these top-level standard modules (repeatable; "
                             "the codec package is always packed)")
    parser.add_argument("--optimize", type=int, default=2, choices=(0, 1, 2))
    parser.add_argument("--verbose", type=int, default=0)
    parser.add_argument("--extension", action="append", default=[], metavar="[NAME=]FILE",
                        help="native extension file to copy beside the output and list in "
                             "the extension table (the module name defaults to the file "
                             "name up to its first dot)")
    parser.add_argument("--beside", action="append", default=[], metavar="FILE",
                        help="file to copy beside the output without a table row (a shared "
                             "library that extensions link, the failure dialog helper)")
    parser.add_argument("--bootstrap-script", metavar="FILE",
                        help="replaces Scripts.zembra\\support.py")
    parser.add_argument("--entry-script", metavar="FILE",
                        help="replaces Scripts.zembra\\__main__.py")
    parser.add_argument("--module", action="append", default=[], metavar="NAME=FILE",
                        help="adds a compiled module entry")
    parser.add_argument("--package", action="append", default=[], metavar="NAME=FILE",
                        help="adds a compiled package entry (NAME\\__init__)")
    parser.add_argument("--raw-entry", action="append", default=[], metavar="NAME=FILE",
                        help="adds an entry holding the file's bytes, deflated")
    parser.add_argument("--stored-entry", action="append", default=[], metavar="NAME=FILE",
                        help="adds an entry holding the file's bytes, stored")
    parser.add_argument("--omit", action="append", default=[], metavar="NAME",
                        help="leaves an entry out")
    parser.add_argument("--list-beside", metavar="FILE",
                        help="writes the names of the files put beside the output, one a "
                             "line, for the install step")
    return parser.parse_args(argv)


def archive_name(name):
    return name.replace("\\", "/")


def build_entries(args):
    """Entry name ('/' form) -> (bytes, compression method)."""
    entries = {}
    optimize = args.optimize
    filters = set(args.stdlib_filter) if args.stdlib_filter else None

    def add_module(dotted, is_package, path):
        entries[module_entry_name(dotted, is_package, optimize)] = (
            compile_module(path, dotted, is_package, optimize), zipfile.ZIP_DEFLATED)

    if args.stdlib:
        for dotted, is_package, path in walk_modules(args.stdlib, stdlib_skip_dir):
            if wanted_top_level(dotted, filters):
                add_module(dotted, is_package, path)
    if args.pylib:
        for dotted, is_package, path in walk_modules(args.pylib):
            add_module(dotted, is_package, path)

    extension_rows = extension_files(args, filters)
    scripts = {}
    if args.scripts:
        for script in (BOOTSTRAP_SCRIPT, ENTRY_SCRIPT):
            path = os.path.join(args.scripts, script)
            if os.path.exists(path):
                scripts[script] = path
    if args.bootstrap_script:
        scripts[BOOTSTRAP_SCRIPT] = args.bootstrap_script
    if args.entry_script:
        scripts[ENTRY_SCRIPT] = args.entry_script
    for script, path in scripts.items():
        with open(path, "rb") as script_file:
            text = script_file.read()
        if script == BOOTSTRAP_SCRIPT:
            text = fill_extension_table(text, [row for row, _ in extension_rows])
        entries[SCRIPTS_FOLDER + "/" + script] = (text, zipfile.ZIP_DEFLATED)

    for text in args.module:
        dotted, path = split_assignment(text, "--module")
        add_module(dotted, False, path)
    for text in args.package:
        dotted, path = split_assignment(text, "--package")
        add_module(dotted, True, path)
    for option, texts, method in (("--raw-entry", args.raw_entry, zipfile.ZIP_DEFLATED),
                                  ("--stored-entry", args.stored_entry, zipfile.ZIP_STORED)):
        for text in texts:
            name, path = split_assignment(text, option)
            with open(path, "rb") as raw_file:
                entries[archive_name(name)] = (raw_file.read(), method)
    for name in args.omit:
        entries.pop(archive_name(name), None)
    return entries, extension_rows


def extension_files(args, filters):
    """[((module name, file name, suffix), source path)] of every native
    extension file that goes beside the output."""
    rows = []
    for text in args.extension:
        name, sep, path = text.rpartition("=")
        rows.append((extension_row(path, name if sep else None), path))
    if args.stdlib_extensions and os.path.isdir(args.stdlib_extensions):
        suffixes = sorted(importlib.machinery.EXTENSION_SUFFIXES, key=len, reverse=True)
        for filename in sorted(os.listdir(args.stdlib_extensions)):
            if not any(filename.endswith(s) for s in suffixes):
                continue
            row = extension_row(filename)
            if any(fnmatch.fnmatch(row[0], pattern) for pattern in STDLIB_SKIPPED_EXTENSIONS):
                continue
            if row[0] in STDLIB_LEFT_OUT_EXTENSIONS:
                continue
            if filters is not None and row[0] not in filters:
                continue
            rows.append((row, os.path.join(args.stdlib_extensions, filename)))
    seen = {}
    for row, path in rows:
        if row[0] in seen and seen[row[0]] != path:
            raise PackError("two extension files for module %s" % row[0])
        seen[row[0]] = path
    return rows


def write_archive(entries):
    buffer = io.BytesIO()
    with zipfile.ZipFile(buffer, "w") as archive:
        for name in sorted(entries):
            data, method = entries[name]
            info = zipfile.ZipInfo(name, date_time=FIXED_DATE)
            info.compress_type = method
            info.external_attr = 0o644 << 16
            archive.writestr(info, data)
    return buffer.getvalue()


def pack(args):
    if args.verbose < 0:
        raise PackError("--verbose must not be negative")
    with open(args.launcher, "rb") as launcher_file:
        image = launcher_file.read()
    entries, extension_rows = build_entries(args)
    if len(entries) > 0x7FFF:
        raise PackError("%d entries: the launcher reads at most 32767" % len(entries))
    archive = write_archive(entries)
    payload = image + struct.pack("<iiI", args.optimize, args.verbose, SCRIPT_INFO_MARKER) + archive

    output_dir = os.path.dirname(os.path.abspath(args.output))
    os.makedirs(output_dir, exist_ok=True)
    beside = [path for _, path in extension_rows] + args.beside
    for path in beside:
        copy_beside(path, output_dir)
    if args.list_beside:
        # One file may be listed under several module names: named once here.
        names = sorted({os.path.basename(path) for path in beside})
        write_replacing(args.list_beside, "".join(name + "\n" for name in names).encode("utf-8"), 0o644)
    write_replacing(args.output, payload, 0o755)
    return len(entries)


def write_replacing(path, data, mode):
    """Writes `path` whole through a temporary file beside it: a reader never
    sees it half written."""
    handle, temporary = tempfile.mkstemp(dir=os.path.dirname(os.path.abspath(path)), prefix=".qorl-pack-")
    try:
        with os.fdopen(handle, "wb") as output_file:
            output_file.write(data)
        os.chmod(temporary, mode)
        os.replace(temporary, path)
    except BaseException:
        if os.path.exists(temporary):
            os.unlink(temporary)
        raise


def main(argv=None):
    args = parse_arguments(sys.argv[1:] if argv is None else argv)
    try:
        pack(args)
    except (PackError, OSError) as error:
        print("qorl_pack: %s" % error, file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
