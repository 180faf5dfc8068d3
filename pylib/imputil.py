"""Import framework of the launcher, built on importlib's meta-path protocol.

An `ImportManager`, once installed, is the interpreter's only meta-path
finder: every import statement reaches `_import_hook` with the full dotted
name. A top-level name is offered to the items of `sys.path` in order (a
string is a directory, searched by the manager's file-system importer `fs_imp`;
any other item is an `Importer` whose `import_top` is asked). A submodule is
asked only of the importer that created its parent package (the parent's
`__importer__`); a parent that another mechanism created has no submodules
here.

An `Importer` answers through `get_code(parent, modname, fqname)`: None when
it does not have the module, else a triple (is-package flag, code object or
already loaded module, dictionary of values to put into the module). The
framework turns the triple into a module spec whose loader runs
`_process_result`: it sets `__importer__` and `__ispkg__`, copies the values,
and executes the code in the module, which importlib has already entered in
`sys.modules`. importlib does the rest of what an import statement needs:
parents before children, relative names, from-lists, and removing a module
whose body raised.

This module is loaded by the launcher before any import hook exists, so it
imports only built-in and frozen modules; it leaves out `os` (and the
abstract base classes that `os` brings), which every start would pay for.
"""

import marshal
import posix
import sys

import _frozen_importlib
import _frozen_importlib_external
import _imp

__all__ = ["ImportManager", "Importer", "BuiltinImporter"]

_ModuleType = type(sys)
_ModuleSpec = _frozen_importlib.ModuleSpec
_ExtensionFileLoader = _frozen_importlib_external.ExtensionFileLoader
_MAGIC_NUMBER = _frozen_importlib_external.MAGIC_NUMBER
_path_join = _frozen_importlib_external._path_join
_path_isdir = _frozen_importlib_external._path_isdir


class ImportManager:
    """Routes every import to importers; install() puts it in charge."""

    def __init__(self, fs_imp=None):
        if fs_imp is None:
            # Native extensions before source, in the interpreter's order.
            fs_imp = _FilesystemImporter(_imp.extension_suffixes() + [".py"])
        self.fs_imp = fs_imp

    def install(self):
        """Makes this manager the only meta-path finder. The interpreter's own
        finders are dropped: the manager's importers cover built-in, frozen
        and directory modules with the framework's rules."""
        sys.meta_path[:] = [self]
        sys.path_importer_cache.clear()

    def uninstall(self):
        sys.meta_path[:] = [finder for finder in sys.meta_path if finder is not self]

    # The meta-path finder protocol.
    def find_spec(self, fullname, path=None, target=None):
        return self._import_hook(fullname)

    def invalidate_caches(self):
        self.fs_imp.invalidate_caches()

    def _import_hook(self, fqname):
        """The spec for the dotted name, or None: not found."""
        parent_name, dot, modname = fqname.rpartition(".")
        if not dot:
            return self._import_top_module(fqname)
        parent = sys.modules.get(parent_name)
        importer = getattr(parent, "__importer__", None)
        if not isinstance(importer, Importer):
            return None
        return importer._import_one(parent, modname, fqname)

    def _import_top_module(self, name):
        for item in sys.path:
            if isinstance(item, str):
                spec = self.fs_imp.import_from_dir(item, name)
            elif hasattr(item, "import_top"):
                spec = item.import_top(name)
            else:
                continue
            if spec is not None:
                return spec
        return None


class Importer:
    """Base class of the importers: subclasses define get_code."""

    def import_top(self, name):
        """The spec of a top-level module, or None."""
        return self._import_one(None, name, name)

    def _import_one(self, parent, modname, fqname):
        result = self.get_code(parent, modname, fqname)
        if result is None:
            return None
        return self._make_spec(fqname, result)

    def get_code(self, parent, modname, fqname):
        """None, or (ispkg, code object or module, values); see the module
        documentation."""
        raise RuntimeError("get_code not implemented")

    def _make_spec(self, fqname, result):
        ispkg, code, values = result
        spec = _ModuleSpec(fqname, _ResultLoader(self, result), origin=values.get("__file__"),
                           is_package=bool(ispkg))
        if ispkg:
            spec.submodule_search_locations = list(values.get("__path__", []))
        return spec

    def _process_result(self, result, fqname, module):
        """Fills the module that importlib made (or the module that get_code
        loaded) and runs its code. importlib has entered it in sys.modules."""
        ispkg, code, values = result
        module.__importer__ = self
        module.__ispkg__ = ispkg
        module.__dict__.update(values)
        if not isinstance(code, _ModuleType):
            exec(code, module.__dict__)
        # Whatever the module's code left in sys.modules is the import's result.
        return sys.modules.get(fqname, module)


class _ResultLoader:
    """The loader of a spec made from a get_code result."""

    def __init__(self, importer, result):
        self.importer = importer
        self.result = result

    def create_module(self, spec):
        code = self.result[1]
        if isinstance(code, _ModuleType):
            return code
        return None  # importlib's default: a fresh module

    def exec_module(self, module):
        self.importer._process_result(self.result, module.__spec__.name, module)


class BuiltinImporter(Importer):
    """Modules built into the interpreter, and frozen modules (with the
    submodules of frozen packages)."""

    def get_code(self, parent, modname, fqname):
        if parent is None and _imp.is_builtin(fqname):
            spec = _frozen_importlib.BuiltinImporter.find_spec(fqname)
            module = _imp.create_builtin(spec)
            _imp.exec_builtin(module)
            return 0, module, {}
        if _imp.is_frozen(fqname):
            ispkg = _imp.is_frozen_package(fqname)
            values = {"__path__": []} if ispkg else {}
            return int(ispkg), _imp.get_frozen_object(fqname), values
        return None


def load_extension(fqname, path):
    """Loads a native extension module file; the module is ready to use."""
    spec = _ModuleSpec(fqname, _ExtensionFileLoader(fqname, path), origin=path)
    module = _imp.create_dynamic(spec)
    _imp.exec_dynamic(module)
    return module


def unmarshal_compiled(data, name):
    """The code object of a compiled-module entry: an 8-byte header (the
    interpreter's magic number, a time stamp), then marshal data."""
    if data[:4] != _MAGIC_NUMBER:
        raise ImportError("bad magic number in %r" % name, name=name)
    return marshal.loads(memoryview(data)[8:])


class _FilesystemImporter(Importer):
    """Modules and packages in directories. A directory D with an item N:
    if D/N is a directory it is a package only with an __init__ file, and
    nothing else named N is tried; otherwise the first existing D/N+suffix in
    suffix order (native extensions, then ".py") is the module.

    Each directory's listing is kept while the directory's modification time
    stays the same, so a miss costs one stat of the directory instead of one
    per suffix; invalidate_caches() drops the listings."""

    def __init__(self, suffixes):
        self.suffixes = list(suffixes)
        self._listings = {}

    def invalidate_caches(self):
        self._listings.clear()

    def import_from_dir(self, dir, fqname):
        result = self._import_pathname(dir, fqname, fqname)
        if result is None:
            return None
        return self._make_spec(fqname, result)

    def get_code(self, parent, modname, fqname):
        # Submodules of a package come from its own directory only.
        pkgdir = getattr(parent, "__pkgdir__", None)
        if pkgdir is None:
            return None
        return self._import_pathname(pkgdir, modname, fqname)

    def _entries(self, directory):
        """The names in a directory (empty when it cannot be read)."""
        where = directory or "."
        try:
            mtime = posix.stat(where).st_mtime_ns
        except OSError:
            return frozenset()
        cached = self._listings.get(where)
        if cached is not None and cached[0] == mtime:
            return cached[1]
        try:
            names = frozenset(posix.listdir(where))
        except OSError:
            names = frozenset()
        self._listings[where] = (mtime, names)
        return names

    def _import_pathname(self, directory, name, fqname):
        names = self._entries(directory)
        if not names:
            return None
        if name in names:
            pathname = _path_join(directory, name)
            if _path_isdir(pathname):
                result = self._import_pathname(pathname, "__init__", fqname)
                if result is None:
                    return None
                values = dict(result[2])
                values["__pkgdir__"] = pathname
                values["__path__"] = [pathname]
                return 1, result[1], values
        for suffix in self.suffixes:
            if name + suffix not in names:
                continue
            filename = _path_join(directory, name + suffix)
            try:
                status = posix.stat(filename)
            except OSError:
                continue  # gone since the directory was listed
            if suffix == ".py":
                return 0, self._source_code(filename, status), {"__file__": filename}
            return 0, load_extension(fqname, filename), {"__file__": filename}
        return None

    def _source_code(self, filename, status):
        """The code of a source file: from its compiled copy in __pycache__
        when that copy carries this interpreter's magic number and the
        source's time stamp and size, else compiled afresh (and the copy
        rewritten when allowed)."""
        cached = _frozen_importlib_external.cache_from_source(filename)
        mtime = int(status.st_mtime) & 0xFFFFFFFF
        size = status.st_size & 0xFFFFFFFF
        try:
            with open(cached, "rb") as cached_file:
                data = cached_file.read()
        except OSError:
            data = None
        if (data is not None and len(data) >= 16 and data[:4] == _MAGIC_NUMBER
                and int.from_bytes(data[4:8], "little") == 0
                and int.from_bytes(data[8:12], "little") == mtime
                and int.from_bytes(data[12:16], "little") == size):
            try:
                return marshal.loads(memoryview(data)[16:])
            except (ValueError, EOFError, TypeError):
                pass  # a damaged copy: compile the source instead
        with open(filename, "rb") as source_file:
            source = source_file.read()
        code = compile(source, filename, "exec", dont_inherit=True)
        if not sys.dont_write_bytecode:
            self._write_compiled(cached, code, mtime, size)
        return code

    @staticmethod
    def _write_compiled(cached, code, mtime, size):
        import os  # only here: most starts write nothing

        data = (_MAGIC_NUMBER + (0).to_bytes(4, "little") + mtime.to_bytes(4, "little")
                + size.to_bytes(4, "little") + marshal.dumps(code))
        temporary = "%s.%d.tmp" % (cached, os.getpid())
        try:
            os.makedirs(os.path.dirname(cached), exist_ok=True)
            with open(temporary, "wb") as cached_file:
                cached_file.write(data)
            os.replace(temporary, cached)
        except OSError:
            # A directory that cannot be written to only costs speed.
            try:
                os.unlink(temporary)
            except OSError:
                pass
