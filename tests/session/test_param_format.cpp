// The parameter list's texts, edits and drag steps, without any window.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>

#include "session/param_format.h"
#include "tests/support/temp_dir.h"

using namespace qorl;

namespace {

struct RealText {
  double value;
  const char* text;
};

TEST(ParamFormat, RealsUseTwelveDigitsAndAlwaysLookReal) {
  const RealText cases[] = {
      {1.0, "1.0"},
      {1.03, "1.03"},
      {0.1 + 0.2, "0.3"},
      {2.0, "2.0"},
      {-2.5, "-2.5"},
      {-0.0, "-0.0"},
      {0.0, "0.0"},
      {1.0 / 3.0, "0.333333333333"},
      {2.0 / 3.0, "0.666666666667"},
      {0.0001, "0.0001"},
      {0.00001, "1e-05"},
      {-1.5e-7, "-1.5e-07"},
      {999999999999.0, "999999999999.0"},
      {1e12, "1e+12"},
      {123456789012345.0, "1.23456789012e+14"},
      {1e100, "1e+100"},
      {std::numeric_limits<double>::infinity(), "inf"},
      {-std::numeric_limits<double>::infinity(), "-inf"},
  };
  // Both entry points are checked, so a real held in a Value must print exactly as formatReal
  // prints the bare double.
  for (const auto& c : cases) {
    EXPECT_EQ(formatReal(c.value), c.text) << c.text;
    EXPECT_EQ(formatParamValue(Value(c.value)), c.text) << c.text;
  }
  // NaN is checked outside the table and only through formatReal; the Value path is not checked
  // for it.
  EXPECT_EQ(formatReal(std::nan("")), "nan");
}

TEST(ParamFormat, IntegersAndOtherValues) {
  EXPECT_EQ(formatParamValue(Value(0)), "0");
  EXPECT_EQ(formatParamValue(Value(-7)), "-7");
  EXPECT_EQ(formatParamValue(Value(99999)), "99999");
  // The most negative int64 has no positive counterpart in the type, yet its text must come out
  // whole.
  EXPECT_EQ(formatParamValue(Value(std::numeric_limits<int64_t>::min())), "-9223372036854775808");
  // 2**64 and -(2**64) as a stream stores them: little-endian two's complement.
  EXPECT_EQ(formatParamValue(Value(BigInt{std::string("\0\0\0\0\0\0\0\0\x01", 9)})), "18446744073709551616");
  EXPECT_EQ(formatParamValue(Value(BigInt{std::string("\0\0\0\0\0\0\0\0\xff", 9)})), "-18446744073709551616");
  // Other values print in the fixed literal forms below: True, None, a one-element tuple with its
  // trailing comma, and a list whose byte strings are quoted with an inner quote escaped. Bare
  // bytes at the top level print without quotes.
  EXPECT_EQ(formatParamValue(Value(true)), "True");
  EXPECT_EQ(formatParamValue(Value()), "None");
  EXPECT_EQ(formatParamValue(Value::bytes("ab")), "ab");
  EXPECT_EQ(formatParamValue(Value::tuple({Value(1)})), "(1,)");
  EXPECT_EQ(formatParamValue(Value::list({Value(1), Value(2.0), Value::bytes("x'")})), "[1, 2.0, 'x\\'']");
}

TEST(ParamFormat, IntegerTexts) {
  // Accepted integer texts may have surrounding whitespace, one leading sign and leading zeros.
  // Both int64 limits parse exactly.
  const std::pair<const char*, int64_t> good[] = {
      {"12", 12},
      {"+7", 7},
      {"007", 7},
      {" -3 ", -3},
      {"\t5\n", 5},
      {"0", 0},
      {"-0", 0},
      {"9223372036854775807", std::numeric_limits<int64_t>::max()},
      {"-9223372036854775808", std::numeric_limits<int64_t>::min()},
  };
  for (const auto& [text, value] : good) {
    auto v = parseIntegerText(text);
    ASSERT_TRUE(v.has_value()) << '"' << text << '"';
    EXPECT_EQ(*v, value) << '"' << text << '"';
  }
  // Rejected integer texts are blank text, a lone sign, fractions, exponents, hex, inner spaces or
  // underscores, doubled signs, trailing letters and a digit outside ASCII. One past either int64
  // limit is refused too, not wrapped.
  const char* bad[] = {"",
                       " ",
                       "+",
                       "-",
                       "3.5",
                       "abc",
                       "1e3",
                       "0x10",
                       "1 2",
                       "--1",
                       "+-1",
                       "1_0",
                       "12a",
                       "٣",
                       "9223372036854775808",
                       "-9223372036854775809"};
  for (const char* text : bad) EXPECT_FALSE(parseIntegerText(text).has_value()) << '"' << text << '"';
}

TEST(ParamFormat, RealTexts) {
  // Reals may drop the digit before or after the point, carry an exponent in either case with a
  // sign, or be a plain integer. "1e-400" underflows to 0.0 and is still accepted.
  const std::pair<const char*, double> good[] = {
      {"1.5", 1.5}, {"-.25", -0.25},   {"2e-3", 0.002}, {"2", 2.0},
      {"5.", 5.0},  {" 1E+2 ", 100.0}, {"+0.5", 0.5},   {"1e-400", 0.0},
  };
  for (const auto& [text, value] : good) {
    auto v = parseRealText(text);
    ASSERT_TRUE(v.has_value()) << '"' << text << '"';
    EXPECT_DOUBLE_EQ(*v, value) << '"' << text << '"';
  }
  // The words inf and nan, an overflowing "1e400", a decimal comma, hex floats and a space after
  // the sign are all refused. Only finite values in plain decimal notation come through.
  const char* bad[] = {"",    ".",     "e5",  "1e",  "1e+",   "1.5.2", "inf",
                       "nan", "1e400", "abc", "1,5", "0x1p3", "- 1"};
  for (const char* text : bad) EXPECT_FALSE(parseRealText(text).has_value()) << '"' << text << '"';
}

// The toolkit may switch the process to the user's locale; a decimal comma
// there must not change how texts are written or read. The machine may have
// no such locale installed, so one is compiled into a scratch directory.
TEST(ParamFormat, IndependentOfTheNumericLocale) {
  qorl::test::TempDir dir;
  // localedef compiles the locale into the scratch directory, and LOCPATH makes the C library look
  // there. Any failure skips the test instead of failing it.
  std::string cmd = "localedef -i de_DE -f UTF-8 " + dir.path("de_DE.UTF-8") + " >/dev/null 2>&1";
  if (std::system(cmd.c_str()) != 0) GTEST_SKIP() << "localedef cannot build de_DE";
  setenv("LOCPATH", dir.str().c_str(), 1);
  // The old LC_NUMERIC name is copied into a std::string, because the pointer setlocale returns
  // may be overwritten by the next call.
  const char* old = std::setlocale(LC_NUMERIC, nullptr);
  std::string saved = old ? old : "C";
  ASSERT_NE(std::setlocale(LC_NUMERIC, "de_DE.UTF-8"), nullptr);
  char probe[16];
  // snprintf follows LC_NUMERIC, so the check that it gave "1,5" proves the comma locale was
  // active while formatReal and parseRealText ran.
  std::snprintf(probe, sizeof probe, "%.1f", 1.5);
  std::string formatted = formatReal(1.5);
  auto v = parseRealText("1.5");
  auto rejected = parseRealText("1,5");
  // Results are captured first and the locale and LOCPATH are restored before any EXPECT runs, so
  // later tests are back in the previous locale.
  std::setlocale(LC_NUMERIC, saved.c_str());
  unsetenv("LOCPATH");
  EXPECT_STREQ(probe, "1,5");  // the locale really was in force
  EXPECT_EQ(formatted, "1.5");
  ASSERT_TRUE(v.has_value());
  EXPECT_EQ(*v, 1.5);
  EXPECT_FALSE(rejected.has_value());
}

TEST(ParamFormat, RowTables) {
  const char* descriptions[] = {"Pos X", "Pos Y", "Image num", "Direction", "Red",  "Green",
                                "Blue",  "Alpha", "Scale X",   "Scale Y",   "RGBA?"};
  const char* keys[] = {"x",    "y",     "imageNum", "direction", "red", "green",
                        "blue", "alpha", "scaleX",   "scaleY",    "rgba"};
  // The loop runs over kSubframeParamRows' own size, so the two local arrays must have at least
  // that many entries (eleven here).
  for (size_t i = 0; i < kSubframeParamRows.size(); ++i) {
    EXPECT_STREQ(kSubframeParamRows[i].description, descriptions[i]);
    EXPECT_STREQ(kSubframeParamRows[i].key, keys[i]);
  }
  EXPECT_STREQ(kFrameParamRows[0].description, "Extra X");
  EXPECT_STREQ(kFrameParamRows[1].description, "Extra Y");
  EXPECT_STREQ(kSubframeParamRows[kPosXRow].key, "x");
  EXPECT_STREQ(kSubframeParamRows[kPosYRow].key, "y");
  EXPECT_STREQ(kSubframeParamRows[kScaleXRow].key, "scaleX");
  EXPECT_STREQ(kSubframeParamRows[kScaleYRow].key, "scaleY");
}

// Want names the ParamEdit outcome a case expects. Int and Real also check the type of the stored
// Value, and Nothing stands for StoreNothing.
enum class Want { Veto, Int, Real, Nothing };

struct EditCase {
  long row;
  const char* text;
  Want want;
  double value;
};

TEST(ParamFormat, SubframeEdits) {
  // Row numbers follow kSubframeParamRows. Rows 0–3 take integer text, and imageNum accepts -1.
  // The colour rows 4–7 take only 0..255. The scale rows 8–9 take a real, and "2" becomes 2.0. Row
  // 10 stores nothing whatever the text. Row 11 and row -1 lie outside the table and are vetoed.
  const EditCase cases[] = {
      {0, " -3 ", Want::Int, -3},   {0, "abc", Want::Veto, 0},
      {0, "3.5", Want::Veto, 0},    {1, "+12", Want::Int, 12},
      {2, "999", Want::Int, 999},   {2, "-1", Want::Int, -1},
      {3, "1", Want::Int, 1},       {4, "255", Want::Int, 255},
      {4, "0", Want::Int, 0},       {4, "256", Want::Veto, 0},
      {4, "-1", Want::Veto, 0},     {4, "12.5", Want::Veto, 0},
      {5, "00128", Want::Int, 128}, {6, "", Want::Veto, 0},
      {7, "300", Want::Veto, 0},    {8, "1.5", Want::Real, 1.5},
      {8, "2", Want::Real, 2.0},    {9, "-.25", Want::Real, -0.25},
      {9, "x", Want::Veto, 0},      {10, "anything", Want::Nothing, 0},
      {10, "", Want::Nothing, 0},   {11, "1", Want::Veto, 0},
      {-1, "1", Want::Veto, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "row " << c.row << " text \"" << c.text << '"');
    ParamEdit e = parseSubframeEdit(c.row, c.text);
    switch (c.want) {
      case Want::Veto:
        EXPECT_EQ(e.action, ParamEdit::Action::Veto);
        break;
      case Want::Nothing:
        EXPECT_EQ(e.action, ParamEdit::Action::StoreNothing);
        break;
      case Want::Int:
        ASSERT_EQ(e.action, ParamEdit::Action::Store);
        ASSERT_TRUE(e.value.isInt());
        EXPECT_EQ(e.value.asInt(), static_cast<int64_t>(c.value));
        break;
      case Want::Real:
        ASSERT_EQ(e.action, ParamEdit::Action::Store);
        ASSERT_TRUE(e.value.isReal());
        EXPECT_EQ(e.value.asReal(), c.value);
        break;
    }
  }
}

TEST(ParamFormat, DragModes) {
  struct {
    bool alt, control, shift;
    DragMode mode;
  } cases[] = {
      {false, false, false, DragMode::Move},   {false, true, false, DragMode::Scale},
      {true, false, false, DragMode::Nothing}, {false, false, true, DragMode::Nothing},
      {true, true, false, DragMode::Nothing},  {false, true, true, DragMode::Nothing},
      {true, false, true, DragMode::Nothing},  {true, true, true, DragMode::Nothing},
  };
  // Only two cases act: no modifier gives Move and Control alone gives Scale. Any Alt or Shift,
  // alone or combined, gives Nothing.
  for (const auto& c : cases) {
    EXPECT_EQ(dragModeFor(c.alt, c.control, c.shift), c.mode) << c.alt << c.control << c.shift;
  }
}

TEST(ParamFormat, DragPositionFromTexts) {
  // The drag offset is added to the integers in the X and Y texts. 0 + 10 and 0 + 5 give (10, 5);
  // -4 + -3 = -7 and 7 + -8 = -1.
  auto p = dragPosition("0", "0", 10, 5);
  ASSERT_TRUE(p);
  EXPECT_EQ(*p, std::make_pair(int64_t{10}, int64_t{5}));
  p = dragPosition("-4", "7", -3, -8);
  ASSERT_TRUE(p);
  EXPECT_EQ(*p, std::make_pair(int64_t{-7}, int64_t{-1}));
  // A real position or a missing row stores nothing.
  EXPECT_FALSE(dragPosition("3.5", "0", 1, 1));
  EXPECT_FALSE(dragPosition("0", "", 1, 1));
  // The int64 maximum plus one does not fit, so an overflowing sum also yields no position.
  EXPECT_FALSE(dragPosition("9223372036854775807", "0", 1, 0));
}

TEST(ParamFormat, DragScaleFromTexts) {
  // Scale moves 0.01 a pixel: ten pixels right give 1.0 + 0.1 = 1.1. Results are compared through
  // formatReal so that twelve-digit rounding hides binary error.
  auto s = dragScale("1.0", "1.0", 10, 0);
  ASSERT_TRUE(s);
  EXPECT_EQ(formatReal(s->first), "1.1");
  EXPECT_EQ(formatReal(s->second), "1.0");
  s = dragScale("1.0", "1.0", 0, -3);  // moving up lowers the height
  ASSERT_TRUE(s);
  EXPECT_EQ(formatReal(s->second), "0.97");
  s = dragScale("2", "1", 1, 1);  // an integer text reads as a real
  ASSERT_TRUE(s);
  EXPECT_EQ(formatReal(s->first), "2.01");
  EXPECT_FALSE(dragScale("abc", "1.0", 1, 1));
}

// Each step of a drag starts from the text the previous step left, so
// rounding never accumulates beyond the twelve digits shown.
TEST(ParamFormat, StepwiseScaleDragMatchesOneStep) {
  // Ten steps of +1 and -1 pixel must land where a single 10-pixel step would. sx and sy carry
  // each step's printed text into the next, as the list would.
  std::string sx = "1.0", sy = "1.0";
  for (int i = 0; i < 10; ++i) {
    auto s = dragScale(sx, sy, 1, -1);
    ASSERT_TRUE(s);
    sx = formatReal(s->first);
    sy = formatReal(s->second);
  }
  EXPECT_EQ(sx, "1.1");
  EXPECT_EQ(sy, "0.9");
}

}  // namespace
