"""The type stubs for plugin authors (docs/stubs/: qorl, sprite, qorlimage)
against what they describe: mypy checks the complete plugins of
docs/plugins.md and the bundled plugins with them, a wrong call is caught,
and every public name of the built modules is in the stubs, so the modules,
the stubs and the documentation cannot drift apart."""
import ast
import glob
import os
import re
import shutil
import subprocess
import sys
import tempfile
import textwrap
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from editor_run import BUILD_DIR, SOURCE_DIR  # noqa: E402

STUBS = os.path.join(SOURCE_DIR, "docs", "stubs")
BUNDLED = os.path.join(SOURCE_DIR, "plugins")


def documented_plugins():
    """(directory, module, text) of every plugin in docs/plugins.md that
    names its file."""
    with open(os.path.join(SOURCE_DIR, "docs", "plugins.md")) as f:
        documentation = f.read()
    return re.findall(r"^###[^\n]*`plugins/(\w+)/(\w+)\.py`.*?```python\n(.*?)```", documentation, re.S | re.M)


def stub_names(module):
    """{scope: names}: the module's top-level names under "", each class's
    names under its own name."""
    with open(os.path.join(STUBS, module + ".pyi")) as f:
        tree = ast.parse(f.read())
    names = {"": set()}

    def defined(body):
        found = set()
        for node in body:
            if isinstance(node, (ast.FunctionDef, ast.ClassDef)):
                found.add(node.name)
            elif isinstance(node, ast.AnnAssign):
                found.add(node.target.id)
            elif isinstance(node, ast.Assign):
                found.update(t.id for t in node.targets)
        return found
    names[""] = defined(tree.body)
    builtin_bases = {"List": list, "list": list, "Dict": dict, "dict": dict}
    for node in tree.body:
        if isinstance(node, ast.ClassDef):
            names[node.name] = defined(node.body)
            for base in node.bases:  # List[Any], dict: their methods come with them
                base_name = (base.value if isinstance(base, ast.Subscript) else base)
                if isinstance(base_name, ast.Name) and base_name.id in builtin_bases:
                    names[node.name] |= set(dir(builtin_bases[base_name.id]))
    return names


# Lists the public names of the built modules, run beside them in the build
# tree (`qorl` is one of the names the editor's extension file answers to).
RUNTIME_NAMES = r'''
import glob, importlib.machinery, importlib.util, json, sys
def load(name, stem):
    loader = importlib.machinery.ExtensionFileLoader(name, glob.glob(stem + ".cpython-*.so")[0])
    module = importlib.util.module_from_spec(importlib.util.spec_from_loader(name, loader))
    sys.modules[name] = module
    loader.exec_module(module)
    return module
names = {}
for name, stem in (("sprite", "sprite"), ("qorlimage", "qorlimage"), ("qorl", "qorlapp")):
    module = load(name, stem)
    scopes = {"": [n for n in dir(module) if not n.startswith("__")]}
    for n in scopes[""]:
        value = getattr(module, n)
        if isinstance(value, type) and not issubclass(value, BaseException) and not n.startswith("_"):
            scopes[n] = [m for m in vars(value) if not m.startswith("_")]
    names[name] = scopes
print(json.dumps(names))
'''


class Stubs(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.mkdtemp(prefix="qorl-stubs-")
        self.addCleanup(shutil.rmtree, self.work, True)

    def mypy(self, files):
        environment = dict(os.environ, MYPYPATH=os.pathsep.join([STUBS, os.path.join(BUNDLED, "common")]))
        return subprocess.run(["mypy", "--check-untyped-defs", "--python-version", "3.11", "--no-color-output",
                               "--cache-dir", os.path.join(self.work, "cache")] + files,
                              capture_output=True, text=True, env=environment, timeout=300)

    def test_documented_and_bundled_plugins_type_check_and_a_wrong_call_does_not(self):
        files = []
        blocks = documented_plugins()
        self.assertGreaterEqual(len(blocks), 4)
        for directory, module, text in blocks:
            os.makedirs(os.path.join(self.work, directory))
            files.append(os.path.join(self.work, directory, module + ".py"))
            with open(files[-1], "w") as f:
                f.write(text)
        bundled = sorted(glob.glob(os.path.join(BUNDLED, "*", "*.py")))
        self.assertGreaterEqual(len(bundled), 6)
        result = self.mypy(files + bundled)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)

        # The check has teeth: misspelt calls, wrong argument types and a
        # window used without looking whether it exists are all reported.
        wrong = os.path.join(self.work, "wrong", "wrong.py")
        os.makedirs(os.path.dirname(wrong))
        with open(wrong, "w") as f:
            f.write(textwrap.dedent("""\
                import qorl, qorlimage, sprite
                def execute(window, repeated=0):
                    qorlimage.lod("a.png")
                    qorlimage.save("a.png", "8", 8, b"")
                    qorl.main_window().undo()
                    sprite.Sprite().animatons
                """))
        result = self.mypy([wrong])
        self.assertEqual(result.returncode, 1, result.stdout + result.stderr)
        for line in (3, 4, 5, 6):
            self.assertIn("wrong.py:%d: error" % line, result.stdout)

    def test_every_public_name_of_the_modules_is_in_the_stubs(self):
        result = subprocess.run([sys.executable, "-c", RUNTIME_NAMES], cwd=BUILD_DIR, capture_output=True,
                                text=True, timeout=120)
        self.assertEqual(result.returncode, 0, result.stderr)
        import json
        runtime = json.loads(result.stdout)
        for module, scopes in runtime.items():
            stubs = stub_names(module)
            for scope, names in scopes.items():
                with self.subTest(module=module, scope=scope):
                    self.assertIn(scope, stubs)
                    missing = {n for n in names if not n.startswith("_")} - stubs[scope]
                    self.assertEqual(missing, set())


if __name__ == "__main__":
    unittest.main()
