// Structure edits of the document model: copies, deletes, exchanges and the
// direction flip, at both ends of their lists and for the only element.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "model/sprite.h"
#include "tests/support/document_builder.h"
#include "tests/support/fails_with.h"

namespace qorl {
namespace {

using test::subframe;

// A document's animations written as animations -> frames -> the "x" of
// each subframe. A default subframe has x 0, so a default frame reads {0}
// and a default animation {{0}}.
using Shape = std::vector<std::vector<std::vector<int>>>;

// Builds one animation per outer entry. Each frame's default subframe is cleared and replaced by
// subframes holding only the listed x values, so an empty entry gives a frame with no subframes.
Sprite documentOf(const Shape& shape) {
  Sprite s = test::DocumentBuilder().build();
  List& anims = s.animations();
  for (const auto& frames : shape) {
    List frameList;
    for (const auto& xs : frames) {
      Value frame = Sprite::_getEmptyFrame();
      List& subs = recordField(frame, "subframes").asList();
      subs.clear();
      for (int x : xs) subs.push_back(subframe({{"x", Value(x)}}));
      frameList.push_back(frame);
    }
    anims.push_back(Value::list(frameList));
  }
  return s;
}

// Reads back the same nesting. asInt throws if an edit left a non-integer x.
Shape shapeOf(const Sprite& s) {
  Shape shape;
  for (const Value& anim : s.animations()) {
    shape.emplace_back();
    for (const Value& frame : anim.asList()) {
      shape.back().emplace_back();
      for (const Value& sub : recordField(frame, "subframes").asList())
        shape.back().back().push_back(static_cast<int>(recordField(sub, "x").asInt()));
    }
  }
  return shape;
}

// Compared as text so a mismatch prints readably. For example, {{{1,2},{3}}} becomes "[(1 2 )(3
// )]".
std::string text(const Shape& shape) {
  std::string out;
  for (const auto& anim : shape) {
    out += "[";
    for (const auto& frame : anim) {
      out += "(";
      for (int x : frame) out += std::to_string(x) + " ";
      out += ")";
    }
    out += "]";
  }
  return out;
}

struct Case {
  const char* name;
  Shape before;
  std::function<void(Sprite&)> edit;
  // When empty, the edit must throw SpriteError mentioning "out of range" and leave the shape as
  // it was.
  std::optional<Shape> after;  // none: the edit fails and changes nothing
};

// Deleting the only animation, frame or subframe leaves a default one in its place, so the result
// reads {{0}}, {0} or 0. switchAnimWithNext returns false, changing nothing, when no next
// animation exists. Copies are appended at the end of their list.
TEST(Structure, EditsAtTheEndsAndForTheOnlyElement) {
  const Shape two = {{{1, 2}, {3}}, {{4}}};
  const Case cases[] = {
      {"copy the last animation", two, [](Sprite& s) { s.copyAnim(1); }, Shape{{{1, 2}, {3}}, {{4}}, {{4}}}},
      {"copy the first animation", two, [](Sprite& s) { s.copyAnim(0); },
       Shape{{{1, 2}, {3}}, {{4}}, {{1, 2}, {3}}}},
      {"copy the first frame", two, [](Sprite& s) { s.copyFrame(0, 0); },
       Shape{{{1, 2}, {3}, {1, 2}}, {{4}}}},
      {"copy the only frame", two, [](Sprite& s) { s.copyFrame(1, 0); }, Shape{{{1, 2}, {3}}, {{4}, {4}}}},
      {"copy the first subframe", two, [](Sprite& s) { s.copySubframe(0, 0, 0); },
       Shape{{{1, 2, 1}, {3}}, {{4}}}},
      {"copy the last subframe", two, [](Sprite& s) { s.copySubframe(0, 0, 1); },
       Shape{{{1, 2, 2}, {3}}, {{4}}}},
      {"delete the first animation", two, [](Sprite& s) { s.deleteAnim(0); }, Shape{{{4}}}},
      {"delete the last animation", two, [](Sprite& s) { s.deleteAnim(1); }, Shape{{{1, 2}, {3}}}},
      {"delete the only animation", {{{7}}}, [](Sprite& s) { s.deleteAnim(0); }, Shape{{{0}}}},
      {"delete the first frame", two, [](Sprite& s) { s.deleteFrame(0, 0); }, Shape{{{3}}, {{4}}}},
      {"delete the last frame", two, [](Sprite& s) { s.deleteFrame(0, 1); }, Shape{{{1, 2}}, {{4}}}},
      {"delete the only frame", two, [](Sprite& s) { s.deleteFrame(1, 0); }, Shape{{{1, 2}, {3}}, {{0}}}},
      {"delete the first subframe", two, [](Sprite& s) { s.deleteSubframe(0, 0, 0); },
       Shape{{{2}, {3}}, {{4}}}},
      {"delete the last subframe", two, [](Sprite& s) { s.deleteSubframe(0, 0, 1); },
       Shape{{{1}, {3}}, {{4}}}},
      {"delete the only subframe", two, [](Sprite& s) { s.deleteSubframe(0, 1, 0); },
       Shape{{{1, 2}, {0}}, {{4}}}},
      {"switch the first animation", two, [](Sprite& s) { EXPECT_TRUE(s.switchAnimWithNext(0)); },
       Shape{{{4}}, {{1, 2}, {3}}}},
      {"switch the last animation", two, [](Sprite& s) { EXPECT_FALSE(s.switchAnimWithNext(1)); }, two},
      {"switch the only animation",
       {{{7}}},
       [](Sprite& s) { EXPECT_FALSE(s.switchAnimWithNext(0)); },
       Shape{{{7}}}},
      {"swap two subframes",
       {{{1, 2, 3}}},
       [](Sprite& s) { s.swapSubframes(0, 0, 2, 1); },
       Shape{{{1, 3, 2}}}},
      {"swap a subframe with itself",
       {{{1, 2}}},
       [](Sprite& s) { s.swapSubframes(0, 0, 1, 1); },
       Shape{{{1, 2}}}},
      // Indices outside the lists.
      {"copy a missing animation", two, [](Sprite& s) { s.copyAnim(2); }, std::nullopt},
      {"copy animation -1", two, [](Sprite& s) { s.copyAnim(-1); }, std::nullopt},
      {"copy a missing frame", two, [](Sprite& s) { s.copyFrame(1, 1); }, std::nullopt},
      {"copy a missing subframe", two, [](Sprite& s) { s.copySubframe(0, 1, 1); }, std::nullopt},
      {"delete from a missing animation", two, [](Sprite& s) { s.deleteFrame(2, 0); }, std::nullopt},
      {"delete a missing subframe", two, [](Sprite& s) { s.deleteSubframe(0, 0, 2); }, std::nullopt},
      {"delete subframe -1", two, [](Sprite& s) { s.deleteSubframe(0, 0, -1); }, std::nullopt},
      {"switch animation -1", two, [](Sprite& s) { s.switchAnimWithNext(-1); }, std::nullopt},
      {"swap with a missing subframe", two, [](Sprite& s) { s.swapSubframes(0, 0, 0, 2); }, std::nullopt},
      {"reverse a missing animation", two, [](Sprite& s) { s.reverseDirections(5); }, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Sprite s = documentOf(c.before);
    if (c.after) {
      c.edit(s);
      EXPECT_EQ(text(shapeOf(s)), text(*c.after));
    } else {
      EXPECT_THAT([&] { c.edit(s); }, test::FailsWith<SpriteError>("out of range"));
      EXPECT_EQ(text(shapeOf(s)), text(c.before));
    }
    // Every case, whether it succeeds or is refused, must leave a document validate accepts.
    EXPECT_NO_THROW(s.validate());
  }
}

// Every list and dictionary reachable from `v`.
void containers(const Value& v, std::vector<const void*>& out) {
  if (v.isList()) {
    out.push_back(v.listPtr().get());
    for (const Value& item : v.asList()) containers(item, out);
  } else if (v.isDict()) {
    out.push_back(v.dictPtr().get());
    for (const auto& [key, item] : v.asDict().entries()) containers(item, out);
  }
}

// copyAnim runs first, so the animation copy has the original's two frames. copyFrame then appends
// a copy of frame 0 as frame 2, and copySubframe appends a copy of subframe 1 as subframe 2.
TEST(Structure, CopiesShareNoRecordWithTheOriginal) {
  Sprite s = documentOf({{{1, 2}, {3}}});
  s.copyAnim(0);
  s.copyFrame(0, 0);
  s.copySubframe(0, 0, 1);
  List& anims = s.animations();
  std::vector<const void*> original, copy;
  containers(anims[0], original);
  containers(anims[1], copy);
  // Any address found in both walks would be a record the copy shares with its original.
  for (const void* p : copy) EXPECT_EQ(std::count(original.begin(), original.end(), p), 0);
  List& frames = anims[0].asList();
  std::vector<const void*> first, copied;
  containers(frames[0], first);
  containers(frames[2], copied);
  for (const void* p : copied) EXPECT_EQ(std::count(first.begin(), first.end(), p), 0);
  List& subs = recordField(frames[0], "subframes").asList();
  EXPECT_NE(subs[1].dictPtr(), subs[2].dictPtr());

  // An edit of a copy leaves its original as it was.
  recordField(recordField(anims[1].asList()[0], "subframes").asList()[0], "red") = Value(3);
  recordField(frames[2], "extraY") = Value(5);
  recordField(subs[2], "x") = Value(50);
  EXPECT_EQ(recordField(subs[0], "red"), Value(255));
  EXPECT_EQ(recordField(frames[0], "extraY"), Value(99999));
  EXPECT_EQ(recordField(subs[1], "x"), Value(2));
}

TEST(Structure, ReverseFlipsDirectionsOfOneAnimationOnly) {
  // 0, 0.0 and false become 1; every other value, including 2, -1, 2.5 and true, becomes 0. The
  // results are integers.
  const std::vector<std::pair<Value, Value>> flips = {
      {Value(0), Value(1)},   {Value(1), Value(0)},   {Value(2), Value(0)},     {Value(-1), Value(0)},
      {Value(0.0), Value(1)}, {Value(2.5), Value(0)}, {Value(false), Value(1)}, {Value(true), Value(0)},
  };
  // Eight subframes over two frames: entry i goes to frame i/4, subframe i%4.
  Sprite s = documentOf({{{0, 0, 0, 0}, {0, 0, 0, 0}}, {{0}}});
  List& frames = s.animations()[0].asList();
  for (size_t i = 0; i < flips.size(); ++i)
    recordField(recordField(frames[i / 4], "subframes").asList()[i % 4], "direction") = flips[i].first;
  Value& other =
      recordField(recordField(s.animations()[1].asList()[0], "subframes").asList()[0], "direction");
  other = Value(2);

  s.reverseDirections(0);
  for (size_t i = 0; i < flips.size(); ++i)
    EXPECT_EQ(recordField(recordField(frames[i / 4], "subframes").asList()[i % 4], "direction"),
              flips[i].second)
        << "direction " << i;
  // The second animation's direction 2 is untouched, so reverseDirections changes only the
  // animation it names.
  EXPECT_EQ(other, Value(2));
}

}  // namespace
}  // namespace qorl
