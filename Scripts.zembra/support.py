"""Bootstrap script: installs the archive import hook.

The launcher runs this text in the "__main__" namespace before the entry
script, with `imputil` and the built-in `get_code` bound there, sys.path the
one-item list of the launcher's directory and sys.prefix that directory. From
the end of this script on, a top-level import looks at the built-in and
frozen modules, then in the archive (extension table, compiled module,
package), then in each directory of sys.path; the items of sys.importers and
sys.path are read afresh at every import.

Only the names _ModuleType and _extensions_mapping stay in "__main__": the
archive importer reads both there at every import. What else the importers
need is bound as default argument values when the classes are defined.
"""

import sys

sys.importers = []

# (suffix, mode, kind) of the archive's compiled modules: the launcher's own
# choice, ".pyo" when the interpreter optimises.
_pyc_suffix = (".pyo" if sys.flags.optimize else ".pyc", "rb", 2)

_stringtypes = (str,)


class _MyImportManager(imputil.ImportManager):
    def _import_top_module(self, name, sys=sys, _stringtypes=_stringtypes):
        for item in sys.importers + sys.path:
            if isinstance(item, _stringtypes):
                spec = self.fs_imp.import_from_dir(item, name)
            elif hasattr(item, "import_top"):
                spec = item.import_top(name)
            else:
                continue  # neither a directory nor an importer (bytes, say)
            if spec is not None:
                return spec
        return None


_ModuleType = type(sys)


class _MyImporter(imputil.Importer):
    def get_code(self, parent, modname, fqname, get_code=get_code, _pyc_suffix=_pyc_suffix, sys=sys,
                 load_extension=imputil.load_extension, unmarshal=imputil.unmarshal_compiled):
        row = _extensions_mapping.get(fqname)
        if row is not None:
            filename, (suffix, mode, kind) = row
            path = sys.prefix + "/" + filename
            # A missing file ends the import with the OSError of the open.
            open(path, mode).close()
            return 0, load_extension(fqname, path), {"__file__": path}
        n = fqname.replace(".", "\\")
        try:
            data = get_code(n + _pyc_suffix[0])
        except KeyError:
            pass
        else:
            return 0, unmarshal(data, n + _pyc_suffix[0]), {"__file__": "<%s from archive>" % n}
        entry = n + "\\__init__" + _pyc_suffix[0]
        try:
            data = get_code(entry)
        except KeyError:
            return None
        return 1, unmarshal(data, entry), {"__file__": "<package %s from archive>" % entry,
                                           "__path__": sys.path[:1]}


_MyImportManager().install()
sys.importers.append(imputil.BuiltinImporter())
sys.importers.append(_MyImporter())

# The interpreter loaded its start-up codecs from the launcher's frozen table
# before this hook existed. They count as archive modules from here on, so
# every other codec of the package comes from the archive too.
_module_name = None
for _module_name in [name for name in sys.modules if name.split(".")[0] == "encodings"]:
    sys.modules[_module_name].__importer__ = sys.importers[-1]
    sys.modules[_module_name].__ispkg__ = int(_module_name == "encodings")
if "encodings" in sys.modules:
    sys.modules["encodings"].__path__ = sys.path[:1]

del imputil, get_code, sys, _MyImportManager, _MyImporter, _pyc_suffix, _stringtypes
del _module_name

# Native extension modules shipped beside the executable: dotted name ->
# (file name, (suffix, mode, kind)); each file lies in sys.prefix.
_extensions_mapping = {}  # rows written by the packer
