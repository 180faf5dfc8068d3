// The JSON form of documents used by qorl-sprite: exact round trips and a
// strict, bounded parser.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "format/sprite_file.h"
#include "format/sprite_json.h"

namespace {

using qorl::Value;

// Appends entries directly instead of through Dict::set, so the dictionary keeps exactly the given
// order.
Value dictOf(std::vector<std::pair<Value, Value>> entries) {
  Value d = Value::dict();
  for (auto& [k, v] : entries) d.asDict().entries().emplace_back(k, v);
  return d;
}

Value big(const std::string& le) { return Value(qorl::BigInt{le}); }

// Reads the double's bit pattern, so that -0.0 against 0.0 and one NaN against another compare as
// they are stored, which == on doubles cannot do.
uint64_t bitsOf(double d) {
  uint64_t bits;
  std::memcpy(&bits, &d, sizeof bits);
  return bits;
}

struct FormCase {
  Value value;
  const char* json;
};

TEST(CliJson, EveryValueKindHasItsFormAndReadsBackEqual) {
  // The cases cover each written form: reals always show '.' or an exponent, non-finite reals
  // become $float with their bits in hex, byte strings become base64 under $bytes, and
  // dictionaries are plain objects when every key is a UTF-8 byte string not starting with '$',
  // otherwise a $dict list of pairs, as the keys 1, "$tuple", byte ff and a tuple show.
  const std::vector<FormCase> cases = {
      {Value(5), "5"},
      {Value(-1), "-1"},
      {Value(int64_t{-9223372036854775807 - 1}), "-9223372036854775808"},
      {Value(1.0), "1.0"},
      {Value(-0.0), "-0.0"},
      {Value(0.1), "0.1"},
      {Value(100000.0), "100000.0"},
      {Value(1e300), "1e+300"},
      {Value(5e-324), "5e-324"},
      {Value(std::numeric_limits<double>::infinity()), "{\"$float\": \"7ff0000000000000\"}"},
      {Value(true), "true"},
      {Value(false), "false"},
      {Value(), "null"},
      {Value::bytes(std::string("\x00\x01", 2)), "{\"$bytes\": \"AAE=\"}"},
      {Value::bytes(""), "{\"$bytes\": \"\"}"},
      {Value::tuple(), "{\"$tuple\": []}"},
      {Value::tuple({Value(1), Value::bytes("ab")}), "{\"$tuple\": [1, {\"$bytes\": \"YWI=\"}]}"},
      {Value::list({Value(1), Value::list(), Value::dict()}), "[1, [], {}]"},
      {dictOf({{Value::bytes("b"), Value(1)}, {Value::bytes("a"), Value(2.5)}}), "{\"b\": 1, \"a\": 2.5}"},
      {dictOf({{Value::bytes("q\"\\\n\x01\xc3\xa9"), Value()}}), "{\"q\\\"\\\\\\n\\u0001\xc3\xa9\": null}"},
      {dictOf({{Value(1), Value(2)}, {Value::bytes("x"), Value(3)}}),
       "{\"$dict\": [[1, 2], [{\"$bytes\": \"eA==\"}, 3]]}"},
      {dictOf({{Value::bytes("$tuple"), Value(1)}}), "{\"$dict\": [[{\"$bytes\": \"JHR1cGxl\"}, 1]]}"},
      {dictOf({{Value::bytes("\xff"), Value(1)}}), "{\"$dict\": [[{\"$bytes\": \"/w==\"}, 1]]}"},
      {dictOf({{Value::tuple({Value(1), Value(2)}), Value(true)}}),
       "{\"$dict\": [[{\"$tuple\": [1, 2]}, true]]}"},
      {big(std::string("\0\0\0\0\0\0\0\x80\0", 9)), "9223372036854775808"},
      {big(std::string("\xff\xff\xff\xff\xff\xff\xff\x7f\xff", 9)), "-9223372036854775809"},
      {big(std::string("\xff\xff\xff\xff\xff\xff\xff\xff\0", 9)), "18446744073709551615"},
      {big(std::string("\0\0\0\0\0\0\0\0\xff", 9)), "-18446744073709551616"},
      {big(std::string(12, '\0') + "\x10"), "1267650600228229401496703205376"},  // 2**100
  };
  for (const FormCase& c : cases) {
    SCOPED_TRACE(c.json);
    EXPECT_EQ(qorl::valueToJson(c.value), c.json);
    // Reading back relies on Value's strict equality, so an integer read as a real, or a BigInt
    // read as another kind, fails here.
    EXPECT_EQ(qorl::valueFromJson(c.json), c.value);
  }
}

TEST(CliJson, RealsReadBackBitForBit) {
  // Chosen for round-trip hazards: a subnormal, both extremes, a literal past 2**53, negative
  // zero, and NaNs of both signs.
  const double values[] = {0.1,
                           1.0 / 3.0,
                           -2.5e-310,
                           std::numeric_limits<double>::max(),
                           std::numeric_limits<double>::min(),
                           9007199254740993.0,
                           123456789.125,
                           -0.0,
                           std::nan(""),
                           -std::numeric_limits<double>::quiet_NaN(),
                           -std::numeric_limits<double>::infinity()};
  for (double d : values) {
    const std::string json = qorl::valueToJson(Value(d));
    SCOPED_TRACE(json);
    // A reader must always be able to tell a real from an integer.
    EXPECT_NE(json.find_first_of(".e$"), std::string::npos);
    const Value back = qorl::valueFromJson(json);
    ASSERT_TRUE(back.isReal());
    // Compared by bits, since NaN never equals itself and -0.0 equals 0.0 under ==.
    EXPECT_EQ(bitsOf(back.asReal()), bitsOf(d));
  }
  EXPECT_TRUE(qorl::valueFromJson("2").isInt());
  EXPECT_TRUE(qorl::valueFromJson("2E0").isReal());
}

TEST(CliJson, PrettyDocumentKeepsOrderAndParses) {
  qorl::Sprite s;
  // Attributes are set out of alphabetical order, so the checks below show insertion order is kept
  // rather than a sorted one.
  s.setAttr("zeta", Value(1));
  s.setAttr("animations", Value::list({Value::list({qorl::Sprite::_getEmptyFrame()})}));
  s.setAttr("alpha", Value::list({Value(1.5), Value::tuple({Value(2), Value(3)})}));
  const std::string text = qorl::spriteToJson(s);
  EXPECT_EQ(text.back(), '\n');
  EXPECT_LT(text.find("\"zeta\""), text.find("\"animations\""));
  EXPECT_LT(text.find("\"animations\""), text.find("\"alpha\""));
  // A subframe record stays on one line.
  EXPECT_NE(text.find("{\"x\": 0, \"y\": 0, \"imageNum\": 0, \"direction\": 0, \"red\": 255, \"green\": 255, "
                      "\"blue\": 255, \"alpha\": 255, \"scaleX\": 1.0, \"scaleY\": 1.0, \"rgba\": 0}"),
            std::string::npos)
      << text;
  const qorl::Sprite back = qorl::spriteFromJson(text);
  // Wrapping both attribute dictionaries in Value compares them with entry order and the int/real
  // distinction included.
  EXPECT_EQ(Value(back.attributesPtr()), Value(s.attributesPtr()));
}

TEST(CliJson, TextEscapesBecomeUtf8Keys) {
  const Value v = qorl::valueFromJson(R"({"\u00e9\ud83d\ude00\/\b\f\r\t\u0000": 1})");
  EXPECT_EQ(v.asDict().entries()[0].first.asBytes(), std::string("\xc3\xa9\xf0\x9f\x98\x80/\b\f\r\t\0", 12));
}

struct BadCase {
  const char* json;
  const char* words;
};

TEST(CliJson, MalformedTextFailsWithPlaceAndReason) {
  const std::vector<BadCase> cases = {
      {"", "line 1, column 1: expected a value but the text ends"},
      {"[1,", "text ends"},
      {"[1 2]", "column 4: expected ']'"},
      {"{\"a\" 1}", "expected ':'"},
      {"{\"a\": 1,\n \"a\": 2}", "line 2, column 2: duplicate key \"a\""},
      {"{\"a\": 1,}", "expected a string"},
      {"01", "numbers do not start with 0"},
      {"1.", "a digit must follow '.'"},
      {"-", "a digit must follow '-'"},
      {"1e+", "exponent"},
      {"1e400", "out of range"},
      {"\"x\"", "byte strings are written"},
      {"tru", "expected a value"},
      {"1 2", "text after the end"},
      {"{\"a\": 1} x", "text after the end"},
      {"{\"$bytes\": \"AAE\"}", "not valid base64"},
      {"{\"$bytes\": \"AAF=\"}", "not valid base64"},
      {"{\"$bytes\": \"A=A=\"}", "not valid base64"},
      {"{\"$bytes\": 5}", "expected a string"},
      {"{\"$tuple\": [1], \"x\": 2}", "exactly one member"},
      {"{\"$tuple\": 1}", "expected '['"},
      {"{\"$float\": \"7ff\"}", "16 hex digits"},
      {"{\"$nope\": 1}", "unknown form \"$nope\""},
      {"{\"a\": 1, \"$b\": 2}", "starts with '$'"},
      {"{\"$dict\": [[[1], 2]]}", "cannot be a list"},
      {"{\"$dict\": [[1, 2], [1, 3]]}", "duplicate key 1"},
      {"{\"$dict\": [[1]]}", "expected ','"},
      {"{\"a\\x\": 1}", "unknown escape \\x"},
      {"{\"\\ud800\": 1}", "without its low half"},
      {"{\"\\udc00\": 1}", "lone low surrogate"},
      {"{\"\\u12\": 1}", "four hex digits"},
      {"{\"a\x01\": 1}", "control character"},
      {"{\"abc", "ends inside a string"},
  };
  for (const BadCase& c : cases) {
    SCOPED_TRACE(c.json);
    try {
      qorl::valueFromJson(c.json);
      // Acceptance is a failure; an exception other than JsonError escapes and also fails the
      // test.
      ADD_FAILURE() << "accepted";
    } catch (const qorl::JsonError& e) {
      EXPECT_NE(std::string(e.what()).find(c.words), std::string::npos) << e.what();
    }
  }
}

TEST(CliJson, NestingIsBoundedWithoutExhaustingTheStack) {
  // Exactly kMaxSpriteNesting levels are accepted and one more is refused, for lists and $tuple
  // forms alike; the million-deep inputs, closed and unclosed, show the limit stops the parser
  // before the stack runs out.
  const int limit = qorl::kMaxSpriteNesting;
  auto nested = [](int depth, const std::string& open, const std::string& close) {
    std::string s;
    for (int i = 0; i < depth; ++i) s += open;
    for (int i = 0; i < depth; ++i) s += close;
    return s;
  };
  EXPECT_NO_THROW(qorl::valueFromJson(nested(limit, "[", "]")));
  EXPECT_THROW(qorl::valueFromJson(nested(limit + 1, "[", "]")), qorl::JsonError);
  EXPECT_THROW(qorl::valueFromJson(nested(limit + 1, "{\"$tuple\": [", "]}")), qorl::JsonError);
  EXPECT_THROW(qorl::valueFromJson(nested(1000000, "[", "]")), qorl::JsonError);
  EXPECT_THROW(qorl::valueFromJson(std::string(1000000, '[')), qorl::JsonError);
}

TEST(CliJson, DocumentMustBeAnObject) {
  // spriteFromJson takes only a plain JSON object: a top-level list and the $dict form are
  // refused, while an empty object reads as an empty document.
  EXPECT_THROW(qorl::spriteFromJson("[]"), qorl::JsonError);
  EXPECT_THROW(qorl::spriteFromJson("{\"$dict\": [[1, 2]]}"), qorl::JsonError);
  EXPECT_NO_THROW(qorl::spriteFromJson("{}"));
}

TEST(CliJson, Base64) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", ""},        {"f", "Zg=="},        {"fo", "Zm8="},
      {"foo", "Zm9v"}, {"foob", "Zm9vYg=="}, {"\xff\xfe\xfd", "//79"}};
  for (const auto& [raw, text] : cases) {
    EXPECT_EQ(qorl::base64Encode(raw), text);
    std::string back;
    ASSERT_TRUE(qorl::base64Decode(text, &back)) << text;
    EXPECT_EQ(back, raw);
  }
  std::string out;
  // Refused: missing or extra padding, padding in the middle, non-zero leftover bits ("Zh=="), a
  // space and a trailing newline.
  for (const char* bad : {"Zg=", "Zg", "Z===", "====", "Zg==Zg==", "Zh==", "Zm9 ", "Zm9v\n"})
    EXPECT_FALSE(qorl::base64Decode(bad, &out)) << bad;
}

}  // namespace

// Every cut and many random single-byte changes of a real document either
// parse or fail with JsonError; under the sanitizers this also shows that no
// byte outside the text is ever read.
TEST(CliJson, DamagedDocumentsNeverCrash) {
  qorl::Sprite s;
  // The document mixes the written forms: nested lists and records, a tuple holding bytes, a $dict
  // with an int key and a non-ASCII key, and a BigInt.
  s.setAttr("animations", Value::list({Value::list({qorl::Sprite::_getEmptyFrame()})}));
  s.setAttr("images",
            Value::list({Value::tuple({Value(2), Value(1), Value::bytes(std::string("\0\1", 2))})}));
  s.setAttr("odd", dictOf({{Value(1), Value(-2.5e-8)}, {Value::bytes("\xe2\x82\xac\n"), Value(true)}}));
  s.setAttr("big", big(std::string("\0\0\0\0\0\0\0\x80\0", 9)));
  const std::string text = qorl::spriteToJson(s);
  // Every cut short of the closing brace (the last byte is a newline).
  for (size_t cut = 0; cut + 1 < text.size(); ++cut) {
    // Each prefix stops before the closing brace, so every one must be refused; cut 0 is the empty
    // text.
    EXPECT_THROW(qorl::spriteFromJson(std::string_view(text).substr(0, cut)), qorl::JsonError) << cut;
  }
  // A fixed seed and a linear congruential step damage the same positions on every run, so a
  // failure can be repeated.
  uint32_t seed = 12345;
  auto next = [&seed] { return seed = seed * 1103515245u + 12345u; };
  for (int i = 0; i < 5000; ++i) {
    std::string damaged = text;
    // Two successive generator values pick the position and the new byte; either a parse or a
    // JsonError is accepted, anything else fails.
    damaged[next() % damaged.size()] = static_cast<char>(next() >> 16);
    try {
      qorl::spriteFromJson(damaged);
    } catch (const qorl::JsonError&) {
    }
  }
}
