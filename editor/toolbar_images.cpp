/*
 * Turns PNG bytes built into the program into toolbar images and bitmaps, and picks a tool's
 * picture by command name. Each picture has three chained accessors: Data views the embedded
 * bytes, Image decodes them through imageFromPng, and Bitmap converts that image. Nothing is
 * cached, so each Image or Bitmap call decodes the PNG again.
 */
#include "editor/toolbar_images.h"

#include <wx/mstream.h>

#include "toolbar_images_data.h"  // generated from images/*.png

namespace {

wxImage imageFromPng(std::string_view png) {
  wxMemoryInputStream stream(png.data(), png.size());
  // The PNG handler is registered explicitly so the pictures load even where
  // the application did not register every handler (tests).
  if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
  return wxImage(stream, wxBITMAP_TYPE_PNG);
}

// Views the bytes without copying them; the cast only reinterprets unsigned char as char.
std::string_view bytes(const unsigned char* data, size_t size) {
  return std::string_view(reinterpret_cast<const char*>(data), size);
}

}  // namespace

std::string_view getOpenData() { return bytes(qorl_png_open, sizeof qorl_png_open); }
wxImage getOpenImage() { return imageFromPng(getOpenData()); }
wxBitmap getOpenBitmap() { return wxBitmap(getOpenImage()); }

std::string_view getPlayData() { return bytes(qorl_png_play, sizeof qorl_png_play); }
wxImage getPlayImage() { return imageFromPng(getPlayData()); }
wxBitmap getPlayBitmap() { return wxBitmap(getPlayImage()); }

std::string_view getPlayLoopData() { return bytes(qorl_png_playloop, sizeof qorl_png_playloop); }
wxImage getPlayLoopImage() { return imageFromPng(getPlayLoopData()); }
wxBitmap getPlayLoopBitmap() { return wxBitmap(getPlayLoopImage()); }

std::string_view getPingPongData() { return bytes(qorl_png_pingpong, sizeof qorl_png_pingpong); }
wxImage getPingPongImage() { return imageFromPng(getPingPongData()); }
wxBitmap getPingPongBitmap() { return wxBitmap(getPingPongImage()); }

std::string_view getStopData() { return bytes(qorl_png_stop, sizeof qorl_png_stop); }
wxImage getStopImage() { return imageFromPng(getStopData()); }
wxBitmap getStopBitmap() { return wxBitmap(getStopImage()); }

// Names match exactly and case-sensitively, so "Play" falls through to the empty bitmap.
wxBitmap toolBitmap(std::string_view commandName) {
  if (commandName == "open" || commandName == "save") return getOpenBitmap();
  if (commandName == "play") return getPlayBitmap();
  if (commandName == "playLoop") return getPlayLoopBitmap();
  if (commandName == "playPingpong") return getPingPongBitmap();
  if (commandName == "stop") return getStopBitmap();
  // An empty wxBitmap is not Ok(), which lets a caller tell that no picture exists.
  return wxBitmap();
}
