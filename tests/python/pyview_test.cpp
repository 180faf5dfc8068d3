// The `sprite` module inside a real embedded interpreter: plugins' Python
// against the C++ document.
#include <gtest/gtest.h>
#include <pybind11/embed.h>

#include <memory>
#include <string>
#include <vector>

#include "model/document_history.h"
#include "model/sprite.h"
#include "python/sprite_module.h"
#include "tests/support/embedded_interpreter.h"

namespace py = pybind11;
using qorl::Sprite;
using qorl::Value;

namespace {

::testing::Environment* const kInterpreter =
    ::testing::AddGlobalTestEnvironment(new qorl::test::EmbeddedInterpreter);

// Builds a complete, valid sprite the way an import plugin does.
const char* const kPrelude = R"(
import copy, gc, sys, collections.abc
import sprite

def subframe(**changes):
    sub = dict(x=0, y=0, imageNum=0, direction=0, red=255, green=255, blue=255,
               alpha=255, scaleX=1.0, scaleY=1.0, rgba=0)
    sub.update(changes)
    return sub

def make():
    s = sprite.Sprite()
    s.pal = bytes(range(256)) * 4
    s.images = [(2, 1, b"\x00\x01")]
    s.nImages = 1
    s.rgbaImages = [(1, 1, b"\x01\x02\x03\x04")]
    s.ntextures = 2
    s.palR = list(range(256))
    s.animations = [[{"extraX": 99999, "extraY": 99999, "subframes": [subframe()]},
                     {"extraX": 1, "extraY": 2, "subframes": [subframe(x=3), subframe(rgba=1)]}]]
    return s
)";

// Fixture: each test runs its Python in a fresh global dict filled by the prelude, so names bound
// in one test never reach the next, while the interpreter itself is shared through the environment
// registered above.
class PyView : public ::testing::Test {
 protected:
  void SetUp() override {
    scope_ = py::dict();
    // Defines make() and subframe() in the new globals before the test body runs, so every snippet
    // can call them.
    run(kPrelude);
  }
  void TearDown() override {
    // Dropping the dict releases every Python reference the test held to sprites and views;
    // gc.collect then frees those kept alive only by reference cycles, before the next test
    // starts.
    scope_ = py::dict();
    py::module_::import("gc").attr("collect")();
  }

  void run(const std::string& code) {
    // dedent strips the common leading indentation, so snippets can be indented inside C++ raw
    // strings; without it Python would raise IndentationError on the first indented line.
    py::exec(py::module_::import("textwrap").attr("dedent")(code), scope_);
  }
  // Evaluates one expression in the same globals as run(), so it sees every name a snippet bound.
  py::object eval(const std::string& expression) { return py::eval(expression, scope_); }

  // Globals shared by run() and eval(); replaced in SetUp and again in TearDown.
  py::dict scope_;
};

// The C++ sprite behind a Python name.
std::shared_ptr<Sprite> cxx(const py::object& obj) { return qorl::python::spriteFromPython(obj); }

// A sprite filled from Python the way make() does must pass the C++ validate() and read back with
// the values and kinds Python gave it.
TEST_F(PyView, PluginBuiltSpriteIsAValidCxxDocument) {
  run("s = make()");
  auto s = cxx(eval("s"));
  EXPECT_NO_THROW(s->validate());
  EXPECT_EQ(s->nImages(), 1);
  // An images entry is a (width, height, pixel bytes) tuple, so index 2 holds the two bytes make()
  // wrote.
  EXPECT_EQ(s->images()[0].asTuple()[2].asBytes(), std::string("\x00\x01", 2));
  // Animation 0, frame 1, first subframe: the one make() built with subframe(x=3).
  const Value& sub = qorl::recordField(s->animations()[0].asList()[1], "subframes").asList()[0];
  EXPECT_EQ(qorl::recordField(sub, "x"), Value(3));
  // scaleX was written as 1.0, so it must stay a real and not be narrowed to the int 1.
  EXPECT_TRUE(qorl::recordField(sub, "scaleX").isReal());
  // Keys keep the order the plugin wrote them in.
  EXPECT_EQ(sub.asDict().entries()[0].first, Value::bytes("x"));
  // subframe() writes eleven keys, x, y, imageNum, direction, red, green, blue, alpha, scaleX,
  // scaleY, rgba, so index 10 is rgba, the last one; keys are stored as bytes.
  EXPECT_EQ(sub.asDict().entries()[10].first, Value::bytes("rgba"));
  // A fresh Sprite has no animations attribute until one is assigned, which is why make() sets it.
  run(R"(
    assert sprite.IMAGE_RGBA == 1 and sprite.IMAGE_INDEX == 2
    assert not hasattr(sprite.Sprite(), "animations")
  )");
}

// Each Python type a plugin may store must map to a C++ kind and come back to Python as the
// expected type.
TEST_F(PyView, TypesSurviveTheRoundTripThroughCxx) {
  run(R"(
    s = sprite.Sprite()
    s.vals = [1, 1.0, True, None, b"x", bytearray(b"ba"), "t\u00e9", (1, 2.5), 2**70, -2**70, -1, {}, ()]
  )");
  // attr() reads the attribute back as the C++ Value the module stored.
  const qorl::List& vals = cxx(eval("s"))->attr("vals").asList();
  ASSERT_EQ(vals.size(), 13u);
  EXPECT_TRUE(vals[0].isInt());
  EXPECT_TRUE(vals[1].isReal());
  EXPECT_TRUE(vals[2].isBool());
  EXPECT_TRUE(vals[3].isNone());
  EXPECT_EQ(vals[4], Value::bytes("x"));
  // A bytearray is stored as plain bytes, so it reads back as bytes and not as a bytearray.
  EXPECT_EQ(vals[5], Value::bytes("ba"));
  EXPECT_EQ(vals[6], Value::bytes("t\xc3\xa9"));  // text is stored as UTF-8 bytes
  EXPECT_TRUE(vals[7].isTuple());
  // 2**70 does not fit 64 bits, so it is kept as a big int rather than an int.
  ASSERT_TRUE(vals[8].isBigInt());
  // Minimal two's complement, little-endian, as the pickle format has it.
  EXPECT_EQ(vals[8].asBigInt().le_bytes, std::string("\0\0\0\0\0\0\0\0\x40", 9));
  // -2**70 is the same magnitude with the sign bit set in the top byte: 0x40 becomes 0xc0 over
  // eight zero bytes; nine bytes is minimal because 0x40 and 0xc0 already carry the right sign
  // bit.
  EXPECT_EQ(vals[9].asBigInt().le_bytes, std::string("\0\0\0\0\0\0\0\0\xc0", 9));
  // Back in Python, the bytearray and the str both come back as bytes, the str as its UTF-8
  // encoding.
  run(R"(
    v = s.vals
    assert v == [1, 1.0, True, None, b"x", b"ba", "t\u00e9".encode(), (1, 2.5), 2**70, -2**70, -1, {}, ()], v
    assert [type(x).__name__ for x in v[:5]] == ["int", "float", "bool", "NoneType", "bytes"]
    assert type(v[7]) is tuple and type(v[7][1]) is float
  )");
}

// Python writes through nested views must land in the very records the C++ owner holds, and C++
// writes must show in views Python kept.
TEST_F(PyView, AssignmentThroughViewsChangesTheCxxRecord) {
  auto owner = std::make_shared<Sprite>();
  // addAnim needs an existing animations list; on a sprite without one it raises AttributeError,
  // as a refused case checks.
  owner->setAttr("animations", Value::list());
  owner->addAnim();
  // Wraps the same shared sprite rather than a copy, so the asserts below can read Python's edits
  // through owner.
  scope_["s"] = qorl::python::spriteToPython(owner);
  run(R"(
    s.animations[0][0]["subframes"][0]["x"] = 5
    frame = s.animations[0][0]
    frame["extraY"] = -3.5
    s.animations[0].append(s._getEmptyFrame())
  )");
  // Two frames: the one addAnim made and the empty frame appended from Python.
  qorl::List& frames = owner->animations()[0].asList();
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(qorl::recordField(qorl::recordField(frames[0], "subframes").asList()[0], "x"), Value(5));
  EXPECT_EQ(qorl::recordField(frames[0], "extraY"), Value(-3.5));
  // And the other way: a change made in C++ shows in a view Python kept.
  qorl::recordField(frames[0], "extraX") = Value(42);
  EXPECT_EQ(eval("frame['extraX']").cast<int>(), 42);
  // Animation 0, frame 1 is the appended empty frame; it grows from one subframe to two.
  owner->addSubframe(0, 1);
  EXPECT_EQ(eval("len(s.animations[0][1]['subframes'])").cast<int>(), 2);
}

// Every change a script makes through the views counts as a change
// (model/change_count.h), so the history finds it without walking the
// document; reading counts nothing.
TEST_F(PyView, EveryChangeThroughTheViewsIsCounted) {
  // The changes are made through the views, and each one must raise the global change count.
  auto owner = cxx(eval("make()"));
  scope_["s"] = qorl::python::spriteToPython(owner);
  // Views are bound once, so each statement below acts on a kept view and not on a fresh lookup
  // from s.
  run("anims = s.animations; frames = anims[0]; frame = frames[1]; subs = frame['subframes']; sub = subs[0]");
  // Each statement writes, even those that leave the content equal, such as setdefault on an
  // existing key or frames[0] = frames[0]. Order matters: del s.palR needs the assignment before
  // it, and anims.clear() comes last.
  const char* const changes[] = {
      "sub['x'] = 7",
      "sub.update(y=2)",
      "sub.setdefault('x', 1)",
      "frame['extraX'] = 5",
      "subs.append(subframe())",
      "subs.insert(0, subframe())",
      "subs.extend([subframe()])",
      "subs += [subframe()]",
      "subs[1:2] = [subframe(x=9)]",
      "subs.pop()",
      "subs.remove(subs[0])",
      "del subs[0]",
      "subs.reverse()",
      "frames[0] = frames[0]",
      "s.palR = [1]",
      "del s.palR",
      "s.addSubframe(0, 0)",
      "anims.clear()",
  };
  for (const char* change : changes) {
    // Labels any failure with the statement that caused it.
    SCOPED_TRACE(change);
    const uint64_t before = qorl::changeCount();
    run(change);
    EXPECT_GT(qorl::changeCount(), before);
  }
  const uint64_t before = qorl::changeCount();
  // Only reads: len, repr, dict(sub) and list(subs) copy values out and must leave the count
  // untouched.
  run("n = len(s.animations); t = s.pal; r = repr(s.images); v = dict(sub); w = list(subs); x = s.nImages");
  EXPECT_EQ(qorl::changeCount(), before);

  // What the history sees: nothing when the count stayed, the change when not.
  auto doc = cxx(eval("make()"));
  // reset takes the baseline; record then reports whether it found and recorded a change since
  // that baseline.
  qorl::DocumentHistory history;
  history.reset(*doc);
  scope_["d"] = qorl::python::spriteToPython(doc);
  run("n = d.animations[0][1]['subframes'][0]['x']");
  EXPECT_FALSE(history.record(*doc, "Change"));
  run("d.animations[0][1]['subframes'][0]['x'] = 4");
  EXPECT_TRUE(history.record(*doc, "Change"));
}

// The module keeps one Python object per C++ sprite, so wrapping the same shared_ptr twice gives
// the identical object.
TEST_F(PyView, SameSpriteGivesTheSamePythonObject) {
  auto owner = std::make_shared<Sprite>();
  py::object a = qorl::python::spriteToPython(owner);
  py::object b = qorl::python::spriteToPython(owner);
  EXPECT_TRUE(a.is(b));
  // Unwrapping gives back the same shared_ptr, not a copy of the sprite.
  EXPECT_EQ(qorl::python::spriteFromPython(a), owner);
  try {
    // Anything that is not a sprite object is refused with a TypeError naming its type.
    qorl::python::spriteFromPython(py::none());
    FAIL() << "None accepted as a sprite";
  } catch (const py::type_error& e) {
    EXPECT_NE(std::string(e.what()).find("NoneType"), std::string::npos) << e.what();
  }
}

// Every list operation on a view, replayed on a real Python list.
TEST_F(PyView, ListViewBehavesLikeAList) {
  // Each op runs on the view and on a plain list, and all reads must then agree. Cases include
  // out-of-range inserts that clamp, an extended-slice assignment whose length matches
  // len(range(0, len(l), 3)), and l[0:0] = l, which must read the list before inserting into it.
  run(R"(
    s = sprite.Sprite()
    s.data = []
    v, ref = s.data, []
    ops = [
        lambda l: l.append(1),
        lambda l: l.append([10, 20]),
        lambda l: l.insert(0, "a".encode()),
        lambda l: l.insert(-1, 2.5),
        lambda l: l.insert(100, (1, 2)),
        lambda l: l.insert(-100, None),
        lambda l: l.extend([7, 8, 9]),
        lambda l: l.__setitem__(-1, 99),
        lambda l: l[4].append(30),
        lambda l: l.__setitem__(slice(1, 3), [5, 6, 7]),
        lambda l: l.__setitem__(slice(None, None, 3), [0] * len(range(0, len(l), 3))),
        lambda l: l.__delitem__(0),
        lambda l: l.__delitem__(slice(None, None, 2)),
        lambda l: l.pop(),
        lambda l: l.pop(0),
        lambda l: l.remove(l[0]),
        lambda l: l.reverse(),
        lambda l: l.__iadd__([1, 1, [2]]),
        lambda l: l.__setitem__(slice(0, 0), l),
    ]
    for op in ops:
        op(v)
        op(ref)
        assert v == ref and s.data == ref and len(v) == len(ref), (v, ref)
        assert list(v) == ref and v[::-1] == ref[::-1] and v[1:-1] == ref[1:-1]
        for i in range(-len(ref), len(ref)):
            assert v[i] == ref[i]
    assert v.count(1) == ref.count(1) and v.index(1) == ref.index(1) and [2] in v
    assert v != ref + [0] and v != tuple(ref) and not (v == 5)
    assert repr(v) == repr(ref)
    assert isinstance(v, collections.abc.MutableSequence)
    v.clear()
    assert s.data == [] and not v
  )");
}

// Each op's return value is compared too, e.g. what pop and setdefault return. keys(), values()
// and items() on the view are compared to plain lists, and keys may be str, int or tuple.
TEST_F(PyView, DictViewBehavesLikeADict) {
  run(R"(
    s = sprite.Sprite()
    s.data = {}
    v, ref = s.data, {}
    ops = [
        lambda d: d.__setitem__("a", 1),
        lambda d: d.__setitem__("b", [1, 2]),
        lambda d: d.__setitem__(3, "three".encode()),
        lambda d: d.__setitem__((1, 2), 2.0),
        lambda d: d.update({"c": 3}, d=4),
        lambda d: d.update([("e", 5)]),
        lambda d: d.setdefault("f", {"g": 1}),
        lambda d: d["f"].__setitem__("h", 2),
        lambda d: d.__delitem__("a"),
        lambda d: d.pop("c"),
        lambda d: d.pop("zz", None),
        lambda d: d.__setitem__("b", 0),
    ]
    for op in ops:
        r1, r2 = op(v), op(ref)
        assert r1 == r2, (r1, r2)
        assert v == ref and s.data == ref and len(v) == len(ref), (v, ref)
        assert list(v) == list(ref) and v.keys() == list(ref.keys())
        assert v.values() == list(ref.values()) and v.items() == list(ref.items())
    assert "d" in v and "zz" not in v and v.get("zz", 7) == 7 and v.get("d") == 4
    assert isinstance(v, collections.abc.MutableMapping)
    try:
        v["zz"]
    except KeyError as e:
        assert e.args == ("zz",)
    else:
        raise AssertionError("no KeyError")
    # bytes and str name the same key; keys that are not UTF-8 stay bytes
    v[b"\xff"] = 1
    assert v[b"d"] == v["d"] == 4 and b"\xff" in list(v)
    v.clear()
    assert s.data == {}
  )");
}

// deepcopy gives independent records and copy.copy shares them. Storing a value always stores a
// copy, so the same record never sits in two places and a list never ends up containing itself:
// e.append(e) yields [1, [1]].
TEST_F(PyView, CopiesAreIndependentAndStoringCopies) {
  run(R"(
    s = make()
    anim = s.animations[0]
    c = copy.deepcopy(anim)
    c[0]["extraX"] = 1
    assert anim[0]["extraX"] == 99999 and c == [dict(anim[0], extraX=1), anim[1]]
    s.animations.append(c)                # stored as a copy...
    c[0]["extraY"] = 5                    # ...so this changes only c
    assert s.animations[1][0]["extraY"] == 99999
    anim.append(anim[0])                  # a record is never in two places
    anim[-1]["extraX"] = 7
    assert anim[0]["extraX"] == 99999
    s.extra = [1]
    e = s.extra
    e.append(e)                           # a list never contains itself
    assert e == [1, [1]]

    t = copy.deepcopy(s)
    t.animations[0][0]["extraX"] = 123
    t.images = []
    assert s.animations[0][0]["extraX"] == 99999 and len(s.images) == 1

    u = copy.copy(s)                      # shallow: shares the containers
    u.animations[0][0]["extraX"] = 321
    assert s.animations[0][0]["extraX"] == 321

    subs = [s._getEmptySubframe(), s._getEmptySubframe()]
    subs[0]["x"] = 9
    assert subs[1]["x"] == 0
    assert sprite.Sprite._getEmptySubframe() == subframe()
    assert sprite.Sprite._getEmptyFrame() == {"extraX": 99999, "extraY": 99999, "subframes": [subframe()]}
    assert sprite.Sprite._getEmptyAnim() == [sprite.Sprite._getEmptyFrame()]
  )");
}

// A frame may have "duration" (whole milliseconds): it reads back as an
// int, can be set, removed and carried in copies; 100 is its meaning when
// absent.
TEST_F(PyView, FrameDurationIsAnOptionalCheckedKey) {
  // The snippet is not indented, and dedent leaves it as it is. dict(frame, duration=65535) copies
  // the frame view into a plain dict with 65535, the largest accepted value.
  run(R"(
s = make(); frame = s.animations[0][1]
assert "duration" not in frame and frame.get("duration", 100) == 100
frame["duration"] = 40
assert frame["duration"] == 40 and type(frame["duration"]) is int
s.animations[0].append(dict(frame, duration=65535))
del frame["duration"]
assert "duration" not in frame
)");
  // Three frames: the two from make() plus the appended copy that carries duration 65535.
  const qorl::List& frames = cxx(eval("s"))->animations()[0].asList();
  ASSERT_EQ(frames.size(), 3u);
  EXPECT_EQ(qorl::recordField(frames[2], "duration"), Value(65535));
  // frames[1] is the frame whose duration was deleted; find returns nullptr for a key that is
  // absent.
  EXPECT_EQ(frames[1].asDict().find(std::string("duration")), nullptr);
  EXPECT_NO_THROW(cxx(eval("s"))->validate());
}

TEST_F(PyView, RecordOperations) {
  // addFrame(0) appends an empty frame to animation 0, and addSubframe(0, 1) gives that frame a
  // second subframe.
  run(R"(
    s = make()
    s.animations = []
    s.addAnim()
    assert s.animations == [[sprite.Sprite._getEmptyFrame()]]
    s.addFrame(0)
    s.addSubframe(0, 1)
    assert s.getNFrames(0) == 2 and len(s.animations[0][1]["subframes"]) == 2
  )");
  EXPECT_NO_THROW(cxx(eval("s"))->validate());
}

// Headless scripts make in-betweens from live frames or plain dicts and
// put them into an animation.
TEST_F(PyView, InbetweensFromTheModule) {
  // Two in-betweens from x 0 to -3 sit at one third and two thirds of the way, giving -1 and -2,
  // and alpha 255 to 0 gives 170 and 85. Between frames with one and two subframes, the result
  // keeps two, the second taken with rgba 1. A count of 0 or an unknown easing raises ValueError,
  // and a frame with missing keys raises KeyError.
  run(R"(
    s = make()
    anim = s.animations[0]
    made = sprite.inbetweens(anim[0], {"extraX": 99999, "extraY": 99999,
                                        "subframes": [subframe(x=-3, alpha=0)]}, 2)
    assert [f["subframes"][0]["x"] for f in made] == [-1, -2], made
    assert [f["subframes"][0]["alpha"] for f in made] == [170, 85]
    eased = sprite.inbetweens(anim[0], anim[1], 1, easing="ease in")
    subs = eased[0]["subframes"]
    assert subs[0]["x"] == 1 and len(subs) == 2 and subs[1]["rgba"] == 1
    anim[1:1] = made
    assert s.getNFrames(0) == 4
    for bad, error in [(lambda: sprite.inbetweens(anim[0], anim[1], 0), ValueError),
                       (lambda: sprite.inbetweens(anim[0], anim[1], 1, "bounce"), ValueError),
                       (lambda: sprite.inbetweens(anim[0], {"extraX": 0}, 1), KeyError)]:
        try:
            bad()
        except error:
            pass
        else:
            raise AssertionError("no error")
  )");
  // After anim[1:1] = made inserts the two in-betweens, the document must still validate.
  EXPECT_NO_THROW(cxx(eval("s"))->validate());
}

// One refused statement: the Python exception type it must raise and a substring its message must
// contain.
struct ErrorCase {
  const char* statement;
  PyObject* type;
  const char* words;
};

// Each refused statement raises the right exception with a message that
// says what is wrong, and leaves the document exactly as it was.
TEST_F(PyView, RefusedChangesRaiseAndChangeNothing) {
  // The cases span type, range and key checks on subframe and frame records, record shape on
  // inserts, bad values on attributes, nesting depth, class members, index errors and hashing.
  const std::vector<ErrorCase> cases = {
      {"sub['x'] = '5'", PyExc_TypeError, "subframe field 'x' takes an int or float, not str"},
      {"sub['alpha'] = None", PyExc_TypeError, "not NoneType"},
      {"sub['scaleX'] = [1.0]", PyExc_TypeError, "not list"},
      {"sub['x'] = 2**70", PyExc_OverflowError, "64 bits"},
      {"sub['X'] = 5", PyExc_KeyError, "'X' is not a key of a subframe record"},
      {"sub[1] = 5", PyExc_TypeError, "keys of a subframe record are str"},
      {"del sub['x']", PyExc_TypeError, "cannot delete 'x': a subframe record always keeps x, y"},
      {"sub.pop('rgba')", PyExc_TypeError, "cannot delete 'rgba'"},
      {"sub.clear()", PyExc_TypeError, "keeps"},
      {"sub.update(x=1, y='no')", PyExc_TypeError, "field 'y'"},
      {"frame['extraX'] = b'1'", PyExc_TypeError, "frame field 'extraX'"},
      {"frame['duration'] = 0", PyExc_ValueError, "'duration' is 1 to 65535 milliseconds, not 0"},
      {"frame['duration'] = 65536", PyExc_ValueError, "not 65536"},
      {"frame['duration'] = 2**70", PyExc_ValueError, "'duration' is 1 to 65535"},
      {"frame['duration'] = 40.0", PyExc_TypeError, "'duration' takes an int (milliseconds), not float"},
      {"frame['duration'] = True", PyExc_TypeError, "not bool"},
      {"anim.append(dict(anim[0], duration='40'))", PyExc_TypeError, "'duration' takes an int"},
      {"anim[0] = dict(anim[0], duration=-1)", PyExc_ValueError, "not -1"},
      {"frame['subframes'] = 5", PyExc_TypeError, "list of subframe records must be a list, not int"},
      {"frame['subframes'] = [subframe(), {'x': 1}]", PyExc_KeyError, "needs 'y', 'imageNum'"},
      {"frame['subframes'] = [subframe(scaleY='big')]", PyExc_TypeError, "at ['subframes'][0]['scaleY']"},
      {"anim.append({'extraX': 1, 'extraY': 2})", PyExc_KeyError, "frame record needs 'subframes'"},
      {"anim.append([])", PyExc_TypeError, "frame record must be a dict, not list"},
      {"anim[0] = sprite.Sprite._getEmptySubframe()", PyExc_KeyError, "needs 'extraX'"},
      {"anim.insert(0, 5)", PyExc_TypeError, "frame record must be a dict"},
      {"anim[0:1] = [{}]", PyExc_KeyError, "needs"},
      {"s.animations.append(({},))", PyExc_TypeError, "must be a list, not tuple"},
      {"s.animations = [[5]]", PyExc_TypeError, "at animations[0][0]"},
      {"s.animations = {}", PyExc_TypeError, "list of animations must be a list"},
      {"s.extra = object()", PyExc_TypeError, "cannot hold a value of type 'object'"},
      {"s.extra = [1, {2: set()}]", PyExc_TypeError, "at extra[1][2]"},
      {"frame[[1]] = 1", PyExc_TypeError, "unhashable type: 'list'"},
      {"loop = []; loop.append(loop); s.extra = loop", PyExc_ValueError, "nested deeper than"},
      {"s.addAnim = 1", PyExc_AttributeError, "belongs to the Sprite class"},
      {"s.nothing", PyExc_AttributeError, "'Sprite' object has no attribute 'nothing'"},
      {"del s.nothing", PyExc_AttributeError, "no attribute 'nothing'"},
      {"anim[5]", PyExc_IndexError, "out of range"},
      {"anim[-3] = anim[0]", PyExc_IndexError, "out of range"},
      {"anim['0']", PyExc_TypeError, "list indices must be integers or slices, not str"},
      {"anim[::2] = []", PyExc_ValueError, "extended slice of size 1"},
      {"anim.pop(7)", PyExc_IndexError, "pop index out of range"},
      {"anim.remove(5)", PyExc_ValueError, "not in list"},
      {"anim.index(5)", PyExc_ValueError, "5 is not in list"},
      {"s.getNFrames(1)", PyExc_IndexError, "animation index 1"},
      {"s.addSubframe(0, 2)", PyExc_IndexError, "frame index 2"},
      {"s.addFrame(-1)", PyExc_IndexError, "animation index -1"},
      {"sprite.Sprite().addAnim()", PyExc_AttributeError, "animations"},
      {"hash(anim)", PyExc_TypeError, "unhashable"},
  };
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(c.statement);
    // A fresh sprite for each case, so one case never sees what another changed.
    run("s = make(); anim = s.animations[0]; frame = anim[1]; sub = frame['subframes'][0]");
    // A deep copy, so the snapshot keeps the state from before the statement whatever the
    // statement does to the records.
    const Value before = Value(cxx(eval("s"))->attributesPtr()).deepCopy();
    try {
      run(c.statement);
      // Reached only if the statement ran without raising.
      ADD_FAILURE() << "no exception";
    } catch (py::error_already_set& e) {
      // matches() checks against the given type, so a subclass of the expected exception also
      // passes.
      EXPECT_TRUE(e.matches(c.type)) << e.what();
      EXPECT_NE(std::string(e.what()).find(c.words), std::string::npos) << e.what();
    }
    // The whole attribute tree must equal the snapshot, so a partial write before the error fails
    // the test.
    EXPECT_EQ(Value(cxx(eval("s"))->attributesPtr()), before);
  }
}

// nest(n) builds n lists. Under the attribute dict at level 1, nest(199) reaches level 200 and
// nest(200) would reach 201. The innermost list, after 198 unwraps, is at level 200: appending []
// would add level 201, while appending 1 adds no list level.
TEST_F(PyView, NestingIsBoundedSoEveryDocumentCanBeSaved) {
  // The attribute dictionary is level 1, so an attribute may nest 199 lists.
  run(R"(
    s = sprite.Sprite()
    def nest(n):
        value = []
        for _ in range(n - 1):
            value = [value]
        return value
    s.deep = nest(199)
    try:
        s.deeper = nest(200)
    except ValueError:
        pass
    else:
        raise AssertionError("200 levels accepted")
    inner = s.deep
    for _ in range(198):
        inner = inner[0]
    assert inner == []
    try:
        inner.append([])
    except ValueError:
        pass
    else:
        raise AssertionError("grew past the limit through a view")
    inner.append(1)
  )");
}

// A view is the record itself, not a pointer into the sprite: it stays usable
// whatever happens to the sprite or the list it came from.
TEST_F(PyView, ViewsOutliveTheirSprite) {
  // Views keep their records alive after the sprite and its owner let go. The second snippet
  // checks that a view stays consistent when Python code empties the list during a comparison or
  // between steps of an iterator.
  auto owner = std::make_shared<Sprite>();
  scope_["s"] = qorl::python::spriteToPython(owner);
  // Copies every public, non-callable attribute of a built sprite onto s, then drops both sprites,
  // leaving only the views and the iterator.
  run(R"(
    built = make()
    for name in dir(built):
        if not name.startswith("_") and not callable(getattr(built, name)):
            setattr(s, name, getattr(built, name))
    frame = s.animations[0][1]
    sub = frame["subframes"][0]
    anim_iter = iter(s.animations[0])
    first = next(anim_iter)
    del s, built
    gc.collect()
  )");
  // The owner replaces its sprite, as the main window does on Open.
  owner = std::make_shared<Sprite>();
  // anim_iter already gave up the first frame, so only the frame with extraX 1 remains. Deleting
  // the subframe from its list leaves sub usable as its own record.
  run(R"(
    sub["x"] = 77
    assert frame["subframes"][0]["x"] == 77
    assert [f["extraX"] for f in anim_iter] == [1]
    first["extraX"] = 5
    del frame["subframes"][0]
    sub["y"] = 1
    assert sub["y"] == 1 and len(frame["subframes"]) == 1
  )");
  // Python code that changes a list while the view compares or iterates.
  run(R"(
    s = make()
    v = s.animations[0]
    class Evil:
        def __eq__(self, other):
            v.clear()
            return False
    assert Evil() not in v
    s.animations[0].extend([make().animations[0][0]] * 3)
    assert v.count(Evil()) == 0 and v == []
    s.animations = [[sprite.Sprite._getEmptyFrame()] * 3]
    v = s.animations[0]
    it = iter(v)
    next(it)
    v.clear()
    assert list(it) == []
  )");
}

// The example plugins, as the plugin host would call them.
TEST_F(PyView, ExamplePluginsBuildAndEditDocuments) {
  // The plugin() helper loads plugins/<name>/<name>.py under this directory by path and runs it as
  // a module.
  scope_["examples"] = QORL_EXAMPLES_DIR;
  // Window gives the mirror plugin a sprite attribute and the two refresh methods it calls,
  // counting the calls.
  run(R"(
    import importlib.util, os
    def plugin(name):
        path = os.path.join(examples, "plugins", name, name + ".py")
        spec = importlib.util.spec_from_file_location(name, path)
        module = importlib.util.module_from_spec(spec)
        spec.loader.exec_module(module)
        return module

    built = plugin("checkerboard").getSprite(None)

    class Window:
        def __init__(self, sprite):
            self.sprite = sprite
            self.refreshed = 0
        def updateLists(self):
            self.refreshed += 1
        def updateDisplay(self):
            self.refreshed += 1

    edited = make()
    window = Window(edited)
    plugin("mirror_all").execute(window)
  )");
  // The checkerboard plugin's sprite must validate and hold exactly one RGBA image.
  EXPECT_NO_THROW(cxx(eval("built"))->validate());
  EXPECT_EQ(cxx(eval("built"))->rgbaImages().size(), 1u);
  const auto edited = cxx(eval("edited"));
  // After the mirror plugin, every subframe of animation 0 must have direction 1.
  for (const Value& frame : edited->animations()[0].asList())
    for (const Value& sub : qorl::recordField(frame, "subframes").asList())
      EXPECT_EQ(qorl::recordField(sub, "direction"), Value(1));
  // Two refresh calls in total reached the window.
  EXPECT_EQ(eval("window.refreshed").cast<int>(), 2);
}

}  // namespace
