"""End to end: the packed editor's undo history, the question before unsaved
changes are lost, and recovery copies, driven by a plugin the way a plugin
author would (call_after, the window object, qorl.queue_dialog_answers), and
a real crash: the editor killed with SIGKILL, its work offered at the next
start. Needs a display (xvfb-run)."""
import ast
import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import textwrap
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import x11_windows  # noqa: E402
from editor_run import BUILD_DIR, MAIN_TITLE, QORL, SOURCE_DIR, wait_for  # noqa: E402

# Shared by the scripts: steps run one after another from the event loop
# (each a deferred call of its own, so that what a step changed outside any
# undo step is recorded before the next one runs).
COMMON = '''
import os, qorl

report = {}
steps = []

def go():
    while steps:
        step = steps.pop(0)
        try:
            step()
        except BaseException as error:
            report["error"] = repr(error)
            steps.clear()
            finish()
            return
        if steps:
            qorl.call_after(go)
            return

def finish():
    w = qorl.main_window()
    print(report, flush=True)
    if w is not None:
        qorl.queue_dialog_answers("discard")
        w.Close()
'''

SESSION = COMMON + '''
name = "Undo session"
type = "tool"
def execute(window, *more):
    window.setSubValue("x", 555, 0)
    raise RuntimeError("tool failed half-way")

def w():
    return qorl.main_window()

def x():
    return w().sprite.animations[0][0]["subframes"][0]["x"]

def open_sample():
    qorl.queue_dialog_answers("sample.sprite")
    w().toolbarevent(10)
    report["opened"] = (w().modified, w().canUndo(), w().canRedo(), w().GetStatusText(1))

def edits():
    report["stored"] = w().editParams(0, "12")
    report["after_edit"] = (x(), w().modified, w().canUndo(), w().GetStatusText(1))
    w().undo()
    report["after_undo"] = (x(), w().modified, w().canRedo(), w().GetStatusText(1))
    w().redo()
    report["after_redo"] = x()
    with w().undoStep("three changes"):
        w().setSubValue("y", 2, 0)
        w().setSubValue("alpha", 3, 0)
        w().sprite.animations[0][0]["extraX"] = 4
    w().undo()
    sub = w().sprite.animations[0][0]["subframes"][0]
    report["group_undone"] = (sub["y"], sub["alpha"], w().sprite.animations[0][0]["extraX"], x())
    try:
        with w().undoStep("fails"):
            w().setSubValue("x", 50, 0)
            raise KeyError("stop")
    except KeyError:
        report["block_rolled_back"] = x()
    w().pluginmenu(380)                 # raises half-way
    report["tool_rolled_back"] = (x(), w().canRedo())
    try:
        with w().undoStep("outer"):
            w().undo()
    except RuntimeError as error:
        report["undo_in_step"] = str(error)
    # Changes made straight to the document from a deferred call are a step too.
    w().sprite.animations[0][0]["extraY"] = 8

def direct_change_recorded():
    report["direct"] = (w().modified, w().canUndo())

def unsaved_question():
    qorl.queue_dialog_answers("cancel")
    w().toolbarevent(10)
    report["cancelled"] = (x(), w().modified, qorl.dialog_answers_left())
    qorl.queue_dialog_answers("save", "saved.sprite", "sample.sprite")
    w().toolbarevent(10)
    report["saved_then_opened"] = (x(), w().modified, os.path.exists("saved.sprite"), w().GetStatusText(1))
    w().editParams(0, "77")

def saved_and_closed():
    w().saveFile("saved.sprite")
    report["status_after_save"] = (w().modified, w().GetStatusText(1))
    w().editParams(0, "78")
    qorl.queue_dialog_answers("discard")
    w().closeFile()
    report["closed"] = (w().sprite is None, w().modified, w().canUndo(), w().GetStatusText(1))

steps += [open_sample, edits, direct_change_recorded, unsaved_question, saved_and_closed, finish]
qorl.call_after(go)
'''

# First run: opens the sample and changes it; the test kills it once its
# recovery copy is there.
CRASHING = COMMON + '''
name = "Crashing session"
type = "tool"
def execute(window, *more):
    pass

def edit():
    w = qorl.main_window()
    w.loadFile("sample.sprite")
    w.editParams(0, "4321")

steps += [edit]
qorl.call_after(go)
'''

# Second run: answers "Restore unsaved work from ...?" with yes, and, when
# the test closes the window, "Save changes to sample.sprite?" with Save, to
# restored.sprite.
RESTORING = '''
import qorl
name = "Restoring session"
type = "tool"
def execute(window, *more):
    pass

qorl.queue_dialog_answers(True, "save", "restored.sprite")
'''


@unittest.skipUnless(os.environ.get("DISPLAY"), "needs a display")
class UndoAndRecovery(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.mkdtemp(prefix="qorl-undo-e2e-")
        self.addCleanup(shutil.rmtree, self.work, True)
        shutil.copy(os.path.join(SOURCE_DIR, "examples", "sample.sprite"), self.work)
        self.cache = os.path.join(self.work, "cache")
        self.recovery = os.path.join(self.cache, "qorl", "recovery")

    def plugin(self, text):
        directory = os.path.join(self.work, "plugins", "script")
        shutil.rmtree(directory, ignore_errors=True)
        os.makedirs(directory)
        with open(os.path.join(directory, "script.py"), "w") as f:
            f.write(textwrap.dedent(text))

    def environment(self):
        env = dict(os.environ, XDG_CACHE_HOME=self.cache)
        env.pop("PYTHONDONTWRITEBYTECODE", None)
        return env

    def run_editor(self):
        result = subprocess.run([QORL], cwd=self.work, capture_output=True, text=True, timeout=120,
                                env=self.environment())
        self.assertEqual(result.returncode, 0, result.stderr)
        return ast.literal_eval(result.stdout.strip().splitlines()[-1]), result

    def copies(self):
        if not os.path.isdir(self.recovery):
            return []
        return [n for n in os.listdir(self.recovery) if n.endswith(".sprite")]

    def test_undo_redo_steps_and_the_unsaved_changes_question_from_a_plugin(self):
        self.maxDiff = None
        self.plugin(SESSION)
        report, result = self.run_editor()
        self.assertNotIn("error", report)
        self.assertEqual(report, {
            "opened": (False, False, False, "sample.sprite"),
            "stored": True,
            "after_edit": (12, True, True, "sample.sprite (modified)"),
            "after_undo": (0, False, True, "sample.sprite"),
            "after_redo": 12,
            "group_undone": (-36, 255, 0, 12),   # the sample's own values again
            "block_rolled_back": 12,
            "tool_rolled_back": (12, True),   # nothing recorded: redo still there
            "undo_in_step": "cannot undo while the step 'outer' is being recorded",
            "direct": (True, True),
            "cancelled": (12, True, 0),
            "saved_then_opened": (0, False, True, "sample.sprite"),
            "status_after_save": (False, "saved.sprite"),
            "closed": (True, False, False, ""),
        })
        # The tool's error was reported; its half-done change was not kept.
        self.assertIn("tool failed half-way", result.stderr)
        self.assertEqual(self.first_x("saved.sprite"), 77)
        self.assertEqual(self.copies(), [])

    def test_work_of_a_killed_editor_is_offered_and_restored(self):
        self.plugin(CRASHING)
        editor = self.start()
        self.assertTrue(wait_for(lambda: self.copies() or editor.poll() is not None, 60) and editor.poll() is None,
                        "no recovery copy while the editor ran")
        left = self.copies()
        editor.send_signal(signal.SIGKILL)
        editor.communicate(timeout=30)
        self.assertEqual(self.copies(), left)

        # Restored at the next start: the copy becomes that editor's own, and
        # the document is modified, so closing the window asks to save it.
        self.plugin(RESTORING)
        editor = self.start()
        self.assertTrue(wait_for(lambda: self.copies() not in ([], left) or editor.poll() is not None, 60)
                        and editor.poll() is None, "the copy was not taken over")
        display = x11_windows.Display()
        self.addCleanup(display.close)
        for window in wait_for(lambda: display.windows_named(MAIN_TITLE), 30):
            display.request_close(window)
        out, err = editor.communicate(timeout=60)
        self.assertEqual(editor.returncode, 0, err)
        self.assertEqual(self.first_x("restored.sprite"), 4321)
        self.assertEqual(self.copies(), [])  # saved: nothing left to offer

    def start(self):
        editor = subprocess.Popen([QORL], cwd=self.work, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                  env=self.environment())
        self.addCleanup(lambda: editor.poll() is None and editor.kill())
        return editor

    def first_x(self, name):
        """"x" of the first subframe of a saved document."""
        result = subprocess.run([os.path.join(BUILD_DIR, "qorl-sprite"), "json", os.path.join(self.work, name)],
                                capture_output=True, text=True)
        self.assertEqual(result.returncode, 0, result.stderr)
        return json.loads(result.stdout)["animations"][0][0]["subframes"][0]["x"]


if __name__ == "__main__":
    unittest.main()
