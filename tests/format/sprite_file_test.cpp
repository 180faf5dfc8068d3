/*
 * Checks the .sprite writer and reader against exact pickle protocol-2 bytes, and checks what each
 * one accepts and what it refuses. emptySprite and richSprite build documents in memory. encoded
 * cuts one value's bytes out of a whole written document, so the per-value tests reach the writer
 * only through writeSpriteBytes. Round-trip tests read back what the writer made and compare whole
 * attribute trees, and two tests run a Python script to check the format against Python's own
 * pickler in both directions. Malformed and hostile streams must throw SpriteFileError with the
 * failing byte offset, the opcode and a message, and the on-disk tests check that a failed save
 * leaves the old file and no extra files behind.
 */
#include "format/sprite_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>

#include "tests/support/fails_with.h"
#include "tests/support/files.h"
#include "tests/support/temp_dir.h"

namespace qorl {
namespace {

namespace fs = std::filesystem;

using test::FailsWith;
using test::readFile;
using test::writeFile;

// Each byte becomes two uppercase hex digits and a space, and the last space is dropped, so
// "\x80\x02" gives "80 02"; buf holds "FF " plus the terminating zero.
std::string hex(const std::string& bytes) {
  std::string out;
  char buf[4];
  for (unsigned char c : bytes) {
    std::snprintf(buf, sizeof buf, "%02X ", c);
    out += buf;
  }
  if (!out.empty()) out.pop_back();
  return out;
}

// Reads each whitespace-separated token as a base-16 number, so unhex(hex(s)) gives s back for any
// two-digit tokens.
std::string unhex(const std::string& text) {
  std::string out;
  std::istringstream in(text);
  std::string byte;
  while (in >> byte) out.push_back(static_cast<char>(std::stoi(byte, nullptr, 16)));
  return out;
}

// A document with no images and no animations; its attributes come out in
// this order.
Sprite emptySprite() {
  Sprite s;
  // WritesTheExactStream pins these five entries byte for byte, so adding one here, or changing
  // the order, changes that expected stream.
  s.setAttr("animations", Value::list());
  s.setAttr("images", Value::list());
  s.setAttr("nImages", 0);
  s.setAttr("rgbaImages", Value::list());
  s.setAttr("ntextures", 0);
  return s;
}

// A document using every value type, unknown attributes and record keys
// included, and pixel strings holding every byte value.
Sprite richSprite() {
  Sprite s = emptySprite();
  std::string every;
  // every holds the 256 byte values 0 to 255. rgba is three copies of it plus four line-ending and
  // control bytes, 772 bytes in all, which is 193 pixels of 4 bytes and matches the (1, 193, ...)
  // tuple. The (16, 16, every) image is 256 bytes, one per pixel.
  for (int i = 0; i < 256; ++i) every.push_back(static_cast<char>(i));
  std::string rgba = every + every + every + "\r\n\x1a\r";
  s.setAttr("images", Value::list({Value::tuple({16, 16, Value::bytes(every)})}));
  s.setAttr("nImages", 1);
  s.setAttr("rgbaImages", Value::list({Value::tuple({Value(int64_t{1}), 193, Value::bytes(rgba)})}));
  s.setAttr("ntextures", 2);
  s.setAttr("pal", Value::bytes(every + every + every + every));
  s.setAttr("palR", Value::list({0, 1.5, true}));
  s.addAnim();
  s.addFrame(0);
  s.addSubframe(0, 1);
  s.addAnim();
  // This is subframe 1 of frame 1 of animation 0. It gets an x that needs BININT2 (300), a
  // negative y, an integer scaleX, a false red, and a key that is not one of the subframe fields.
  Value& sub = recordField(s.animations()[0].asList()[1], "subframes").asList()[1];
  recordField(sub, "x") = 300;
  recordField(sub, "y") = -1;
  recordField(sub, "scaleX") = 2;  // an integer where reals are usual stays an integer
  recordField(sub, "red") = false;
  sub.asDict().set(Value::bytes("note"), Value::bytes("kept"));
  s.setAttr("textures", Value::list({1, 2}));
  s.setAttr("texsize", Value::list({Value::tuple({16, 16}), Value::tuple({1, 256})}));
  Dict extra;
  // These values are None, both bools, 2^40 (past BININT, so it needs LONG1), the smallest int64,
  // a BigInt built from 20 bytes, -0.0, 1e300, an empty tuple, a five-item tuple (past TUPLE3, so
  // it takes MARK...TUPLE) and an empty dict.
  s.setAttr("extra", Value::tuple({Value(), Value(true), Value(false), Value(int64_t{1} << 40),
                                   Value(std::numeric_limits<int64_t>::min()),
                                   Value(BigInt{std::string(20, '\x7f')}), Value(-0.0), Value(1e300),
                                   Value::tuple(), Value::tuple({1, 2, 3, 4, 5}), Value::dict()}));
  // The keys are an integer, a tuple holding a string, and None. All of them are accepted, unlike
  // the tuple holding a list that BrokenDocumentsAreRefusedByReaderAndWriter expects the writer to
  // refuse.
  Value keyed = Value::dict();
  keyed.asDict().set(Value(7), Value::bytes("int key"));
  keyed.asDict().set(Value::tuple({1, Value::bytes("a")}), Value::list());
  keyed.asDict().set(Value(), Value(2.5));
  s.setAttr("keyed", keyed);
  return s;
}

// Bytes of one value as the writer encodes it (as the last attribute).
std::string encoded(const Value& v) {
  // "v" sorts last among the attributes, so its value runs from just after the key bytes U 01 v up
  // to the closing u b . bytes; for example, 255 comes out as "4B FF".
  Sprite s = emptySprite();
  s.setAttr("v", v);
  const std::string doc = writeSpriteBytes(s);
  const std::string key = std::string("U\x01v", 3);
  const size_t start = doc.rfind(key) + key.size();
  // The attributes end with SETITEMS, BUILD, STOP.
  EXPECT_EQ(doc.substr(doc.size() - 3), "ub.");
  return doc.substr(start, doc.size() - 3 - start);
}

// Attribute names shorter than 256 bytes use SHORT_BINSTRING (55) with a one-byte length, and
// small integers use BININT1 (4B).
TEST(SpriteFile, WritesTheExactStream) {
  EXPECT_EQ(hex(writeSpriteBytes(emptySprite())),
            "80 02 28 63 73 70 72 69 74 65 0A 53 70 72 69 74 65 0A 6F "  // PROTO 2, MARK, GLOBAL, OBJ
            "7D 28 "                                                     // EMPTY_DICT, MARK
            "55 0A 61 6E 69 6D 61 74 69 6F 6E 73 5D "                    // 'animations': []
            "55 06 69 6D 61 67 65 73 5D "                                // 'images': []
            "55 07 6E 49 6D 61 67 65 73 4B 00 "                          // 'nImages': 0
            "55 0A 72 67 62 61 49 6D 61 67 65 73 5D "                    // 'rgbaImages': []
            "55 09 6E 74 65 78 74 75 72 65 73 4B 00 "                    // 'ntextures': 0
            "75 62 2E");                                                 // SETITEMS, BUILD, STOP
}

// Integers take the smallest form. BININT1 covers 0..255, BININT2 covers 256..65535, and BININT
// covers the rest of the signed 32-bit range, with -1 as FF FF FF FF. Past that range LONG1 uses
// the fewest two's-complement bytes: 2147483648 needs 5, because 00 00 00 80 alone would read as
// negative. For 99999 = 0x0001869F, BININT gives 9F 86 01 00.
TEST(SpriteFile, EncodesEachValueTheShortestWay) {
  const struct {
    Value value;
    const char* bytes;
  } cases[] = {
      {99999, "4A 9F 86 01 00"},
      {255, "4B FF"},
      {0, "4B 00"},
      {256, "4D 00 01"},
      {300, "4D 2C 01"},
      {65535, "4D FF FF"},
      {65536, "4A 00 00 01 00"},
      {-1, "4A FF FF FF FF"},
      {int64_t{2147483647}, "4A FF FF FF 7F"},
      {int64_t{-2147483647 - 1}, "4A 00 00 00 80"},
      {int64_t{2147483648}, "8A 05 00 00 00 80 00"},
      {int64_t{-2147483649}, "8A 05 FF FF FF 7F FF"},
      {std::numeric_limits<int64_t>::min(), "8A 08 00 00 00 00 00 00 00 80"},
      {BigInt{std::string("\x00\x00\x00\x00\x00\x00\x00\x00\x01", 9)}, "8A 09 00 00 00 00 00 00 00 00 01"},
      {1.0, "47 3F F0 00 00 00 00 00 00"},
      {-2.5, "47 C0 04 00 00 00 00 00 00"},
      {true, "88"},
      {false, "89"},
      {Value(), "4E"},
      {Value::bytes(""), "55 00"},
      {Value::tuple(), "29"},
      {Value::tuple({1}), "4B 01 85"},
      {Value::tuple({1, 2}), "4B 01 4B 02 86"},
      {Value::tuple({1, 2, 3}), "4B 01 4B 02 4B 03 87"},
      {Value::tuple({1, 2, 3, 4}), "28 4B 01 4B 02 4B 03 4B 04 74"},
      {Value::list(), "5D"},
      {Value::list({1}), "5D 4B 01 61"},
      {Value::list({1, 2}), "5D 28 4B 01 4B 02 65"},
  };
  for (const auto& c : cases) EXPECT_EQ(hex(encoded(c.value)), c.bytes) << c.bytes;

  // A dictionary with one entry uses a single SETITEM (73). With two or more it uses MARK, the
  // pairs, then SETITEMS (75).
  Value oneEntry = Value::dict();
  oneEntry.asDict().set(Value::bytes("a"), 1);
  EXPECT_EQ(hex(encoded(oneEntry)), "7D 55 01 61 4B 01 73");
  oneEntry.asDict().set(Value::bytes("b"), 2);
  EXPECT_EQ(hex(encoded(oneEntry)), "7D 28 55 01 61 4B 01 55 01 62 4B 02 75");
}

// 255 bytes still fits SHORT_BINSTRING's one-byte length. 256 switches to BINSTRING (T) with the
// four-byte little-endian length 00 01 00 00.
TEST(SpriteFile, StringsOf255And256Bytes) {
  EXPECT_EQ(encoded(Value::bytes(std::string(255, 'a'))), "U\xff" + std::string(255, 'a'));
  EXPECT_EQ(encoded(Value::bytes(std::string(256, 'a'))),
            std::string("T\x00\x01\x00\x00", 5) + std::string(256, 'a'));
}

// 1001 subframes and 2001 dictionary entries are each one past a multiple of 1000, so both full
// batches and the single-item form that follows them are exercised.
TEST(SpriteFile, ListsAndDictionariesGoInBatchesOf1000) {
  Sprite s = emptySprite();
  s.addAnim();
  List& subframes = recordField(s.animations()[0].asList()[0], "subframes").asList();
  while (subframes.size() < 1001) {
    subframes.push_back(Sprite::_getEmptySubframe());
    recordField(subframes.back(), "x") = static_cast<int64_t>(subframes.size());
  }
  Value big = Value::dict();
  for (int i = 0; i < 2001; ++i) big.asDict().entries().emplace_back(Value(i), Value(i));
  s.setAttr("big", big);
  const std::string doc = writeSpriteBytes(s);

  // One subframe: EMPTY_DICT MARK 11 pairs SETITEMS. The list: EMPTY_LIST,
  // MARK, 1000 of them, APPENDS, the last one, APPEND.
  const std::string one = encoded(Sprite::_getEmptySubframe());
  // The 12 bytes are U, the length 9, "subframes" and EMPTY_LIST; the MARK of the first batch must
  // follow them.
  size_t listStart = doc.find(std::string("U\x09subframes]", 12));
  ASSERT_NE(listStart, std::string::npos);
  size_t pos = listStart + 12;
  EXPECT_EQ(doc[pos], '(');
  pos += 1;
  for (int i = 0; i < 1000; ++i) {
    ASSERT_EQ(doc.compare(pos, 2, "}("), 0) << "subframe " << i;
    // Each subframe must start with EMPTY_DICT MARK. The walk takes the first SETITEMS after the
    // subframe's "rgba" key as that subframe's end.
    pos = doc.find('u', doc.find("U\x04rgba", pos)) + 1;
  }
  // APPENDS closes the batch of 1000. The 1001st subframe follows it on its own, closed by APPEND.
  EXPECT_EQ(doc[pos], 'e');
  pos = doc.find('u', doc.find("U\x04rgba", pos)) + 1;
  EXPECT_EQ(doc[pos], 'a');

  // 2001 entries: SETITEMS, SETITEMS, then key, value, SETITEM.
  const std::string dictBytes = encoded(big);
  // The last pair is the key and value 2000 = 0x07D0, each as BININT2 (M D0 07), followed by
  // SETITEM.
  EXPECT_EQ(dictBytes.substr(dictBytes.size() - 7), std::string("M\xd0\x07M\xd0\x07s", 7));

  Sprite back = readSpriteBytes(doc);
  const List& read = recordField(back.animations()[0].asList()[0], "subframes").asList();
  ASSERT_EQ(read.size(), 1001u);
  // Subframe 0 came from addAnim, and each pushed one got x equal to the list's size after the
  // push, so subframe i holds i + 1.
  for (size_t i = 1; i < read.size(); ++i)
    EXPECT_EQ(recordField(read[i], "x"), Value(static_cast<int64_t>(i + 1)));
  EXPECT_EQ(back.attr("big"), big);
}

TEST(SpriteFile, RoundTripKeepsEveryValueAndType) {
  const Sprite original = richSprite();
  const std::string doc = writeSpriteBytes(original);
  const Sprite back = readSpriteBytes(doc);
  // Wrapping each attribute dictionary in a Value compares every attribute in one step. Writing
  // the read-back document must then give the same bytes again.
  EXPECT_EQ(Value(back.attributesPtr()), Value(original.attributesPtr()));
  EXPECT_EQ(writeSpriteBytes(back), doc);
  const Value& sub = recordField(back.animations()[0].asList()[1], "subframes").asList()[1];
  // scaleX was set to an integer and must not come back as a real. scaleY was left alone and stays
  // real.
  EXPECT_TRUE(recordField(sub, "scaleX").isInt());
  EXPECT_TRUE(recordField(sub, "scaleY").isReal());
  EXPECT_TRUE(recordField(sub, "red").isBool());
}

TEST(SpriteFile, ReadsEntriesInAnyOrderAndIgnoresBytesAfterStop) {
  // Attributes in reverse order, one SETITEM each, and junk after STOP.
  std::string doc = std::string("\x80\x02(csprite\nSprite\no}", 20);
  // Explicit lengths keep the zero bytes after K. "U\x0a" is a separate literal because the "a"
  // that follows would otherwise continue the hex escape.
  doc += std::string("U\x09ntexturesK\x00s", 14) + std::string("U\x0argbaImages]s", 14) +
         std::string("U\x07nImagesK\x00s", 12) + "U\x06images]s" +
         "U\x0a"
         "animations]s" +
         "b.junk";
  Sprite s = readSpriteBytes(doc);
  EXPECT_EQ(s.attributes().size(), 5u);
  EXPECT_EQ(s.nImages(), 0);
  EXPECT_EQ(s.animations().size(), 0u);
}

// Python's own pickler (made to write as the original editor's did) memoizes
// everything: keys come back as BINGET and LONG_BINGET, records complete.
TEST(SpriteFile, ReadsMemoizedStreamsFromPython) {
  // The fixture file is made by the Python script named through QORL_PYTHON and
  // QORL_TEST_SOURCE_DIR. A failing script stops the test here.
  const std::string path = testing::TempDir() + "memo_fixture.sprite";
  ASSERT_EQ(
      std::system(
          (std::string(QORL_PYTHON) + " " + QORL_TEST_SOURCE_DIR "/py23_pickle.py fixture " + path).c_str()),
      0);
  const std::string doc = readFile(path);
  // 'j' is LONG_BINGET, so the fixture really uses long memo fetches.
  ASSERT_NE(doc.find('j'), std::string::npos);
  Sprite s = readSpriteFile(path);
  ASSERT_EQ(s.animations().size(), 40u);
  int count = 0;
  for (const Value& anim : s.animations()) {
    for (const Value& frame : anim.asList()) {
      for (const Value& sub : recordField(frame, "subframes").asList()) {
        ASSERT_EQ(sub.asDict().size(), 11u);
        // Every subframe must come back with all 11 keys, even where the stream fetched the key
        // strings from the memo.
        for (const char* key : kSubframeKeys) ASSERT_NE(sub.asDict().find(std::string(key)), nullptr) << key;
        EXPECT_EQ(recordField(sub, "x"), Value(count));
        EXPECT_EQ(recordField(sub, "y"), Value(-count));
        EXPECT_EQ(recordField(sub, "scaleX"), Value(1.0 + count / 8.0));
        ++count;
      }
    }
  }
  // The fixture's subframes are numbered in reading order: 40 animations of 3 frames of 4
  // subframes gives 480.
  EXPECT_EQ(count, 40 * 3 * 4);
  EXPECT_EQ(s.images()[0].asTuple()[2].asBytes(), std::string("\x00\x01\x0d\x0a", 4));
  // The list that the stream shares is copied: changing one leaves the other.
  List& extra = s.attr("extra").asList();
  ASSERT_EQ(extra.size(), 4u);
  EXPECT_EQ(extra[1], extra[2]);
  // The two items are equal but are separate list objects.
  EXPECT_NE(extra[1].listPtr(), extra[2].listPtr());
  EXPECT_EQ(extra[1].asList()[0].asBytes(), "late-tag");
  EXPECT_EQ(extra[3].asTuple().size(), 4u);
}

// What the writer makes, Python's pickle.loads reads into the same values:
// the script loads our file, checks its types and writes it again with its
// own (memoizing) pickler, which must read back equal to the original.
TEST(SpriteFile, PythonReadsWhatWeWrite) {
  const std::string ours = testing::TempDir() + "ours.sprite";
  const std::string theirs = testing::TempDir() + "theirs.sprite";
  const Sprite original = richSprite();
  writeSpriteFile(original, ours);
  // "reencode" loads ours and writes theirs with Python's pickler. A nonzero exit status fails the
  // test before anything is read.
  ASSERT_EQ(std::system((std::string(QORL_PYTHON) + " " + QORL_TEST_SOURCE_DIR "/py23_pickle.py reencode " +
                         ours + " " + theirs)
                            .c_str()),
            0);
  const Sprite back = readSpriteFile(theirs);
  EXPECT_EQ(Value(back.attributesPtr()), Value(original.attributesPtr()));
  EXPECT_NE(readFile(theirs), readFile(ours));  // theirs uses the memo
}

std::string validDoc() { return writeSpriteBytes(richSprite()); }

TEST(SpriteFile, EveryTruncationFails) {
  const std::string doc = validDoc();
  // Every proper prefix must throw, from the empty stream (n = 0) up to the document without its
  // last byte.
  for (size_t n = 0; n < doc.size(); ++n) EXPECT_THROW(readSpriteBytes(doc.data(), n), SpriteFileError) << n;
}

TEST(SpriteFile, MalformedStreamsFailSayingWhatAndWhere) {
  const std::string cls = "80 02 28 63 73 70 72 69 74 65 0A 53 70 72 69 74 65 0A ";  // PROTO MARK GLOBAL
  const std::string head = cls + "6F ";                                              // OBJ at byte 18
  // offset is the 0-based byte where the failing opcode starts, counting PROTO, and opcode is that
  // byte, or -1 for the empty stream. For example, 80 02 4E 2E fails at the STOP at byte 3. cls is
  // 18 bytes, so OBJ sits at byte 18 and the next opcode after one item sits at byte 20.
  // head.substr(6) drops the "80 02 " text, which moves the OBJ into the list one byte later.
  const struct {
    const char* name;
    std::string bytes;
    int64_t offset;
    int opcode;
    const char* messagePart;
  } cases[] = {
      {"value is none", unhex("80 02 4E 2E"), 3, 0x2E, "not a Sprite"},
      {"value is a dict", unhex("80 02 7D 2E"), 3, 0x2E, "not a Sprite"},
      {"empty stream", "", 0, -1, "ends before"},
      {"unknown opcode", unhex("80 02 52 2E"), 2, 0x52, "unknown opcode"},
      {"newer protocol", unhex("80 03 2E"), 0, 0x80, "protocol 3"},
      {"other class", unhex("80 02 28 63 6F 73 0A 73 79 73 74 65 6D 0A 6F 2E"), 3, 0x63, "'os.system'"},
      {"class name without end", unhex("80 02 63 73 70 72 69 74 65"), 2, 0x63, "ends inside"},
      {"constructor arguments", unhex(cls + "4B 01 6F 2E"), 20, 0x6F, "arguments"},
      {"append without list", unhex("80 02 4B 01 4B 02 61 2E"), 6, 0x61, "not a list"},
      {"append on empty stack", unhex("80 02 61 2E"), 2, 0x61, "not enough items"},
      {"appends without mark", unhex("80 02 5D 4B 01 65 2E"), 5, 0x65, "no mark"},
      {"setitems odd", unhex("80 02 7D 28 4B 01 75 2E"), 6, 0x75, "odd number"},
      {"setitem on list", unhex("80 02 5D 4B 01 4B 01 73 2E"), 7, 0x73, "not a dictionary"},
      {"list as key", unhex("80 02 7D 5D 4B 01 73 2E"), 6, 0x73, "cannot be a dictionary key"},
      {"tuple2 short", unhex("80 02 4B 01 86 2E"), 4, 0x86, "not enough items"},
      {"tuple2 across mark", unhex("80 02 4B 01 28 4B 01 86 2E"), 7, 0x86, "not enough items"},
      {"memo never stored", unhex("80 02 68 05 2E"), 2, 0x68, "memo index 5"},
      {"long memo never stored", unhex("80 02 4E 72 FF FF FF FF 6A FE FF FF FF 2E"), 8, 0x6A, "4294967294"},
      {"memo put on empty stack", unhex("80 02 71 00 2E"), 2, 0x71, "not enough items"},
      {"binstring past end", unhex("80 02 54 FF FF FF 7F 41"), 2, 0x54, "2147483647 bytes runs past the end"},
      {"binstring negative", unhex("80 02 54 FF FF FF FF"), 2, 0x54, "negative"},
      {"short string past end", unhex("80 02 55 05 41 41"), 2, 0x55, "runs past"},
      {"long4 negative", unhex("80 02 8B FF FF FF FF"), 2, 0x8B, "negative"},
      {"long4 past end", unhex("80 02 8B 00 00 00 40 00"), 2, 0x8B, "runs past"},
      {"binint cut", unhex("80 02 4A 01 02"), 2, 0x4A, "ends inside"},
      {"build on a list", unhex("80 02 5D 7D 62 2E"), 4, 0x62, "only to a Sprite"},
      {"build with a list", unhex(head + "5D 62 2E"), 20, 0x62, "must be a dictionary"},
      {"attribute name not bytes", unhex(head + "7D 4B 01 4B 01 73 62 2E"), 25, 0x62, "not a byte string"},
      {"sprite inside a list", unhex("80 02 5D " + head.substr(6) + "61 2E"), 20, 0x61, "document itself"},
      {"list containing itself", unhex("80 02 5D 71 00 68 00 61 2E"), 7, 0x61, "contain itself"},
      {"stop with empty stack", unhex("80 02 2E"), 2, 0x2E, "not enough items"},
  };
  for (const auto& c : cases) {
    try {
      readSpriteBytes(c.bytes);
      ADD_FAILURE() << c.name << ": accepted";
    } catch (const SpriteFileError& e) {
      EXPECT_EQ(e.offset(), c.offset) << c.name << ": " << e.what();
      EXPECT_EQ(e.opcode(), c.opcode) << c.name << ": " << e.what();
      EXPECT_NE(std::string(e.what()).find(c.messagePart), std::string::npos) << c.name << ": " << e.what();
      // The message itself must also say "byte N" for the same offset.
      if (c.offset >= 0) {
        EXPECT_NE(std::string(e.what()).find("byte " + std::to_string(c.offset)), std::string::npos)
            << e.what();
      }
    }
  }
}

TEST(SpriteFile, HostileStructureFailsCleanly) {
  // 100,000 nested lists would overflow the stack of any recursive walk.
  std::string deep = unhex("80 02") + std::string(100000, ']') + std::string(99999, 'a') + ".";
  EXPECT_THROW(
      {
        try {
          readSpriteBytes(deep);
        } catch (const SpriteFileError& e) {
          EXPECT_NE(std::string(e.what()).find("nested deeper"), std::string::npos) << e.what();
          throw;
        }
      },
      SpriteFileError);

  // Each memo fetch doubles a tuple: 2^60 items from a few hundred bytes.
  std::string doubling = unhex("80 02 4E 71 00");
  for (int i = 0; i < 60; ++i) {
    doubling += unhex("68") + std::string(1, static_cast<char>(i)) + unhex("68") +
                std::string(1, static_cast<char>(i)) + unhex("86 71") +
                std::string(1, static_cast<char>(i + 1));
  }
  try {
    readSpriteBytes(doubling + ".");
    ADD_FAILURE() << "doubling accepted";
  } catch (const SpriteFileError& e) {
    EXPECT_TRUE(std::string(e.what()).find("expand") != std::string::npos ||
                std::string(e.what()).find("nested") != std::string::npos)
        << e.what();
  }

  // Many distinct keys in one dictionary stay fast; a repeated key keeps the
  // last value in the first place, as Python does.
  Value many = Value::dict();
  for (int i = 0; i < 200000; ++i) many.asDict().entries().emplace_back(Value(i), Value(i));
  Sprite s = emptySprite();
  s.setAttr("many", many);
  std::string doc = writeSpriteBytes(s);
  // Turn the last key (199999, 4A 3F 0D 03 00) into a repeat of key 5.
  const size_t last = doc.rfind(unhex("4A 3F 0D 03 00 4A 3F 0D 03 00"));
  ASSERT_NE(last, std::string::npos);
  doc.replace(last, 5, unhex("4B 05 4B 05 4B 05"), 0, 5);
  doc.erase(last + 2, 3);
  Sprite back = readSpriteBytes(doc);
  const Dict& read = back.attr("many").asDict();
  // One entry fewer: key 5 keeps its place at index 5 and takes the value 199999.
  EXPECT_EQ(read.size(), 199999u);
  EXPECT_EQ(read.entries()[5].first, Value(5));
  EXPECT_EQ(read.entries()[5].second, Value(199999));
}

// A repeated key keeps its first place and its last value, as in Python,
// whether or not short strings are still being shared (4,096 of them are).
TEST(SpriteFile, RepeatedKeysKeepTheLastValue) {
  for (const int distinctStrings : {0, 5000}) {
    Sprite s = emptySprite();
    Value names = Value::list();
    for (int i = 0; i < distinctStrings; ++i) names.asList().push_back(Value::bytes("n" + std::to_string(i)));
    s.setAttr("names", names);
    Value d = Value::dict();
    for (const char* key :
         {"a", "b", "a", "longer key than sixteen bytes", "b", "longer key than sixteen bytes"})
      d.asDict().entries().emplace_back(Value::bytes(key), Value(static_cast<int64_t>(d.asDict().size())));
    s.setAttr("d", d);
    const Sprite back = readSpriteBytes(writeSpriteBytes(s));
    const Dict& read = back.attr("d").asDict();
    ASSERT_EQ(read.size(), 3u) << distinctStrings;
    EXPECT_EQ(read.entries()[0], Dict::Entry(Value::bytes("a"), Value(2)));
    EXPECT_EQ(read.entries()[1], Dict::Entry(Value::bytes("b"), Value(4)));
    EXPECT_EQ(read.entries()[2], Dict::Entry(Value::bytes("longer key than sixteen bytes"), Value(5)));
  }
}

TEST(SpriteFile, BrokenDocumentsAreRefusedByReaderAndWriter) {
  // What the reader would refuse is not written either.
  Sprite s = richSprite();
  // nImages of 2 does not match the one image, an integer attribute name is not a byte string, and
  // a tuple holding a list cannot be a key. The writer must refuse each of these.
  s.setAttr("nImages", 2);
  EXPECT_THROW(writeSpriteBytes(s), SpriteFileError);
  Sprite badName = richSprite();
  badName.attributes().set(Value(1), Value(1));
  EXPECT_THROW(writeSpriteBytes(badName), SpriteFileError);
  Sprite listKey = richSprite();
  Value keyed = Value::dict();
  keyed.asDict().set(Value::tuple({1, Value::list()}), 1);
  listKey.setAttr("keyed", keyed);
  EXPECT_THROW(writeSpriteBytes(listKey), SpriteFileError);

  // Hand-made stream with the same fault: the reader refuses it as a whole.
  std::string doc = writeSpriteBytes(richSprite());
  // The 11 bytes are U, the length 7, "nImages", K and 01, so at + 10 is BININT1's argument byte.
  const size_t at = doc.find(std::string("U\x07nImagesK\x01", 11));
  ASSERT_NE(at, std::string::npos);
  doc[at + 10] = 2;
  try {
    readSpriteBytes(doc);
    ADD_FAILURE() << "accepted";
  } catch (const SpriteFileError& e) {
    EXPECT_NE(std::string(e.what()).find("nImages is 2"), std::string::npos) << e.what();
  }
}

class SpriteFileOnDisk : public testing::Test {
 protected:
  // The count lets the save tests check that nothing is left beside the document, such as a
  // temporary file.
  size_t filesInDir() const { return static_cast<size_t>(std::distance(fs::directory_iterator(dir_), {})); }

  test::TempDir tmp_;
  // dir_ and path_ are declared after tmp_, so they are initialised from a TempDir that already
  // exists.
  const fs::path dir_ = tmp_.str();
  const std::string path_ = tmp_.path("doc.sprite");
};

TEST_F(SpriteFileOnDisk, SavesReplacesAndKeepsTheMode) {
  writeSpriteFile(emptySprite(), path_);
  ::chmod(path_.c_str(), 0640);
  writeSpriteFile(richSprite(), path_);
  EXPECT_EQ(readFile(path_), writeSpriteBytes(richSprite()));
  struct stat st;
  ASSERT_EQ(::stat(path_.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  EXPECT_EQ(filesInDir(), 1u);
  EXPECT_EQ(Value(readSpriteFile(path_).attributesPtr()), Value(richSprite().attributesPtr()));

  // Saving through a symbolic link replaces the file it points at.
  const std::string link = (dir_ / "link.sprite").string();
  // The link stays a link, and the file it points at gets the new contents.
  fs::create_symlink(path_, link);
  writeSpriteFile(emptySprite(), link);
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(readFile(path_), writeSpriteBytes(emptySprite()));
}

TEST_F(SpriteFileOnDisk, FailedSaveLeavesTheOldFile) {
  writeSpriteFile(richSprite(), path_);
  const std::string before = readFile(path_);

  // A list that contains itself cannot be written: the save fails half-way.
  Sprite cyclic = emptySprite();
  Value loop = Value::list();
  loop.asList().push_back(loop);
  cyclic.setAttr("loop", loop);
  EXPECT_THROW(writeSpriteFile(cyclic, path_), SpriteFileError);
  loop.asList().clear();  // break the cycle so the test does not leak
  EXPECT_EQ(readFile(path_), before);
  EXPECT_EQ(filesInDir(), 1u);

  // The disk fills up (file size limit) in the middle of the pixels.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit = {4096, 4096};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    Sprite big = emptySprite();
    big.setAttr("rgbaImages",
                Value::list({Value::tuple({64, 64, Value::bytes(std::string(64 * 64 * 4, 'x'))})}));
    big.setAttr("ntextures", 1);
    try {
      writeSpriteFile(big, path_);
    } catch (const SpriteFileError& e) {
      const bool saysWhy = std::string(e.what()).find("File too large") != std::string::npos;
      ::_exit(saysWhy ? 42 : 43);
    }
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 42);
  EXPECT_EQ(readFile(path_), before);
  EXPECT_EQ(filesInDir(), 1u);

  // A directory that does not exist: the message carries the system's text.
  EXPECT_THAT([&] { writeSpriteFile(emptySprite(), tmp_.path("missing/doc.sprite")); },
              FailsWith<SpriteFileError>("No such file or directory"));
}

TEST_F(SpriteFileOnDisk, ReadFailuresNameTheFile) {
  // The message is the path, then "cannot open", then the system's text.
  EXPECT_THAT([&] { readSpriteFile(path_); },
              FailsWith<SpriteFileError>(path_ + ": cannot open: No such file or directory"));
  EXPECT_THROW(readSpriteFile(dir_.string()), SpriteFileError);
  // The first 700 bytes of a valid document end mid-stream, so the error starts with the path and
  // then the byte offset where reading failed.
  writeFile(path_, validDoc().substr(0, 700));
  try {
    readSpriteFile(path_);
    ADD_FAILURE() << "read a cut file";
  } catch (const SpriteFileError& e) {
    EXPECT_EQ(std::string(e.what()).rfind(path_ + ": byte ", 0), 0u) << e.what();
  }
}

}  // namespace
}  // namespace qorl
