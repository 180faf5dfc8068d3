// qorl-sprite as built, on documents this test writes with the editor's
// own writer: json then fromjson gives back the same bytes, info reports
// the document, and every bad file gets a message and status 1.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "format/sprite_file.h"
#include "model/frame_timing.h"
#include "model/sprite.h"
#include "platform/version.h"
#include "tests/support/files.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;
using qorl::Sprite;
using qorl::Value;
using qorl::test::readFile;
using qorl::test::writeFile;

namespace {

// Wraps s in single quotes for the shell std::system runs, writing each embedded quote as '\''
// (close, escaped quote, reopen); e.g. it's becomes 'it'\''s', so paths with spaces or quotes
// arrive as one argument.
std::string quote(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// status is the exit code, or -1 when the program did not exit normally, such as when killed by a
// signal.
struct Result {
  int status;
  std::string out;
  std::string err;
};

// Each test gets a fresh temporary directory; every run reuses the files stdout and stderr there,
// so each call overwrites the previous output.
class Cli : public ::testing::Test {
 protected:
  fs::path path(const std::string& name) const { return tmp_.path(name); }

  // program defaults to the built executable, and another can be given (ldd below) with the same
  // capture; stdin from /dev/null keeps a command that reads input from waiting on the test.
  Result run(const std::vector<std::string>& args, const std::string& program = QORL_SPRITE_EXE) const {
    std::string command = quote(program);
    for (const std::string& a : args) command += " " + quote(a);
    command += " >" + quote(path("stdout").string()) + " 2>" + quote(path("stderr").string()) + " </dev/null";
    const int raw = std::system(command.c_str());
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, readFile(path("stdout")), readFile(path("stderr"))};
  }

  qorl::test::TempDir tmp_;
};

Value subframe(Value x, Value imageNum, Value rgba, Value scaleX) {
  // Starts from the editor's empty subframe record and overwrites just the four fields the tests
  // vary, so every other field keeps its default.
  Value sub = Sprite::_getEmptySubframe();
  qorl::recordField(sub, "x") = x;
  qorl::recordField(sub, "imageNum") = imageNum;
  qorl::recordField(sub, "rgba") = rgba;
  qorl::recordField(sub, "scaleX") = scaleX;
  return sub;
}

// Replaces the subframe list with the given records, so frame({}) has none; extraX is set
// explicitly on every frame.
Value frame(std::vector<Value> subframes, int64_t extraX = 99999) {
  Value f = Sprite::_getEmptyFrame();
  qorl::recordField(f, "extraX") = Value(extraX);
  qorl::recordField(f, "subframes") = Value::list(std::move(subframes));
  return f;
}

// Images are (width, height, pixel bytes) tuples; info prints their sizes from these.
Value image(int64_t w, int64_t h, std::string pixels) {
  return Value::tuple({Value(w), Value(h), Value::bytes(std::move(pixels))});
}

// A sprite with the builder attributes, in the order an import plugin sets them.
Sprite documentWith(std::vector<Value> indexed, std::vector<Value> rgba, std::vector<Value> animations) {
  Sprite s;
  std::string pal(1024, '\0');
  // i * 7 wraps modulo 256 when cast to char, so the 1024 palette bytes vary rather than repeat
  // one value.
  for (int i = 0; i < 1024; ++i) pal[i] = static_cast<char>(i * 7);
  // The counts are derived from the lists, e.g. two indexed and one RGBA image give nImages 2 and
  // ntextures 3, so the document stays consistent with its own image lists.
  const int64_t nIndexed = static_cast<int64_t>(indexed.size());
  const int64_t nRgba = static_cast<int64_t>(rgba.size());
  s.setAttr("animations", Value::list(std::move(animations)));
  s.setAttr("images", Value::list(std::move(indexed)));
  s.setAttr("nImages", Value(nIndexed));
  s.setAttr("rgbaImages", Value::list(std::move(rgba)));
  s.setAttr("ntextures", Value(nIndexed + nRgba));
  s.setAttr("pal", Value::bytes(pal));
  for (const char* channel : {"palR", "palG", "palB"}) {
    qorl::List values;
    for (int i = 0; i < 256; ++i) values.push_back(Value(i));
    s.setAttr(channel, Value::list(values));
  }
  return s;
}

Sprite emptyDocument() { return documentWith({}, {}, {}); }

Sprite animatedDocument() {
  std::string indices(30 * 50, '\0');
  for (size_t i = 0; i < indices.size(); ++i) indices[i] = static_cast<char>(i % 251);
  std::string tricky = "\r\n\x1a\r\n\x1a";  // line ends and EOF bytes inside pixels
  // Three animations: the first has two frames, the second of them with two subframes and extraX
  // -1; the second has one frame; the third an empty frame then one with a subframe. So info below
  // counts 5 frames and 1 + 2 + 1 + 0 + 1 = 5 subframes.
  Sprite s =
      documentWith({image(30, 50, indices), image(3, 2, tricky)}, {image(2, 2, std::string(16, '\x80'))},
                   {Value::list({frame({subframe(Value(0), Value(0), Value(0), Value(1.0))}),
                                 frame({subframe(Value(-5), Value(1), Value(0), Value(2.5)),
                                        subframe(Value(300), Value(0), Value(1), Value(-1.0))},
                                       -1)}),
                    Value::list({frame({subframe(Value(99999), Value(-1), Value(0), Value(0.1))})}),
                    Value::list({frame({}), frame({subframe(Value(1), Value(2), Value(0), Value(1e-7))})})});
  // Set after documentWith, so textures and texsize follow the six builder attributes in key
  // order, as the Python check expects.
  s.setAttr("textures", Value::list({Value(1), Value(2), Value(3)}));
  s.setAttr("texsize", Value::list({Value::tuple({Value(32), Value(64)}), Value::tuple({Value(4), Value(2)}),
                                    Value::tuple({Value(2), Value(2)})}));
  return s;
}

// Everything a builder may put in a document beyond the editor's own values.
Sprite unusualDocument() {
  // Values of unusual kinds and an unknown key must come back unchanged, since fromjson has to
  // reproduce the same bytes.
  Value sub = subframe(Value(true), Value(0.0), Value(false), Value(1));  // other number kinds
  sub.asDict().set(Value::bytes("tag"), Value::bytes("carried"));         // a key the editor does not know
  Value f = frame({sub});
  // A key starting with '$' cannot be a plain JSON object key, so this frame is written in the
  // $dict form.
  f.asDict().set(Value::bytes("$note"), Value());
  Sprite s = documentWith({image(1, 1, std::string(1, '\0'))}, {}, {Value::list({f})});
  qorl::List many;
  for (int i = 0; i < 1001; ++i) many.push_back(Value(i * 1000));
  Value oddKeys = Value::dict();
  oddKeys.asDict().set(Value(7), Value::bytes("int key"));
  oddKeys.asDict().set(Value::tuple({Value(1), Value(2)}), Value(1.5));
  oddKeys.asDict().set(Value::bytes("\xff\xfe"), Value());
  oddKeys.asDict().set(Value::bytes("$tuple"), Value::tuple());
  Value textKeys = Value::dict();
  textKeys.asDict().set(Value::bytes("caf\xc3\xa9 \"quoted\"\n"), Value(1));
  textKeys.asDict().set(Value::bytes(""), Value::list());
  Value deep = Value::list();
  // deep starts as one list and gains a level per pass, ending with kMaxSpriteNesting - 1 levels,
  // so the document stays within the nesting limit even counting the attribute object around it.
  for (int i = 0; i < qorl::kMaxSpriteNesting - 2; ++i) deep = Value::list({deep});
  s.setAttr("many", Value::list(many));
  // Lengths 255 and 256, and below them integers 65535 and 65536 and plus or minus 2**31, put
  // values just either side of each of those limits.
  s.setAttr("strings", Value::list({Value::bytes(std::string(255, 'a')), Value::bytes(std::string(256, 'b')),
                                    Value::bytes(""), Value::bytes(std::string("\0\xff", 2))}));
  // The BigInt's nine bytes have 01 in the top byte, which is 2**64; the reals include negative
  // zero, NaN, -inf, the smallest subnormal and 0.30000000000000004, whose shortest form is long.
  s.setAttr("numbers", Value::list({Value(int64_t{-2147483648LL}), Value(int64_t{2147483648LL}), Value(65535),
                                    Value(65536), Value(int64_t{std::numeric_limits<int64_t>::min()}),
                                    Value(qorl::BigInt{std::string("\0\0\0\0\0\0\0\0\x01", 9)}), Value(-0.0),
                                    Value(std::nan("")), Value(-std::numeric_limits<double>::infinity()),
                                    Value(5e-324), Value(1e22), Value(0.30000000000000004)}));
  s.setAttr("oddKeys", oddKeys);
  s.setAttr("textKeys", textKeys);
  s.setAttr("tuples",
            Value::tuple({Value::tuple({Value(1)}), Value::tuple({Value(1), Value(2), Value(3), Value(4)}),
                          Value::list(), Value::dict(), Value(true), Value()}));
  s.setAttr("deep", deep);
  return s;
}

TEST_F(Cli, JsonThenFromJsonGivesBackTheSameBytes) {
  const std::vector<std::pair<std::string, Sprite>> documents = {
      {"empty", emptyDocument()}, {"animated", animatedDocument()}, {"unusual", unusualDocument()}};
  for (const auto& [name, sprite] : documents) {
    SCOPED_TRACE(name);
    const fs::path original = path(name + ".sprite");
    const fs::path json = path(name + ".json");
    const fs::path again = path(name + "-again.sprite");
    // Each step must exit 0 with empty stderr, and the final file must match the first byte for
    // byte.
    qorl::writeSpriteFile(sprite, original.string());
    const Result printed = run({"json", original.string()});
    ASSERT_EQ(printed.status, 0) << printed.err;
    EXPECT_EQ(printed.err, "");
    writeFile(json, printed.out);
    const Result back = run({"fromjson", json.string(), again.string()});
    ASSERT_EQ(back.status, 0) << back.err;
    EXPECT_EQ(back.out + back.err, "");
    EXPECT_EQ(readFile(again), readFile(original));
    // And the JSON of the copy is the same text.
    EXPECT_EQ(run({"json", again.string()}).out, printed.out);
  }
}

// The JSON is plain JSON to any other reader: Python's json module reads
// it, integers stay integers and reals stay reals.
TEST_F(Cli, JsonIsReadableByPythonWithTypesKept) {
  qorl::writeSpriteFile(animatedDocument(), path("a.sprite").string());
  writeFile(path("a.json"), run({"json", path("a.sprite").string()}).out);
  // The script fails through assert, giving a non-zero exit and its traceback in py.err.
  // animations[0][1] is the second frame of the first animation, whose second subframe is the one
  // at x 300.
  const std::string check = R"(
import base64, json, sys
d = json.load(open(sys.argv[1]))
assert list(d)[:6] == ["animations", "images", "nImages", "rgbaImages", "ntextures", "pal"], list(d)
sub = d["animations"][0][1]["subframes"][1]
assert sub["x"] == 300 and type(sub["x"]) is int
assert sub["scaleX"] == -1.0 and type(sub["scaleX"]) is float
assert d["animations"][1][0]["subframes"][0]["scaleX"] == 0.1
assert d["animations"][2][1]["subframes"][0]["scaleX"] == 1e-7
w, h, px = d["images"][1]["$tuple"]
assert (w, h) == (3, 2) and base64.b64decode(px["$bytes"]) == b"\r\n\x1a\r\n\x1a"
assert len(base64.b64decode(d["pal"]["$bytes"])) == 1024
assert d["texsize"][0] == {"$tuple": [32, 64]}
)";
  writeFile(path("check.py"), check);
  const std::string command = std::string(QORL_PYTHON) + " " + quote(path("check.py").string()) + " " +
                              quote(path("a.json").string()) + " 2>" + quote(path("py.err").string());
  // std::system returns the raw wait status, which is 0 only for a normal exit with code 0.
  EXPECT_EQ(std::system(command.c_str()), 0) << readFile(path("py.err"));
}

TEST_F(Cli, InfoReportsCountsAndSizes) {
  qorl::Sprite document = animatedDocument();
  // Gives the first frame of the third animation 40 ms; the expected totals imply 100 ms for each
  // other frame: 200 for two frames, 100 for one, 40 + 100 = 140.
  qorl::setFrameDuration(document.animations()[2].asList()[0], 40);
  qorl::writeSpriteFile(document, path("a.sprite").string());
  const Result r = run({"info", path("a.sprite").string()});
  ASSERT_EQ(r.status, 0) << r.err;
  // images counts indexed plus RGBA; image numbers run through the indexed images first, from #0,
  // while animations are numbered from 1.
  EXPECT_EQ(r.out, "file: " + path("a.sprite").string() +
                       "\n"
                       "images: 3\n"
                       "indexed images: 2\n"
                       "RGBA images: 1\n"
                       "animations: 3\n"
                       "frames: 5\n"
                       "subframes: 5\n"
                       "image #0: indexed 30x50\n"
                       "image #1: indexed 3x2\n"
                       "image #2: RGBA 2x2\n"
                       "animation 1: 2 frames, 3 subframes, 200 ms\n"
                       "animation 2: 1 frames, 1 subframes, 100 ms\n"
                       "animation 3: 2 frames, 1 subframes, 140 ms\n");
}

struct BadFile {
  const char* name;
  std::string bytes;  // written to the file unless `missing`
  const char* words;
  bool missing = false;
};

TEST_F(Cli, BadDocumentsFailWithTheFileNamedAndStatusOne) {
  qorl::writeSpriteFile(animatedDocument(), path("good.sprite").string());
  const std::string good = readFile(path("good.sprite"));
  // missing is never written, so the file does not exist; the other cases check the file name and
  // the given words, such as STOP for a stream cut by its final byte.
  const std::vector<BadFile> cases = {
      {"missing.sprite", "", "missing.sprite", true},
      {"empty.sprite", "", "empty.sprite"},
      {"cut.sprite", good.substr(0, good.size() / 2), "cut.sprite"},
      {"nostop.sprite", good.substr(0, good.size() - 1), "STOP"},
      {"none.sprite", std::string("\x80\x02N.", 4), "none.sprite"},
      {"text.sprite", "hello", "opcode"},
  };
  for (const BadFile& c : cases) {
    SCOPED_TRACE(c.name);
    if (!c.missing) writeFile(path(c.name), c.bytes);
    // Both commands must fail the same way on each case.
    for (const char* command : {"info", "json"}) {
      const Result r = run({command, path(c.name).string()});
      EXPECT_EQ(r.status, 1) << command;
      EXPECT_EQ(r.out, "") << command;  // nothing half-printed
      // rfind with position 0 only matches at the start, so this checks stderr begins with the
      // program's prefix.
      EXPECT_EQ(r.err.rfind("qorl-sprite: ", 0), 0u) << r.err;
      EXPECT_NE(r.err.find(c.name), std::string::npos) << r.err;
      EXPECT_NE(r.err.find(c.words), std::string::npos) << r.err;
    }
  }
  // A directory given as the file fails as well; its message is not checked.
  const Result dir = run({"json", tmp_.str()});
  EXPECT_EQ(dir.status, 1);
}

TEST_F(Cli, BadJsonLeavesTheTargetUntouched) {
  const fs::path target = path("keep.sprite");
  qorl::writeSpriteFile(animatedDocument(), target.string());
  const std::string before = readFile(target);
  writeFile(path("good.json"), run({"json", target.string()}).out);
  std::string good = readFile(path("good.json"));
  std::string wrongCount = good;
  // "nImages": 2 is exactly 12 characters, so only the digit changes; the JSON stays well formed
  // but disagrees with the two images, so the document check, not the parser, must catch it.
  wrongCount.replace(wrongCount.find("\"nImages\": 2"), 12, "\"nImages\": 3");
  std::string stringField = good;
  // "x": 300 is 8 characters; the number becomes an empty $bytes form, well formed but the wrong
  // kind for a subframe field.
  stringField.replace(stringField.find("\"x\": 300"), 8, "\"x\": {\"$bytes\": \"\"}");
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"{\"animations\": [", "line 1, column 17"},
      {"[]", "object of attributes"},
      {wrongCount, "not a valid sprite document: nImages is 3 but images holds 2"},
      {stringField, "must be a number, not bytes"},
      {good.substr(0, good.size() - 3), "text ends"},
  };
  for (const auto& [text, words] : cases) {
    SCOPED_TRACE(words);
    writeFile(path("bad.json"), text);
    const Result r = run({"fromjson", path("bad.json").string(), target.string()});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("bad.json"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(words), std::string::npos) << r.err;
    // After every failure the target keeps its earlier bytes, so a failed conversion leaves the
    // previous file in place.
    EXPECT_EQ(readFile(target), before);
  }
  const Result missing = run({"fromjson", path("nothing.json").string(), target.string()});
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.err.find("nothing.json: cannot open"), std::string::npos) << missing.err;
  // A pipe nobody writes to fails at once instead of waiting for a writer.
  ASSERT_EQ(mkfifo(path("pipe.json").c_str(), 0600), 0);
  const Result pipe = run({"fromjson", path("pipe.json").string(), target.string()});
  EXPECT_EQ(pipe.status, 1);
  EXPECT_NE(pipe.err.find("pipe.json: cannot open: not a regular file"), std::string::npos) << pipe.err;
  // An output in a missing directory fails naming the output file, and the final check shows the
  // target still unchanged.
  const Result noDir = run({"fromjson", path("good.json").string(), path("no/such/dir/x.sprite").string()});
  EXPECT_EQ(noDir.status, 1);
  EXPECT_NE(noDir.err.find("x.sprite"), std::string::npos) << noDir.err;
  EXPECT_EQ(readFile(target), before);
}

TEST_F(Cli, WrongCommandLinesGiveUsageAndStatusTwo) {
  // Each line has an unknown command or the wrong number of arguments, e.g. fromjson with only the
  // input; status 2 keeps usage errors apart from the status 1 of bad files.
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{{},
                                                                                    {"nosuch"},
                                                                                    {"info"},
                                                                                    {"info", "a", "b"},
                                                                                    {"json"},
                                                                                    {"fromjson", "a.json"},
                                                                                    {"thumbnail", "a"}}) {
    const Result r = run(args);
    EXPECT_EQ(r.status, 2) << (args.empty() ? "" : args[0]);
    EXPECT_NE(r.err.find("usage"), std::string::npos) << r.err;
  }
  const Result help = run({"--help"});
  EXPECT_EQ(help.status, 0);
  for (const char* command : {"info FILE", "json FILE", "fromjson IN.json OUT.sprite", "render FILE",
                              "thumbnail FILE OUT.png SIZE"})
    EXPECT_NE(help.out.find(command), std::string::npos) << command;
  const Result version = run({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "qorl-sprite " QORL_VERSION "\n");
  EXPECT_EQ(version.err, "");
}

// The document commands start without the picture module and without the GL,
// X11 and toolkit libraries it pulls in; a picture command whose module is
// missing says so and fails.
TEST_F(Cli, DocumentCommandsRunWithoutThePictureModule) {
  const fs::path alone = path("alone");
  fs::create_directories(alone);
  // A lone copy in a fresh directory runs without the picture module, the situation this test
  // describes.
  fs::copy_file(QORL_SPRITE_EXE, alone / "qorl-sprite");
  const std::string program = (alone / "qorl-sprite").string();
  qorl::writeSpriteFile(animatedDocument(), path("walk.sprite").string());

  const Result info = run({"info", path("walk.sprite").string()}, program);
  EXPECT_EQ(info.status, 0) << info.err;
  EXPECT_NE(info.out.find("animations: 3"), std::string::npos) << info.out;
  EXPECT_EQ(run({"json", path("walk.sprite").string()}, program).status, 0);

  const Result render =
      run({"render", path("walk.sprite").string(), "-o", path("out.png").string()}, program);
  EXPECT_EQ(render.status, 1);
  EXPECT_NE(render.err.find("cannot load the picture commands"), std::string::npos) << render.err;
  // A failed render leaves no output file behind.
  EXPECT_FALSE(fs::exists(path("out.png")));

  // ldd lists the shared libraries the copy needs at load time; none of the GL, X11, toolkit or
  // PNG libraries may appear.
  const Result libraries = run({program}, "ldd");
  ASSERT_EQ(libraries.status, 0) << libraries.err;
  for (const char* library : {"libGL", "libOpenGL", "libEGL", "libX11", "libwx_", "libgtk", "libpng"})
    EXPECT_EQ(libraries.out.find(library), std::string::npos) << library << " in\n" << libraries.out;
}

}  // namespace
