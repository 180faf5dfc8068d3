// The main window as built: windows, ids, toolbar, menus, accelerators, the
// display window, drawing, and commands that find no document.
#include <GL/gl.h>
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/slider.h>
#include <wx/spinctrl.h>
#include <wx/splitter.h>
#include <wx/toolbar.h>
#include <wx/uiaction.h>

#include <algorithm>

#include "editor/toolbar_images.h"
#include "render/scene.h"
#include "session/command_ids.h"
#include "tests/support/document_builder.h"
#include "tests/support/gui_test.h"
#include "tests/support/view_pixels.h"

using namespace qorl::test;
using qorl::Value;

namespace {

// Converts to a UTF-8 std::string so that gtest can compare these texts with plain literals and
// print them readably when a check fails.
std::string str(const wxString& s) { return std::string(s.utf8_str()); }

// Reaches the display window as the parent of the GL canvas. dynamic_cast gives nullptr when that
// parent is not a wxFrame, which the placement test asserts against before using it.
wxFrame* displayWindow(qorlMainFrame* frame) { return dynamic_cast<wxFrame*>(frame->glcanvas->GetParent()); }

}  // namespace

// The twelve ids must form one unbroken run, each exactly one more than the id listed before it.
TEST(Ids, TwelveFreshIdsInDeclarationOrder) {
  const std::vector<wxWindowID> ids = {wxID_QORLMAINFRAME,
                                       wxID_QORLMAINFRAMESPLITTERWINDOW1,
                                       wxID_QORLMAINFRAMESPLITWINDOW,
                                       wxID_QORLMAINFRAMESTATUSBAR,
                                       wxID_QORLMAINFRAMETOOLBAR,
                                       wxID_SPIN,
                                       wxID_SLIDER,
                                       ID_Timer,
                                       ID_SUBFRAMES,
                                       ID_PARAMS,
                                       ID_IMAGE_LIST,
                                       ID_LARC};
  // The loop starts at 1 so each id is compared with its predecessor. If wxID_SPIN were 1005,
  // wxID_SLIDER would have to be 1006, and the streamed index names the first id that breaks the
  // run.
  for (size_t i = 1; i < ids.size(); ++i) EXPECT_EQ(ids[i], ids[i - 1] + 1) << "id " << i;
}

// Checks both windows as built, before any document is set: titles, ids and placement, and the
// frame's starting state.
TEST_F(MainFrameTest, FrameAndDisplayWindowPlacement) {
  EXPECT_EQ(str(frame->GetTitle()), "qorl all-in-one editor");
  EXPECT_EQ(str(frame->GetName()), "qorlMainFrame");
  EXPECT_EQ(frame->GetId(), wxID_QORLMAINFRAME);
  EXPECT_EQ(frame->GetPosition(), wxPoint(50, 50));
  EXPECT_EQ(frame->GetSize(), wxSize(400, 400));
  EXPECT_TRUE(frame->IsShown());
  EXPECT_NE(frame->GetStatusBar(), nullptr);
  EXPECT_EQ(frame->GetToolBar(), frame->toolbar);
  EXPECT_EQ(frame->GetMenuBar(), frame->menubar);

  wxFrame* display = displayWindow(frame);
  ASSERT_NE(display, nullptr);
  EXPECT_EQ(str(display->GetTitle()), "Display");
  EXPECT_EQ(display->GetParent(), frame);
  // 450 is the main frame's x of 50 plus its width of 400, so the display opens just to the right
  // of the main frame, at the same height.
  EXPECT_EQ(display->GetPosition(), wxPoint(450, 50));
  EXPECT_EQ(display->GetSize(), wxSize(400, 400));
  EXPECT_TRUE(display->IsShown());
  // The canvas's mediator is the main frame, which is how the drag tests below expect view events
  // to reach the frame.
  EXPECT_EQ(frame->glcanvas->mediator, frame);

  // The starting state: looping on, not playing, no sprite, currentParams -1 while no document is
  // open, pointer origin at 0,0, no dialog, no bitmap ids, and a stopped timer that already
  // carries ID_Timer.
  EXPECT_TRUE(frame->loop);
  EXPECT_FALSE(frame->animating);
  EXPECT_EQ(frame->sprite, nullptr);
  EXPECT_EQ(frame->currentParams, -1);
  EXPECT_EQ(frame->mx, 0);
  EXPECT_EQ(frame->my, 0);
  EXPECT_EQ(frame->lastplug, -1);
  EXPECT_EQ(frame->dialog, nullptr);
  EXPECT_TRUE(frame->bmpid.empty());
  EXPECT_FALSE(frame->timer.IsRunning());
  EXPECT_EQ(frame->timer.GetId(), ID_Timer);
}

// The subframe list is the left pane and the parameter list the right pane of one vertical split.
TEST_F(MainFrameTest, SplitterWithSubframeListLeftAndParameterListRight) {
  wxSplitterWindow* split = frame->subsplitwindow;
  EXPECT_EQ(split->GetId(), wxID_QORLMAINFRAMESPLITTERWINDOW1);
  EXPECT_EQ(str(split->GetName()), "subsplitwindow");
  EXPECT_EQ(split->GetParent(), frame);
  EXPECT_TRUE(split->IsEnabled());
  EXPECT_EQ(split->GetSplitMode(), wxSPLIT_VERTICAL);
  EXPECT_EQ(split->GetWindow1(), frame->lsubframes);
  EXPECT_EQ(split->GetWindow2(), frame->lparams);
  // With the sash at 150, the subframe list keeps the leftmost 150 pixels and the parameter list
  // gets the rest.
  EXPECT_EQ(split->GetSashPosition(), 150);
  // The splitter fills the client area.
  EXPECT_EQ(split->GetSize(), frame->GetClientSize());

  EXPECT_EQ(frame->lparams->GetId(), ID_PARAMS);
  EXPECT_TRUE(frame->lparams->HasFlag(wxLC_REPORT));
  EXPECT_TRUE(frame->lparams->HasFlag(wxLC_EDIT_LABELS));
  // Column 0 holds values and column 1 descriptions; the parameter tests read them as rowTexts
  // columns 0 and 1.
  ASSERT_EQ(frame->lparams->GetColumnCount(), 2);
  wxListItem col;
  // Without the text mask, GetColumn does not fill in the heading text, and the label checks would
  // compare empty strings.
  col.SetMask(wxLIST_MASK_TEXT);
  frame->lparams->GetColumn(0, col);
  EXPECT_EQ(str(col.GetText()), "Value");
  frame->lparams->GetColumn(1, col);
  EXPECT_EQ(str(col.GetText()), "Descr.");

  EXPECT_EQ(frame->lsubframes->GetId(), ID_SUBFRAMES);
  EXPECT_TRUE(frame->lsubframes->HasFlag(wxLC_NO_HEADER));
  // Several rows may be selected at once, so the single-selection style must be absent.
  EXPECT_FALSE(frame->lsubframes->HasFlag(wxLC_SINGLE_SEL));
  EXPECT_EQ(frame->lsubframes->GetItemCount(), 0);
  EXPECT_EQ(frame->lparams->GetItemCount(), 0);
}

// Walks the toolbar slot by slot: the tools with their ids and help texts, the separators, and the
// two embedded controls with their starting ranges and tooltips.
TEST_F(MainFrameTest, ToolbarToolsControlsAndHelpTexts) {
  wxToolBar* tb = frame->toolbar;
  EXPECT_EQ(tb->GetId(), wxID_QORLMAINFRAMETOOLBAR);
  EXPECT_EQ(str(tb->GetName()), "toolbar");
  // No text style: no tool has a text label, and it would only widen them.
  for (long flag : {long(wxTB_FLAT), long(wxTB_HORIZONTAL)}) EXPECT_TRUE(tb->HasFlag(flag)) << flag;

  // One entry per toolbar position; id 0 marks a separator and -1 an embedded control, so only
  // real tools are checked for id, kind and help.
  struct Expected {
    int id;  // 0: separator, -1: control
    const char* shortHelp;
    const char* longHelp;
  };
  const std::vector<Expected> expected = {
      {10, "Open", "Open an existing sprite file"},
      {15, "Save", "Save sprite file"},
      {0, "", ""},
      {20, "Play", "Play the animation"},
      {30, "Loop play", "Play the animation continuously"},
      {35, "Ping-pong play", "Play the animation forward and backward continuously"},
      {40, "Stop", "Stop the animation"},
      {0, "", ""},
      {-1, "", ""},
      {0, "", ""},
      {-1, "", ""},
  };
  // Checking the count first keeps every GetToolByPos call below within range.
  ASSERT_EQ(tb->GetToolsCount(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    const wxToolBarToolBase* tool = tb->GetToolByPos(static_cast<int>(i));
    // The trace counts from 1 while GetToolByPos counts from 0, so a failure at "tool position 9"
    // concerns index 8, the spin control.
    SCOPED_TRACE("tool position " + std::to_string(i + 1));
    if (expected[i].id == 0) {
      EXPECT_TRUE(tool->IsSeparator());
    } else if (expected[i].id < 0) {
      EXPECT_TRUE(tool->IsControl());
    } else {
      EXPECT_EQ(tool->GetId(), expected[i].id);
      EXPECT_EQ(tool->GetKind(), wxITEM_NORMAL);
      EXPECT_EQ(str(tool->GetShortHelp()), expected[i].shortHelp);
      EXPECT_EQ(str(tool->GetLongHelp()), expected[i].longHelp);
      // Tools show only a picture and help texts; their labels stay empty.
      EXPECT_EQ(str(tool->GetLabel()), "");
    }
  }
  // Indexes 8 and 10 are the two control slots in the table, with a separator at 9 between them.
  EXPECT_EQ(tb->GetToolByPos(8)->GetControl(), frame->animspin);
  EXPECT_EQ(tb->GetToolByPos(10)->GetControl(), frame->frameslider);

  EXPECT_EQ(frame->animspin->GetParent(), tb);
  EXPECT_EQ(frame->animspin->GetId(), wxID_SPIN);
  // With no document the spin range is 0..0. The display test later sees the maximum become 1 for
  // a document of two animations.
  EXPECT_EQ(frame->animspin->GetValue(), 0);
  EXPECT_EQ(frame->animspin->GetMin(), 0);
  EXPECT_EQ(frame->animspin->GetMax(), 0);
  EXPECT_EQ(str(frame->animspin->GetToolTipText()), "Current animation");

  EXPECT_EQ(frame->frameslider->GetParent(), tb);
  EXPECT_EQ(frame->frameslider->GetValue(), 0);
  EXPECT_EQ(frame->frameslider->GetMin(), 0);
  expectSingleValueRange(frame->frameslider);
  // Its width follows the window (test_window_usability).
  for (long flag : {long(wxSL_HORIZONTAL), long(wxSL_VALUE_LABEL), long(wxSL_AUTOTICKS)})
    EXPECT_TRUE(frame->frameslider->HasFlag(flag)) << flag;
  EXPECT_EQ(str(frame->frameslider->GetToolTipText()), "Current frame");
}

// Checks each embedded toolbar picture's raw PNG header bytes and the image decoded from it.
TEST(ToolbarPictures, SizesFormatAndSharedOpenPicture) {
  struct Picture {
    const char* name;
    std::string_view data;
    wxImage image;
    int width, height;
  };
  const std::vector<Picture> pictures = {
      {"open", getOpenData(), getOpenImage(), 16, 15},
      {"play", getPlayData(), getPlayImage(), 16, 16},
      {"playloop", getPlayLoopData(), getPlayLoopImage(), 16, 16},
      {"stop", getStopData(), getStopImage(), 16, 16},
  };
  for (const auto& p : pictures) {
    SCOPED_TRACE(p.name);
    // 26 bytes reach the colour-type byte at offset 25, so the header reads below stay inside the
    // data.
    ASSERT_GE(p.data.size(), 26u);
    // The first eight bytes must be the standard PNG signature.
    EXPECT_EQ(p.data.substr(0, 8), std::string_view("\x89PNG\r\n\x1a\n", 8));
    // Offset 24 is 8 signature bytes plus the IHDR chunk's 4-byte length, 4-byte type, 4-byte
    // width and 4-byte height: 8+4+4+4+4 = 24.
    EXPECT_EQ(static_cast<unsigned char>(p.data[24]), 8u);  // bit depth
    EXPECT_EQ(static_cast<unsigned char>(p.data[25]), 6u);  // colour type RGBA
    ASSERT_TRUE(p.image.IsOk());
    EXPECT_EQ(p.image.GetWidth(), p.width);
    EXPECT_EQ(p.image.GetHeight(), p.height);
    // Colour type 6 carries an alpha channel, so the decoded image must report alpha too.
    EXPECT_TRUE(p.image.HasAlpha());
  }
  // The pictures differ from one another (no copy-paste artwork).
  EXPECT_NE(getPlayData(), getPlayLoopData());
  EXPECT_NE(getPlayData(), getStopData());
}

// Open and Save share one picture, and Play and Stop show different ones.
TEST_F(MainFrameTest, OpenAndSaveToolsShowTheSamePicture) {
  // Compares only the RGB bytes, width × height × 3 (720 bytes for 16×15), so the alpha channel
  // plays no part in the comparison.
  auto pixels = [](const wxBitmap& bmp) {
    wxImage img = bmp.ConvertToImage();
    return std::string(reinterpret_cast<const char*>(img.GetData()), img.GetWidth() * img.GetHeight() * 3);
  };
  const wxBitmap open = frame->toolbar->FindById(10)->GetNormalBitmap();
  const wxBitmap save = frame->toolbar->FindById(15)->GetNormalBitmap();
  ASSERT_TRUE(open.IsOk());
  EXPECT_EQ(open.GetSize(), wxSize(16, 15));
  EXPECT_EQ(pixels(open), pixels(save));
  // Both tools must match the shared open bitmap as well as each other.
  EXPECT_EQ(pixels(open), pixels(getOpenBitmap()));
  EXPECT_NE(pixels(frame->toolbar->FindById(20)->GetNormalBitmap()),
            pixels(frame->toolbar->FindById(40)->GetNormalBitmap()));
}

namespace {

// One expected menu entry; the label includes any mnemonic "&" and any tab-separated accelerator.
struct MenuEntry {
  int id;  // wxID_SEPARATOR for a separator
  const char* label;
  const char* help;
};

// The menu's entries; with `start`, its first entries (others may follow).
void expectMenuItems(wxMenu* menu, const std::vector<MenuEntry>& entries, bool start = false) {
  // With start, the menu may hold more entries than listed (the View menu goes on past its listed
  // entries). A failed ASSERT returns from this helper before FindItemByPosition could read past
  // the end.
  if (start)
    ASSERT_GE(menu->GetMenuItemCount(), entries.size());
  else
    ASSERT_EQ(menu->GetMenuItemCount(), entries.size());
  for (size_t i = 0; i < entries.size(); ++i) {
    const wxMenuItem* item = menu->FindItemByPosition(i);
    SCOPED_TRACE("entry " + std::to_string(i));
    // Separators have no label or help, so only their kind is checked.
    if (entries[i].id == wxID_SEPARATOR) {
      EXPECT_TRUE(item->IsSeparator());
      continue;
    }
    EXPECT_EQ(item->GetId(), entries[i].id);
    // GetItemLabel keeps the "&" and the "\tCtrl+O" part, which is why the expected labels carry
    // them.
    EXPECT_EQ(str(item->GetItemLabel()), entries[i].label);
    EXPECT_EQ(str(item->GetHelp()), entries[i].help);
  }
}

// SCOPED_TRACE puts the menu title into every failure raised by the shared item check.
void expectMenu(wxMenuBar* bar, int pos, const char* title, const std::vector<MenuEntry>& entries) {
  SCOPED_TRACE(title);
  EXPECT_EQ(str(bar->GetMenuLabel(pos)), title);
  expectMenuItems(bar->GetMenu(pos), entries);
}

void expectMenuStart(wxMenuBar* bar, int pos, const char* title, const std::vector<MenuEntry>& entries) {
  SCOPED_TRACE(title);
  EXPECT_EQ(str(bar->GetMenuLabel(pos)), title);
  expectMenuItems(bar->GetMenu(pos), entries, true);
}

// A submenu's entries, and which of its check or radio items are checked.
void expectSubmenu(wxMenuBar* bar, int id, const std::vector<MenuEntry>& entries, wxItemKind kind,
                   const std::vector<int>& checked) {
  SCOPED_TRACE("submenu " + std::to_string(id));
  // FindItem searches the whole menu bar, submenus included, so entries are found by id wherever
  // they sit.
  wxMenuItem* owner = bar->FindItem(id);
  ASSERT_NE(owner, nullptr);
  ASSERT_TRUE(owner->IsSubMenu());
  expectMenuItems(owner->GetSubMenu(), entries);
  for (const MenuEntry& entry : entries) {
    const wxMenuItem* item = bar->FindItem(entry.id);
    EXPECT_EQ(item->GetKind(), kind) << entry.label;
    // An id missing from checked must be unchecked, so in a radio group exactly the listed entry
    // is on.
    const bool on = std::find(checked.begin(), checked.end(), entry.id) != checked.end();
    EXPECT_EQ(item->IsChecked(), on) << entry.label;
  }
}

}  // namespace

// The menu bar with no plugins loaded: six menus with their entries, ids, help texts, check and
// radio kinds and default states.
TEST_F(MainFrameTest, MenusWithoutPlugins) {
  wxMenuBar* bar = frame->menubar;
  ASSERT_EQ(bar->GetMenuCount(), 6u);
  const int sep = wxID_SEPARATOR;
  expectMenu(bar, 0, "&File",
             {{10, "&Open\tCtrl+O", "Open a file"},
              {2309, "Open &Recent", "Open a document opened lately"},
              {15, "&Save\tCtrl+S", "Save the current file"},
              {103, "S&ave As", "Save the current file under another name"},
              {104, "&Close", "Close the current file"},
              {sep, "", ""},
              {105, "&Import", "Import data from a file"},
              {106, "&Export", "Export the current file"},
              {sep, "", ""},
              {107, "&Quit", "Quit the editor"}});
  expectMenu(bar, 1, "&Edit",
             {{202, "Insert a new animation", ""},
              {2021, "Copy current animation and insert it", ""},
              {2022, "Delete current animation", ""},
              {2023, "Switch the current animation and the next one", ""},
              {2024, "Change direction for all image in all frames", ""},
              {sep, "", ""},
              {203, "Insert a new frame", ""},
              {2031, "Copy current frame and insert it", ""},
              {2032, "Delete current frame", ""},
              {2050, "Insert in-betweens...", "Insert frames moving from the current frame to the next"},
              {2051, "Set frame durations...", "Give every frame of the current animation one duration"},
              {sep, "", ""},
              {204, "Insert a new subframe", ""},
              {2041, "Copy current subframe and insert it", ""},
              {2042, "Delete current subframe", ""},
              {sep, "", ""},
              {wxID_UNDO, "&Undo\tCtrl+Z", "Undo last action"},
              {wxID_REDO, "&Redo\tCtrl+Y", "Redo last action"}});
  // The View menu begins with the view's own entries; Playback speed, after
  // them, has tests of its own.
  expectMenuStart(bar, 2, "&View",
                  {{2100, "&Onion skin\tCtrl+K", "Show the frames before and after the current one"},
                   {2101, "Frames &before", "How many past frames the onion skin shows"},
                   {2106, "Frames &after", "How many future frames the onion skin shows"},
                   {sep, "", ""},
                   {2111, "&Smooth scaling", "Blend pixels when zoomed; off keeps them square"},
                   {2112, "Back&ground", "What the view shows behind the frame"},
                   {sep, "", ""},
                   {2116, "Zoom &in\tCtrl++", "Show the frame larger"},
                   {2117, "Zoom ou&t\tCtrl+-", "Show the frame smaller"},
                   {2118, "Act&ual size\tCtrl+0", "One window pixel per sprite pixel"},
                   {2119, "&Fit frame\tCtrl+9", "Show the whole current frame"}});
  // Onion skin starts off and smooth scaling starts on.
  EXPECT_EQ(bar->FindItem(2100)->GetKind(), wxITEM_CHECK);
  EXPECT_FALSE(bar->FindItem(2100)->IsChecked());
  EXPECT_EQ(bar->FindItem(2111)->GetKind(), wxITEM_CHECK);
  EXPECT_TRUE(bar->FindItem(2111)->IsChecked());
  // The default is one frame before and one after: 2103 and 2108 are the "&1" entries.
  expectSubmenu(bar, 2101, {{2102, "&0", ""}, {2103, "&1", ""}, {2104, "&2", ""}, {2105, "&3", ""}},
                wxITEM_RADIO, {2103});
  expectSubmenu(bar, 2106, {{2107, "&0", ""}, {2108, "&1", ""}, {2109, "&2", ""}, {2110, "&3", ""}},
                wxITEM_RADIO, {2108});
  // The background starts as black.
  expectSubmenu(bar, 2112,
                {{2113, "&Black", "Show the frame on black"},
                 {2114, "&Checkerboard", "Show the frame on a checkerboard"},
                 {2115, "C&olour...", "Show the frame on a colour of your choice"}},
                wxITEM_RADIO, {2113});
  expectMenu(bar, 3, "&Images",
             {{2200, "Add pictures...", "Add picture files to the document as RGBA images"},
              {2201, "Replace picture...", "Give the chosen image the pixels of a picture file"},
              {2202, "Export picture...", "Write the chosen image to a PNG file"},
              {sep, "", ""},
              {2203, "Duplicate", "Add a copy of the chosen image"},
              {2204, "Remove", "Remove the chosen image when no subframe uses it"},
              {2205, "Remove unused images", "Remove every image that no subframe uses"},
              {sep, "", ""},
              {2206, "Select uses", "Go to the next subframe that shows the chosen image"}});
  // With no plugins loaded, no entries sit between the four separators under Repeat last command.
  expectMenu(bar, 4, "&Plugins",
             {{301, "Repeat last command", ""},
              {sep, "", ""},
              {sep, "", ""},
              {sep, "", ""},
              {sep, "", ""},
              {3000, "Reload all plugins", ""}});
  // The Help menu holds only a separator.
  expectMenu(bar, 5, "&Help", {{sep, "", ""}});
}

// Ctrl+O and Ctrl+S typed on the main window reach the Open and Save
// commands, once per key press.
TEST_F(MainFrameTest, AcceleratorsReachOpenAndSave) {
  frame->setDocument(DocumentBuilder().animations({1}).shared());  // Save asks only when there is a document
  // Each key press counts once: Ctrl+O raises only openAsked to 1, then Ctrl+S raises only
  // saveAsked to 1.
  typeOn(frame, 'o', wxMOD_CONTROL);
  EXPECT_EQ(frame->openAsked, 1);
  EXPECT_EQ(frame->saveAsked, 0);
  typeOn(frame, 's', wxMOD_CONTROL);
  EXPECT_EQ(frame->openAsked, 1);
  EXPECT_EQ(frame->saveAsked, 1);
}

// The File menu entries and the tools send the same ids through the same
// handler.
TEST_F(MainFrameTest, MenuEntriesAndToolsRunTheSameCommand) {
  frame->setDocument(DocumentBuilder().animations({1}).shared());
  // Two passes with the same ids, once as menu events and once as tool events, so each counter
  // must reach 2.
  for (wxEventType type : {wxEVT_MENU, wxEVT_TOOL}) {
    wxCommandEvent open(type, 10);
    frame->ProcessWindowEvent(open);
    wxCommandEvent save(type, 15);
    frame->ProcessWindowEvent(save);
  }
  EXPECT_EQ(frame->openAsked, 2);
  EXPECT_EQ(frame->saveAsked, 2);
}

// Sends every playback, edit, plugin, spin, slider, timer and mouse event with no document open,
// then checks that the state is still as built.
TEST_F(MainFrameTest, CommandsWithoutDocumentChangeNothing) {
  auto send = [&](wxEvent& event) { frame->ProcessWindowEvent(event); };
  // The Play, Loop play, Stop and Save tools.
  for (int id : {20, 30, 40, 15}) {
    wxCommandEvent tool(wxEVT_TOOL, id);
    send(tool);
  }
  // The Edit and Plugins menu ids, plus 2011 and 2012, which the menu test above does not list.
  for (int id : {202, 2021, 2022, 2023, 2024, 203, 2031, 2032, 204, 2041, 2042, 2011, 2012, 301, 3000}) {
    wxCommandEvent item(wxEVT_MENU, id);
    send(item);
  }
  wxSpinEvent spin(wxEVT_SPINCTRL, wxID_SPIN);
  spin.SetEventObject(frame->animspin);
  send(spin);
  // A wxScrollEvent does not propagate upward like a command event, so it is processed by the
  // slider's own handler.
  wxScrollEvent scroll(wxEVT_SCROLL_CHANGED, frame->frameslider->GetId());
  scroll.SetEventObject(frame->frameslider);
  frame->frameslider->GetEventHandler()->ProcessEvent(scroll);
  wxTimerEvent tick(frame->timer);
  send(tick);
  wxMouseEvent press(wxEVT_LEFT_DOWN);
  frame->glcanvas->GetEventHandler()->ProcessEvent(press);
  wxMouseEvent drag(wxEVT_MOTION);
  // The left button is marked down so the motion counts as a drag rather than a plain move.
  drag.m_leftDown = true;
  drag.m_x = 30;
  drag.m_y = 40;
  frame->glcanvas->GetEventHandler()->ProcessEvent(drag);
  // Lets any queued events run before the state is checked.
  pump(20);

  EXPECT_EQ(frame->sprite, nullptr);
  EXPECT_FALSE(frame->animating);
  EXPECT_FALSE(frame->timer.IsRunning());
  EXPECT_TRUE(frame->loop);
  EXPECT_EQ(frame->animspin->GetValue(), 0);
  EXPECT_EQ(frame->frameslider->GetValue(), 0);
  EXPECT_EQ(frame->lsubframes->GetItemCount(), 0);
  EXPECT_EQ(frame->lparams->GetItemCount(), 0);
  EXPECT_EQ(frame->currentParams, -1);
  EXPECT_EQ(frame->saveAsked, 0);  // Save with nothing to save asks nothing
  EXPECT_EQ(frame->openAsked, 0);

  // Open still offers its dialog.
  wxCommandEvent open(wxEVT_TOOL, 10);
  // openAsked counts the offer of the dialog; no document comes from it.
  send(open);
  EXPECT_EQ(frame->openAsked, 1);
  EXPECT_EQ(frame->sprite, nullptr);
}

// draw shows the current frame of the current animation, and nothing when
// there is no document or the current animation has no frames.
TEST_F(MainFrameTest, DrawShowsTheCurrentFrame) {
  // The centre pixel with no document to draw is the reference background.
  const auto background = drawAndReadCentre(frame);

  // A large white image at the centre of frame 1 of animation 1.
  auto doc = DocumentBuilder()
                 .rgbaImage(64, 64, solidRgba(64, 64, {255, 255, 255, 255}))
                 .animations({1, 0})
                 .shared();
  // The 64×64 white image covers the centre of frame 1 of animation 1, so the centre reads 255 in
  // each of the first three channels.
  frame->setDocument(doc);
  const auto drawn = drawAndReadCentre(frame);
  EXPECT_EQ(drawn[0], 255);
  EXPECT_EQ(drawn[1], 255);
  EXPECT_EQ(drawn[2], 255);
  EXPECT_NE(drawn, background);

  // Animation 2 has no frames: only the background.
  frame->session.setAnimationNumber(2);
  // Animation 2 was built with zero frames (animations({1, 0})), so only the background is drawn.
  EXPECT_EQ(drawAndReadCentre(frame), background);
}

// Closing the display window only hides it; the main window goes on using
// the view.
TEST_F(MainFrameTest, ClosingTheDisplayWindowHidesIt) {
  wxFrame* display = displayWindow(frame);
  // Close returns false because the close is vetoed.
  EXPECT_FALSE(display->Close());  // vetoed
  pump(50);
  EXPECT_FALSE(display->IsShown());
  // The window still exists, and the canvas's parent is still that same window.
  EXPECT_EQ(displayWindow(frame), display);
  frame->updateDisplay();
  frame->setDocument(DocumentBuilder().animations({2}).shared());
  // Updating and setting a document still work while the display is hidden; two animations give a
  // spin maximum of 1.
  EXPECT_EQ(frame->animspin->GetMax(), 1);
  display->Show();
  pump(50);
  EXPECT_TRUE(display->IsShown());
}
