"""Every source file includes only what its layer may use.

The rules are read from the layer table in README.md (its "### Layers"
section): one row per folder, whose "may use" cell names the folders
(`model/`) and outside libraries (OpenGL, wxWidgets, Python, zlib, libpng,
giflib, libwebp) that the folder's code may include. A folder may always include its own files.

    test_layer_includes.py SOURCE_DIR
"""

import os
import re
import sys
import unittest

# Outside libraries, by the first part of the path they are included by.
EXTERNAL_PREFIXES = {
    "OpenGL": ("GL/", "EGL/", "X11/"),
    "wxWidgets": ("wx/",),
    "Python": ("Python.h", "marshal.h", "pybind11/"),
    "zlib": ("zlib.h",),
    "libpng": ("png.h",),
    "giflib": ("gif_lib.h",),
    "libwebp": ("webp/",),
}
SOURCE_SUFFIXES = (".cpp", ".h", ".c", ".in")
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]', re.MULTILINE)


def read_layer_table(readme_text):
    """{folder: set of allowed folders and library names}, in table order."""
    section = readme_text.split("### Layers", 1)[1]
    rows = {}
    for line in section.splitlines():
        cells = [c.strip() for c in line.strip().strip("|").split("|")]
        if len(cells) < 4 or not cells[0].isdigit():
            if rows and not line.startswith("|"):
                break
            continue
        folder = re.fullmatch(r"`([a-z_]+)/`", cells[1])
        if not folder:
            raise ValueError("layer row without a folder: " + line)
        allowed = set(re.findall(r"`([a-z_]+)/`", cells[3]))
        allowed.update(name for name in EXTERNAL_PREFIXES if re.search(r"\b%s\b" % name, cells[3]))
        rows[folder.group(1)] = allowed
    return rows


def violations(source_dir, table):
    """(file, included path, what it names) for each include against the table."""
    found = []
    for folder, allowed in table.items():
        root = os.path.join(source_dir, folder)
        for dirpath, _dirs, files in os.walk(root):
            for name in sorted(files):
                if not name.endswith(SOURCE_SUFFIXES):
                    continue
                path = os.path.join(dirpath, name)
                with open(path, encoding="utf-8") as f:
                    text = f.read()
                for kind, included in INCLUDE.findall(text):
                    target = None
                    if kind == '"' and "/" in included:
                        top = included.split("/", 1)[0]
                        if top in table and top != folder and top not in allowed:
                            target = top + "/"
                    else:
                        for library, prefixes in EXTERNAL_PREFIXES.items():
                            if included.startswith(prefixes) and library not in allowed:
                                target = library
                    if target:
                        found.append((os.path.relpath(path, source_dir), included, target))
    return found


class LayerTableTest(unittest.TestCase):
    def test_the_table_is_read_as_written(self):
        table = read_layer_table("""### Layers
| order | folder | libraries | may use |
|---|---|---|---|
| 1 | `model/` | `qorl_model` | nothing |
| 2 | `render/` | `qorl_drawing` | `model/`, OpenGL |
| 3 | `editor/` | `qorl_ui` | `model/`, `render/`, wxWidgets, OpenGL |

Text after the table.
""")
        self.assertEqual(table, {"model": set(), "render": {"model", "OpenGL"},
                                 "editor": {"model", "render", "wxWidgets", "OpenGL"}})

    def test_an_include_against_the_table_is_found(self):
        import tempfile
        with tempfile.TemporaryDirectory() as tmp:
            for folder, text in {"model": '#include "render/drawing.h"\n#include <wx/image.h>\n',
                                 "render": '#include "model/sprite.h"\n#include <GL/gl.h>\n'}.items():
                os.makedirs(os.path.join(tmp, folder))
                with open(os.path.join(tmp, folder, "a.cpp"), "w") as f:
                    f.write(text)
            table = {"model": set(), "render": {"model", "OpenGL"}}
            self.assertEqual(sorted(violations(tmp, table)),
                             [("model/a.cpp", "render/drawing.h", "render/"),
                              ("model/a.cpp", "wx/image.h", "wxWidgets")])


class ProjectLayersTest(unittest.TestCase):
    def test_every_source_file_keeps_its_layer(self):
        source_dir = SOURCE_DIR
        with open(os.path.join(source_dir, "README.md"), encoding="utf-8") as f:
            table = read_layer_table(f.read())
        for folder in table:
            self.assertTrue(os.path.isdir(os.path.join(source_dir, folder)), folder + "/ is in the table")
        found = violations(source_dir, table)
        self.assertEqual(found, [], "\n".join("%s includes %s (%s)" % v for v in found))


if __name__ == "__main__":
    SOURCE_DIR = os.path.abspath(sys.argv.pop(1))
    unittest.main()
