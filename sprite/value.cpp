/*
 * Implements the document's value type: typed accessors that throw std::runtime_error naming the
 * wanted and actual type, structural equality, deep copies and the type names those errors use.
 * Container alternatives are shared pointers, so equality and deepCopy recurse through the
 * pointed-to elements while scalars are compared or copied directly. Dict keeps entries in a
 * vector searched linearly.
 */
#include "sprite/value.h"

#include <cmath>
#include <stdexcept>

namespace qorl {

// A document holds millions of values (eleven pairs per subframe); their
// size is most of its memory, and of the time to read it.
static_assert(sizeof(Value) <= 24, "keep Value small: large alternatives go behind a pointer");

namespace {

// Only a byte-string key with a non-null pointer can match, so the string overloads of find skip
// integer, tuple and other keys.
bool bytesKeyEquals(const Value& key, const std::string& bytesKey) {
  const auto* p = std::get_if<BytesPtr>(&key.variant());
  return p && *p && **p == bytesKey;
}

[[noreturn]] void wrongType(const char* expected, const Value& v) {
  throw std::runtime_error(std::string("expected ") + expected + ", got " + v.typeName());
}

// BigInt holds little-endian two's complement bytes; converting to a real is
// only needed by asReal, so precision beyond a double's is dropped.
double bigIntToReal(const BigInt& b) {
  if (b.le_bytes.empty()) return 0.0;
  const bool negative = static_cast<unsigned char>(b.le_bytes.back()) & 0x80;
  double result = 0.0;
  // Walks from the last, most significant byte down; e.g. bytes 00 01 give 1 * 256 + 0 = 256.
  for (size_t i = b.le_bytes.size(); i-- > 0;) {
    unsigned char byte = static_cast<unsigned char>(b.le_bytes[i]);
    if (negative) byte = static_cast<unsigned char>(~byte);
    result = result * 256.0 + byte;
  }
  // Negatives are read from inverted bytes, since -x equals ~x + 1; e.g. the single byte ff
  // inverts to 0 and gives -(0 + 1) = -1.
  return negative ? -(result + 1.0) : result;
}

}  // namespace

// Uses Value equality, so lookup is type-strict: key 1 finds no entry keyed 1.0 or true.
const Value* Dict::find(const Value& key) const {
  for (const auto& e : entries_)
    if (e.first == key) return &e.second;
  return nullptr;
}

Value* Dict::find(const Value& key) { return const_cast<Value*>(static_cast<const Dict*>(this)->find(key)); }

const Value* Dict::find(const std::string& bytesKey) const {
  for (const auto& e : entries_)
    if (bytesKeyEquals(e.first, bytesKey)) return &e.second;
  return nullptr;
}

Value* Dict::find(const std::string& bytesKey) {
  return const_cast<Value*>(static_cast<const Dict*>(this)->find(bytesKey));
}

// Updating an existing key keeps its position, so the order the writer emits does not change; new
// keys go to the end.
void Dict::set(Value key, Value value) {
  if (Value* existing = find(key)) {
    *existing = std::move(value);
    return;
  }
  entries_.emplace_back(std::move(key), std::move(value));
}

bool Dict::erase(const Value& key) {
  for (auto it = entries_.begin(); it != entries_.end(); ++it) {
    if (it->first == key) {
      entries_.erase(it);
      return true;
    }
  }
  return false;
}

int64_t Value::asInt() const {
  if (const auto* i = std::get_if<int64_t>(&v_)) return *i;
  if (const auto* b = std::get_if<bool>(&v_)) return *b ? 1 : 0;
  // A BigInt gets its own message instead of the type error, since it is an integer of the wrong
  // size.
  if (isBigInt()) throw std::runtime_error("integer does not fit in 64 bits");
  wrongType("an integer", *this);
}

double Value::asReal() const {
  if (const auto* d = std::get_if<double>(&v_)) return *d;
  if (const auto* i = std::get_if<int64_t>(&v_)) return static_cast<double>(*i);
  if (const auto* b = std::get_if<bool>(&v_)) return *b ? 1.0 : 0.0;
  if (const auto* big = std::get_if<BigInt>(&v_)) return bigIntToReal(*big);
  wrongType("a number", *this);
}

const Bytes& Value::asBytes() const { return *bytesPtr(); }

const BytesPtr& Value::bytesPtr() const {
  if (const auto* p = std::get_if<BytesPtr>(&v_)) return *p;
  wrongType("a byte string", *this);
}

const TuplePtr& Value::tuplePtr() const {
  if (const auto* p = std::get_if<TuplePtr>(&v_)) return *p;
  wrongType("a tuple", *this);
}

const ListPtr& Value::listPtr() const {
  if (const auto* p = std::get_if<ListPtr>(&v_)) return *p;
  wrongType("a list", *this);
}

const DictPtr& Value::dictPtr() const {
  if (const auto* p = std::get_if<DictPtr>(&v_)) return *p;
  wrongType("a dictionary", *this);
}

bool Value::operator==(const Value& o) const {
  // Checking the alternative first lets std::get below assume o holds the same type as a.
  if (v_.index() != o.v_.index()) return false;
  return std::visit(
      [&o](const auto& a) -> bool {
        using T = std::decay_t<decltype(a)>;
        const T& b = std::get<T>(o.v_);
        if constexpr (std::is_same_v<T, double>) {
          // Bitwise for NaN so that a value always equals its own copy.
          return a == b || (std::isnan(a) && std::isnan(b));
        } else if constexpr (std::is_same_v<T, BytesPtr> || std::is_same_v<T, TuplePtr> ||
                             std::is_same_v<T, ListPtr>) {
          // The same pointer, or both null, is equal without a walk; a single null is unequal;
          // otherwise elements are compared recursively.
          if (a == b) return true;
          if (!a || !b) return false;
          return *a == *b;
        } else if constexpr (std::is_same_v<T, DictPtr>) {
          if (a == b) return true;
          if (!a || !b) return false;
          // Order matters: it is what the writer emits.
          return a->entries() == b->entries();
        } else {
          return a == b;
        }
      },
      v_);
}

Value Value::deepCopy() const {
  return std::visit(
      [this](const auto& a) -> Value {
        using T = std::decay_t<decltype(a)>;
        if constexpr (std::is_same_v<T, BytesPtr>) {
          // A null byte-string pointer is kept as null rather than turned into an empty string.
          return a ? Value::bytes(*a) : *this;
        } else if constexpr (std::is_same_v<T, TuplePtr> || std::is_same_v<T, ListPtr>) {
          if (!a) return *this;
          // element_type is List or Tuple, so the copy keeps the tuple/list distinction.
          auto copy = std::make_shared<typename T::element_type>();
          copy->reserve(a->size());
          for (const Value& item : *a) copy->push_back(item.deepCopy());
          return Value(copy);
        } else if constexpr (std::is_same_v<T, DictPtr>) {
          if (!a) return *this;
          auto copy = std::make_shared<Dict>();
          copy->entries().reserve(a->size());
          for (const auto& e : a->entries())
            copy->entries().emplace_back(e.first.deepCopy(), e.second.deepCopy());
          return Value(copy);
        } else {
          // A BigInt copy still shares its LeBytes, which hold a const string and so cannot be
          // changed through either value.
          return *this;
        }
      },
      v_);
}

const char* Value::typeName() const {
  // Cases follow the order of alternatives in Value::Variant; int64_t at 2 and BigInt at 3 both
  // report int.
  switch (v_.index()) {
    case 0:
      return "None";
    case 1:
      return "bool";
    case 2:
    case 3:
      return "int";
    case 4:
      return "float";
    case 5:
      return "bytes";
    case 6:
      return "tuple";
    case 7:
      return "list";
    case 8:
      return "dict";
  }
  return "?";
}

}  // namespace qorl
