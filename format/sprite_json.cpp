/*
 * Converts values and sprites to and from a JSON text form and back without loss. Emitter walks a
 * Value recursively and appends to one string: None, bools, ints and finite reals become JSON
 * literals, and bytes, tuples, dicts that cannot be plain objects, and non-finite reals become
 * one-member objects whose key starts with "$". Parser is a recursive descent over a string_view
 * with one position, reading those "$" forms back and throwing JsonError with a line and column.
 * Both sides count container nesting against kMaxSpriteNesting, and spriteFromJson requires the
 * top level to be an object of attributes.
 */
#include "format/sprite_json.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unordered_set>
#include <vector>

#include "format/sprite_file.h"

namespace qorl {
namespace {

// ---------------------------------------------------------------- integers

// Two's complement little-endian bytes <-> decimal text, for integers wider
// than 64 bits. Quadratic, which is fine for the few such numbers a
// document can hold.
std::string bigIntToDecimal(const BigInt& big) {
  // The bytes are little-endian two's complement, so the last byte holds the sign bit; an empty
  // vector counts as zero.
  std::vector<uint8_t> magnitude(big.le_bytes.begin(), big.le_bytes.end());
  const bool negative = !magnitude.empty() && (magnitude.back() & 0x80);
  // Negating (invert every byte, add one) turns a negative number into its magnitude, read as
  // unsigned: {0xFF} becomes {0x01}, printed as "-1".
  if (negative) {
    unsigned carry = 1;
    for (uint8_t& byte : magnitude) {
      const unsigned sum = static_cast<uint8_t>(~byte) + carry;
      byte = static_cast<uint8_t>(sum);
      carry = sum >> 8;
    }
  }
  std::string digits;
  // Each pass divides the whole number by 10 and keeps the remainder as the next lowest digit, so
  // digits collect in reverse order.
  while (true) {
    while (!magnitude.empty() && magnitude.back() == 0) magnitude.pop_back();
    if (magnitude.empty()) break;
    unsigned remainder = 0;
    // Long division from the most significant byte; current stays below 2560. For 300 = {0x2C,
    // 0x01} the first pass leaves 30 and digit 0, then 3 and digit 0, then digit 3: "003" reversed
    // is "300".
    for (size_t i = magnitude.size(); i-- > 0;) {
      const unsigned current = (remainder << 8) | magnitude[i];
      magnitude[i] = static_cast<uint8_t>(current / 10);
      remainder = current % 10;
    }
    digits.push_back(static_cast<char>('0' + remainder));
  }
  // A zero magnitude produces no digits at all.
  if (digits.empty()) digits = "0";
  // The sign goes last because the string is reversed next.
  if (negative) digits.push_back('-');
  return std::string(digits.rbegin(), digits.rend());
}

// The integer as the reader would hold it: int64 when it fits, else the
// shortest two's complement bytes.
Value decimalToInteger(std::string_view text) {
  // The parser only passes an optional '-' followed by digits; whatever fits in int64 stays a
  // plain int.
  int64_t small = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), small);
  if (error == std::errc() && end == text.data() + text.size()) return Value(small);
  const bool negative = text.front() == '-';
  // Multiplies the byte number by 10 and adds each digit, growing a byte when a carry is left
  // over.
  std::vector<uint8_t> le{0};
  for (char c : text.substr(negative ? 1 : 0)) {
    unsigned carry = static_cast<unsigned>(c - '0');
    for (uint8_t& byte : le) {
      const unsigned product = byte * 10u + carry;
      byte = static_cast<uint8_t>(product);
      carry = product >> 8;
    }
    if (carry) le.push_back(static_cast<uint8_t>(carry));
  }
  // The extra zero byte keeps the top bit clear, so a positive result is not read as negative and
  // negation has a byte to carry the sign into.
  le.push_back(0);  // room for the sign bit
  if (negative) {
    unsigned carry = 1;
    for (uint8_t& byte : le) {
      const unsigned sum = static_cast<uint8_t>(~byte) + carry;
      byte = static_cast<uint8_t>(sum);
      carry = sum >> 8;
    }
  }
  // Drops top bytes that only repeat the sign: 0x00 above a byte with a clear top bit, or 0xFF
  // above one with it set. For -(2^64) the negated bytes are eight 0x00 then 0xFF 0xFF; one 0xFF
  // goes, leaving nine bytes.
  while (le.size() > 1 && ((le.back() == 0x00 && !(le[le.size() - 2] & 0x80)) ||
                           (le.back() == 0xFF && (le[le.size() - 2] & 0x80)))) {
    le.pop_back();
  }
  return Value(BigInt{std::string(le.begin(), le.end())});
}

// ---------------------------------------------------------------- emitter

bool isValidUtf8(std::string_view s) {
  // Accepts only well-formed UTF-8: lead bytes that are continuation bytes or 0xF8 and above,
  // truncated sequences, overlong forms, code points past 0x10FFFF and surrogates all fail.
  size_t i = 0;
  while (i < s.size()) {
    const auto c = static_cast<uint8_t>(s[i]);
    size_t extra = 0;
    uint32_t cp = 0;
    if (c < 0x80) {
      ++i;
      continue;
    } else if ((c & 0xE0) == 0xC0) {
      extra = 1;
      cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      extra = 2;
      cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      extra = 3;
      cp = c & 0x07;
    } else {
      return false;
    }
    // s.size() - i counts the lead byte too, so the sequence needs at least extra + 1 bytes left.
    if (extra >= s.size() - i) return false;
    for (size_t k = 1; k <= extra; ++k) {
      const auto cc = static_cast<uint8_t>(s[i + k]);
      if ((cc & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (cc & 0x3F);
    }
    // The smallest code point each length may carry: C0 80 decodes to 0, below 0x80, and is
    // refused as overlong.
    static const uint32_t kMin[4] = {0, 0x80, 0x800, 0x10000};
    if (cp < kMin[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += extra + 1;
  }
  return true;
}

// Bytes of 0x80 and above are copied as they are, so the output is valid JSON only for UTF-8
// input; its only caller writes keys that isObjectDict has checked.
void emitString(std::string& out, std::string_view s) {
  out.push_back('"');
  for (char ch : s) {
    const auto c = static_cast<uint8_t>(ch);
    switch (ch) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (c < 0x20) {
          static const char kHex[] = "0123456789abcdef";
          out += "\\u00";
          out.push_back(kHex[c >> 4]);
          out.push_back(kHex[c & 15]);
        } else {
          out.push_back(ch);
        }
    }
  }
  out.push_back('"');
}

void emitReal(std::string& out, double d) {
  // NaN and the infinities have no JSON number, so the 64 bits are written as 16 hex digits in a
  // "$float" object, which also keeps a NaN's payload; the parser copies them straight back into a
  // double.
  if (!std::isfinite(d)) {
    uint64_t bits = 0;
    std::memcpy(&bits, &d, sizeof bits);
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(bits));
    out += "{\"$float\": \"";
    out += hex;
    out += "\"}";
    return;
  }
  // The shortest digits that read back exactly, laid out as Python's repr
  // does: plain from 1e-4 up to 1e16, with an exponent outside.
  char buffer[64];
  // to_chars without a precision gives the shortest digits that read back exactly; only the
  // exponent is taken from this form.
  const auto scientific = std::to_chars(buffer, buffer + sizeof buffer, d, std::chars_format::scientific);
  std::string text(buffer, scientific.ptr);
  const int exponent = std::atoi(text.c_str() + text.find('e') + 1);
  // 0.1 gives "1e-01", exponent -1, so the fixed form "0.1" is used; 1e16 has exponent 16 and
  // stays "1e+16".
  if (exponent >= -4 && exponent < 16) {
    const auto fixed = std::to_chars(buffer, buffer + sizeof buffer, d, std::chars_format::fixed);
    text.assign(buffer, fixed.ptr);
  }
  // A real with no point or exponent gets ".0", so 3.0 is written "3.0" and the parser reads it as
  // a real rather than an int.
  if (text.find_first_of(".eE") == std::string::npos) text += ".0";
  out += text;
}

// A dict can be a JSON object when its keys are text that cannot be
// mistaken for one of the "$" forms.
bool isObjectDict(const Dict& dict) {
  // Every key must be a byte string, must not start with '$' (the parser would read it as a
  // special form) and must be valid UTF-8; an empty dict passes and is written "{}".
  for (const auto& entry : dict.entries()) {
    if (!entry.first.isBytes()) return false;
    const Bytes& key = entry.first.asBytes();
    if ((!key.empty() && key[0] == '$') || !isValidUtf8(key)) return false;
  }
  return true;
}

bool isContainer(const Value& v) { return v.isList() || v.isTuple() || v.isDict(); }

size_t containerSize(const Value& v) {
  if (v.isList()) return v.asList().size();
  if (v.isTuple()) return v.asTuple().size();
  if (v.isDict()) return v.asDict().size();
  return 0;
}

// Containers whose items are all scalars (or empty containers) go on one
// line: subframe records, image triples and palette lists stay readable.
bool isFlat(const Value& v) {
  // An empty container counts as a scalar, so [[], 1] still goes on one line.
  auto scalarLike = [](const Value& item) { return !isContainer(item) || containerSize(item) == 0; };
  if (v.isList()) {
    for (const Value& item : v.asList())
      if (!scalarLike(item)) return false;
  } else if (v.isTuple()) {
    for (const Value& item : v.asTuple())
      if (!scalarLike(item)) return false;
  } else if (v.isDict()) {
    for (const auto& entry : v.asDict().entries())
      if (!scalarLike(entry.first) || !scalarLike(entry.second)) return false;
  }
  return true;
}

class Emitter {
 public:
  explicit Emitter(bool pretty) : pretty_(pretty) {}

  // Recurses once per level of nesting; flatness is decided separately for each container, so an
  // outer list can break lines while its inner triples stay on one line.
  void value(const Value& v, int indent) {
    if (v.isNone()) {
      out_ += "null";
    } else if (v.isBool()) {
      out_ += v.asBool() ? "true" : "false";
    } else if (v.isInt()) {
      out_ += std::to_string(v.asInt());
    } else if (v.isBigInt()) {
      out_ += bigIntToDecimal(v.asBigInt());
    } else if (v.isReal()) {
      emitReal(out_, v.asReal());
    } else if (v.isBytes()) {
      out_ += "{\"$bytes\": \"";
      // Byte strings are never written as bare JSON strings; the parser refuses a bare string
      // where a value is expected.
      out_ += base64Encode(v.asBytes());
      out_ += "\"}";
    } else if (v.isList()) {
      sequence(v.asList(), indent, isFlat(v));
    } else if (v.isTuple()) {
      out_ += "{\"$tuple\": ";
      sequence(v.asTuple(), indent, isFlat(v));
      out_ += "}";
    } else if (v.isDict()) {
      dict(v.asDict(), indent, isFlat(v));
    }
  }

  // Moves the text out, leaving the emitter empty.
  std::string take() { return std::move(out_); }

 private:
  void newline(int indent) {
    out_.push_back('\n');
    out_.append(static_cast<size_t>(indent), ' ');
  }

  // When breaking lines each item goes on its own line two spaces deeper and the closing bracket
  // returns to `indent`; an empty list is always "[]".
  void sequence(const List& items, int indent, bool flat) {
    const bool breakLines = pretty_ && !flat;
    out_.push_back('[');
    for (size_t i = 0; i < items.size(); ++i) {
      if (i) out_ += breakLines ? "," : ", ";
      if (breakLines) newline(indent + 2);
      value(items[i], indent + 2);
    }
    if (breakLines && !items.empty()) newline(indent);
    out_.push_back(']');
  }

  void dict(const Dict& d, int indent, bool flat) {
    const bool breakLines = pretty_ && !flat;
    // Keys of other types, '$' keys or non-UTF-8 keys are written as a "$dict" list of [key,
    // value] pairs.
    if (!isObjectDict(d)) {
      // Pairs keep keys of any type, in order.
      out_ += "{\"$dict\": [";
      bool first = true;
      for (const auto& [key, item] : d.entries()) {
        if (!first) out_ += breakLines ? "," : ", ";
        first = false;
        if (breakLines) newline(indent + 2);
        out_.push_back('[');
        value(key, indent + 2);
        out_ += ", ";
        value(item, indent + 2);
        out_.push_back(']');
      }
      if (breakLines && d.size()) newline(indent);
      out_ += "]}";
      return;
    }
    out_.push_back('{');
    bool first = true;
    for (const auto& [key, item] : d.entries()) {
      if (!first) out_ += breakLines ? "," : ", ";
      first = false;
      if (breakLines) newline(indent + 2);
      // isObjectDict has already checked that each key is a UTF-8 byte string.
      emitString(out_, key.asBytes());
      out_ += ": ";
      value(item, indent + 2);
    }
    if (breakLines && d.size()) newline(indent);
    out_.push_back('}');
  }

  bool pretty_;
  std::string out_;
};

// ---------------------------------------------------------------- parser

class Parser {
 public:
  // Only views the text, so the caller's string must outlive the parse.
  explicit Parser(std::string_view text) : text_(text) {}

  Value document() {
    // The top-level container has nesting level 1; anything but whitespace after it is refused.
    Value v = value(1);
    skipSpace();
    if (pos_ != text_.size()) fail("text after the end of the document");
    return v;
  }

 private:
  [[noreturn]] void fail(const std::string& what) const { failAt(pos_, what); }

  [[noreturn]] void failAt(size_t at, const std::string& what) const {
    size_t line = 1, column = 1;
    for (size_t i = 0; i < at && i < text_.size(); ++i) {
      if (text_[i] == '\n') {
        ++line;
        column = 1;
      } else {
        ++column;
      }
    }
    throw JsonError(what, line, column);
  }

  bool atEnd() const { return pos_ >= text_.size(); }
  // Gives '\0' at the end, so callers that could meet a real NUL byte also test atEnd().
  char peek() const { return atEnd() ? '\0' : text_[pos_]; }

  void skipSpace() {
    while (!atEnd() &&
           (text_[pos_] == ' ' || text_[pos_] == '\t' || text_[pos_] == '\n' || text_[pos_] == '\r'))
      ++pos_;
  }

  void expect(char c) {
    skipSpace();
    if (atEnd()) fail(std::string("expected '") + c + "' but the text ends");
    if (text_[pos_] != c) fail(std::string("expected '") + c + "'");
    ++pos_;
  }

  bool consumeIf(char c) {
    skipSpace();
    if (peek() == c && !atEnd()) {
      ++pos_;
      return true;
    }
    return false;
  }

  // A container at level kMaxSpriteNesting is allowed, one level deeper is refused.
  void checkDepth(int depth) {
    if (depth > kMaxSpriteNesting)
      fail("containers nested deeper than " + std::to_string(kMaxSpriteNesting) + " levels");
  }

  // `depth` is the nesting level a container parsed here would have.
  Value value(int depth) {
    skipSpace();
    if (atEnd()) fail("expected a value but the text ends");
    const char c = text_[pos_];
    if (c == '{') return object(depth);
    if (c == '[') {
      checkDepth(depth);
      return Value::list(array(depth));
    }
    if (c == '"') fail("a string on its own is not a value here; byte strings are written {\"$bytes\": ...}");
    if (c == '-' || (c >= '0' && c <= '9')) return number();
    // A word only has to start the text here: "nulls" matches "null" and the trailing "s" is then
    // refused by whoever reads next.
    if (literal("null")) return Value();
    if (literal("true")) return Value(true);
    if (literal("false")) return Value(false);
    fail("expected a value");
  }

  bool literal(std::string_view word) {
    if (text_.substr(pos_, word.size()) != word) return false;
    pos_ += word.size();
    return true;
  }

  // A value is required after each comma, so "[1,]" fails.
  List array(int depth) {
    expect('[');
    List items;
    if (consumeIf(']')) return items;
    do {
      items.push_back(value(depth + 1));
    } while (consumeIf(','));
    expect(']');
    return items;
  }

  // Follows JSON's number grammar (optional '-', no leading zeros, optional fraction and
  // exponent); anything without '.' or an exponent is an integer of any size.
  Value number() {
    const size_t start = pos_;
    if (peek() == '-') ++pos_;
    if (atEnd() || !std::isdigit(static_cast<unsigned char>(peek()))) fail("a digit must follow '-'");
    if (peek() == '0') {
      ++pos_;
      if (!atEnd() && std::isdigit(static_cast<unsigned char>(peek()))) fail("numbers do not start with 0");
    } else {
      while (!atEnd() && std::isdigit(static_cast<unsigned char>(peek()))) ++pos_;
    }
    bool real = false;
    if (peek() == '.' && !atEnd()) {
      real = true;
      ++pos_;
      if (atEnd() || !std::isdigit(static_cast<unsigned char>(peek()))) fail("a digit must follow '.'");
      while (!atEnd() && std::isdigit(static_cast<unsigned char>(peek()))) ++pos_;
    }
    if (!atEnd() && (peek() == 'e' || peek() == 'E')) {
      real = true;
      ++pos_;
      if (!atEnd() && (peek() == '+' || peek() == '-')) ++pos_;
      if (atEnd() || !std::isdigit(static_cast<unsigned char>(peek())))
        fail("a digit must follow the exponent");
      while (!atEnd() && std::isdigit(static_cast<unsigned char>(peek()))) ++pos_;
    }
    const std::string_view digits = text_.substr(start, pos_ - start);
    if (!real) return decimalToInteger(digits);
    double d = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), d);
    // from_chars refuses reals outside the double range, such as 1e400, and the error points at
    // the number's first character.
    if (error != std::errc() || end != digits.data() + digits.size())
      failAt(start, "number " + std::string(digits) + " is out of range for a real");
    return Value(d);
  }

  // Standard UTF-8 encoding in one to four bytes; the caller never passes a surrogate.
  static void appendUtf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  }

  uint32_t hex4() {
    // Checked before reading, so a short escape at the end of the text never reads past it.
    if (text_.size() - pos_ < 4) fail("\\u needs four hex digits");
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) {
      const char c = text_[pos_++];
      v <<= 4;
      if (c >= '0' && c <= '9') {
        v |= static_cast<uint32_t>(c - '0');
      } else if (c >= 'a' && c <= 'f') {
        v |= static_cast<uint32_t>(c - 'a' + 10);
      } else if (c >= 'A' && c <= 'F') {
        v |= static_cast<uint32_t>(c - 'A' + 10);
      } else {
        // Steps back so the error column points at the bad digit.
        --pos_;
        fail("\\u needs four hex digits");
      }
    }
    return v;
  }

  std::string string() {
    skipSpace();
    if (peek() != '"' || atEnd()) fail("expected a string");
    ++pos_;
    std::string out;
    while (true) {
      if (atEnd()) fail("the text ends inside a string");
      const char c = text_[pos_];
      if (c == '"') {
        ++pos_;
        return out;
      }
      if (static_cast<uint8_t>(c) < 0x20) fail("control character inside a string");
      if (c != '\\') {
        out.push_back(c);
        ++pos_;
        continue;
      }
      ++pos_;
      if (atEnd()) fail("the text ends inside a string");
      const char e = text_[pos_++];
      switch (e) {
        case '"':
        case '\\':
        case '/':
          out.push_back(e);
          break;
        case 'b':
          out.push_back('\b');
          break;
        case 'f':
          out.push_back('\f');
          break;
        case 'n':
          out.push_back('\n');
          break;
        case 'r':
          out.push_back('\r');
          break;
        case 't':
          out.push_back('\t');
          break;
        case 'u': {
          uint32_t cp = hex4();
          if (cp >= 0xDC00 && cp <= 0xDFFF) fail("lone low surrogate in \\u escape");
          if (cp >= 0xD800 && cp <= 0xDBFF) {
            if (text_.substr(pos_, 2) != "\\u") fail("high surrogate without its low half");
            pos_ += 2;
            const uint32_t low = hex4();
            if (low < 0xDC00 || low > 0xDFFF) fail("high surrogate without its low half");
            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
          }
          appendUtf8(out, cp);
          break;
        }
        default:
          // Steps back so the error points at the escape letter.
          --pos_;
          fail(std::string("unknown escape \\") + e);
      }
    }
  }

  // A first key starting with '$' makes the whole object a special form; later '$' keys and
  // duplicate keys are refused, and entries keep the text's order as byte-string keys.
  Value object(int depth) {
    expect('{');
    if (consumeIf('}')) {
      checkDepth(depth);
      return Value::dict();
    }
    skipSpace();
    // Taken after skipping space, so key errors point at the key's opening quote.
    size_t keyStart = pos_;
    std::string key = string();
    if (!key.empty() && key[0] == '$') {
      Value special = specialForm(key, keyStart, depth);
      // So {"$bytes": "AA==", "x": 1} is refused.
      if (!consumeIf('}')) fail("a \"" + key + "\" object has exactly one member");
      return special;
    }
    checkDepth(depth);
    auto dict = makeRef<Dict>();
    std::unordered_set<std::string> seen;
    while (true) {
      if (!key.empty() && key[0] == '$')
        failAt(keyStart, "key \"" + key + "\" starts with '$'; write such a dict in the \"$dict\" form");
      if (!seen.insert(key).second) failAt(keyStart, "duplicate key \"" + key + "\"");
      expect(':');
      Value item = value(depth + 1);
      dict->entries().emplace_back(Value::bytes(key), std::move(item));
      if (!consumeIf(',')) break;
      skipSpace();
      keyStart = pos_;
      key = string();
    }
    expect('}');
    return Value(dict);
  }

  // Each form reads its one member's value: "$bytes" needs padded base64, "$tuple" a list,
  // "$float" exactly 16 hex digits, "$dict" a list of [key, value] pairs.
  Value specialForm(const std::string& name, size_t at, int depth) {
    expect(':');
    if (name == "$bytes") {
      const size_t textStart = pos_;
      std::string bytes;
      if (!base64Decode(string(), &bytes)) failAt(textStart, "\"$bytes\" is not valid base64");
      return Value::bytes(std::move(bytes));
    }
    if (name == "$tuple") {
      checkDepth(depth);
      return Value::tuple(Tuple(array(depth)));
    }
    if (name == "$float") {
      skipSpace();
      const size_t textStart = pos_;
      const std::string hex = string();
      uint64_t bits = 0;
      // Unsigned parsing refuses a sign, and either case of hex digit is accepted.
      const auto [end, error] = std::from_chars(hex.data(), hex.data() + hex.size(), bits, 16);
      if (hex.size() != 16 || error != std::errc() || end != hex.data() + hex.size())
        failAt(textStart, "\"$float\" needs 16 hex digits");
      double d = 0;
      std::memcpy(&d, &bits, sizeof d);
      return Value(d);
    }
    if (name == "$dict") {
      checkDepth(depth);
      auto dict = makeRef<Dict>();
      std::unordered_set<std::string> seen;
      expect('[');
      if (!consumeIf(']')) {
        do {
          skipSpace();
          const size_t pairStart = pos_;
          expect('[');
          Value key = value(depth + 1);
          // Tuples and scalars may be keys; lists and dicts may not.
          if (key.isList() || key.isDict()) failAt(pairStart, "a dict key cannot be a list or a dict");
          expect(',');
          Value item = value(depth + 1);
          expect(']');
          // Duplicates are found by comparing compact JSON text, so 1 and 1.0 ("1" and "1.0") are
          // different keys.
          if (!seen.insert(valueToJson(key)).second) failAt(pairStart, "duplicate key " + valueToJson(key));
          dict->entries().emplace_back(std::move(key), std::move(item));
        } while (consumeIf(','));
        expect(']');
      }
      return Value(dict);
    }
    failAt(at, "unknown form \"" + name + "\" (known: $bytes, $tuple, $dict, $float)");
  }

  std::string_view text_;
  size_t pos_ = 0;
};

}  // namespace

// Standard alphabet with '=' padding, four characters per three bytes: "M" gives n = 0x4D0000 and
// "TQ==".
std::string base64Encode(std::string_view bytes) {
  static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    const uint32_t n = static_cast<uint8_t>(bytes[i]) << 16 | static_cast<uint8_t>(bytes[i + 1]) << 8 |
                       static_cast<uint8_t>(bytes[i + 2]);
    out.push_back(kAlphabet[n >> 18]);
    out.push_back(kAlphabet[(n >> 12) & 63]);
    out.push_back(kAlphabet[(n >> 6) & 63]);
    out.push_back(kAlphabet[n & 63]);
  }
  const size_t rest = bytes.size() - i;
  if (rest) {
    uint32_t n = static_cast<uint8_t>(bytes[i]) << 16;
    if (rest == 2) n |= static_cast<uint8_t>(bytes[i + 1]) << 8;
    out.push_back(kAlphabet[n >> 18]);
    out.push_back(kAlphabet[(n >> 12) & 63]);
    out.push_back(rest == 2 ? kAlphabet[(n >> 6) & 63] : '=');
    out.push_back('=');
  }
  return out;
}

bool base64Decode(std::string_view text, std::string* out) {
  auto sextet = [](char c) -> int {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
  };
  // Only text whose length is a multiple of four is accepted; empty text decodes to no bytes.
  if (text.size() % 4) return false;
  out->clear();
  out->reserve(text.size() / 4 * 3);
  for (size_t i = 0; i < text.size(); i += 4) {
    const bool last = i + 4 == text.size();
    // Padding is counted only in the last group; a '=' anywhere else fails as an unknown
    // character.
    const int pad = last ? (text[i + 3] == '=') + (text[i + 2] == '=') : 0;
    // A single pad must be the last character, so a '=' in third place before a non-'=' is
    // refused.
    if (pad == 1 && text[i + 2] == '=') return false;  // "x=y=" is not padding
    int v[4] = {0, 0, 0, 0};
    for (int k = 0; k < 4 - pad; ++k) {
      v[k] = sextet(text[i + k]);
      if (v[k] < 0) return false;
    }
    const uint32_t n = static_cast<uint32_t>(v[0] << 18 | v[1] << 12 | v[2] << 6 | v[3]);
    out->push_back(static_cast<char>(n >> 16));
    if (pad < 2) out->push_back(static_cast<char>((n >> 8) & 0xFF));
    if (pad < 1) out->push_back(static_cast<char>(n & 0xFF));
    // Canonical form only: the bits the padding drops must be zero.
    if ((pad == 1 && (n & 0xFF)) || (pad == 2 && (n & 0xFFFF))) return false;
  }
  return true;
}

// Compact form, one line; the parser also uses it as the identity of "$dict" keys.
std::string valueToJson(const Value& value) {
  Emitter emitter(false);
  emitter.value(value, 0);
  return emitter.take();
}

Value valueFromJson(std::string_view text) { return Parser(text).document(); }

// The sprite's attribute dict, indented, with a final newline.
std::string spriteToJson(const Sprite& sprite) {
  Emitter emitter(true);
  emitter.value(Value(sprite.attributesPtr()), 0);
  std::string out = emitter.take();
  out.push_back('\n');
  return out;
}

Sprite spriteFromJson(std::string_view text) {
  Value document = Parser(text).document();
  if (!document.isDict())
    throw JsonError(std::string("the document must be an object of attributes, not ") + document.typeName(),
                    1, 1);
  Sprite sprite;
  for (auto& [key, value] : document.asDict().entries()) {
    if (!key.isBytes())
      throw JsonError(std::string("attribute names must be strings, not ") + key.typeName(), 1, 1);
    // Attributes are copied as they are, in order; nothing else is checked here.
    sprite.attributes().entries().emplace_back(key, value);
  }
  return sprite;
}

}  // namespace qorl
