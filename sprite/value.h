// The document's values: the small set of Python-like types a ".sprite"
// stream can hold (none, booleans, integers, reals, byte strings, tuples,
// lists, dictionaries). Containers are shared nodes so that a Python view of
// a record stays valid (and live) for as long as anyone holds it.
//
// Byte strings are immutable once built (like Python's bytes): the reader may
// let several values point at one byte string, so never change one in place;
// replace the value instead.
#pragma once

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace qorl {

class Value;

using Bytes = std::string;  // raw bytes; std::string for cheap small strings
using List = std::vector<Value>;
// A distinct type (not an alias of List) so that a value knows whether it is
// a tuple or a list; it is used exactly like a std::vector<Value>.
struct Tuple : std::vector<Value> {
  using std::vector<Value>::vector;
  Tuple() = default;
  explicit Tuple(std::vector<Value> items) : std::vector<Value>(std::move(items)) {}
};

// The bytes of a BigInt: an immutable byte string held behind one pointer,
// so that a BigInt (and with it every Value) stays small. Reads like a
// const std::string.
class LeBytes {
 public:
  LeBytes() = default;
  LeBytes(std::string bytes) : p_(std::make_shared<const std::string>(std::move(bytes))) {}
  const std::string& str() const { return p_ ? *p_ : emptyString(); }
  operator const std::string&() const { return str(); }
  size_t size() const { return str().size(); }
  bool empty() const { return str().empty(); }
  const char* data() const { return str().data(); }
  char operator[](size_t i) const { return str()[i]; }
  char back() const { return str().back(); }
  std::string::const_iterator begin() const { return str().begin(); }
  std::string::const_iterator end() const { return str().end(); }
  std::string::const_reverse_iterator rbegin() const { return str().rbegin(); }
  std::string::const_reverse_iterator rend() const { return str().rend(); }
  friend bool operator==(const LeBytes& a, const LeBytes& b) { return a.str() == b.str(); }
  friend bool operator==(const LeBytes& a, const std::string& b) { return a.str() == b; }
  friend bool operator==(const std::string& a, const LeBytes& b) { return a == b.str(); }
  friend bool operator!=(const LeBytes& a, const LeBytes& b) { return !(a == b); }
  friend std::ostream& operator<<(std::ostream& out, const LeBytes& b) { return out << b.str(); }

 private:
  static const std::string& emptyString() {
    static const std::string e;
    return e;
  }
  std::shared_ptr<const std::string> p_;
};

// Integers wider than 64 bits, kept as little-endian two's complement bytes
// (shortest form: no redundant sign bytes) so they survive a read/write round
// trip with their value unchanged.
struct BigInt {
  LeBytes le_bytes;
  bool operator==(const BigInt& o) const { return le_bytes == o.le_bytes; }
};

struct None {
  bool operator==(const None&) const { return true; }
};

// Dictionary that keeps insertion order (the writer emits entries in it).
class Dict {
 public:
  using Entry = std::pair<Value, Value>;
  const Value* find(const Value& key) const;
  Value* find(const Value& key);
  const Value* find(const std::string& bytesKey) const;
  Value* find(const std::string& bytesKey);
  void set(Value key, Value value);  // replaces an existing key in place
  bool erase(const Value& key);
  const std::vector<Entry>& entries() const { return entries_; }
  std::vector<Entry>& entries() { return entries_; }
  size_t size() const { return entries_.size(); }

 private:
  std::vector<Entry> entries_;
};

using BytesPtr = std::shared_ptr<Bytes>;
using ListPtr = std::shared_ptr<List>;
using TuplePtr = std::shared_ptr<Tuple>;
using DictPtr = std::shared_ptr<Dict>;

class Value {
 public:
  using Variant = std::variant<None, bool, int64_t, BigInt, double, BytesPtr, TuplePtr, ListPtr, DictPtr>;

  Value() : v_(None{}) {}
  Value(None n) : v_(n) {}
  Value(bool b) : v_(b) {}
  Value(int i) : v_(int64_t{i}) {}
  Value(int64_t i) : v_(i) {}
  Value(BigInt b) : v_(std::move(b)) {}
  Value(double d) : v_(d) {}
  Value(BytesPtr b) : v_(std::move(b)) {}
  Value(TuplePtr t) : v_(std::move(t)) {}
  Value(ListPtr l) : v_(std::move(l)) {}
  Value(DictPtr d) : v_(std::move(d)) {}

  static Value bytes(std::string s) { return Value(std::make_shared<Bytes>(std::move(s))); }
  static Value list(List items = {}) { return Value(std::make_shared<List>(std::move(items))); }
  static Value tuple(Tuple items = {}) { return Value(std::make_shared<Tuple>(std::move(items))); }
  static Value dict() { return Value(std::make_shared<Dict>()); }

  const Variant& variant() const { return v_; }
  Variant& variant() { return v_; }

  bool isNone() const { return std::holds_alternative<None>(v_); }
  bool isBool() const { return std::holds_alternative<bool>(v_); }
  bool isInt() const { return std::holds_alternative<int64_t>(v_); }
  bool isBigInt() const { return std::holds_alternative<BigInt>(v_); }
  bool isReal() const { return std::holds_alternative<double>(v_); }
  bool isNumber() const { return isInt() || isReal() || isBool(); }
  bool isBytes() const { return std::holds_alternative<BytesPtr>(v_); }
  bool isTuple() const { return std::holds_alternative<TuplePtr>(v_); }
  bool isList() const { return std::holds_alternative<ListPtr>(v_); }
  bool isDict() const { return std::holds_alternative<DictPtr>(v_); }

  // Typed access; each throws std::runtime_error naming the expected type.
  int64_t asInt() const;  // bools count as 1 or 0; reals are refused
  double asReal() const;  // any number converted to a real
  const Bytes& asBytes() const;
  const BytesPtr& bytesPtr() const;
  const TuplePtr& tuplePtr() const;
  const ListPtr& listPtr() const;
  const DictPtr& dictPtr() const;
  List& asList() const { return *listPtr(); }
  Tuple& asTuple() const { return *tuplePtr(); }
  Dict& asDict() const { return *dictPtr(); }

  // Structural equality (containers compared by content, dictionaries in
  // order). Types are strict: 1, 1.0 and true are three different values.
  bool operator==(const Value& o) const;
  bool operator!=(const Value& o) const { return !(*this == o); }

  // A copy that shares no container (and no byte string) with the original.
  Value deepCopy() const;

  const char* typeName() const;

 private:
  Variant v_;
};

}  // namespace qorl
