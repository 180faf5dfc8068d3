"""The install and the Debian package: `cmake --install` of the build into a
temporary prefix, then the installed programs run from elsewhere (the
editor opens a document the way the desktop entry starts it, mapping nothing
from the build or source tree); the desktop entry, type and thumbnailer
entry are valid and work; `cpack` builds a package holding the same files
with the library dependencies filled in."""
import ast
import configparser
import os
import shlex
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "support"))
from editor_run import BUILD_DIR, MAIN_TITLE, SOURCE_DIR, wait_for  # noqa: E402

SAMPLE = os.path.join(SOURCE_DIR, "examples", "sample.sprite")
ICON_SIZES = (16, 24, 32, 48, 64, 128, 256)
MIME_TYPE = "application/x-qorl-sprite"
# Native standard-library modules for a terminal or a system service, left
# out with the packages only they need; and some that plugins may use.
LEFT_OUT_MODULES = ("_curses", "_curses_panel", "readline", "nis", "_dbm")
LEFT_OUT_PACKAGES = ("libncursesw6", "libtinfo6", "libreadline8", "libnsl2", "libgdbm6", "libdb5.3")
KEPT_MODULES = ("_sqlite3", "_ssl", "_json", "_hashlib", "_ctypes")
STUBS = ("qorl.pyi", "sprite.pyi", "qorlimage.pyi")


def beside_names():
    with open(os.path.join(BUILD_DIR, "qorl.beside")) as listing:
        return listing.read().split()


def png_size(path):
    with open(path, "rb") as picture:
        head = picture.read(24)
    if head[:8] != b"\x89PNG\r\n\x1a\n":
        raise AssertionError("%s is not a PNG file" % path)
    return struct.unpack(">II", head[16:24])


def elf_files(root):
    """Every ELF file under root (links not followed)."""
    for folder, _, names in os.walk(root):
        for name in names:
            path = os.path.join(folder, name)
            if os.path.isfile(path) and not os.path.islink(path):
                with open(path, "rb") as f:
                    if f.read(4) == b"\x7fELF":
                        yield path


def search_paths(path):
    """The RPATH and RUNPATH entries of an ELF file, as readelf -d shows them."""
    result = subprocess.run(["readelf", "-d", "-W", path], capture_output=True, text=True, check=True)
    found = []
    for line in result.stdout.splitlines():
        if "(RPATH)" in line or "(RUNPATH)" in line:
            kind = "RPATH" if "(RPATH)" in line else "RUNPATH"
            found.append((kind, line.split("[", 1)[1].rsplit("]", 1)[0]))
    return found


def desktop_command(exec_line, program_dir, **codes):
    """The command a desktop starts for an Exec line: field codes replaced
    (%f by one file, ...), the program looked up in `program_dir`."""
    words = []
    for word in shlex.split(exec_line):
        if word.startswith("%") and len(word) == 2:
            words.append(codes[word[1]])
        else:
            words.append(word)
    words[0] = os.path.join(program_dir, words[0])
    return words


class Installed(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.prefix = tempfile.mkdtemp(prefix="qorl-install-")
        result = subprocess.run(["cmake", "--install", BUILD_DIR, "--prefix", cls.prefix],
                                capture_output=True, text=True)
        if result.returncode != 0:
            shutil.rmtree(cls.prefix, True)
            raise AssertionError("cmake --install failed:\n" + result.stdout + result.stderr)
        cls.private = os.path.join(cls.prefix, "lib", "qorl")
        cls.bin = os.path.join(cls.prefix, "bin")

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.prefix, True)

    def setUp(self):
        self.elsewhere = tempfile.mkdtemp(prefix="qorl-elsewhere-")
        self.addCleanup(shutil.rmtree, self.elsewhere, True)

    def run_installed(self, args, **kwargs):
        return subprocess.run(args, capture_output=True, text=True, timeout=60, cwd=self.elsewhere, **kwargs)

    def test_files_land_in_the_private_directory_and_the_desktop_folders(self):
        self.assertTrue(beside_names(), "the packer listed nothing beside build/qorl")
        for name in ["qorl", "qorl-sprite", "qorl-sprite-pictures.so"] + beside_names():
            self.assertTrue(os.path.isfile(os.path.join(self.private, name)), name)
        with open(os.path.join(BUILD_DIR, "qorl"), "rb") as built, \
                open(os.path.join(self.private, "qorl"), "rb") as installed:
            self.assertTrue(built.read() == installed.read(), "the installed editor differs from build/qorl")
        bundled = os.path.join(BUILD_DIR, "plugins")
        for folder, _, names in os.walk(bundled):
            for name in names:
                if not name.endswith(".pyc"):
                    relative = os.path.relpath(os.path.join(folder, name), bundled)
                    self.assertTrue(os.path.isfile(os.path.join(self.private, "plugins", relative)), relative)
        modules = {name.split(".")[0] for name in os.listdir(self.private)}
        self.assertEqual(modules & set(LEFT_OUT_MODULES), set())
        self.assertEqual(set(KEPT_MODULES) - modules, set())
        for stub in STUBS:
            self.assertTrue(os.path.isfile(os.path.join(self.private, "stubs", stub)), stub)
        for program in ("qorl", "qorl-sprite"):
            link = os.path.join(self.bin, program)
            self.assertEqual(os.readlink(link), "../lib/qorl/" + program)
            self.assertTrue(os.access(link, os.X_OK), program)
        share = os.path.join(self.prefix, "share")
        for path in ("applications/qorl.desktop", "mime/packages/qorl.xml", "thumbnailers/qorl.thumbnailer"):
            self.assertTrue(os.path.isfile(os.path.join(share, path)), path)
        for size in ICON_SIZES:
            icon = os.path.join(share, "icons", "hicolor", "%dx%d" % (size, size), "apps", "qorl.png")
            self.assertEqual(png_size(icon), (size, size))

    def test_installed_programs_and_modules_search_only_beside_themselves(self):
        """No installed ELF file looks for libraries in the build tree (or
        anywhere but its own folder): a search path into a directory that
        someone else can make would let them choose the code the editor
        loads."""
        files = list(elf_files(self.prefix))
        names = {os.path.basename(path) for path in files}
        for module in ("sprite", "_decode", "qorlapp", "qorlimage"):
            self.assertTrue([n for n in names if n.split(".")[0] == module], module)
        for path in files:
            for kind, value in search_paths(path):
                self.assertEqual((kind, value), ("RUNPATH", "$ORIGIN"), os.path.relpath(path, self.prefix))

    def test_desktop_entry_and_type_are_valid_and_name_each_other(self):
        entry = os.path.join(self.prefix, "share", "applications", "qorl.desktop")
        result = subprocess.run(["desktop-file-validate", entry], capture_output=True, text=True)
        self.assertEqual((result.returncode, result.stdout + result.stderr), (0, ""))
        desktop = configparser.ConfigParser(interpolation=None)
        desktop.optionxform = str
        desktop.read(entry)
        self.assertIn(MIME_TYPE, desktop["Desktop Entry"]["MimeType"].split(";"))
        self.assertEqual(desktop["Desktop Entry"]["Icon"], "qorl")

        types = os.path.join(self.prefix, "share", "mime", "packages", "qorl.xml")
        result = subprocess.run(["xmllint", "--noout", types], capture_output=True, text=True)
        self.assertEqual((result.returncode, result.stderr), (0, ""))
        # The desktop's own tool compiles it: *.sprite maps to the type.
        database = os.path.join(self.elsewhere, "mime")
        os.makedirs(os.path.join(database, "packages"))
        shutil.copy(types, os.path.join(database, "packages"))
        environment = dict(os.environ, XDG_DATA_HOME=self.elsewhere)  # else it warns of a folder it won't search
        result = subprocess.run(["update-mime-database", database], capture_output=True, text=True, env=environment)
        self.assertEqual((result.returncode, result.stderr), (0, ""))
        with open(os.path.join(database, "globs2")) as globs:
            rules = [line.split(":", 1)[1] for line in globs.read().splitlines() if not line.startswith("#")]
        self.assertIn("%s:*.sprite" % MIME_TYPE, rules)

    def test_thumbnailer_entry_makes_a_thumbnail_of_the_example(self):
        entry = configparser.ConfigParser(interpolation=None)
        entry.read(os.path.join(self.prefix, "share", "thumbnailers", "qorl.thumbnailer"))
        self.assertIn(MIME_TYPE, entry["Thumbnailer Entry"]["MimeType"].split(";"))
        output = os.path.join(self.elsewhere, "thumb.png")
        command = desktop_command(entry["Thumbnailer Entry"]["Exec"], self.bin, i=SAMPLE, o=output, s="128")
        for environment in (dict(os.environ), {k: v for k, v in os.environ.items() if k != "DISPLAY"}):
            with self.subTest(display=environment.get("DISPLAY")):
                result = self.run_installed(command, env=environment)
                self.assertEqual((result.returncode, result.stderr), (0, ""))
                self.assertEqual(png_size(output), (128, 128))
                os.unlink(output)

    def test_installed_programs_answer_from_another_directory(self):
        version = os.environ.get("QORL_VERSION", "")
        for program in ("qorl", "qorl-sprite"):
            result = self.run_installed([os.path.join(self.bin, program), "--version"])
            self.assertEqual((result.returncode, result.stdout), (0, "%s %s\n" % (program, version)))
        result = self.run_installed([os.path.join(self.bin, "qorl-sprite"), "info", SAMPLE])
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn("animations: 2\n", result.stdout)

    def add_bundled_probe_plugin(self):
        """A tool plugin among the installed bundled ones that prints the
        editor's tool plugins and its own file once the editor runs."""
        folder = os.path.join(self.private, "plugins", "installed_probe")
        os.makedirs(folder)
        self.addCleanup(shutil.rmtree, folder, True)
        with open(os.path.join(folder, "installed_probe.py"), "w") as plugin:
            plugin.write(
                "import qorl\n"
                "name = 'Installed probe'\n"
                "type = 'tool'\n"
                "doc = 'Reports where the editor found it.'\n"
                "def execute(window, repeated=0):\n"
                "    pass\n"
                "def report():\n"
                "    window = qorl.main_window()\n"
                "    listed = [plugin.__file__ for kind in (window.importplugins, window.exportplugins,\n"
                "                                           window.toolplugins) for plugin in kind]\n"
                "    print({'listed': listed, 'file': __file__}, flush=True)\n"
                "qorl.call_after(report)\n")
        return os.path.join(folder, "installed_probe.py")

    @unittest.skipUnless(os.environ.get("DISPLAY"), "needs a display")
    def test_editor_started_as_the_desktop_does_opens_the_document(self):
        import x11_windows
        display = x11_windows.Display()
        self.addCleanup(display.close)
        document = os.path.join(self.elsewhere, "walk.sprite")
        shutil.copy(SAMPLE, document)
        desktop = configparser.ConfigParser(interpolation=None)
        desktop.read(os.path.join(self.prefix, "share", "applications", "qorl.desktop"))
        command = desktop_command(desktop["Desktop Entry"]["Exec"], self.bin, f=document)
        probe = self.add_bundled_probe_plugin()
        # The user's cache (recovery copies, the GL driver's shader cache)
        # lies outside the build tree, as it would on a desktop.
        env = dict(os.environ, XDG_CACHE_HOME=os.path.join(self.elsewhere, "cache"),
                   XDG_DATA_HOME=os.path.join(self.elsewhere, "data"))
        # A plugin of the user's own, where the documentation says to put it.
        user_plugin = os.path.join(self.elsewhere, "data", "qorl", "plugins", "user_tool", "user_tool.py")
        os.makedirs(os.path.dirname(user_plugin))
        with open(user_plugin, "w") as plugin:
            plugin.write("name = 'User tool'\ntype = 'tool'\ndef execute(window, repeated=0):\n    pass\n")
        process = subprocess.Popen(command, cwd=self.elsewhere, env=env, stdout=subprocess.PIPE,
                                   stderr=subprocess.PIPE)
        self.addCleanup(lambda: process.poll() is None and process.kill())
        view = wait_for(lambda: display.windows_named("Display"), 60)
        self.assertTrue(view, "the display window never appeared")
        self.assertTrue(wait_for(lambda: len(display.colours(view[0])) > 50, 30), "the document was never drawn")
        # The editor's icon on every window, as installed.
        for title in (MAIN_TITLE, "Display", "Image list"):
            windows = wait_for(lambda: display.windows_named(title), 30)
            self.assertTrue(windows, title)
            sizes = wait_for(lambda: [s for w in display.windows_named(title) for s in display.icon_sizes(w)], 30)
            self.assertIn((16, 16), sizes or [], title)
        # Everything the running editor has mapped comes from the install
        # or the system, never from the trees it was built from.
        with open("/proc/%d/maps" % process.pid) as maps:
            files = {line.split(None, 5)[5].strip() for line in maps if len(line.split(None, 5)) == 6}
        self.assertIn(os.path.realpath(os.path.join(self.private, "qorl")), files)
        for tree in (BUILD_DIR, SOURCE_DIR):
            tree = os.path.realpath(tree)
            self.assertEqual([f for f in files if f.startswith(tree + os.sep)], [])
        for window in display.windows_named(MAIN_TITLE):
            display.request_close(window)
        out, err = process.communicate(timeout=30)
        self.assertEqual((process.returncode, err.decode(errors="replace")), (0, ""))
        # The bundled plugins beside the installed editor are found and
        # listed: the build's own and the probe, each from the install; and
        # so is the user's own plugin.
        report = ast.literal_eval(out.decode().strip().splitlines()[-1])
        self.assertEqual(os.path.realpath(report["file"]), os.path.realpath(probe))
        listed = {os.path.relpath(os.path.realpath(path), os.path.realpath(self.private)) for path in report["listed"]}
        bundled = os.path.join(BUILD_DIR, "plugins")
        expected = {os.path.join("plugins", "installed_probe", "installed_probe.py")}
        for name in (os.listdir(bundled) if os.path.isdir(bundled) else ()):
            if os.path.isfile(os.path.join(bundled, name, name + ".py")):
                expected.add(os.path.join("plugins", name, name + ".py"))
        self.assertEqual(expected - listed, set())
        self.assertIn(os.path.realpath(user_plugin), {os.path.realpath(path) for path in report["listed"]})


class DebianPackage(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.mkdtemp(prefix="qorl-deb-")
        result = subprocess.run(["cpack", "-G", "DEB", "--config", os.path.join(BUILD_DIR, "CPackConfig.cmake"),
                                 "-B", cls.work], capture_output=True, text=True)
        debs = [name for name in os.listdir(cls.work) if name.endswith(".deb")]
        if result.returncode != 0 or len(debs) != 1:
            shutil.rmtree(cls.work, True)
            raise AssertionError("cpack failed:\n" + result.stdout + result.stderr)
        cls.deb = os.path.join(cls.work, debs[0])

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.work, True)

    def dpkg_deb(self, *args):
        result = subprocess.run(["dpkg-deb"] + list(args) + [self.deb], capture_output=True, text=True)
        self.assertEqual(result.returncode, 0, result.stderr)
        return result.stdout

    def test_control_names_the_package_and_its_library_dependencies(self):
        control = {}
        for line in self.dpkg_deb("--field").splitlines():
            if ":" in line and not line.startswith(" "):
                key, value = line.split(":", 1)
                control[key] = value.strip()
        self.assertEqual(control["Package"], "qorl")
        self.assertEqual(control["Version"], os.environ.get("QORL_VERSION", ""))
        self.assertEqual(control["Section"], "graphics")
        depends = {item.split()[0] for item in control["Depends"].replace("|", ",").split(",")}
        for package in ("libc6", "libwxgtk3.2-1", "libwxgtk-gl3.2-1", "libgl1", "libglu1-mesa",
                        "libegl1", "zlib1g", "libx11-6", "libgif7"):
            self.assertIn(package, depends)
        self.assertEqual(depends & set(LEFT_OUT_PACKAGES), set())
        for package in ("libsqlite3-0", "libssl3"):
            self.assertIn(package, depends)
        # The launcher carries the interpreter, linked statically.
        self.assertNotIn("libpython3.11", depends)
        self.assertIn("libgl1-mesa-dri", control["Recommends"])
        self.assertIn("qorl", self.dpkg_deb("--info"))

    def test_lintian_finds_no_error(self):
        """Debian's own checker. Rules that cannot apply are overridden in
        the package, each with its reason (tools/packaging/lintian-overrides)."""
        result = subprocess.run(["lintian", "--fail-on", "error", "--tag-display-limit", "0", self.deb],
                                capture_output=True, text=True, timeout=900)
        errors = [line for line in result.stdout.splitlines() if line.startswith("E:")]
        self.assertEqual((result.returncode, errors), (0, []), result.stdout + result.stderr)

    def test_contents_are_the_install_with_the_editor_unstripped(self):
        listing = {}
        for line in self.dpkg_deb("--contents").splitlines():
            path = line.split(None, 5)[5]
            target = None
            if " -> " in path:
                path, target = path.split(" -> ")
            listing[path.rstrip("/")] = target
        expected = ["./usr/lib/qorl/qorl", "./usr/lib/qorl/qorl-sprite", "./usr/lib/qorl/qorl-sprite-pictures.so",
                    "./usr/share/applications/qorl.desktop", "./usr/share/mime/packages/qorl.xml",
                    "./usr/share/thumbnailers/qorl.thumbnailer"]
        expected += ["./usr/lib/qorl/" + name for name in beside_names()]
        expected += ["./usr/lib/qorl/stubs/" + name for name in STUBS]
        expected += ["./usr/share/doc/qorl/copyright", "./usr/share/doc/qorl/changelog.gz",
                     "./usr/share/lintian/overrides/qorl"]
        expected += ["./usr/share/icons/hicolor/%dx%d/apps/qorl.png" % (s, s) for s in ICON_SIZES]
        for path in expected:
            self.assertIn(path, listing)
        self.assertEqual(listing["./usr/bin/qorl"], "../lib/qorl/qorl")
        self.assertEqual(listing["./usr/bin/qorl-sprite"], "../lib/qorl/qorl-sprite")
        unpacked = os.path.join(self.work, "root")
        subprocess.run(["dpkg-deb", "-x", self.deb, unpacked], check=True)
        with open(os.path.join(BUILD_DIR, "qorl"), "rb") as built, \
                open(os.path.join(unpacked, "usr", "lib", "qorl", "qorl"), "rb") as packed:
            self.assertTrue(built.read() == packed.read(), "the packaged editor differs from build/qorl")


if __name__ == "__main__":
    unittest.main()
