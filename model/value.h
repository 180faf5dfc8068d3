// The document's values: the small set of Python-like types a ".sprite"
// stream can hold (none, booleans, integers, reals, byte strings, tuples,
// lists, dictionaries). Containers are shared nodes so that a Python view of
// a record stays valid (and live) for as long as anyone holds it.
//
// A document holds millions of values, so a Value is 12 bytes (a type byte
// and an 8-byte payload: the number itself or a node pointer), nodes carry
// their own reference count (Ref, not std::shared_ptr: no control block,
// no atomic operations), and nodes and container buffers come from the pool
// of node_pool.h (list and tuple items live in plain std::vector storage).
// Values are used by one thread at a time, like the pool.
//
// Byte strings are immutable once built (like Python's bytes): the reader may
// let several values point at one byte string, so never change one in place;
// replace the value instead.
#pragma once

#include <cstdint>
#include <cstring>
#include <new>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "model/node_pool.h"

namespace qorl {

class Value;

// A node: a reference count followed by the object.
struct NodeHeader {
  uint64_t refs = 1;
};

template <class T>
struct RefNode : NodeHeader {
  template <class... Args>
  explicit RefNode(Args&&... args) : object(std::forward<Args>(args)...) {}
  T object;
};

// Counted reference to a pooled node, used like std::shared_ptr.
template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(const Ref& o) : node_(o.node_) {
    if (node_) ++node_->refs;
  }
  Ref(Ref&& o) noexcept : node_(o.node_) { o.node_ = nullptr; }
  Ref& operator=(Ref o) noexcept {
    std::swap(node_, o.node_);
    return *this;
  }
  ~Ref() { reset(); }

  void reset() noexcept {
    if (node_ && --node_->refs == 0) destroy(node_);
    node_ = nullptr;
  }
  T* get() const { return node_ ? &node_->object : nullptr; }
  T& operator*() const { return node_->object; }
  T* operator->() const { return &node_->object; }
  explicit operator bool() const { return node_ != nullptr; }
  uint64_t use_count() const { return node_ ? node_->refs : 0; }

  friend bool operator==(const Ref& a, const Ref& b) { return a.node_ == b.node_; }
  friend bool operator!=(const Ref& a, const Ref& b) { return a.node_ != b.node_; }
  friend bool operator==(const Ref& a, std::nullptr_t) { return a.node_ == nullptr; }
  friend bool operator!=(const Ref& a, std::nullptr_t) { return a.node_ != nullptr; }

  // The node, handed over (release) or adopted (adopt) without counting.
  RefNode<T>* release() noexcept {
    RefNode<T>* n = node_;
    node_ = nullptr;
    return n;
  }
  static Ref adopt(RefNode<T>* node) noexcept {
    Ref r;
    r.node_ = node;
    return r;
  }

  static void destroy(RefNode<T>* node) noexcept {
    node->~RefNode<T>();
    pool::deallocate(node, sizeof(RefNode<T>));
  }

 private:
  RefNode<T>* node_ = nullptr;
};

template <class T, class... Args>
Ref<T> makeRef(Args&&... args) {
  void* memory = pool::allocate(sizeof(RefNode<T>));
  try {
    return Ref<T>::adopt(new (memory) RefNode<T>(std::forward<Args>(args)...));
  } catch (...) {
    pool::deallocate(memory, sizeof(RefNode<T>));
    throw;
  }
}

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
  LeBytes(std::string bytes) : p_(makeRef<std::string>(std::move(bytes))) {}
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
  friend class Value;
  static const std::string& emptyString() {
    static const std::string e;
    return e;
  }
  Ref<std::string> p_;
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
  using Entries = std::vector<Entry, PoolAllocator<Entry>>;
  const Value* find(const Value& key) const;
  Value* find(const Value& key);
  const Value* find(const std::string& bytesKey) const;
  Value* find(const std::string& bytesKey);
  void set(Value key, Value value);  // replaces an existing key in place
  bool erase(const Value& key);
  const Entries& entries() const { return entries_; }
  Entries& entries() { return entries_; }
  size_t size() const { return entries_.size(); }

 private:
  Entries entries_;
};

using BytesPtr = Ref<Bytes>;
using ListPtr = Ref<List>;
using TuplePtr = Ref<Tuple>;
using DictPtr = Ref<Dict>;

class Value {
 public:
  enum class Type : uint8_t { None, Bool, Int, BigInt, Real, Bytes, Tuple, List, Dict };

  Value() = default;
  Value(None) {}
  Value(bool b) : type_(Type::Bool) { store(uint64_t{b}); }
  Value(int i) : Value(int64_t{i}) {}
  Value(int64_t i) : type_(Type::Int) { store(i); }
  Value(BigInt b) : type_(Type::BigInt) { store(b.le_bytes.p_.release()); }
  Value(double d) : type_(Type::Real) { store(d); }
  Value(BytesPtr b) : type_(Type::Bytes) { store(b.release()); }
  Value(TuplePtr t) : type_(Type::Tuple) { store(t.release()); }
  Value(ListPtr l) : type_(Type::List) { store(l.release()); }
  Value(DictPtr d) : type_(Type::Dict) { store(d.release()); }

  Value(const Value& o) : type_(o.type_) {
    std::memcpy(payload_, o.payload_, sizeof payload_);
    if (holdsNode())
      if (NodeHeader* n = node()) ++n->refs;
  }
  Value(Value&& o) noexcept : type_(o.type_) {
    std::memcpy(payload_, o.payload_, sizeof payload_);
    o.type_ = Type::None;
  }
  Value& operator=(const Value& o) {
    if (this != &o) *this = Value(o);
    return *this;
  }
  Value& operator=(Value&& o) noexcept {
    if (this != &o) {
      Value old(std::move(*this));
      std::memcpy(payload_, o.payload_, sizeof payload_);
      type_ = o.type_;
      o.type_ = Type::None;
    }
    return *this;
  }
  ~Value() {
    if (holdsNode()) releaseNode();
  }

  static Value bytes(std::string s) { return Value(makeRef<Bytes>(std::move(s))); }
  static Value list(List items = {}) { return Value(makeRef<List>(std::move(items))); }
  static Value tuple(Tuple items = {}) { return Value(makeRef<Tuple>(std::move(items))); }
  static Value dict() { return Value(makeRef<Dict>()); }

  Type type() const { return type_; }

  bool isNone() const { return type_ == Type::None; }
  bool isBool() const { return type_ == Type::Bool; }
  bool isInt() const { return type_ == Type::Int; }
  bool isBigInt() const { return type_ == Type::BigInt; }
  bool isReal() const { return type_ == Type::Real; }
  bool isNumber() const { return isInt() || isReal() || isBool(); }
  bool isBytes() const { return type_ == Type::Bytes; }
  bool isTuple() const { return type_ == Type::Tuple; }
  bool isList() const { return type_ == Type::List; }
  bool isDict() const { return type_ == Type::Dict; }

  // Typed access; each throws std::runtime_error naming the expected type.
  bool asBool() const;    // a bool only
  int64_t asInt() const;  // bools count as 1 or 0; reals are refused
  double asReal() const;  // any number converted to a real
  BigInt asBigInt() const;
  const Bytes& asBytes() const;
  BytesPtr bytesPtr() const;
  TuplePtr tuplePtr() const;
  ListPtr listPtr() const;
  DictPtr dictPtr() const;
  List& asList() const;
  Tuple& asTuple() const;
  Dict& asDict() const;

  // The items of a tuple or a list (throws for anything else).
  List& items() const;

  // Calls f with the value as None, bool, int64_t, BigInt, double, BytesPtr,
  // TuplePtr, ListPtr or DictPtr.
  template <class F>
  decltype(auto) visit(F&& f) const {
    switch (type_) {
      case Type::Bool:
        return f(load<uint64_t>() != 0);
      case Type::Int:
        return f(load<int64_t>());
      case Type::BigInt:
        return f(asBigInt());
      case Type::Real:
        return f(load<double>());
      case Type::Bytes:
        return f(bytesPtr());
      case Type::Tuple:
        return f(tuplePtr());
      case Type::List:
        return f(listPtr());
      case Type::Dict:
        return f(dictPtr());
      case Type::None:
        break;
    }
    return f(None{});
  }

  // The address of the node a byte string or container value points at (a
  // container's identity), or nullptr for other values.
  const void* identity() const { return holdsNode() ? node() : nullptr; }

  // Structural equality (containers compared by content, dictionaries in
  // order). Types are strict: 1, 1.0 and true are three different values.
  bool operator==(const Value& o) const;
  bool operator!=(const Value& o) const { return !(*this == o); }

  // A copy that shares no container (and no byte string) with the original.
  Value deepCopy() const;

  const char* typeName() const;

 private:
  template <class T>
  void store(T v) {
    static_assert(sizeof(T) == sizeof payload_, "payloads are 8 bytes");
    std::memcpy(payload_, &v, sizeof v);
  }
  template <class T>
  T load() const {
    T v;
    std::memcpy(&v, payload_, sizeof v);
    return v;
  }
  bool holdsNode() const { return type_ >= Type::BigInt && type_ != Type::Real; }
  NodeHeader* node() const { return load<NodeHeader*>(); }
  template <class T>
  RefNode<T>* nodeAs() const {
    return static_cast<RefNode<T>*>(node());
  }
  template <class T>
  Ref<T> refAs() const {
    RefNode<T>* n = nodeAs<T>();
    if (n) ++n->refs;
    return Ref<T>::adopt(n);
  }
  [[noreturn]] void wrongType(const char* expected) const;
  void releaseNode() noexcept;

  // Four-byte alignment keeps a Value at 12 bytes (a dictionary entry at
  // 24); the payload is only ever copied with memcpy.
  uint32_t payload_[2] = {0, 0};
  Type type_ = Type::None;
};

static_assert(sizeof(Value) == 12, "keep Value small: a document holds millions of them");

}  // namespace qorl
