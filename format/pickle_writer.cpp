// The writer of ".sprite" documents: the same stream the original editor's
// pickler made, minus the memo (which a reader never needs).

#include <cstring>
#include <limits>
#include <system_error>

#include "format/atomic_file.h"
#include "format/pickle_opcodes.h"
#include "format/sprite_file.h"

namespace qorl {

namespace {

using namespace pickle;

class CountingSink {
 public:
  // Discards the byte and only counts it, so a whole encoding pass measures the output's exact
  // length.
  void put(uint8_t) { ++size_; }
  void write(const void*, size_t n) { size_ += n; }
  uint64_t size() const { return size_; }

 private:
  uint64_t size_ = 0;
};

class StringSink {
 public:
  explicit StringSink(std::string& out) : out_(out) {}
  void put(uint8_t b) { out_.push_back(static_cast<char>(b)); }
  void write(const void* data, size_t n) { out_.append(static_cast<const char*>(data), n); }

 private:
  std::string& out_;
};

// Buffers small pieces; pixel strings go to the file without a copy.
class FileSink {
 public:
  // Holds a reference, so the AtomicFileWriter must outlive this sink.
  explicit FileSink(AtomicFileWriter& file) : file_(file) { buf_.reserve(kBufferSize); }
  void put(uint8_t b) {
    // Flushes only when the buffer is full, so single bytes are batched into writes of up to
    // kBufferSize.
    if (buf_.size() == kBufferSize) flush();
    buf_.push_back(static_cast<char>(b));
  }
  void write(const void* data, size_t n) {
    // Pieces of 64 KiB or more go straight to the file, but the buffer is flushed first so bytes
    // still reach the file in encoding order.
    if (n >= kBufferSize / 4) {
      flush();
      file_.write(data, n);
      return;
    }
    if (buf_.size() + n > kBufferSize) flush();
    buf_.append(static_cast<const char*>(data), n);
  }
  void flush() {
    file_.write(buf_.data(), buf_.size());
    buf_.clear();
  }

 private:
  static constexpr size_t kBufferSize = 256 * 1024;
  AtomicFileWriter& file_;
  std::string buf_;
};

// Works with any sink that has put(uint8_t) and write(const void*, size_t), so the same walk over
// a Sprite can count, fill a string or write a file.
template <class Sink>
class Encoder {
 public:
  explicit Encoder(Sink& sink) : out_(sink) {}

  void document(const Sprite& sprite) {
    static const char header[] = "\x80\x02(csprite\nSprite\no";
    out_.write(header, sizeof header - 1);
    // The attributes dictionary starts at nesting level 1; each container level below it adds one.
    dict(sprite.attributes(), 1);
    out_.put(BUILD);
    out_.put(STOP);
  }

 private:
  // Writes little-endian, so 0x01020304 becomes 04 03 02 01.
  void u32(uint32_t v) {
    const uint8_t b[4] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8),
                          static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 24)};
    out_.write(b, 4);
  }

  // Picks the shortest fixed form: 300 is BININT2 2C 01, and -1 takes four bytes, because only
  // non-negative values fit the one- and two-byte forms.
  void integer(int64_t v) {
    if (v >= 0 && v <= 0xFF) {
      const uint8_t b[2] = {BININT1, static_cast<uint8_t>(v)};
      out_.write(b, 2);
    } else if (v >= 0 && v <= 0xFFFF) {
      const uint8_t b[3] = {BININT2, static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)};
      out_.write(b, 3);
    } else if (v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max()) {
      out_.put(BININT);
      u32(static_cast<uint32_t>(v));
    } else {
      // Shortest two's complement, as Python's own pickler writes it.
      uint8_t le[8];
      auto u = static_cast<uint64_t>(v);
      for (int i = 0; i < 8; ++i) le[i] = static_cast<uint8_t>(u >> (8 * i));
      int n = 8;
      // Drops top bytes that only repeat the sign. For 2^40 the eight bytes 00 00 00 00 00 01 00
      // 00 shrink to six, and -2^40 also ends at six with FF as its top byte.
      while (n > 1 &&
             ((le[n - 1] == 0x00 && !(le[n - 2] & 0x80)) || (le[n - 1] == 0xFF && (le[n - 2] & 0x80))))
        --n;
      out_.put(LONG1);
      out_.put(static_cast<uint8_t>(n));
      out_.write(le, static_cast<size_t>(n));
    }
  }

  void bigInteger(const BigInt& b) {
    const size_t n = b.le_bytes.size();
    // Under 256 bytes the length fits in LONG1's single byte. Longer values use LONG4, whose
    // four-byte length is capped at the int32 maximum.
    if (n < 256) {
      out_.put(LONG1);
      out_.put(static_cast<uint8_t>(n));
    } else {
      if (n > static_cast<size_t>(std::numeric_limits<int32_t>::max()))
        throw SpriteFileError("an integer of " + std::to_string(n) + " bytes is too long for the format");
      out_.put(LONG4);
      u32(static_cast<uint32_t>(n));
    }
    out_.write(b.le_bytes.data(), n);
  }

  void real(double d) {
    uint64_t bits;
    std::memcpy(&bits, &d, sizeof bits);
    uint8_t b[9] = {BINFLOAT};
    // Writes the double's bits big-endian, most significant byte first, unlike the little-endian
    // lengths and integers.
    for (int i = 0; i < 8; ++i) b[1 + i] = static_cast<uint8_t>(bits >> (56 - 8 * i));
    out_.write(b, 9);
  }

  void bytes(const Bytes& s) {
    if (s.size() < 256) {
      out_.put(SHORT_BINSTRING);
      out_.put(static_cast<uint8_t>(s.size()));
    } else {
      if (s.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max()))
        throw SpriteFileError("a byte string of " + std::to_string(s.size()) +
                              " bytes is too long for the format");
      out_.put(BINSTRING);
      u32(static_cast<uint32_t>(s.size()));
    }
    out_.write(s.data(), s.size());
  }

  static void checkLevel(int level) {
    // A list or dictionary that contains itself would recurse forever, so this depth cap is what
    // stops it.
    if (level > kMaxSpriteNesting)
      throw SpriteFileError("the document nests containers deeper than " + std::to_string(kMaxSpriteNesting) +
                            " (or a list or dictionary contains itself)");
  }

  // Python's reader refuses mutable keys, and so does ours.
  static void checkKey(const Value& key) {
    if (key.isList() || key.isDict())
      throw SpriteFileError(std::string("a ") + key.typeName() + " cannot be a dictionary key");
    if (key.isTuple())
      for (const Value& item : key.asTuple()) checkKey(item);
  }

  void tuple(const Tuple& t, int level) {
    checkLevel(level);
    if (t.empty()) {
      out_.put(EMPTY_TUPLE);
      return;
    }
    if (t.size() > 3) out_.put(MARK);
    for (const Value& item : t) value(item, level + 1);
    // Tuples of one to three items use the item-count opcodes TUPLE1, TUPLE2 and TUPLE3 with no
    // MARK. Larger ones are bracketed by MARK and TUPLE.
    out_.put(t.size() > 3 ? uint8_t{TUPLE} : static_cast<uint8_t>(TUPLE1 + t.size() - 1));
  }

  void list(const List& l, int level) {
    checkLevel(level);
    out_.put(EMPTY_LIST);
    for (size_t start = 0; start < l.size(); start += kBatchSize) {
      const size_t end = std::min(l.size(), start + kBatchSize);
      // A batch of one is written with APPEND alone. Otherwise kBatchSize items go between MARK
      // and APPENDS, so kBatchSize+1 items give one full batch and then a lone APPEND.
      if (end - start == 1) {
        value(l[start], level + 1);
        out_.put(APPEND);
      } else {
        out_.put(MARK);
        for (size_t i = start; i < end; ++i) value(l[i], level + 1);
        out_.put(APPENDS);
      }
    }
  }

  void dict(const Dict& d, int level) {
    checkLevel(level);
    out_.put(EMPTY_DICT);
    const auto& entries = d.entries();
    for (size_t start = 0; start < entries.size(); start += kBatchSize) {
      const size_t end = std::min(entries.size(), start + kBatchSize);
      // Like list(), a lone pair uses SETITEM without MARK. Each key is checked before anything of
      // that pair is written.
      if (end - start > 1) out_.put(MARK);
      for (size_t i = start; i < end; ++i) {
        checkKey(entries[i].first);
        value(entries[i].first, level + 1);
        value(entries[i].second, level + 1);
      }
      out_.put(end - start > 1 ? SETITEMS : SETITEM);
    }
  }

  // Scalars ignore level. Containers check it themselves and pass level + 1 to their items.
  void value(const Value& v, int level) {
    switch (v.type()) {
      case Value::Type::None:
        out_.put(NONE);
        break;
      case Value::Type::Bool:
        out_.put(v.asBool() ? NEWTRUE : NEWFALSE);
        break;
      case Value::Type::Int:
        integer(v.asInt());
        break;
      case Value::Type::BigInt:
        bigInteger(v.asBigInt());
        break;
      case Value::Type::Real:
        real(v.asReal());
        break;
      case Value::Type::Bytes:
        bytes(v.asBytes());
        break;
      case Value::Type::Tuple:
        tuple(v.asTuple(), level);
        break;
      case Value::Type::List:
        list(v.asList(), level);
        break;
      case Value::Type::Dict:
        dict(v.asDict(), level);
        break;
    }
  }

  Sink& out_;
};

// Turns a SpriteError into a SpriteFileError before any byte is produced, so a broken document
// never reaches a sink.
void validateForSaving(const Sprite& sprite) {
  try {
    sprite.validate();
  } catch (const SpriteError& e) {
    throw SpriteFileError(std::string("the document is not saved because it is broken: ") + e.what());
  }
}

}  // namespace

std::string writeSpriteBytes(const Sprite& sprite) {
  validateForSaving(sprite);
  // Measuring first lets the output be allocated once: a pixel-heavy
  // document is then copied exactly once.
  CountingSink counter;
  Encoder<CountingSink>(counter).document(sprite);
  std::string out;
  out.reserve(counter.size());
  StringSink sink(out);
  Encoder<StringSink>(sink).document(sprite);
  return out;
}

void writeSpriteFile(const Sprite& sprite, const std::string& path) {
  validateForSaving(sprite);
  try {
    AtomicFileWriter file(path);
    FileSink sink(file);
    Encoder<FileSink>(sink).document(sprite);
    // Bytes still in the sink's buffer would be lost without this flush, and commit comes only
    // after the whole document is written.
    sink.flush();
    file.commit();
  } catch (const std::system_error& e) {
    throw SpriteFileError(path + ": " + e.what());
  } catch (const SpriteFileError& e) {
    throw SpriteFileError(path + ": " + e.what());
  }
}

}  // namespace qorl
