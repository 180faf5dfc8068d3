/*
 * Builds the table of every command the editor offers, once, on first use. Each row holds a
 * command's name, id, label, help text, menu place, shortcuts and where it shows, with the
 * functions that run it, enable it and check it. Small builders each fill in one aspect and return
 * the command, so they nest inside one another. Lookups go by name or by id. runCommand checks the
 * enabling function and then runs the command, inside one undo step named by its undoLabel when it
 * has one.
 */
#include "session/command_registry.h"

#include <algorithm>
#include <functional>

#include "platform/steady_clock.h"
#include "session/edit_commands.h"
#include "session/editor_session.h"
#include "session/image_commands.h"
#include "session/view_commands.h"

namespace qorl {

namespace {

using S = EditorSession;
using C = CommandContext;
using plugins::PluginKind;

// Enabling tests shared by many rows. Their addresses are stored in Command::enabled.
bool hasDocument(const S& s) { return s.hasDocument(); }
bool subframeChosen(const S& s) { return s.subframeChosen(); }

// Keeps the on/off state and the after count, and replaces only the before count. Each count has
// its own instantiation, so every radio entry gets a plain function pointer.
template <int Before>
void onionBefore(C& c) {
  const ViewOptions& o = c.session.viewOptions();
  c.session.setOnionSkin(o.onionSkin, Before, o.framesAfter);
}
// The radio entry for Before frames shows checked while that is the current count.
template <int Before>
bool onionBeforeChecked(const S& s) {
  return s.viewOptions().framesBefore == Before;
}
// The mirror of onionBefore: only the after count changes.
template <int After>
void onionAfter(C& c) {
  const ViewOptions& o = c.session.viewOptions();
  c.session.setOnionSkin(o.onionSkin, o.framesBefore, After);
}
template <int After>
bool onionAfterChecked(const S& s) {
  return s.viewOptions().framesAfter == After;
}

// Only the kind changes. The stored colour is kept, and ViewBackground's operator== ignores it
// unless the kind is Colour.
template <ViewBackground::Kind K>
void background(C& c) {
  ViewBackground chosen = c.session.viewOptions().background;
  chosen.kind = K;
  c.session.setViewBackground(chosen);
}
template <ViewBackground::Kind K>
bool backgroundChecked(const S& s) {
  return s.viewOptions().background.kind == K;
}

template <size_t I>
void playbackSpeed(C& c) {
  c.session.setPlaybackSpeed(EditorSession::kPlaybackSpeeds[I]);
}
// The speed is compared exactly with the table's value. A speed that is not in the table leaves
// every speed entry unchecked.
template <size_t I>
bool playbackSpeedChecked(const S& s) {
  return s.playbackSpeed() == EditorSession::kPlaybackSpeeds[I];
}

// Arrow keys: one sprite pixel, ten with Shift; y grows downwards.
template <int Dx, int Dy>
void nudge(C& c) {
  c.session.nudgeSubframe(Dx, Dy, platform::steadyMs());
}

// Shared by the three play tools, which differ only in mode. The session is given the steady-clock
// time along with the mode.
void play(C& c, PlaybackMode mode) { c.session.play(mode, platform::steadyMs()); }

// The base builder sets the five leading fields in aggregate order, then run. Every other field
// keeps Command's default until a later builder sets it.
Command entry(const char* name, int id, const char* label, const char* help, MenuPlace menu,
              void (*run)(C&)) {
  Command command{name, id, label, help, menu};
  command.run = run;
  return command;
}

// A structure command of the Edit menu: its label names its undo step.
Command structure(const char* name, int id, const char* label, void (*run)(C&),
                  bool (*enabled)(const S&) = &hasDocument) {
  // The undo label is the label itself, so runCommand wraps the run in a step of that name.
  // enabled defaults to hasDocument; copying and deleting a subframe pass subframeChosen instead.
  Command command = entry(name, id, label, "", MenuPlace::Edit, run);
  command.undoLabel = label;
  command.enabled = enabled;
  return command;
}

// Takes and returns a reference, so it can wrap add(...) and change the row already stored. extra
// is a second key for the same command and is empty by default.
Command& shortcut(Command& command, const char* keys, const char* extra = "") {
  command.shortcut = keys;
  command.extraShortcut = extra;
  return command;
}

// kind tells a check entry from a radio entry, and checked reports the state the menu shows.
Command check(Command command, EntryKind kind, bool (*checked)(const S&)) {
  command.kind = kind;
  command.checked = checked;
  return command;
}

// Only sets the flag. It must be applied outside tool, because tool assigns separatorBefore itself
// and would clear the flag.
Command separated(Command command) {
  command.separatorBefore = true;
  return command;
}

// Adds the toolbar to whatever shows already holds, but assigns separatorBefore outright. A
// separator before a tool is therefore passed here, as play does.
Command tool(Command command, const char* tip, const char* help, bool separatorBefore = false) {
  command.shows |= kInToolbar;
  command.toolTip = tip;
  command.toolHelp = help;
  command.separatorBefore = separatorBefore;
  return command;
}

// Keys have no menu place and show only as keys: shows is assigned, not or-ed. Each one needs a
// document.
Command key(const char* name, int id, const char* label, const char* keys, void (*run)(C&)) {
  Command command = entry(name, id, label, "", MenuPlace::None, run);
  command.shortcut = keys;
  command.shows = kAsKey;
  command.enabled = &hasDocument;
  return command;
}

// Image commands show in the image list's tool row and in a thumbnail's context menu, as well as
// in the Images menu. A null undoLabel (export, select uses) runs them outside any undo step.
Command image(const char* name, int id, const char* label, const char* help, const char* undoLabel,
              void (*run)(C&), bool separatorBefore = false) {
  Command command = entry(name, id, label, help, MenuPlace::Images, run);
  command.shows = kInImageTools | kInImageContext;
  command.undoLabel = undoLabel;
  command.enabled = &hasDocument;
  command.separatorBefore = separatorBefore;
  return command;
}

// Rows are appended in turn. Their order is the order that findCommand and findCommandById search.
std::vector<Command> buildRegistry() {
  using M = MenuPlace;
  using K = ViewBackground::Kind;
  std::vector<Command> rows;
  // add stores a copy and returns a reference to the stored row. That reference stays valid only
  // until the next emplace_back may grow the vector, so shortcut and the other callers use it at
  // once.
  auto add = [&rows](Command command) -> Command& { return rows.emplace_back(command); };

  // ---- File menu and the toolbar's document tools ------------------------------
  shortcut(add(tool(entry("open", ID_OPEN, "&Open", "Open a file", M::File, [](C& c) { c.session.open(); }),
                    "Open", "Open an existing sprite file")),
           "Ctrl+O");
  // Save shows the Open picture as well.
  shortcut(add(tool(entry("save", ID_SAVE, "&Save", "Save the current file", M::File,
                          [](C& c) { c.session.save(); }),
                    "Save", "Save sprite file")),
           "Ctrl+S");
  add(entry("saveAs", ID_SAVE_AS, "S&ave As", "Save the current file under another name", M::File,
            [](C& c) { c.session.save(); }));
  add(entry("closeFile", ID_CLOSE, "&Close", "Close the current file", M::File,
            [](C& c) { c.session.closeFile(); }));
  // Import and export let the host run a plugin of that kind. With the default host, nothing runs.
  add(separated(entry("importFile", ID_IMPORT, "&Import", "Import data from a file", M::File,
                      [](C& c) { c.host.runChosenPlugin(PluginKind::Importer); })));
  add(entry("exportFile", ID_EXPORT, "&Export", "Export the current file", M::File,
            [](C& c) { c.host.runChosenPlugin(PluginKind::Exporter); }));
  add(separated(
      entry("quit", ID_QUIT, "&Quit", "Quit the editor", M::File, [](C& c) { c.host.closeWindow(); })));

  // ---- playback tools ---------------------------------------------------------------
  add(tool(entry("play", ID_PLAY, "Play", "Play the animation", M::None,
                 [](C& c) { play(c, PlaybackMode::Once); }),
           "Play", "Play the animation", true));
  // Loop and ping-pong differ from Play only in the mode they hand to play(). Play alone asked
  // tool for the separator.
  add(tool(entry("playLoop", ID_PLAY_LOOP, "Loop play", "Play the animation continuously", M::None,
                 [](C& c) { play(c, PlaybackMode::Loop); }),
           "Loop play", "Play the animation continuously"));
  add(tool(entry("playPingpong", ID_PLAY_PINGPONG, "Ping-pong play",
                 "Play the animation forward and backward continuously", M::None,
                 [](C& c) { play(c, PlaybackMode::PingPong); }),
           "Ping-pong play", "Play the animation forward and backward continuously"));
  // Stop is built in a local variable so that enabled can be set. Unlike the play tools, it needs
  // a document.
  Command stop =
      tool(entry("stop", ID_STOP, "Stop", "Stop the animation", M::None, [](C& c) { c.session.stopAnim(); }),
           "Stop", "Stop the animation");
  stop.enabled = &hasDocument;
  add(stop);

  // ---- Edit menu -------------------------------------------------------------------
  add(structure("addAnim", ID_ADD_ANIM, "Insert a new animation", [](C& c) { c.session.addAnim(); }));
  add(structure("copyAnim", ID_COPY_ANIM, "Copy current animation and insert it",
                [](C& c) { c.session.copyAnim(); }));
  add(structure("delAnim", ID_DEL_ANIM, "Delete current animation", [](C& c) { c.session.delAnim(); }));
  add(structure("switchAnim", ID_SWITCH_ANIM, "Switch the current animation and the next one",
                [](C& c) { c.session.switchAnim(); }));
  add(structure("reverseAnim", ID_REVERSE_ANIM, "Change direction for all image in all frames",
                [](C& c) { c.session.reverseAnim(); }));
  // separated wraps structure, so the separator comes before Insert a new frame and starts the
  // frame group.
  add(separated(
      structure("addFrame", ID_ADD_FRAME, "Insert a new frame", [](C& c) { c.session.addFrame(); })));
  add(structure("copyFrame", ID_COPY_FRAME, "Copy current frame and insert it",
                [](C& c) { c.session.copyFrame(); }));
  add(structure("delFrame", ID_DEL_FRAME, "Delete current frame", [](C& c) { c.session.delFrame(); }));
  // Built through structure, then given a help text, which structure leaves empty. Its undo name
  // is the label without the ellipsis.
  Command inbetweens =
      structure("insertInbetweens", ID_INSERT_INBETWEENS, "Insert in-betweens...", &insertInbetweensAsked);
  inbetweens.help = "Insert frames moving from the current frame to the next";
  inbetweens.undoLabel = "Insert in-betweens";
  add(inbetweens);
  Command durations = structure("setFrameDurations", ID_SET_FRAME_DURATIONS, "Set frame durations...",
                                &setFrameDurationsAsked);
  durations.help = "Give every frame of the current animation one duration";
  durations.undoLabel = "Set frame durations";
  add(durations);
  add(separated(structure("addSubframe", ID_ADD_SUBFRAME, "Insert a new subframe",
                          [](C& c) { c.session.addSubframe(); })));
  // Copying and deleting a subframe need a chosen subframe, not just a document.
  add(structure(
      "copySubframe", ID_COPY_SUBFRAME, "Copy current subframe and insert it",
      [](C& c) { c.session.copySubframe(); }, &subframeChosen));
  add(structure(
      "delSubframe", ID_DEL_SUBFRAME, "Delete current subframe", [](C& c) { c.session.delSubframe(); },
      &subframeChosen));
  // Changes made outside any step are recorded first, so these run whenever
  // there is a document; the menu shows canUndo and canRedo.
  Command undo =
      separated(entry("undo", ID_UNDO, "&Undo", "Undo last action", M::Edit, [](C& c) { c.session.undo(); }));
  // Undo and redo set no undoLabel, so runCommand never wraps them in a step of their own.
  undo.enabled = &hasDocument;
  shortcut(add(undo), "Ctrl+Z");
  Command redo = entry("redo", ID_REDO, "&Redo", "Redo last action", M::Edit, [](C& c) { c.session.redo(); });
  redo.enabled = &hasDocument;
  // Redo answers to two key combinations: the main shortcut and the extra one.
  shortcut(add(redo), "Ctrl+Y", "Ctrl+Shift+Z");
  // The subframe moves have no menu entry; their ids reach the window all the same.
  for (Command move : {structure(
                           "menuMoveForward", ID_MENU_MOVE_FORWARD, "Move the current subframe forward",
                           [](C& c) { c.session.menuMoveForward(); }, &subframeChosen),
                       structure(
                           "menuMoveBackward", ID_MENU_MOVE_BACKWARD, "Move the current subframe backward",
                           [](C& c) { c.session.menuMoveBackward(); }, &subframeChosen)}) {
    // Built through structure for its undo label and its subframeChosen test, then taken out of
    // the Edit menu. move is a copy, so the change reaches the registry only through add.
    move.menu = M::None;
    add(move);
  }

  // ---- View menu ---------------------------------------------------------------------
  shortcut(add(check(entry("toggleOnionSkin", ID_ONION_SKIN, "&Onion skin",
                           "Show the frames before and after the current one", M::View,
                           [](C& c) {
                             // Flips only onionSkin and passes the current counts back unchanged.
                             const ViewOptions& o = c.session.viewOptions();
                             c.session.setOnionSkin(!o.onionSkin, o.framesBefore, o.framesAfter);
                           }),
                     EntryKind::Check, [](const S& s) { return s.viewOptions().onionSkin; })),
           "Ctrl+K");
  // The eight radio rows below are written out for the counts 0 to 3. The assert stops the build
  // if kMaxOnionFrames changes.
  static_assert(kMaxOnionFrames == 3, "one entry for each number of onion frames");
  // Ids run upward from ID_ONION_BEFORE_0, 2102 to 2105, in step with the count each entry sets.
  add(check(entry("onionFramesBefore0", ID_ONION_BEFORE_0, "&0", "", M::OnionBefore, &onionBefore<0>),
            EntryKind::Radio, &onionBeforeChecked<0>));
  add(check(entry("onionFramesBefore1", ID_ONION_BEFORE_0 + 1, "&1", "", M::OnionBefore, &onionBefore<1>),
            EntryKind::Radio, &onionBeforeChecked<1>));
  add(check(entry("onionFramesBefore2", ID_ONION_BEFORE_0 + 2, "&2", "", M::OnionBefore, &onionBefore<2>),
            EntryKind::Radio, &onionBeforeChecked<2>));
  add(check(entry("onionFramesBefore3", ID_ONION_BEFORE_0 + 3, "&3", "", M::OnionBefore, &onionBefore<3>),
            EntryKind::Radio, &onionBeforeChecked<3>));
  // The after entries take ids 2107 to 2110 in the same way.
  add(check(entry("onionFramesAfter0", ID_ONION_AFTER_0, "&0", "", M::OnionAfter, &onionAfter<0>),
            EntryKind::Radio, &onionAfterChecked<0>));
  add(check(entry("onionFramesAfter1", ID_ONION_AFTER_0 + 1, "&1", "", M::OnionAfter, &onionAfter<1>),
            EntryKind::Radio, &onionAfterChecked<1>));
  add(check(entry("onionFramesAfter2", ID_ONION_AFTER_0 + 2, "&2", "", M::OnionAfter, &onionAfter<2>),
            EntryKind::Radio, &onionAfterChecked<2>));
  add(check(entry("onionFramesAfter3", ID_ONION_AFTER_0 + 3, "&3", "", M::OnionAfter, &onionAfter<3>),
            EntryKind::Radio, &onionAfterChecked<3>));
  // Flips smoothScaling from its current value; the separator sets it apart from the onion
  // entries.
  add(separated(check(entry("toggleSmoothScaling", ID_SMOOTH_SCALING, "&Smooth scaling",
                            "Blend pixels when zoomed; off keeps them square", M::View,
                            [](C& c) { c.session.setSmoothScaling(!c.session.viewOptions().smoothScaling); }),
                      EntryKind::Check, [](const S& s) { return s.viewOptions().smoothScaling; })));
  add(check(entry("backgroundBlack", ID_BACKGROUND_BLACK, "&Black", "Show the frame on black", M::Background,
                  &background<K::Black>),
            EntryKind::Radio, &backgroundChecked<K::Black>));
  add(check(entry("backgroundCheckerboard", ID_BACKGROUND_CHECKERBOARD, "&Checkerboard",
                  "Show the frame on a checkerboard", M::Background, &background<K::Checkerboard>),
            EntryKind::Radio, &backgroundChecked<K::Checkerboard>));
  // Colour runs chooseBackgroundColour rather than background<K::Colour>. It shows checked
  // whenever the kind is Colour.
  add(check(entry("backgroundColour", ID_BACKGROUND_COLOUR, "C&olour...",
                  "Show the frame on a colour of your choice", M::Background, &chooseBackgroundColour),
            EntryKind::Radio, &backgroundChecked<K::Colour>));
  // The zoom rows start a new group of the View menu. Their run functions come from the view
  // commands.
  shortcut(add(separated(entry("zoomIn", ID_ZOOM_IN, "Zoom &in", "Show the frame larger", M::View, &zoomIn))),
           "Ctrl++", "Ctrl+=");
  shortcut(add(entry("zoomOut", ID_ZOOM_OUT, "Zoom ou&t", "Show the frame smaller", M::View, &zoomOut)),
           "Ctrl+-");
  shortcut(add(entry("actualSize", ID_ZOOM_ACTUAL_SIZE, "Act&ual size", "One window pixel per sprite pixel",
                     M::View, &actualSize)),
           "Ctrl+0");
  shortcut(add(entry("fitFrame", ID_ZOOM_FIT_FRAME, "&Fit frame", "Show the whole current frame", M::View,
                     &fitFrame)),
           "Ctrl+9");
  // Names, labels, run functions and checks are four parallel arrays indexed by the same i. The
  // assert keeps them in step with the table's five speeds.
  static_assert(EditorSession::kPlaybackSpeeds.size() == 5, "one entry for each playback speed");
  const char* const speedNames[] = {"playbackSpeed0.25", "playbackSpeed0.5", "playbackSpeed1",
                                    "playbackSpeed2", "playbackSpeed4"};
  const char* const speedLabels[] = {"0.25×", "0.5×", "1×", "2×", "4×"};
  void (*const speedRuns[])(C&) = {&playbackSpeed<0>, &playbackSpeed<1>, &playbackSpeed<2>, &playbackSpeed<3>,
                                   &playbackSpeed<4>};
  bool (*const speedChecks[])(const S&) = {&playbackSpeedChecked<0>, &playbackSpeedChecked<1>,
                                           &playbackSpeedChecked<2>, &playbackSpeedChecked<3>,
                                           &playbackSpeedChecked<4>};
  // Example: i = 2 gives id 2132 and label 1×, runs playbackSpeed<2>, and is checked while the
  // speed equals kPlaybackSpeeds[2].
  for (int i = 0; i < 5; ++i)
    add(check(entry(speedNames[i], ID_PLAYBACK_SPEED_FIRST + i, speedLabels[i], "Play at this speed",
                    M::PlaybackSpeed, speedRuns[i]),
              EntryKind::Radio, speedChecks[i]));

  // ---- Images menu, the image list's tool row and a thumbnail's context menu ---------
  add(image("addPictures", ID_ADD_PICTURES, "Add pictures...",
            "Add picture files to the document as RGBA images", "Add pictures", &addPicturesCommand));
  add(image("replacePicture", ID_REPLACE_PICTURE, "Replace picture...",
            "Give the chosen image the pixels of a picture file", "Replace picture", &replacePictureCommand));
  // Export has a null undo label, so it runs outside any undo step.
  add(image("exportPicture", ID_EXPORT_PICTURE, "Export picture...", "Write the chosen image to a PNG file",
            nullptr, &exportPictureCommand));
  // The true argument puts a separator before Duplicate.
  add(image("duplicateImage", ID_DUPLICATE_IMAGE, "Duplicate", "Add a copy of the chosen image",
            "Duplicate image", &duplicateImageCommand, true));
  add(image("removeImage", ID_REMOVE_IMAGE, "Remove", "Remove the chosen image when no subframe uses it",
            "Remove image", &removeImageCommand));
  add(image("removeUnusedImages", ID_REMOVE_UNUSED_IMAGES, "Remove unused images",
            "Remove every image that no subframe uses", "Remove unused images", &removeUnusedImagesCommand));
  // Select uses also has a null undo label, so it runs outside any undo step, and it too begins
  // after a separator.
  add(image("selectUses", ID_SELECT_IMAGE_USES, "Select uses",
            "Go to the next subframe that shows the chosen image", nullptr, &selectUsesCommand, true));

  // ---- Plugins menu (the plugins' own entries come between these two) ----------------
  add(entry("pluginmenuRepeat", ID_PLUGIN_REPEAT, "Repeat last command", "", M::Plugins,
            [](C& c) { c.host.repeatPlugin(); }));
  // Reload is set off from the entries above it by a separator.
  add(separated(entry("reload", ID_PLUGIN_RELOAD, "Reload all plugins", "", M::Plugins,
                      [](C& c) { c.host.reloadPlugins(); })));

  // ---- keys of the view and the lists ---------------------------------------------------
  add(key("previousFrame", ID_PREVIOUS_FRAME, "Previous frame", ",",
          [](C& c) { c.session.previousFrame(); }));
  add(key("nextFrame", ID_NEXT_FRAME, "Next frame", ".", [](C& c) { c.session.nextFrame(); }));
  add(key("firstFrame", ID_FIRST_FRAME, "First frame", "Home", [](C& c) { c.session.firstFrame(); }));
  add(key("lastFrame", ID_LAST_FRAME, "Last frame", "End", [](C& c) { c.session.lastFrame(); }));
  // Space toggles playback and passes the steady-clock time, as the play tools do.
  add(key("togglePlayback", ID_TOGGLE_PLAYBACK, "Start or stop loop play", "Space",
          [](C& c) { c.session.togglePlayback(platform::steadyMs()); }));
  // Ids 2410 to 2413 are the one-pixel moves, in the order left, right, up, down; 2414 to 2417
  // repeat them ten pixels at a time.
  add(key("nudgeLeft", ID_NUDGE_FIRST, "Move the subframe a pixel left", "Left", &nudge<-1, 0>));
  add(key("nudgeRight", ID_NUDGE_FIRST + 1, "Move the subframe a pixel right", "Right", &nudge<1, 0>));
  add(key("nudgeUp", ID_NUDGE_FIRST + 2, "Move the subframe a pixel up", "Up", &nudge<0, -1>));
  add(key("nudgeDown", ID_NUDGE_FIRST + 3, "Move the subframe a pixel down", "Down", &nudge<0, 1>));
  add(key("nudgeLeft10", ID_NUDGE_FIRST + 4, "Move the subframe ten pixels left", "Shift+Left",
          &nudge<-10, 0>));
  add(key("nudgeRight10", ID_NUDGE_FIRST + 5, "Move the subframe ten pixels right", "Shift+Right",
          &nudge<10, 0>));
  add(key("nudgeUp10", ID_NUDGE_FIRST + 6, "Move the subframe ten pixels up", "Shift+Up", &nudge<0, -10>));
  add(key("nudgeDown10", ID_NUDGE_FIRST + 7, "Move the subframe ten pixels down", "Shift+Down",
          &nudge<0, 10>));

  // ---- the subframe list's selection, and the display window ---------------------------
  add(entry("moveForward", ID_SELECT_NEXT_ROW, "Select the next row", "", M::None,
            [](C& c) { c.session.moveForward(); }));
  // These selection rows have no menu place, shortcut or enabling test, so runCommand runs them
  // even without a document.
  add(entry("moveBackward", ID_SELECT_PREVIOUS_ROW, "Select the row before", "", M::None,
            [](C& c) { c.session.moveBackward(); }));
  add(entry("moveFront", ID_SELECT_LAST_ROW, "Select the last row", "", M::None,
            [](C& c) { c.session.moveFront(); }));
  // The first-row entry runs moveBack; its label names that row Frame info.
  add(entry("moveBack", ID_SELECT_FIRST_ROW, "Select \"Frame info\"", "", M::None,
            [](C& c) { c.session.moveBack(); }));
  // In no menu, so the menus stay as they are: closing the display window
  // only hides it, and this brings it back.
  shortcut(add(entry("showDisplay", ID_SHOW_DISPLAY, "Show the display window", "", M::None,
                     [](C& c) { c.host.showDisplayWindow(); })),
           "Ctrl+D");
  return rows;
}

// A host that keeps every default: each question answers nothing, and messages and status text go
// nowhere.
class SilentHost : public CommandHost {};

}  // namespace

// Built on the first call. A function-local static is initialised only once, even across threads,
// and the reference stays valid for the rest of the program.
const std::vector<Command>& commandRegistry() {
  static const std::vector<Command> rows = buildRegistry();
  return rows;
}

// Each submenu gives its own place, the menu it hangs in, its id, its label and its help text. The
// last flag is true only for the playback-speed submenu.
const std::vector<Submenu>& submenus() {
  static const std::vector<Submenu> entries = {
      {MenuPlace::OnionBefore, MenuPlace::View, ID_ONION_BEFORE_MENU, "Frames &before",
       "How many past frames the onion skin shows", false},
      {MenuPlace::OnionAfter, MenuPlace::View, ID_ONION_AFTER_MENU, "Frames &after",
       "How many future frames the onion skin shows", false},
      {MenuPlace::Background, MenuPlace::View, ID_BACKGROUND_MENU, "Back&ground",
       "What the view shows behind the frame", false},
      {MenuPlace::PlaybackSpeed, MenuPlace::View, ID_PLAYBACK_SPEED_MENU, "Playback speed",
       "How fast the animation plays", true},
  };
  return entries;
}

// A linear search in registry order: the first row with that name wins, and an unknown name gives
// null.
const Command* findCommand(std::string_view name) {
  for (const Command& command : commandRegistry())
    if (name == command.name) return &command;
  return nullptr;
}

// The same search by id. An id that no row uses gives null.
const Command* findCommandById(int id) {
  for (const Command& command : commandRegistry())
    if (command.id == id) return &command;
  return nullptr;
}

// Drops each single & and keeps a doubled one as one &. "S&ave As" gives "Save As". In "A&&B" the
// first & is kept because the next character is &, and the second is dropped, giving "A&B"; a
// trailing & is dropped too.
std::string plainLabel(const Command& command) {
  std::string label;
  for (const char* c = command.label; *c; ++c) {
    if (*c == '&' && c[1] != '&') continue;
    label += *c;
  }
  return label;
}

// A row with no enabling function counts as always enabled.
bool commandEnabled(const EditorSession& session, const Command& command) {
  return !command.enabled || command.enabled(session);
}

// A disabled command runs nothing and returns false. image is put into the context unchanged, and
// a command with an undo label runs inside session.runStep under that label.
bool runCommand(EditorSession& session, CommandHost& host, const Command& command, int image) {
  if (!commandEnabled(session, command)) return false;
  CommandContext context{session, host, image};
  if (!command.undoLabel) {
    command.run(context);
  } else {
    // The lambda captures the context by reference; runStep is given the run as the work of the
    // step.
    session.runStep(command.undoLabel, [&] { command.run(context); });
  }
  return true;
}

// Runs with a SilentHost, so every question the command asks is cancelled and nothing is shown.
// The image argument takes its default.
bool runCommand(EditorSession& session, const Command& command) {
  SilentHost host;
  return runCommand(session, host, command);
}

}  // namespace qorl
