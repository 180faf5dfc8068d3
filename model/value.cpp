/*
 * Implements the out-of-line parts of Value and Dict: key lookup in the ordered dictionary, typed
 * access that throws std::runtime_error on a wrong type, reference release, structural equality
 * and deep copying. A Value holds either its number in the payload or a pointer to a counted node,
 * and the type tag decides which. releaseNode uses the tag to pick the node's destructor, so tag
 * and node type must always agree. Dict keeps entries in a vector and searches them linearly,
 * which keeps the insertion order the writer emits.
 */
#include "model/value.h"

#include <cmath>
#include <stdexcept>

namespace qorl {

namespace {

// Lets the string-keyed find compare without building a Value for the key.
bool bytesKeyEquals(const Value& key, const std::string& bytesKey) {
  return key.isBytes() && key.asBytes() == bytesKey;
}

// BigInt holds little-endian two's complement bytes; converting to a real is
// only needed by asReal, so precision beyond a double's is dropped.
double bigIntToReal(const BigInt& b) {
  // An empty byte string reads as 0.
  if (b.le_bytes.empty()) return 0.0;
  // The top bit of the last (most significant) byte is the sign.
  const bool negative = static_cast<unsigned char>(b.le_bytes.back()) & 0x80;
  double result = 0.0;
  // Walks from the most to the least significant byte. For a negative number each byte is
  // inverted, giving |x| - 1: the single byte 0xFF inverts to 0, and the return gives -(0 + 1) =
  // -1.
  for (size_t i = b.le_bytes.size(); i-- > 0;) {
    unsigned char byte = static_cast<unsigned char>(b.le_bytes[i]);
    if (negative) byte = static_cast<unsigned char>(~byte);
    result = result * 256.0 + byte;
  }
  return negative ? -(result + 1.0) : result;
}

template <class T>
void destroyAs(NodeHeader* node) noexcept {
  Ref<T>::destroy(static_cast<RefNode<T>*>(node));
}

}  // namespace

// Linear scan with strict equality, so an Int key 1 matches neither a Real 1.0 nor a bool true.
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

// An existing key keeps its position, so replacing a value never reorders what the writer emits.
void Dict::set(Value key, Value value) {
  if (Value* existing = find(key)) {
    *existing = std::move(value);
    return;
  }
  entries_.emplace_back(std::move(key), std::move(value));
}

// Removes only the first match; later entries shift down and keep their order.
bool Dict::erase(const Value& key) {
  for (auto it = entries_.begin(); it != entries_.end(); ++it) {
    if (it->first == key) {
      entries_.erase(it);
      return true;
    }
  }
  return false;
}

void Value::releaseNode() noexcept {
  NodeHeader* n = node();
  // Only the last reference destroys the node; a null node, such as a BigInt built from an empty
  // LeBytes, is skipped.
  if (!n || --n->refs != 0) return;
  switch (type_) {
    case Type::BigInt:
      // A BigInt node holds a std::string, so it is destroyed as one.
      destroyAs<std::string>(n);
      break;
    case Type::Bytes:
      destroyAs<Bytes>(n);
      break;
    case Type::Tuple:
      destroyAs<Tuple>(n);
      break;
    case Type::List:
      destroyAs<List>(n);
      break;
    case Type::Dict:
      destroyAs<Dict>(n);
      break;
    default:
      break;
  }
}

void Value::wrongType(const char* expected) const {
  throw std::runtime_error(std::string("expected ") + expected + ", got " + typeName());
}

bool Value::asBool() const {
  // Ints are refused here, unlike asInt, which accepts bools.
  if (!isBool()) wrongType("a bool");
  return load<uint64_t>() != 0;
}

int64_t Value::asInt() const {
  if (isInt()) return load<int64_t>();
  if (isBool()) return load<uint64_t>() != 0 ? 1 : 0;
  // A BigInt is refused with its own message rather than truncated.
  if (isBigInt()) throw std::runtime_error("integer does not fit in 64 bits");
  wrongType("an integer");
}

// Every number converts; a BigInt loses any precision beyond a double's.
double Value::asReal() const {
  switch (type_) {
    case Type::Real:
      return load<double>();
    case Type::Int:
      return static_cast<double>(load<int64_t>());
    case Type::Bool:
      return load<uint64_t>() != 0 ? 1.0 : 0.0;
    case Type::BigInt:
      return bigIntToReal(asBigInt());
    default:
      wrongType("a number");
  }
}

BigInt Value::asBigInt() const {
  if (!isBigInt()) wrongType("an integer");
  BigInt b;
  // refAs adds a reference, so the returned BigInt keeps the bytes alive on its own.
  b.le_bytes.p_ = refAs<std::string>();
  return b;
}

const Bytes& Value::asBytes() const {
  if (!isBytes()) wrongType("a byte string");
  return nodeAs<Bytes>()->object;
}

BytesPtr Value::bytesPtr() const {
  if (!isBytes()) wrongType("a byte string");
  return refAs<Bytes>();
}

TuplePtr Value::tuplePtr() const {
  if (!isTuple()) wrongType("a tuple");
  return refAs<Tuple>();
}

ListPtr Value::listPtr() const {
  if (!isList()) wrongType("a list");
  return refAs<List>();
}

DictPtr Value::dictPtr() const {
  if (!isDict()) wrongType("a dictionary");
  return refAs<Dict>();
}

// Hands out a mutable reference even from a const Value, because the list lives in the shared
// node, not in the Value.
List& Value::asList() const {
  if (!isList()) wrongType("a list");
  return nodeAs<List>()->object;
}

Tuple& Value::asTuple() const {
  if (!isTuple()) wrongType("a tuple");
  return nodeAs<Tuple>()->object;
}

Dict& Value::asDict() const {
  if (!isDict()) wrongType("a dictionary");
  return nodeAs<Dict>()->object;
}

List& Value::items() const {
  // Tuple derives from std::vector<Value>, so its object binds to List& directly.
  if (isTuple()) return nodeAs<Tuple>()->object;
  if (!isList()) wrongType("a tuple or a list");
  return nodeAs<List>()->object;
}

bool Value::operator==(const Value& o) const {
  if (type_ != o.type_) return false;
  switch (type_) {
    case Type::None:
      return true;
    case Type::Bool:
    case Type::Int:
      // Bool and Int share this comparison, but the tag check above already keeps true apart from
      // 1.
      return load<int64_t>() == o.load<int64_t>();
    case Type::Real: {
      // Bitwise for NaN so that a value always equals its own copy.
      const double a = load<double>(), b = o.load<double>();
      return a == b || (std::isnan(a) && std::isnan(b));
    }
    default:
      break;
  }
  // The same node, or both null, means equal without walking the contents.
  if (node() == o.node()) return true;
  // Only a BigInt can be equal with one null node: empty bytes read as an empty string on either
  // side.
  if (!node() || !o.node()) return type_ == Type::BigInt && asBigInt() == o.asBigInt();
  switch (type_) {
    case Type::BigInt:
      return nodeAs<std::string>()->object == o.nodeAs<std::string>()->object;
    case Type::Bytes:
      return asBytes() == o.asBytes();
    case Type::Tuple:
    case Type::List:
      return items() == o.items();
    case Type::Dict:
      // Order matters: it is what the writer emits.
      return asDict().entries() == o.asDict().entries();
    default:
      return false;
  }
}

Value Value::deepCopy() const {
  switch (type_) {
    case Type::Bytes:
      // Byte strings get a new node; BigInts, numbers and None fall to the default case and are
      // copied as they are.
      return node() ? Value::bytes(asBytes()) : *this;
    case Type::Tuple:
    case Type::List: {
      if (!node()) return *this;
      const List& source = items();
      List copy;
      copy.reserve(source.size());
      for (const Value& item : source) copy.push_back(item.deepCopy());
      // Rebuilt with the source's kind, so a tuple stays a tuple.
      return isList() ? Value::list(std::move(copy)) : Value::tuple(Tuple(std::move(copy)));
    }
    case Type::Dict: {
      if (!node()) return *this;
      Value copy = Value::dict();
      Dict::Entries& entries = copy.asDict().entries();
      entries.reserve(asDict().size());
      // Keys are copied too, since a byte-string key is itself a node.
      for (const auto& e : asDict().entries()) entries.emplace_back(e.first.deepCopy(), e.second.deepCopy());
      return copy;
    }
    default:
      return *this;
  }
}

// BigInt reports "int" like Int, so messages name the Python type, not the storage.
const char* Value::typeName() const {
  switch (type_) {
    case Type::None:
      return "None";
    case Type::Bool:
      return "bool";
    case Type::Int:
    case Type::BigInt:
      return "int";
    case Type::Real:
      return "float";
    case Type::Bytes:
      return "bytes";
    case Type::Tuple:
      return "tuple";
    case Type::List:
      return "list";
    case Type::Dict:
      return "dict";
  }
  // Reached only for a tag outside the enum.
  return "?";
}

}  // namespace qorl
