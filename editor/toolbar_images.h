// The toolbar pictures, PNG files embedded in the program (see images/).
// For each picture: get<Name>Data gives the PNG bytes, get<Name>Image decodes
// them, get<Name>Bitmap turns the image into a bitmap.
#pragma once

#include <wx/bitmap.h>
#include <wx/image.h>

#include <string_view>

std::string_view getOpenData();
wxImage getOpenImage();
wxBitmap getOpenBitmap();

std::string_view getPlayData();
wxImage getPlayImage();
wxBitmap getPlayBitmap();

std::string_view getPlayLoopData();
wxImage getPlayLoopImage();
wxBitmap getPlayLoopBitmap();

std::string_view getPingPongData();
wxImage getPingPongImage();
wxBitmap getPingPongBitmap();

std::string_view getStopData();
wxImage getStopImage();
wxBitmap getStopBitmap();

// The picture of the tool running the command named `commandName` (Save
// shows the Open picture as well); an empty bitmap for any other name.
wxBitmap toolBitmap(std::string_view commandName);
