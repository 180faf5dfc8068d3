"""Every source file includes, and every CMake target links, only what its
layer may use.

The rules are read from the layer table in README.md (its "### Layers"
section): one row per folder, whose "may use" cell names the folders
(`model/`) and outside libraries (OpenGL, wxWidgets, Python, zlib, libpng,
giflib, libwebp) that the folder's code may include and its targets link. A folder
may always use its own files and targets. What the cell names after
"links" (`links `format/``) its targets may link but its code not include:
a shared library that bundles the objects of a layer above.

Link dependencies are read from the folder's CMakeLists.txt: the project
targets and outside libraries named in target_link_libraries() and the
$<TARGET_OBJECTS:...> that add_library() and target_sources() bundle,
generator expressions included.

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
# Outside libraries, by the CMake name they are linked by. The interpreter's
# static library needs expat; X11 and EGL come with the off-screen context.
EXTERNAL_LINKS = {
    "OpenGL": ("OpenGL::", "X11::"),
    "wxWidgets": ("qorl_wx", "${wxWidgets_LIBRARIES}"),
    "Python": ("Python3::", "pybind11::", "${QORL_PYTHON_STATIC_LIBRARY}", "EXPAT::"),
    "zlib": ("ZLIB::",),
    "libpng": ("PNG::",),
    "giflib": ("GIF::",),
    "libwebp": ("PkgConfig::WEBP",),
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
        uses = cells[3].split("links", 1)[0]
        allowed = set(re.findall(r"`([a-z_]+)/`", uses))
        allowed.update(name for name in EXTERNAL_PREFIXES if re.search(r"\b%s\b" % name, uses))
        rows[folder.group(1)] = allowed
    return rows


def read_link_table(readme_text):
    """{folder: set of folders and libraries its targets may link}."""
    rows = read_layer_table(readme_text)
    section = readme_text.split("### Layers", 1)[1]
    for line in section.splitlines():
        cells = [c.strip() for c in line.strip().strip("|").split("|")]
        if len(cells) >= 4 and cells[0].isdigit() and "links" in cells[3]:
            folder = re.fullmatch(r"`([a-z_]+)/`", cells[1]).group(1)
            rows[folder] = rows[folder] | set(re.findall(r"`([a-z_]+)/`", cells[3].split("links", 1)[1]))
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


CMAKE_CALL = re.compile(r"\b(add_library|add_executable|target_link_libraries|target_sources)\s*\(([^()]*(?:\([^()]*\)[^()]*)*)\)",
                        re.IGNORECASE)
CMAKE_TOKEN = re.compile(r"\$\{[^}]+\}|[A-Za-z0-9_:.+-]+")


def cmake_calls(text):
    """(command, [tokens]) for each target definition and link of a CMakeLists text."""
    text = re.sub(r"#[^\n]*", "", text)
    return [(command.lower(), [t.strip(":") for t in CMAKE_TOKEN.findall(body)])
            for command, body in CMAKE_CALL.findall(text)]


def link_violations(source_dir, table):
    """(target, what it links, what that names) for each link against the table."""
    owner = {}
    calls = {}
    for folder in table:
        path = os.path.join(source_dir, folder, "CMakeLists.txt")
        if not os.path.exists(path):
            continue
        with open(path, encoding="utf-8") as f:
            calls[folder] = cmake_calls(f.read())
        for command, tokens in calls[folder]:
            if command in ("add_library", "add_executable") and tokens:
                owner[tokens[0]] = folder
    found = []
    for folder, folder_calls in calls.items():
        for command, tokens in folder_calls:
            if not tokens:
                continue
            target, names = tokens[0], tokens[1:]
            if command in ("add_library", "target_sources"):
                # Only the objects of other targets that it bundles.
                names = [n.split(":", 1)[1] for n in tokens if n.startswith("TARGET_OBJECTS:")]
            for name in names:
                layer = None
                if name in owner:
                    if owner[name] != folder:
                        layer = owner[name]
                else:
                    layer = next((library for library, prefixes in EXTERNAL_LINKS.items()
                                  if name.startswith(prefixes)), None)
                    if layer is None and "::" in name:
                        layer = name  # an outside library the table does not know
                if layer and layer not in table.get(owner.get(target, folder), set()):
                    found.append((target, name, layer if layer in EXTERNAL_LINKS or "::" in layer else layer + "/"))
    return found


class LayerTableTest(unittest.TestCase):
    def test_the_table_is_read_as_written(self):
        table = read_layer_table("""### Layers
| order | folder | libraries | may use |
|---|---|---|---|
| 1 | `model/` | `qorl_model` | nothing |
| 2 | `render/` | `qorl_drawing` | `model/`, OpenGL |
| 3 | `editor/` | `qorl_editor` | `model/`, `render/`, wxWidgets, OpenGL |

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


    def test_the_links_column_allows_links_only(self):
        readme = """### Layers
| order | folder | libraries | may use |
|---|---|---|---|
| 1 | `model/` | `qorl_model` | nothing |
| 2 | `format/` | `qorl_format` | `model/` |
| 3 | `render/` | `qorl_core` | `model/`, OpenGL; links `format/` (bundled) |
"""
        self.assertEqual(read_layer_table(readme)["render"], {"model", "OpenGL"})
        self.assertEqual(read_link_table(readme)["render"], {"model", "format", "OpenGL"})

    def test_a_link_against_the_table_is_found(self):
        import tempfile
        lists = {
            "model": "add_library(m STATIC a.cpp)\n# target_link_libraries(m PUBLIC d) is a comment\n",
            "render": "add_library(d STATIC a.cpp)\n"
                      "target_link_libraries(d PUBLIC m OpenGL::GL\n  $<$<BOOL:x>:w> PRIVATE Foo::Bar)\n"
                      "add_library(s SHARED $<TARGET_OBJECTS:m> $<TARGET_OBJECTS:p>)\n",
            "python": "add_library(p STATIC a.cpp)\ntarget_link_libraries(p PUBLIC d pybind11::pybind11)\n"
                      "add_library(w STATIC a.cpp)\n",
        }
        with tempfile.TemporaryDirectory() as tmp:
            for folder, text in lists.items():
                os.makedirs(os.path.join(tmp, folder))
                with open(os.path.join(tmp, folder, "CMakeLists.txt"), "w") as f:
                    f.write(text)
            table = {"model": set(), "render": {"model", "OpenGL"}, "python": {"model", "render", "Python"}}
            self.assertEqual(sorted(link_violations(tmp, table)),
                             [("d", "Foo::Bar", "Foo::Bar"), ("d", "w", "python/"), ("s", "p", "python/")])


class ProjectLayersTest(unittest.TestCase):
    def test_every_source_file_keeps_its_layer(self):
        source_dir = SOURCE_DIR
        with open(os.path.join(source_dir, "README.md"), encoding="utf-8") as f:
            table = read_layer_table(f.read())
        for folder in table:
            self.assertTrue(os.path.isdir(os.path.join(source_dir, folder)), folder + "/ is in the table")
        found = violations(source_dir, table)
        self.assertEqual(found, [], "\n".join("%s includes %s (%s)" % v for v in found))

    def test_every_target_links_within_its_layer(self):
        with open(os.path.join(SOURCE_DIR, "README.md"), encoding="utf-8") as f:
            table = read_link_table(f.read())
        found = link_violations(SOURCE_DIR, table)
        self.assertEqual(found, [], "\n".join("%s links %s (%s)" % v for v in found))


if __name__ == "__main__":
    SOURCE_DIR = os.path.abspath(sys.argv.pop(1))
    unittest.main()
