// DocumentBuilder: documents built in code, for any test. Starts with no
// images and no animations; each call adds to it, in call order:
//
//   auto doc = DocumentBuilder()
//                  .paletteImage(2, 1, "\x01\x02")         // texture 0
//                  .rgbaImage(1, 1, solidRgba(1, 1, {255, 0, 0, 255}))  // texture 1
//                  .animations({3, 1}, 2)   // 3 frames, then 1 frame; 2 subframes each
//                  .shared();
//
// Frame f of animation a made by animations() has extraX = 100 a + f, so a
// test can tell frames apart; frame() adds a default frame. subframe({{"x", Value(3)}}) is a default
// subframe with the named fields changed (a wrong name throws). testPalette()
// is the palette used unless palette() gives another: entry i is red i,
// green 255 - i, blue 7, fourth byte 0.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "model/sprite.h"

namespace qorl::test {

struct RGBA {
  uint8_t r, g, b, a;
};

// w x h pixels of one colour, four bytes each.
inline std::string solidRgba(int64_t w, int64_t h, RGBA c) {
  std::string pixels;
  pixels.reserve(static_cast<size_t>(w * h * 4));
  for (int64_t i = 0; i < w * h; ++i) pixels += std::string{char(c.r), char(c.g), char(c.b), char(c.a)};
  return pixels;
}

inline std::string testPalette() {
  std::string pal;
  for (int i = 0; i < 256; ++i) pal += std::string{char(i), char(255 - i), char(7), char(0)};
  return pal;
}

inline Value subframe(std::initializer_list<std::pair<const char*, Value>> fields = {}) {
  Value sub = Sprite::_getEmptySubframe();
  for (const auto& [key, value] : fields) recordField(sub, key) = value;
  return sub;
}

class DocumentBuilder {
 public:
  DocumentBuilder& palette(std::string pal) {
    pal_ = std::move(pal);
    return *this;
  }
  // `indices`: one byte per pixel; `rgba`: four bytes per pixel; both with
  // the picture's bottom row first. Sizes are not checked here, so a test
  // can build a damaged document.
  DocumentBuilder& paletteImage(int64_t w, int64_t h, std::string indices) {
    images_.push_back(image(w, h, std::move(indices)));
    return *this;
  }
  DocumentBuilder& rgbaImage(int64_t w, int64_t h, std::string rgba) {
    rgbaImages_.push_back(image(w, h, std::move(rgba)));
    return *this;
  }
  // One animation per entry, of that many frames, each frame holding
  // `subframes` default subframes.
  DocumentBuilder& animations(const std::vector<int>& framesPerAnim, int subframes = 1) {
    for (int frames : framesPerAnim) {
      const int64_t a = static_cast<int64_t>(animations_.size());
      List list;
      for (int f = 0; f < frames; ++f) {
        Value frame = Sprite::_getEmptyFrame();
        recordField(frame, "extraX") = Value(100 * a + f);
        List& subs = recordField(frame, "subframes").asList();
        subs.clear();
        for (int i = 0; i < subframes; ++i) subs.push_back(subframe());
        list.push_back(frame);
      }
      animations_.push_back(Value::list(std::move(list)));
    }
    return *this;
  }
  // A default frame holding exactly `subframes`, appended to the last
  // animation (a new one when there is none).
  DocumentBuilder& frame(std::vector<Value> subframes) {
    if (animations_.empty()) animations_.push_back(Value::list());
    Value f = Sprite::_getEmptyFrame();
    recordField(f, "subframes") = Value::list(List(std::move(subframes)));
    animations_.back().asList().push_back(f);
    return *this;
  }

  Sprite build() const {
    Sprite s;
    s.setAttr("images", Value::list(copies(images_)));
    s.setAttr("nImages", Value(static_cast<int64_t>(images_.size())));
    s.setAttr("rgbaImages", Value::list(copies(rgbaImages_)));
    s.setAttr("ntextures", Value(static_cast<int64_t>(images_.size() + rgbaImages_.size())));
    s.setAttr("pal", Value::bytes(pal_));
    s.setAttr("animations", Value::list(copies(animations_)));
    return s;
  }
  std::shared_ptr<Sprite> shared() const { return std::make_shared<Sprite>(build()); }

 private:
  static Value image(int64_t w, int64_t h, std::string pixels) {
    return Value::tuple({Value(w), Value(h), Value::bytes(std::move(pixels))});
  }
  // Every build hands out records of its own.
  static List copies(const List& items) {
    List out;
    for (const Value& v : items) out.push_back(v.deepCopy());
    return out;
  }

  std::string pal_ = testPalette();
  List images_, rgbaImages_, animations_;
};

}  // namespace qorl::test
