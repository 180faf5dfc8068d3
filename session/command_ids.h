// Every id a command, menu or window of the editor takes, and the ranges
// they come from. The first ids (tools, File, Edit, Plugins) are the ones
// documents' users and plugins have always known; every later id comes
// from a range declared here, and the ranges are checked against one
// another when this file compiles. Windows the toolkit numbers itself
// (wxID_ANY) get negative ids, which no range here can reach.
#pragma once

#include <cstddef>

#include "pluginhost/plugin_kinds.h"

namespace qorl {

struct IdRange {
  const char* what;
  int first;
  int last;  // inclusive
};

inline constexpr IdRange kIdRanges[] = {
    {"toolbar", 10, 40},
    {"File menu", 103, 107},
    {"Edit menu: new animation, frame and subframe", 202, 204},
    {"Plugins menu: repeat", 301, 301},
    {"Plugins menu: the plugins", plugins::kPluginKinds[0].menuFirst, plugins::kPluginKinds[0].helpFirst - 1},
    {"Help menu: the plugins' help", plugins::kPluginKinds[0].helpFirst,
     plugins::kPluginKinds[2].helpEnd - 1},
    {"the display window's key", 700, 700},
    {"Edit menu: the structure commands", 2011, 2042},
    {"Edit menu: later additions", 2050, 2099},
    {"View menu", 2100, 2199},
    {"Images menu", 2200, 2299},
    {"File > Open Recent", 2300, 2309},
    {"keys of the view and lists", 2400, 2449},
    {"Plugins menu: reload", 3000, 3000},
    // The toolkit's standard ids; only Undo and Redo are used.
    {"the toolkit's standard ids", 4999, 5999},
    {"the main window's own windows and timer", 6000, 6099},
    // Handed out in turn, a block a document, so that every image list
    // names its thumbnails with ids no earlier list had.
    {"the image list's thumbnails", 100000, 2000000000},
};

constexpr bool idRangesOverlap() {
  constexpr size_t n = sizeof(kIdRanges) / sizeof(kIdRanges[0]);
  for (size_t i = 0; i < n; ++i) {
    if (kIdRanges[i].first <= 0 || kIdRanges[i].last < kIdRanges[i].first) return true;
    for (size_t j = i + 1; j < n; ++j)
      if (kIdRanges[i].first <= kIdRanges[j].last && kIdRanges[j].first <= kIdRanges[i].last) return true;
  }
  return false;
}
static_assert(!idRangesOverlap(), "the editor's id ranges must be positive and must not overlap");

// The range holding `id`, or null.
constexpr const IdRange* idRangeOf(int id) {
  for (const IdRange& range : kIdRanges)
    if (id >= range.first && id <= range.last) return &range;
  return nullptr;
}

enum CommandId : int {
  ID_OPEN = 10,
  ID_SAVE = 15,
  ID_PLAY = 20,
  ID_PLAY_LOOP = 30,
  ID_PLAY_PINGPONG = 35,
  ID_STOP = 40,
  ID_SAVE_AS = 103,
  ID_CLOSE = 104,
  ID_IMPORT = 105,
  ID_EXPORT = 106,
  ID_QUIT = 107,
  ID_ADD_ANIM = 202,
  ID_COPY_ANIM = 2021,
  ID_DEL_ANIM = 2022,
  ID_SWITCH_ANIM = 2023,
  ID_REVERSE_ANIM = 2024,
  ID_ADD_FRAME = 203,
  ID_COPY_FRAME = 2031,
  ID_DEL_FRAME = 2032,
  ID_ADD_SUBFRAME = 204,
  ID_COPY_SUBFRAME = 2041,
  ID_DEL_SUBFRAME = 2042,
  ID_MENU_MOVE_FORWARD = 2011,
  ID_MENU_MOVE_BACKWARD = 2012,
  ID_INSERT_INBETWEENS = 2050,
  ID_SET_FRAME_DURATIONS = 2051,
  // The toolkit's standard Undo and Redo (wxID_UNDO, wxID_REDO).
  ID_UNDO = 5007,
  ID_REDO = 5008,
  // View menu: onion skin, filtering, background, zoom, playback speed.
  ID_ONION_SKIN = 2100,
  ID_ONION_BEFORE_MENU = 2101,
  ID_ONION_BEFORE_0 = 2102,  // to 2105: 0 to 3 frames
  ID_ONION_AFTER_MENU = 2106,
  ID_ONION_AFTER_0 = 2107,  // to 2110
  ID_SMOOTH_SCALING = 2111,
  ID_BACKGROUND_MENU = 2112,
  ID_BACKGROUND_BLACK = 2113,
  ID_BACKGROUND_CHECKERBOARD = 2114,
  ID_BACKGROUND_COLOUR = 2115,
  ID_ZOOM_IN = 2116,
  ID_ZOOM_OUT = 2117,
  ID_ZOOM_ACTUAL_SIZE = 2118,
  ID_ZOOM_FIT_FRAME = 2119,
  ID_PLAYBACK_SPEED_MENU = 2129,
  // One id a speed, in the order of EditorSession::kPlaybackSpeeds.
  ID_PLAYBACK_SPEED_FIRST = 2130,
  ID_ADD_PICTURES = 2200,
  ID_REPLACE_PICTURE = 2201,
  ID_EXPORT_PICTURE = 2202,
  ID_DUPLICATE_IMAGE = 2203,
  ID_REMOVE_IMAGE = 2204,
  ID_REMOVE_UNUSED_IMAGES = 2205,
  ID_SELECT_IMAGE_USES = 2206,
  ID_RECENT_FIRST = 2300,  // File > Open Recent: one id a document, newest first
  ID_RECENT_LAST = ID_RECENT_FIRST + 8,
  ID_OPEN_RECENT = 2309,  // the submenu's own entry
  // Keys of the view and lists, and the subframe list's selection moves.
  ID_PREVIOUS_FRAME = 2400,
  ID_NEXT_FRAME = 2401,
  ID_FIRST_FRAME = 2402,
  ID_LAST_FRAME = 2403,
  ID_TOGGLE_PLAYBACK = 2404,
  ID_NUDGE_FIRST = 2410,  // to 2417: left, right, up, down; then by ten
  ID_SELECT_NEXT_ROW = 2420,
  ID_SELECT_PREVIOUS_ROW = 2421,
  ID_SELECT_LAST_ROW = 2422,
  ID_SELECT_FIRST_ROW = 2423,
  ID_PLUGIN_REPEAT = 301,
  // Each plugin kind's ids come from the kinds' table (pluginhost/plugin_kinds.h).
  ID_PLUGIN_IMPORT_FIRST = plugins::pluginKind(plugins::PluginKind::Importer).menuFirst,
  ID_PLUGIN_EXPORT_FIRST = plugins::pluginKind(plugins::PluginKind::Exporter).menuFirst,
  ID_PLUGIN_TOOL_FIRST = plugins::pluginKind(plugins::PluginKind::Tool).menuFirst,
  ID_PLUGIN_RELOAD = 3000,
  // No menu item or tool: the main window's Ctrl+D brings the display window back.
  ID_SHOW_DISPLAY = 700,
  // The main window's windows and timer.
  ID_WINDOW_FIRST = 6000,
  ID_THUMBNAIL_FIRST = 100000,
  ID_THUMBNAIL_LAST = 2000000000,
};

}  // namespace qorl
