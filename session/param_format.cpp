/*
 * Writes parameter values as the list shows them and reads the list's edited text back, with no
 * locale involved either way. formatParamValue writes integers and reals itself and hands every
 * other value to a Python-style repr built from formatBigInt, formatRealShortest, quoteBytes and
 * reprSequence. parseIntegerText and parseRealText do the reading. The edit and drag functions
 * choose one of them, add range checks, and give Veto or nothing when text fails or a result would
 * overflow.
 */
#include "session/param_format.h"

#include <locale.h>

#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <system_error>
#include <type_traits>
#include <vector>

#include "model/frame_timing.h"

namespace qorl {

namespace {

// A fixed set rather than isspace, so the blanks accepted never depend on the locale.
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

bool isDigit(char c) { return c >= '0' && c <= '9'; }

std::string_view trimBlanks(std::string_view s) {
  while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
  return s;
}

// True when `s` is digits only, after an optional minus sign.
bool readsAsInteger(const std::string& s) {
  // Empty text, a lone "-", "+5" and "1e5" all fail.
  size_t i = (!s.empty() && s[0] == '-') ? 1 : 0;
  if (i == s.size()) return false;
  for (; i < s.size(); ++i) {
    if (!isDigit(s[i])) return false;
  }
  return true;
}

std::string formatInteger(int64_t v) {
  char buf[32];
  auto res = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, res.ptr);
}

// Decimal text of a little-endian two's complement integer of any width.
std::string formatBigInt(const BigInt& big) {
  // Reversed so the most significant byte comes first; an empty byte list ends up as "0" below.
  std::vector<unsigned char> mag(big.le_bytes.rbegin(), big.le_bytes.rend());  // big-endian
  bool negative = !mag.empty() && (mag.front() & 0x80);
  // A negative value becomes its magnitude by inverting each byte and adding one with carry from
  // the last byte: {0xFF} becomes {0x01}, printed "-1".
  if (negative) {
    for (auto& b : mag) b = static_cast<unsigned char>(~b);
    for (auto it = mag.rbegin(); it != mag.rend(); ++it) {
      if (++*it != 0) break;
    }
  }
  std::string digits;
  size_t start = 0;
  // Each pass divides the whole number by 10 in place, byte by byte with a running remainder, and
  // yields the lowest digit. For {0x01,0x2C} (300) the passes give 0, 0, 3, reversed on return
  // into "300".
  while (start < mag.size()) {
    unsigned remainder = 0;
    for (size_t i = start; i < mag.size(); ++i) {
      unsigned cur = (remainder << 8) | mag[i];
      mag[i] = static_cast<unsigned char>(cur / 10);
      remainder = cur % 10;
    }
    digits.push_back(static_cast<char>('0' + remainder));
    while (start < mag.size() && mag[start] == 0) ++start;
  }
  if (digits.empty()) digits = "0";
  // The minus goes last because the digits are built backwards.
  if (negative) digits.push_back('-');
  return std::string(digits.rbegin(), digits.rend());
}

std::string formatRealShortest(double value) {
  if (std::isnan(value)) return "nan";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, value);
  std::string s(buf, res.ptr);
  // Shortest text of 2.0 is "2", made "2.0" so it still reads as a real; "1e+20" is left alone.
  if (readsAsInteger(s)) s += ".0";
  return s;
}

std::string quoteBytes(const Bytes& b) {
  static const char hex[] = "0123456789abcdef";
  std::string out = "'";
  for (unsigned char c : b) {
    // The quotes are always single, so a quote inside is escaped: a'b becomes 'a\'b'.
    if (c == '\\' || c == '\'') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c < 0x20 || c >= 0x7f) {
      out += "\\x";
      out += hex[c >> 4];
      out += hex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "'";
}

// Python's repr(), used for the items of containers.
std::string reprValue(const Value& value);

template <typename Seq>
std::string reprSequence(const Seq& items, const char* open, const char* close, bool tuple) {
  std::string out = open;
  for (size_t i = 0; i < items.size(); ++i) {
    if (i) out += ", ";
    out += reprValue(items[i]);
  }
  // A one-item tuple keeps the trailing comma, "(1,)".
  if (tuple && items.size() == 1) out += ",";
  return out + close;
}

std::string reprValue(const Value& value) {
  return value.visit([](const auto& v) -> std::string {
    using T = std::decay_t<decltype(v)>;
    if constexpr (std::is_same_v<T, None>) {
      return "None";
    } else if constexpr (std::is_same_v<T, bool>) {
      return v ? "True" : "False";
    } else if constexpr (std::is_same_v<T, int64_t>) {
      return formatInteger(v);
    } else if constexpr (std::is_same_v<T, BigInt>) {
      return formatBigInt(v);
    } else if constexpr (std::is_same_v<T, double>) {
      return formatRealShortest(v);
    } else if constexpr (std::is_same_v<T, BytesPtr>) {
      return v ? quoteBytes(*v) : "''";
    } else if constexpr (std::is_same_v<T, TuplePtr>) {
      return v ? reprSequence(*v, "(", ")", true) : "()";
    } else if constexpr (std::is_same_v<T, ListPtr>) {
      return v ? reprSequence(*v, "[", "]", false) : "[]";
    } else {
      std::string out = "{";
      if (v) {
        bool first = true;
        for (const auto& [key, item] : v->entries()) {
          if (!first) out += ", ";
          first = false;
          out += reprValue(key) + ": " + reprValue(item);
        }
      }
      return out + "}";
    }
  });
}

// strtod reads the decimal point of the current C locale, which the
// toolkit may have changed; parse with a fixed "C" locale instead.
locale_t cLocale() {
  // Made once, on first use, and kept for the program's life.
  static locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  return loc;
}

}  // namespace

std::string formatReal(double value) {
  if (std::isnan(value)) return "nan";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  // Same as "%.12g": plain notation for decimal exponents -4..11, trailing
  // fraction zeros dropped; to_chars does it without looking at the locale.
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 12);
  std::string s(buf, res.ptr);
  // e.g. 1e11 prints "100000000000" and becomes "100000000000.0", while 1e12 prints "1e+12".
  if (readsAsInteger(s)) s += ".0";
  return s;
}

std::string formatParamValue(const Value& value) {
  if (value.isInt()) return formatInteger(value.asInt());
  if (value.isReal()) return formatReal(value.asReal());
  if (value.isBytes()) {  // str() of a byte string is its text
    const BytesPtr bytes = value.bytesPtr();
    return bytes ? *bytes : std::string();
  }
  return reprValue(value);
}

std::optional<int64_t> parseIntegerText(std::string_view text) {
  std::string_view s = trimBlanks(text);
  bool negative = false;
  if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
    negative = s.front() == '-';
    s.remove_prefix(1);
  }
  if (s.empty()) return std::nullopt;
  for (char c : s) {
    if (!isDigit(c)) return std::nullopt;
  }
  // Accumulate negatively so that the most negative value fits.
  int64_t v = 0;
  for (char c : s) {
    // Each digit multiplies by 10 and subtracts, so "-9223372036854775808" reaches INT64_MIN
    // exactly and one more digit overflows and is refused.
    if (__builtin_mul_overflow(v, 10, &v) || __builtin_sub_overflow(v, c - '0', &v)) return std::nullopt;
  }
  if (!negative) {
    // Unsigned, the same digits have no positive counterpart, so "9223372036854775808" is refused.
    if (v == INT64_MIN) return std::nullopt;
    v = -v;
  }
  return v;
}

std::optional<double> parseRealText(std::string_view text) {
  std::string_view s = trimBlanks(text);
  size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  size_t intDigits = 0;
  while (i < s.size() && isDigit(s[i])) ++i, ++intDigits;
  size_t fracDigits = 0;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && isDigit(s[i])) ++i, ++fracDigits;
  }
  // Only plain decimal forms get past this check to strtod: ".5" and "5." pass, "." and "1e" fail,
  // and strtod's own extras such as "nan" or "0x1p3" are refused.
  if (intDigits + fracDigits == 0) return std::nullopt;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    size_t expDigits = 0;
    while (i < s.size() && isDigit(s[i])) ++i, ++expDigits;
    if (expDigits == 0) return std::nullopt;
  }
  if (i != s.size()) return std::nullopt;

  std::string copy(s);  // strtod needs a terminated string
  char* end = nullptr;
  double v = strtod_l(copy.c_str(), &end, cLocale());
  // An overflow such as "1e400" reads as infinite and is refused.
  if (end != copy.c_str() + copy.size() || !std::isfinite(v)) return std::nullopt;
  return v;  // an underflow reads as the nearest tiny value or zero, like Python
}

ParamEdit parseDurationEdit(std::string_view text) {
  ParamEdit edit;
  // A non-integer, or one outside the model's duration bounds, leaves the default Veto.
  if (auto v = parseIntegerText(text); v && *v >= kMinFrameDurationMs && *v <= kMaxFrameDurationMs) {
    edit.action = ParamEdit::Action::Store;
    edit.value = Value(*v);
  }
  return edit;
}

ParamEdit parseSubframeEdit(long row, std::string_view text) {
  ParamEdit edit;
  // An unknown row is vetoed, and so is text that fails its kind's check below.
  if (row < 0 || row >= static_cast<long>(kSubframeParamRows.size())) return edit;
  switch (kSubframeParamRows[row].kind) {
    case FieldKind::Integer:
      if (auto v = parseIntegerText(text)) {
        edit.action = ParamEdit::Action::Store;
        edit.value = Value(*v);
      }
      break;
    case FieldKind::ColourByte:
      // "256" or "-1" is vetoed.
      if (auto v = parseIntegerText(text); v && *v >= 0 && *v <= 255) {
        edit.action = ParamEdit::Action::Store;
        edit.value = Value(*v);
      }
      break;
    case FieldKind::Real:
      if (auto v = parseRealText(text)) {
        edit.action = ParamEdit::Action::Store;
        edit.value = Value(*v);
      }
      break;
    case FieldKind::Flag:
      // The text is ignored; StoreNothing carries no value.
      edit.action = ParamEdit::Action::StoreNothing;
      break;
  }
  return edit;
}

DragMode dragModeFor(bool alt, bool control, bool shift) {
  // Alt or Shift cancels the step even with Control held.
  if (alt || shift) return DragMode::Nothing;
  return control ? DragMode::Scale : DragMode::Move;
}

std::optional<std::pair<int64_t, int64_t>> dragPosition(std::string_view xText, std::string_view yText,
                                                        int64_t dx, int64_t dy) {
  auto x = parseIntegerText(xText);
  auto y = parseIntegerText(yText);
  if (!x || !y) return std::nullopt;
  int64_t nx, ny;
  // An overflowing sum refuses the step rather than wrapping.
  if (__builtin_add_overflow(*x, dx, &nx) || __builtin_add_overflow(*y, dy, &ny)) return std::nullopt;
  return std::make_pair(nx, ny);
}

std::optional<std::pair<double, double>> dragScale(std::string_view scaleXText, std::string_view scaleYText,
                                                   int64_t dx, int64_t dy) {
  auto sx = parseRealText(scaleXText);
  auto sy = parseRealText(scaleYText);
  if (!sx || !sy) return std::nullopt;
  // e.g. scale "1.5" with dx 10 gives 1.5 + 0.01 * 10 = 1.6.
  double nx = *sx + kScalePerPixel * static_cast<double>(dx);
  double ny = *sy + kScalePerPixel * static_cast<double>(dy);
  if (!std::isfinite(nx) || !std::isfinite(ny)) return std::nullopt;
  return std::make_pair(nx, ny);
}

}  // namespace qorl
