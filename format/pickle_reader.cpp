// The pickle machine that reads ".sprite" documents.
//
// Robustness beyond the format itself: every length is checked against the
// bytes that are left before anything is allocated for it; the memo is a
// vector while its indices stay dense and a map beyond, so an index of
// 2^32 - 1 costs one entry; nesting is limited to kMaxSpriteNesting so that
// no walk over the result can exhaust the stack; everything the read
// allocates counts against a memory budget proportional to the stream's
// size, so no stream can expand into a huge document (a container fetched
// from the memo is copied, which is where expansion comes from); a container
// changed after such a fetch (which would make the copy differ from what
// Python's reader shares, or make a cycle) fails the read; dictionary keys
// go through DictKeys, linear whatever the keys.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "format/pickle_opcodes.h"
#include "format/regular_file.h"
#include "format/sprite_file.h"
#include "model/dict_keys.h"
#include "model/node_pool.h"

namespace qorl {

namespace pickle {

const char* opcodeName(uint8_t op) {
  switch (op) {
    case MARK:
      return "MARK";
    case STOP:
      return "STOP";
    case BINFLOAT:
      return "BINFLOAT";
    case BININT:
      return "BININT";
    case BININT1:
      return "BININT1";
    case BININT2:
      return "BININT2";
    case NONE:
      return "NONE";
    case BINSTRING:
      return "BINSTRING";
    case SHORT_BINSTRING:
      return "SHORT_BINSTRING";
    case EMPTY_LIST:
      return "EMPTY_LIST";
    case APPEND:
      return "APPEND";
    case BUILD:
      return "BUILD";
    case GLOBAL:
      return "GLOBAL";
    case APPENDS:
      return "APPENDS";
    case BINGET:
      return "BINGET";
    case LONG_BINGET:
      return "LONG_BINGET";
    case OBJ:
      return "OBJ";
    case BINPUT:
      return "BINPUT";
    case LONG_BINPUT:
      return "LONG_BINPUT";
    case SETITEM:
      return "SETITEM";
    case TUPLE:
      return "TUPLE";
    case SETITEMS:
      return "SETITEMS";
    case EMPTY_DICT:
      return "EMPTY_DICT";
    case EMPTY_TUPLE:
      return "EMPTY_TUPLE";
    case PROTO:
      return "PROTO";
    case TUPLE1:
      return "TUPLE1";
    case TUPLE2:
      return "TUPLE2";
    case TUPLE3:
      return "TUPLE3";
    case NEWTRUE:
      return "NEWTRUE";
    case NEWFALSE:
      return "NEWFALSE";
    case LONG1:
      return "LONG1";
    case LONG4:
      return "LONG4";
  }
  return nullptr;
}

}  // namespace pickle

namespace {

using namespace pickle;

// A failure inside the machine; the machine adds where it happened.
struct MachineError {
  std::string message;
};

class MemorySource {
 public:
  MemorySource(const char* data, size_t size) : data_(data), size_(size) {}
  uint64_t offset() const { return pos_; }
  uint64_t remaining() const { return size_ - pos_; }
  uint64_t size() const { return size_; }
  bool byte(uint8_t& b) {
    if (pos_ >= size_) return false;
    b = static_cast<uint8_t>(data_[pos_++]);
    return true;
  }
  bool read(void* dst, size_t n) {
    if (n > remaining()) return false;
    std::memcpy(dst, data_ + pos_, n);
    pos_ += n;
    return true;
  }
  bool readString(size_t n, std::string& out) {
    if (n > remaining()) return false;
    out.assign(data_ + pos_, n);
    pos_ += n;
    return true;
  }

 private:
  const char* data_;
  size_t size_;
  size_t pos_ = 0;
};

// Reads a regular file through a small buffer; long strings are read from
// the file straight into their destination.
class FileSource {
 public:
  FileSource(int fd, uint64_t size) : fd_(fd), size_(size), buf_(kBufferSize) {}
  uint64_t offset() const { return pos_; }
  uint64_t remaining() const { return pos_ < size_ ? size_ - pos_ : 0; }
  uint64_t size() const { return size_; }
  bool byte(uint8_t& b) {
    if (bufPos_ == bufLen_ && !fill()) return false;
    b = static_cast<uint8_t>(buf_[bufPos_++]);
    ++pos_;
    return true;
  }
  bool read(void* dst, size_t n) {
    char* out = static_cast<char*>(dst);
    while (n > 0) {
      if (bufPos_ < bufLen_) {
        const size_t k = std::min(n, bufLen_ - bufPos_);
        std::memcpy(out, buf_.data() + bufPos_, k);
        bufPos_ += k;
        pos_ += k;
        out += k;
        n -= k;
      } else if (n >= buf_.size()) {
        const size_t got = readSome(out, n);
        if (got == 0) return false;
        pos_ += got;
        out += got;
        n -= got;
      } else if (!fill()) {
        return false;
      }
    }
    return true;
  }
  bool readString(size_t n, std::string& out) {
    if (n > remaining()) return false;
    out.resize(n);
    return read(out.data(), n);
  }

 private:
  static constexpr size_t kBufferSize = 64 * 1024;

  bool fill() {
    bufPos_ = 0;
    bufLen_ = readSome(buf_.data(), buf_.size());
    return bufLen_ > 0;
  }
  size_t readSome(char* dst, size_t n) {
    for (;;) {
      const ssize_t got = ::read(fd_, dst, n);
      if (got >= 0) return static_cast<size_t>(got);
      if (errno != EINTR) throw MachineError{std::string("read error: ") + std::strerror(errno)};
    }
  }

  int fd_;
  uint64_t size_;
  uint64_t pos_ = 0;
  std::vector<char> buf_;
  size_t bufPos_ = 0;
  size_t bufLen_ = 0;
};

void normalizeLong(std::string& le) {
  // Drop sign bytes that repeat the sign of the byte below them.
  while (le.size() > 1) {
    const auto top = static_cast<uint8_t>(le[le.size() - 1]);
    const auto next = static_cast<uint8_t>(le[le.size() - 2]);
    if ((top == 0x00 && !(next & 0x80)) || (top == 0xFF && (next & 0x80)))
      le.pop_back();
    else
      break;
  }
  if (le.size() == 1 && le[0] == 0) le.clear();
}

Value makeLong(std::string le) {
  normalizeLong(le);
  if (le.size() <= 8) {
    uint64_t u = 0;
    for (size_t i = le.size(); i-- > 0;) u = (u << 8) | static_cast<uint8_t>(le[i]);
    if (!le.empty() && (static_cast<uint8_t>(le.back()) & 0x80) && le.size() < 8)
      u |= ~uint64_t{0} << (8 * le.size());  // sign-extend
    return Value(static_cast<int64_t>(u));
  }
  return Value(BigInt{std::move(le)});
}

// Heap bytes of a std::string of n bytes (none while it fits in the string
// itself).
size_t stringHeapBytes(size_t n) { return n < sizeof(std::string) ? 0 : n + 1; }

enum class Kind : uint8_t { Empty, Value, Class, Instance };

struct Item {
  Value value;
  uint8_t depth = 0;        // 0 for scalars, 1 + deepest item for containers
  Kind kind = Kind::Empty;  // an unset memo slot
};
static_assert(kMaxSpriteNesting < 256, "depth fits a byte");

template <class T>
using PoolVector = std::vector<T, PoolAllocator<T>>;

template <class Source>
class Machine {
 public:
  explicit Machine(Source& src) : src_(src), budget_(memoryLimit(src.size())) {
    keys_.setUniqueStringLength(kInternMaxLength);
  }

  // Reading a stream of n bytes may take at most 16 n bytes plus 48 MB,
  // whatever the stream holds; a document the editor writes needs far less.
  static size_t memoryLimit(uint64_t streamSize) {
    constexpr uint64_t kAllowance = uint64_t{48} << 20;
    const uint64_t limit = streamSize * 16 + kAllowance;
    return limit > SIZE_MAX || streamSize > SIZE_MAX / 16 ? SIZE_MAX : static_cast<size_t>(limit);
  }

  Sprite run(const std::string& where) {
    try {
      for (;;) {
        opOffset_ = static_cast<int64_t>(src_.offset());
        uint8_t op;
        if (!src_.byte(op)) {
          opcode_ = SpriteFileError::kNoOpcode;
          throw MachineError{"the stream ends before its STOP opcode"};
        }
        opcode_ = op;
        if (op == STOP) return finish(where);
        step(op);
      }
    } catch (const MemoryBudgetExceeded&) {
      throw SpriteFileError(located(where) + ": the document expands beyond the memory a stream of " +
                                std::to_string(src_.size()) + " bytes may take (" +
                                std::to_string(budget_.limit() >> 20) + " MB)",
                            opOffset_, opcode_);
    } catch (const MachineError& e) {
      throw SpriteFileError(located(where) + ": " + e.message, opOffset_, opcode_);
    }
  }

 private:
  std::string located(const std::string& where) const {
    std::string msg = where + ": byte " + std::to_string(opOffset_);
    if (opcode_ != SpriteFileError::kNoOpcode) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "0x%02X", opcode_);
      msg += std::string(", opcode ") + hex;
      if (const char* name = opcodeName(static_cast<uint8_t>(opcode_))) msg += std::string(" ") + name;
    }
    return msg;
  }

  [[noreturn]] static void fail(std::string message) { throw MachineError{std::move(message)}; }

  void need(uint64_t n, const char* what) {
    if (n > src_.remaining())
      fail(std::string(what) + " of " + std::to_string(n) + " bytes runs past the end of the data (" +
           std::to_string(src_.remaining()) + " bytes left)");
  }

  template <size_t N>
  void readFixed(uint8_t (&bytes)[N]) {
    if (!src_.read(bytes, N)) fail("the stream ends inside the opcode's argument");
  }

  uint8_t readU8() {
    uint8_t b[1];
    readFixed(b);
    return b[0];
  }

  uint32_t readU32() {
    uint8_t b[4];
    readFixed(b);
    return uint32_t{b[0]} | uint32_t{b[1]} << 8 | uint32_t{b[2]} << 16 | uint32_t{b[3]} << 24;
  }

  std::string readLine() {
    std::string line;
    for (;;) {
      uint8_t b;
      if (!src_.byte(b)) fail("the stream ends inside a class reference");
      if (b == '\n') return line;
      if (line.size() >= 64) fail("class reference name too long");
      line.push_back(static_cast<char>(b));
    }
  }

  size_t frameStart() const { return marks_.empty() ? 0 : marks_.back(); }

  // Checks that n items sit above the topmost mark.
  void needItems(size_t n) {
    if (stack_.size() - frameStart() < n)
      fail(marks_.empty() || stack_.size() >= n ? "not enough items above the last mark"
                                                : "not enough items on the stack");
  }

  size_t popMark() {
    if (marks_.empty()) fail("no mark on the stack");
    const size_t m = marks_.back();
    marks_.pop_back();
    return m;
  }

  void push(Value v, uint8_t depth) { stack_.push_back(Item{std::move(v), depth, Kind::Value}); }

  // An item about to go inside a container: only plain values may.
  static Item& plain(Item& item) {
    if (item.kind != Kind::Value)
      fail(item.kind == Kind::Class ? "the class reference can only be used by OBJ"
                                    : "a Sprite object can only be the document itself");
    return item;
  }

  static Item take(Item& item) { return std::move(plain(item)); }

  Item popValue() {
    Item item = take(stack_.back());
    stack_.pop_back();
    return item;
  }

  static void deepen(Item& container, uint8_t childDepth) {
    if (childDepth + 1 > container.depth) {
      if (childDepth + 1 > kMaxSpriteNesting)
        fail("containers nested deeper than " + std::to_string(kMaxSpriteNesting));
      container.depth = static_cast<uint8_t>(childDepth + 1);
    }
  }

  Item& target(size_t pos, bool wantList) {
    const char* kind = wantList ? "list" : "dictionary";
    if (pos < frameStart() || pos >= stack_.size()) fail(std::string("no ") + kind + " to add to");
    Item& t = stack_[pos];
    if (t.kind != Kind::Value || (wantList ? !t.value.isList() : !t.value.isDict()))
      fail(std::string("the item to add to is ") +
           (t.kind == Kind::Value ? t.value.typeName() : "not a value") + ", not a " + kind);
    // A fetch copied this container; a later change would be lost from that
    // copy, where Python's reader would share it (or build a cycle).
    if (!fetched_.empty() && fetched_.count(t.value.identity()))
      fail(std::string("a ") + kind +
           " is changed after it was fetched from the memo (a document cannot share or contain itself)");
    return t;
  }

  void setItem(const Value& dict, Value&& key, Value&& value) {
    if (!DictKeys::hashable(key)) fail(std::string("a ") + key.typeName() + " cannot be a dictionary key");
    keys_.set(dict, std::move(key), std::move(value));
  }

  // List and tuple items live outside the pool: their storage is charged to
  // the budget whenever it grows (in full, as the old storage lives on until
  // the new one is filled).
  void reserveItems(List& items, size_t more) {
    const size_t needed = items.size() + more;
    if (needed <= items.capacity()) return;
    const size_t capacity = std::max(needed, items.capacity() * 2);
    if (capacity > SIZE_MAX / sizeof(Value)) throw MemoryBudgetExceeded();
    budget_.charge(capacity * sizeof(Value));
    items.reserve(capacity);
  }

  // Copy of a memo entry, so that the document never shares a container.
  // Byte strings are immutable and stay shared. Every copied item takes
  // memory, so the memory budget also bounds the work.
  Value copyOf(const Value& v, uint8_t& depth) {
    depth = 0;
    uint8_t childDepth = 0;
    if (v.isList() || v.isTuple()) {
      const List& src = v.items();
      List items;
      reserveItems(items, src.size());
      for (const Value& item : src) {
        items.push_back(copyOf(item, childDepth));
        depth = std::max(depth, childDepth);
      }
      ++depth;
      return v.isList() ? Value::list(std::move(items)) : Value::tuple(Tuple(std::move(items)));
    }
    if (v.isDict()) {
      Value copy = Value::dict();
      Dict::Entries& entries = copy.asDict().entries();
      entries.reserve(v.asDict().size());
      for (const auto& e : v.asDict().entries()) {
        Value key = copyOf(e.first, childDepth);
        depth = std::max(depth, childDepth);
        Value value = copyOf(e.second, childDepth);
        depth = std::max(depth, childDepth);
        entries.emplace_back(std::move(key), std::move(value));
      }
      ++depth;
      return copy;
    }
    return v;
  }

  // Room for a batch, growing geometrically: an exact reserve per batch
  // would copy a long list once per batch.
  template <class Vector>
  static void growFor(Vector& v, size_t more) {
    const size_t needed = v.size() + more;
    if (needed > v.capacity()) v.reserve(std::max(needed, v.capacity() * 2));
  }

  // The memo: a vector while indices stay dense (Python's pickler numbers
  // them from 0), a map for indices far beyond the stream read so far, so
  // that an index of 2^32 - 1 costs one entry.
  void memoPut(uint32_t index, const Item& item) {
    if (index == memo_.size()) {
      memo_.push_back(item);
    } else if (index < memo_.size()) {
      memo_[index] = item;
    } else if (index <= src_.offset() / 2) {
      memo_.resize(index + 1);
      memo_[index] = item;
    } else {
      sparseMemo_[index] = item;
    }
  }

  const Item* memoGet(uint32_t index) const {
    if (index < memo_.size()) return memo_[index].kind == Kind::Empty ? nullptr : &memo_[index];
    if (sparseMemo_.empty()) return nullptr;
    auto it = sparseMemo_.find(index);
    return it == sparseMemo_.end() ? nullptr : &it->second;
  }

  void step(uint8_t op) {
    switch (op) {
      case PROTO: {
        const uint8_t proto = readU8();
        if (proto > kProtocol) fail("protocol " + std::to_string(proto) + " is newer than 2");
        break;
      }
      case MARK:
        marks_.push_back(stack_.size());
        break;
      case GLOBAL: {
        const std::string module = readLine();
        const std::string name = readLine();
        if (module != "sprite" || name != "Sprite")
          fail("class reference '" + module + "." + name + "' is not sprite.Sprite");
        stack_.push_back(Item{Value(), 0, Kind::Class});
        break;
      }
      case OBJ: {
        const size_t m = popMark();
        const size_t n = stack_.size() - m;
        if (n == 0) fail("no class reference after the mark");
        if (stack_[m].kind != Kind::Class) fail("the item after the mark is not the class reference");
        if (n > 1) fail("sprite.Sprite takes no constructor arguments");
        stack_.resize(m);
        stack_.push_back(Item{Value::dict(), 0, Kind::Instance});
        break;
      }
      case BUILD: {
        needItems(2);
        Item state = popValue();
        Item& inst = stack_.back();
        if (inst.kind != Kind::Instance) fail("BUILD applies only to a Sprite object");
        if (!state.value.isDict())
          fail(std::string("a Sprite's state must be a dictionary, not ") + state.value.typeName());
        for (auto& e : state.value.asDict().entries()) {
          if (!e.first.isBytes())
            fail(std::string("attribute name is a ") + e.first.typeName() + ", not a byte string");
          setItem(inst.value, Value(e.first), Value(e.second));
        }
        break;
      }
      case EMPTY_DICT:
        push(Value::dict(), 1);
        break;
      case EMPTY_LIST:
        push(Value::list(), 1);
        break;
      case EMPTY_TUPLE:
        push(Value::tuple(), 1);
        break;
      case SETITEM: {
        needItems(3);
        Item value = popValue();
        Item key = popValue();
        Item& dict = target(stack_.size() - 1, false);
        deepen(dict, std::max(key.depth, value.depth));
        setItem(dict.value, std::move(key.value), std::move(value.value));
        break;
      }
      case SETITEMS: {
        const size_t m = popMark();
        if ((stack_.size() - m) % 2 != 0) fail("odd number of items for key and value pairs");
        if (m == 0) fail("no dictionary to add to");
        Item& dict = target(m - 1, false);
        growFor(dict.value.asDict().entries(), (stack_.size() - m) / 2);
        for (size_t i = m; i < stack_.size(); i += 2) {
          Item& key = plain(stack_[i]);
          Item& value = plain(stack_[i + 1]);
          deepen(dict, std::max(key.depth, value.depth));
          setItem(dict.value, std::move(key.value), std::move(value.value));
        }
        stack_.resize(m);
        break;
      }
      case APPEND: {
        needItems(2);
        Item value = popValue();
        Item& list = target(stack_.size() - 1, true);
        deepen(list, value.depth);
        List& items = list.value.asList();
        reserveItems(items, 1);
        items.push_back(std::move(value.value));
        break;
      }
      case APPENDS: {
        const size_t m = popMark();
        if (m == 0) fail("no list to add to");
        Item& list = target(m - 1, true);
        List& items = list.value.asList();
        reserveItems(items, stack_.size() - m);
        for (size_t i = m; i < stack_.size(); ++i) {
          Item& value = plain(stack_[i]);
          deepen(list, value.depth);
          items.push_back(std::move(value.value));
        }
        stack_.resize(m);
        break;
      }
      case TUPLE1:
      case TUPLE2:
      case TUPLE3:
        makeTuple(stack_.size() - std::min<size_t>(op - TUPLE1 + 1, stack_.size()), op - TUPLE1 + 1);
        break;
      case TUPLE: {
        const size_t m = popMark();
        makeTuple(m, stack_.size() - m);
        break;
      }
      case BININT1:
        push(Value(int64_t{readU8()}), 0);
        break;
      case BININT2: {
        uint8_t b[2];
        readFixed(b);
        push(Value(int64_t{b[0]} | int64_t{b[1]} << 8), 0);
        break;
      }
      case BININT:
        push(Value(int64_t{static_cast<int32_t>(readU32())}), 0);
        break;
      case LONG1:
      case LONG4: {
        int64_t n = op == LONG1 ? readU8() : static_cast<int32_t>(readU32());
        if (n < 0) fail("negative byte count " + std::to_string(n));
        need(static_cast<uint64_t>(n), "integer");
        budget_.charge(2 * stringHeapBytes(static_cast<size_t>(n)));  // read, then kept
        std::string le;
        if (!src_.readString(static_cast<size_t>(n), le)) fail("the stream ends inside an integer");
        push(makeLong(std::move(le)), 0);
        break;
      }
      case BINFLOAT: {
        uint8_t b[8];
        readFixed(b);
        uint64_t bits = 0;
        for (uint8_t byte : b) bits = bits << 8 | byte;
        double d;
        std::memcpy(&d, &bits, sizeof d);
        push(Value(d), 0);
        break;
      }
      case SHORT_BINSTRING:
      case BINSTRING: {
        const int64_t n = op == SHORT_BINSTRING ? readU8() : static_cast<int32_t>(readU32());
        if (n < 0) fail("negative string length " + std::to_string(n));
        need(static_cast<uint64_t>(n), "string");
        if (n <= kInternMaxLength) {
          push(Value(internedString(static_cast<size_t>(n))), 0);
          break;
        }
        budget_.charge(stringHeapBytes(static_cast<size_t>(n)));
        BytesPtr bytes = makeRef<Bytes>();
        if (!src_.readString(static_cast<size_t>(n), *bytes)) fail("the stream ends inside a string");
        push(Value(std::move(bytes)), 0);
        break;
      }
      case NONE:
        push(Value(), 0);
        break;
      case NEWTRUE:
        push(Value(true), 0);
        break;
      case NEWFALSE:
        push(Value(false), 0);
        break;
      case BINPUT:
      case LONG_BINPUT: {
        const uint32_t index = op == BINPUT ? readU8() : readU32();
        needItems(1);
        memoPut(index, stack_.back());
        break;
      }
      case BINGET:
      case LONG_BINGET: {
        const uint32_t index = op == BINGET ? readU8() : readU32();
        const Item* stored = memoGet(index);
        if (!stored) fail("memo index " + std::to_string(index) + " was never stored");
        // Scalars (and the Sprite object) are pushed as they are; byte
        // strings are immutable, so sharing one is safe and cheap.
        if (stored->kind != Kind::Value || stored->depth == 0) {
          stack_.push_back(*stored);
          break;
        }
        if ((stored->value.isList() || stored->value.isDict()) &&
            fetched_.insert(stored->value.identity()).second)
          fetchedAlive_.push_back(stored->value);
        uint8_t depth = 0;
        Value copy = copyOf(stored->value, depth);
        push(std::move(copy), depth);
        break;
      }
      default:
        fail("unknown opcode");
    }
  }

  // Short strings (record keys above all) are shared: byte strings are
  // immutable, and a document repeats its eleven subframe keys for every
  // subframe. The table is bounded so that a hostile stream cannot grow it.
  BytesPtr internedString(size_t n) {
    char buf[kInternMaxLength];
    if (!src_.read(buf, n)) fail("the stream ends inside a string");
    const std::string_view text(buf, n);
    auto it = interned_.find(text);
    if (it != interned_.end()) return it->second;
    BytesPtr bytes = makeRef<Bytes>(text);
    if (interned_.size() < kInternMaxEntries)
      interned_.emplace(std::string_view(*bytes), bytes);
    else
      keys_.setUniqueStringLength(0);
    return bytes;
  }

  void makeTuple(size_t from, size_t n) {
    if (from < frameStart() || stack_.size() - from < n) fail("not enough items above the last mark");
    Tuple items;
    reserveItems(items, n);
    uint8_t depth = 0;
    for (size_t i = from; i < from + n; ++i) {
      Item item = take(stack_[i]);
      depth = std::max(depth, item.depth);
      items.push_back(std::move(item.value));
    }
    stack_.resize(from);
    Item tuple{Value::tuple(std::move(items)), 1, Kind::Value};
    deepen(tuple, depth);
    stack_.push_back(std::move(tuple));
  }

  Sprite finish(const std::string& where) {
    needItems(1);
    Item& top = stack_.back();
    if (top.kind != Kind::Instance)
      fail(std::string("the stream's value is ") +
           (top.kind == Kind::Class ? "a class" : top.value.typeName()) + ", not a Sprite");
    Sprite sprite;
    sprite.attributes() = std::move(top.value.asDict());
    try {
      sprite.validate();
    } catch (const SpriteError& e) {
      throw SpriteFileError(where + ": not a usable sprite document: " + e.what());
    }
    return sprite;
  }

  static constexpr int64_t kInternMaxLength = 16;
  static constexpr size_t kInternMaxEntries = 4096;

  Source& src_;
  MemoryBudget budget_;  // first, so that it outlives everything below
  int64_t opOffset_ = 0;
  int opcode_ = SpriteFileError::kNoOpcode;
  PoolVector<Item> stack_;
  PoolVector<size_t> marks_;
  PoolVector<Item> memo_;
  std::unordered_map<uint32_t, Item, std::hash<uint32_t>, std::equal_to<uint32_t>,
                     PoolAllocator<std::pair<const uint32_t, Item>>>
      sparseMemo_;
  // Lists and dictionaries copied by a memo fetch (kept alive so that their
  // addresses stay unique).
  std::unordered_set<const void*, std::hash<const void*>, std::equal_to<const void*>,
                     PoolAllocator<const void*>>
      fetched_;
  PoolVector<Value> fetchedAlive_;
  DictKeys keys_;
  std::unordered_map<std::string_view, BytesPtr> interned_;
};

template <class Source>
Sprite runMachine(Source& src, const std::string& where) {
  try {
    Machine<Source> machine(src);
    return machine.run(where);
  } catch (const SpriteFileError&) {
    throw;
  } catch (const std::bad_alloc&) {
    throw SpriteFileError(where + ": not enough memory to read the document");
  } catch (const std::exception& e) {
    // Nothing else is expected; still, a reader failure is a read error.
    throw SpriteFileError(where + ": " + e.what());
  }
}

struct FileCloser {
  int fd;
  ~FileCloser() { ::close(fd); }
};

}  // namespace

Sprite readSpriteBytes(const char* data, size_t size) {
  MemorySource src(data, size);
  return runMachine(src, "sprite data");
}

Sprite readSpriteBytes(const std::string& data) { return readSpriteBytes(data.data(), data.size()); }

Sprite readSpriteFile(const std::string& path) {
  const RegularFile file = openRegularFile(path);
  FileCloser closer{file.fd};
  try {
    FileSource src(file.fd, file.size);
    return runMachine(src, path);
  } catch (const MachineError& e) {
    throw SpriteFileError(path + ": " + e.message);
  }
}

}  // namespace qorl
