"""End to end: the real packed build/qorl started in a working directory
whose plugins/ the test makes. A plugin drives the editor the way a plugin
author would: from call_after, through the window object and with the
dialogs answered from qorl.queue_dialog_answers, it opens a document, edits
it, saves it, and closes the window. Needs a display (xvfb-run)."""
import ast
import csv
import os
import pickle
import re
import shutil
import subprocess
import sys
import tempfile
import textwrap
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from editor_run import QORL, SOURCE_DIR  # noqa: E402


def read_document(path):
    """The attributes of a saved document, read without the editor."""
    class Document:
        pass

    class Reader(pickle.Unpickler):
        def find_class(self, module, name):
            if (module, name) != ("sprite", "Sprite"):
                raise pickle.UnpicklingError("unexpected class %s.%s" % (module, name))
            return Document

    with open(path, "rb") as f:
        return vars(Reader(f, encoding="latin1").load())


# Runs once the event loop is idle: every step reports into `report`, which
# is printed last, and the window is closed whatever happens.
SCRIPTED = '''
import qorl

name = "Scripted run"
type = "tool"
doc = "Opens, edits and saves a document by itself."

report = {"window_at_import": qorl.main_window() is None}


def execute(window, repeated=0):
    report.setdefault("executed", []).append(repeated)


def run(tag):
    w = qorl.main_window()
    try:
        report["tag"] = tag
        report["tools"] = [m.name for m in w.toolplugins]
        report["same_window"] = w is qorl.main_window()
        qorl.queue_dialog_answers("sample.sprite")
        w.toolbarevent(10)                      # Open, answered from the queue
        report["opened"] = (w.animspin.GetMax(), w.lsubframes.GetItemCount(), w.currentParams)
        report["image_list"] = (w.dialog.GetTitle(), w.dialog.GetPosition(), len(w.bmpid))
        w.animspin.SetValue(2)
        w.animspinevent()
        w.setSubValue("x", 42, 0)
        w.update()
        report["x_row"] = w.lparams.GetItemText(0)
        report["stored"] = w.editParams(1, "-7")      # Pos Y of subframe 1
        report["vetoed"] = w.editParams(1, "seven")
        w.sprite.animations[0][0]["extraX"] = 5   # the document, live
        qorl.queue_dialog_answers("edited.sprite")
        w.toolbarevent(15)                      # Save, new file
        w.setSubValue("y", 3, 0)
        qorl.queue_dialog_answers("edited.sprite", None)
        w.toolbarevent(15)                      # Save again: "replace?" -> no
        report["answers_left"] = qorl.dialog_answers_left()
        animations = w.animspin.GetMax()
        w.addAnim()                             # an Edit menu command by its name
        report["add_anim"] = (animations, w.animspin.GetMax(), len(w.sprite.animations))
        w.pluginmenu(380)
        w.pluginmenuRepeat()
        report["lastplug"] = w.lastplug
        qorl.queue_dialog_answers("typed", 7, None, "ok")
        report["dialogs"] = [qorl.askText("Name?", "T"), qorl.askNumber("N?", "T", 1, 0, 10),
                             qorl.askOpenPath("Pick", "*.sprite"), qorl.message("done"),
                             qorl.dialog_answers_left()]
        qorl.queue_dialog_answers("left", "over")
        report["cleared"] = (qorl.clear_dialog_answers(), qorl.dialog_answers_left())
    finally:
        qorl.queue_dialog_answers("discard")   # "Save changes to edited.sprite?"
        w.Close()
    try:
        w.updateLists()
    except RuntimeError as error:
        report["after_close"] = str(error)
    report["main_window_after_close"] = qorl.main_window()
    print(report, flush=True)


qorl.call_after(run, "deferred")
'''


@unittest.skipUnless(os.environ.get("DISPLAY"), "needs a display")
class ScriptedEditor(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.mkdtemp(prefix="qorl-plugins-e2e-")
        self.addCleanup(shutil.rmtree, self.work, True)
        shutil.copy(os.path.join(SOURCE_DIR, "examples", "sample.sprite"), self.work)

    def plugin(self, directory, text, module=None):
        path = os.path.join(self.work, "plugins", directory)
        os.makedirs(path, exist_ok=True)
        with open(os.path.join(path, (module or directory) + ".py"), "w") as f:
            f.write(textwrap.dedent(text))

    def test_plugin_opens_edits_and_saves_through_the_window(self):
        self.plugin("scripted", SCRIPTED)
        # Named like modules the editor serves itself: those modules win, and
        # as they have no `name` they are passed over without a word.
        self.plugin("json", "name = 'fake json'\ntype = 'tool'\ndef execute(w): pass\n")
        self.plugin("sprite", "name = 'fake sprite'\ntype = 'tool'\ndef execute(w): pass\n")
        result = subprocess.run([QORL], cwd=self.work, capture_output=True, text=True, timeout=120)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stderr, "")
        self.assertNotIn("Can't import", result.stdout)
        report = ast.literal_eval(result.stdout.strip().splitlines()[-1])
        self.assertEqual(report, {
            "window_at_import": True,
            "tag": "deferred",
            "tools": ["Scripted run"],
            "same_window": True,
            "opened": (2, 2, 1),
            "image_list": ("Image list", (50, 450), 2),
            "x_row": "42",
            "stored": True,
            "vetoed": False,
            "answers_left": 0,
            "add_anim": (2, 3, 3),
            "executed": [0, 1],
            "lastplug": 380,
            "dialogs": ["typed", 7, None, None, 0],
            "cleared": (2, 0),
            "after_close": "the main window no longer exists",
            "main_window_after_close": None,
        })
        saved = read_document(os.path.join(self.work, "edited.sprite"))
        frame = saved["animations"][1][0]
        self.assertEqual((frame["subframes"][0]["x"], frame["subframes"][0]["y"]), (42, -7))
        self.assertEqual(saved["animations"][0][0]["extraX"], 5)
        with open(os.path.join(self.work, "sample.sprite"), "rb") as opened, \
                open(os.path.join(SOURCE_DIR, "examples", "sample.sprite"), "rb") as source:
            self.assertEqual(opened.read(), source.read(), "the opened document was written to")


    def test_refused_plugins_print_one_line_each_after_their_own_output(self):
        """Through one pipe for both streams, as a terminal or a log sees
        them: each refused plugin's own print output, then why it was
        refused (standard error), then exactly one "Can't import" line."""
        self.plugin("talker", "print('talker was here')\nname = 'Talker'\ntype = 'importer'\n")
        self.plugin("raiser", "print('raiser starts')\nraise RuntimeError('raiser fails')\n")
        self.plugin("closer", """
            import qorl
            name = "Closer"
            type = "tool"
            def execute(window, repeated=0):
                pass
            qorl.call_after(lambda: qorl.main_window().Close())
            """)
        result = subprocess.run([QORL], cwd=self.work, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                text=True, timeout=120)
        self.assertEqual(result.returncode, 0, result.stdout)
        lines = result.stdout.splitlines()
        self.assertEqual(sorted(line for line in lines if line.startswith("Can't import")),
                         ["Can't import raiser", "Can't import talker"], result.stdout)

        def position(text):
            found = [i for i, line in enumerate(lines) if text in line]
            self.assertEqual(len(found), 1, (text, result.stdout))
            return found[0]
        for own, reason, refused in [
                ("talker was here", "an importer needs a callable getSprite", "Can't import talker"),
                ("raiser starts", "RuntimeError: raiser fails", "Can't import raiser")]:
            self.assertLess(position(own), position(reason), result.stdout)
            self.assertLess(position(reason), position(refused), result.stdout)

    def documented_plugins(self):
        """(directory, module, text) of every plugin in docs/plugins.md that
        names its file."""
        with open(os.path.join(SOURCE_DIR, "docs", "plugins.md")) as f:
            documentation = f.read()
        return re.findall(r"^###[^\n]*`plugins/(\w+)/(\w+)\.py`.*?```python\n(.*?)```", documentation,
                          re.S | re.M)

    def test_the_documented_plugins_work_as_documented(self):
        """Every plugin in docs/plugins.md that names its file, written where
        it says, run by the documented scripted run in the packed editor."""
        blocks = self.documented_plugins()
        self.assertEqual([b[0] for b in blocks], ["blank_sprite", "frame_table", "shift_animation", "scripted_run"])
        for directory, module, text in blocks:
            self.assertEqual(directory, module)
            self.plugin(directory, text)
        result = subprocess.run([QORL], cwd=self.work, capture_output=True, text=True, timeout=120)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stderr, "")
        self.assertNotIn("Can't import", result.stdout)

        saved = read_document(os.path.join(self.work, "blank.sprite"))
        width, height, pixels = saved["rgbaImages"][0]
        self.assertEqual((width, height, pixels), (16, 8, "\0" * (16 * 8 * 4)))  # read as latin-1 text
        sub = saved["animations"][0][0]["subframes"][0]
        self.assertEqual((sub["x"], sub["y"]), (6, -2))  # shifted twice
        with open(os.path.join(self.work, "frames.csv"), newline="") as f:
            rows = list(csv.reader(f))
        self.assertEqual(rows, [["animation", "frame", "subframe", "image", "x", "y", "direction", "scaleX", "scaleY"],
                                ["1", "1", "1", "0", "6", "-2", "1", "1.0", "1.0"]])

    def test_the_documented_scripted_run_ends_when_a_step_fails(self):
        """Without the exporter it names, the scripted run fails after its
        changes; it still closes the editor instead of waiting for an answer
        to the unsaved-changes question, and saves nothing."""
        for directory, module, text in self.documented_plugins():
            if directory != "frame_table":
                self.plugin(directory, text)
        result = subprocess.run([QORL], cwd=self.work, capture_output=True, text=True, timeout=120)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn("LookupError: frame_table", result.stderr)
        self.assertFalse(os.path.exists(os.path.join(self.work, "blank.sprite")))


if __name__ == "__main__":
    unittest.main()
