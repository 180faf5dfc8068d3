/*
 * Builds the in-between frame records from two key frames. inbetweenFrames checks both records and
 * their subframe lists, then, for each in-between, takes an exact eased fraction from
 * easedPosition and builds a fresh record in the first key frame's key order. Paired subframes go
 * through subframeBetween, which applies each field's rule from kSubframeFields, and unpaired ones
 * are copied whole. The extras move by roundedValue unless unset, and every other value is
 * deep-copied.
 */
#include "model/inbetweens.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <stdexcept>

#include "model/record_fields.h"
#include "model/sprite.h"

namespace qorl {

namespace {

// Matches the extraX and extraY default in kFrameFields, the value that means unset.
constexpr int64_t kUnsetExtra = 99999;

// t = num / den exactly: every easing is a polynomial in i / (n + 1), so
// values are computed without rounding error and halves stay halves.
struct Fraction {
  int64_t num;
  int64_t den;
};

// Numerator and denominator stay exact integers, and with n at most kMaxInbetweens the cube m³
// stays near a million. Example for ease in-out, n = 3, i = 2: m = 4 and t = (3·2²·4 − 2·2³) / 4³
// = 32/64, exactly one half.
Fraction easedPosition(Easing easing, int64_t i, int64_t n) {
  const int64_t m = n + 1;
  switch (easing) {
    case Easing::Linear:
      return {i, m};
    case Easing::EaseIn:
      return {i * i, m * m};
    case Easing::EaseOut:
      return {m * m - (m - i) * (m - i), m * m};
    case Easing::EaseInOut:
      return {3 * i * i * m - 2 * i * i * i, m * m * m};
  }
  // Reached only for a value outside the four enumerators.
  throw std::logic_error("unknown easing");
}

// Booleans count as whole numbers, so a pair of them takes the exact integer path.
bool isWhole(const Value& v) { return v.isInt() || v.isBool(); }

// a + (b - a) num / den rounded half away from zero, for whole numbers.
int64_t roundedBetween(int64_t a, int64_t b, Fraction t) {
  // Computes p = a·den + (b − a)·num in 128 bits so the products cannot overflow, then divides the
  // magnitude after adding half of den. Example a = 0, b = 5, t = 1/2: p = 5 and (10 + 2) / 4 = 3;
  // with b = −5 the mirrored branch gives −3.
  const __int128 p = static_cast<__int128>(a) * t.den + (static_cast<__int128>(b) - a) * t.num;
  const __int128 twice = 2 * static_cast<__int128>(t.den);
  const __int128 q = p >= 0 ? (2 * p + t.den) / twice : -((-2 * p + t.den) / twice);
  return static_cast<int64_t>(q);  // between a and b, so it fits
}

Value roundedValue(const Value& a, const Value& b, Fraction t) {
  if (isWhole(a) && isWhole(b)) return Value(roundedBetween(a.asInt(), b.asInt(), t));
  // Otherwise a real in-between, rounded half away from zero by std::round and stored as an
  // integer whenever it fits int64_t; beyond that it stays a real.
  const double v = std::round(a.asReal() + (b.asReal() - a.asReal()) * t.num / t.den);
  if (std::fabs(v) < 9.2e18) return Value(static_cast<int64_t>(v));
  return Value(v);
}

Value clampedColour(Value v) {
  // A real result is passed on without clamping.
  if (!v.isInt()) return v;
  const int64_t c = v.asInt();
  return Value(c < 0 ? int64_t{0} : c > 255 ? int64_t{255} : c);
}

// Whether frame key `key` moves by the rule of the unset extras; any other
// key keeps the first key frame's value.
bool movesUnlessUnset(const std::string& key) {
  // True only for frame fields whose rule is RoundedUnlessUnset; keys not in kFrameFields get
  // false.
  for (const RecordField& field : kFrameFields)
    if (key == field.key) return field.inbetween == InbetweenRule::RoundedUnlessUnset;
  return false;
}

// Compared as a real, so 99999.0 counts as unset too.
bool isUnsetExtra(const Value& v) { return v.isNumber() && v.asReal() == static_cast<double>(kUnsetExtra); }

const Dict& recordOf(const Value& v, const char* what) {
  if (!v.isDict()) throw SpriteError(std::string(what) + " must be a frame record, not " + v.typeName());
  return v.asDict();
}

const List& subframesOf(const Dict& frame, const char* what) {
  const Value* subframes = frame.find(std::string("subframes"));
  if (!subframes || !subframes->isList()) throw SpriteError(std::string(what) + " has no list of subframes");
  // Every subframe is checked to be a record here, so the loops in inbetweenFrames can call asDict
  // on each one.
  for (const Value& s : subframes->asList())
    if (!s.isDict()) throw SpriteError(std::string(what) + " holds a subframe that is not a record");
  return subframes->asList();
}

// A copy of `record` without sharing, keys in its own order.
Value copyRecord(const Dict& record) {
  Value copy = Value::dict();
  for (const auto& [key, value] : record.entries()) copy.asDict().set(key, value.deepCopy());
  return copy;
}

Value subframeBetween(const Dict& a, const Dict& b, Fraction t) {
  // Starting from a copy of the first subframe leaves keys with no rule at the first's value. So
  // does any field the second lacks or that is not a number on either side.
  Value result = copyRecord(a);
  Dict& out = result.asDict();
  for (const RecordField& field : kSubframeFields) {
    const Value* va = a.find(std::string(field.key));
    const Value* vb = b.find(std::string(field.key));
    if (!va || !vb) continue;  // what the first key frame has stays
    if (field.inbetween == InbetweenRule::Switch) {
      // Tested as 2·num ≥ den, so an exact half already takes the second's value.
      if (2 * t.num >= t.den) out.set(Value::bytes(field.key), vb->deepCopy());
      continue;
    }
    if (!va->isNumber() || !vb->isNumber()) continue;
    Value v;
    switch (field.inbetween) {
      case InbetweenRule::Rounded:
        v = roundedValue(*va, *vb, t);
        break;
      case InbetweenRule::Colour:
        v = clampedColour(roundedValue(*va, *vb, t));
        break;
      default:
        // The Real rule, left unrounded.
        v = Value(va->asReal() + (vb->asReal() - va->asReal()) * t.num / t.den);
        break;
    }
    out.set(Value::bytes(field.key), std::move(v));
  }
  return result;
}

}  // namespace

Easing easingNamed(const std::string& name) {
  if (name == "linear") return Easing::Linear;
  if (name == "ease in") return Easing::EaseIn;
  if (name == "ease out") return Easing::EaseOut;
  if (name == "ease in-out") return Easing::EaseInOut;
  throw std::invalid_argument("unknown easing '" + name +
                              "': choose \"linear\", \"ease in\", \"ease out\" or \"ease in-out\"");
}

List inbetweenFrames(const Value& first, const Value& second, int count, Easing easing) {
  if (count < 1 || count > kMaxInbetweens)
    throw std::invalid_argument("the number of in-betweens must be 1 to " + std::to_string(kMaxInbetweens) +
                                ", not " + std::to_string(count));
  const Dict& a = recordOf(first, "the first key frame");
  const Dict& b = recordOf(second, "the second key frame");
  const List& subA = subframesOf(a, "the first key frame");
  const List& subB = subframesOf(b, "the second key frame");
  const size_t paired = std::min(subA.size(), subB.size());

  List frames;
  frames.reserve(count);
  for (int i = 1; i <= count; ++i) {
    const Fraction t = easedPosition(easing, i, count);
    Value frame = Value::dict();
    Dict& out = frame.asDict();
    // Keys come from the first key frame alone and in its order; a key only the second holds is
    // left out.
    for (const auto& [key, value] : a.entries()) {
      const bool isExtra = key.isBytes() && movesUnlessUnset(key.asBytes());
      if (key.isBytes() && key.asBytes() == "subframes") {
        List subframes;
        for (size_t k = 0; k < paired; ++k)
          subframes.push_back(subframeBetween(subA[k].asDict(), subB[k].asDict(), t));
        // With count = 3, in-between 1 is in the first half (2 ≤ 3) and in-betweens 2 and 3 are
        // not. With count = 1 the only in-between falls in the second half, so it shows the second
        // key frame's unpaired subframes.
        const bool firstHalf = 2 * i <= count;
        // The longer list, or subB when both are equally long; the address comparison tells which
        // key frame it belongs to.
        const List& extra = subA.size() > paired ? subA : subB;
        if (extra.size() > paired && firstHalf == (&extra == &subA))
          for (size_t k = paired; k < extra.size(); ++k) subframes.push_back(copyRecord(extra[k].asDict()));
        out.set(key, Value::list(std::move(subframes)));
      } else if (isExtra) {
        const Value* other = b.find(key);
        // Interpolated only when both key frames hold a number and neither is the unset value;
        // otherwise the first key frame's value is copied.
        const bool interpolate =
            other && value.isNumber() && other->isNumber() && !isUnsetExtra(value) && !isUnsetExtra(*other);
        out.set(key, interpolate ? roundedValue(value, *other, t) : value.deepCopy());
      } else {
        out.set(key, value.deepCopy());
      }
    }
    frames.push_back(std::move(frame));
  }
  return frames;
}

}  // namespace qorl
