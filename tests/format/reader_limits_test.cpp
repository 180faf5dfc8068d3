// What a hostile stream can cost the reader: its peak memory stays within
// 16 times the stream's size plus 64 MB, accepted or refused, and keys
// crafted to collide cannot make a dictionary quadratic.

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "format/pickle_opcodes.h"
#include "format/sprite_file.h"
#include "model/dict_keys.h"

namespace qorl {
namespace {

using namespace pickle;

// Builds protocol-2 streams opcode by opcode.
struct Stream {
  std::string bytes = std::string("\x80\x02", 2);

  Stream& op(uint8_t code) {
    bytes.push_back(static_cast<char>(code));
    return *this;
  }
  Stream& u32(uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<char>(v >> (8 * i)));
    return *this;
  }
  Stream& put(uint32_t index) { return op(LONG_BINPUT).u32(index); }
  Stream& get(uint32_t index) { return op(LONG_BINGET).u32(index); }
  Stream& int64(int64_t v) {
    op(LONG1).op(8);
    for (int i = 0; i < 8; ++i) bytes.push_back(static_cast<char>(static_cast<uint64_t>(v) >> (8 * i)));
    return *this;
  }
  Stream& string(const std::string& s) {
    op(BINSTRING).u32(static_cast<uint32_t>(s.size()));
    bytes += s;
    return *this;
  }
  Stream& repeat(size_t times, const std::function<void(Stream&)>& piece) {
    for (size_t i = 0; i < times; ++i) piece(*this);
    return *this;
  }
  // A sprite whose extra attribute "x" is the value the caller built, then
  // pushed: MARK GLOBAL OBJ, the state dictionary, BUILD, STOP.
  static Stream document(const std::function<void(Stream&)>& value) {
    Stream s;
    s.op(MARK).op(GLOBAL);
    s.bytes += "sprite\nSprite\n";
    s.op(OBJ).op(EMPTY_DICT).op(MARK);
    for (const char* name : {"animations", "images", "rgbaImages"}) s.string(name).op(EMPTY_LIST);
    for (const char* name : {"nImages", "ntextures"}) s.string(name).op(BININT1).op(0);
    s.string("x");
    value(s);
    s.op(SETITEMS).op(BUILD).op(STOP);
    return s;
  }
};

constexpr size_t kMB = size_t{1} << 20;

long peakRssBytes() {
  struct rusage usage;
  ::getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss * 1024L;
}

struct ReadCost {
  long peakGrowth;  // bytes
  bool accepted;
  std::string error;
};

// Reads `data` in a child process and measures how far its peak resident
// memory grew.
ReadCost readInChild(const std::string& data) {
  int fds[2];
  EXPECT_EQ(::pipe(fds), 0);
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(fds[0]);
    const long before = peakRssBytes();
    std::string result;
    try {
      readSpriteBytes(data);
      result = "ok";
    } catch (const SpriteFileError& e) {
      result = std::string("error ") + e.what();
    }
    result = std::to_string(peakRssBytes() - before) + " " + result;
    if (::write(fds[1], result.data(), result.size()) < 0) ::_exit(2);
    ::_exit(0);
  }
  ::close(fds[1]);
  std::string out;
  char buf[4096];
  for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) out.append(buf, static_cast<size_t>(n));
  ::close(fds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "reading child died: " << status;
  const size_t space = out.find(' ');
  ReadCost cost{std::atol(out.substr(0, space).c_str()), out.compare(space + 1, 2, "ok") == 0, ""};
  if (!cost.accepted && space != std::string::npos) cost.error = out.substr(space + 1);
  return cost;
}

// Pads a stream to `size` bytes after its STOP (never read, still counted
// as the file's size).
std::string paddedTo(std::string stream, size_t size) {
  if (stream.size() < size) stream.append(size - stream.size(), '\0');
  return stream;
}

TEST(ReaderLimits, PeakMemoryStaysWithinSixteenTimesTheStreamPlus64MB) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer's own memory would be measured";
#endif
  struct Case {
    const char* name;
    std::string stream;
    bool accepted;
  };
  const size_t mb = kMB;
  const std::vector<Case> cases = {
      // A list of 1,000 items, fetched from the memo 200,000 times: every
      // fetch copies it.
      {"a shared list fetched again and again",
       Stream::document([](Stream& s) {
         s.op(EMPTY_LIST).put(0).op(MARK).repeat(1000, [](Stream& t) { t.op(NONE); }).op(APPENDS);
         s.op(EMPTY_LIST).op(MARK).repeat(200000, [](Stream& t) { t.get(0); }).op(APPENDS);
       }).bytes,
       false},
      // Each level holds two copies of the one below: 2^40 lists.
      {"lists that double at every memo fetch",
       paddedTo(Stream::document([](Stream& s) {
                  s.op(EMPTY_LIST).put(0);
                  for (uint32_t i = 0; i < 40; ++i)
                    s.op(EMPTY_LIST).op(MARK).get(i).get(i).op(APPENDS).put(i + 1);
                }).bytes,
                mb),
       false},
      // One byte per container: a million empty lists and no STOP.
      {"a million empty lists", Stream().repeat(mb, [](Stream& s) { s.op(EMPTY_LIST); }).bytes, false},
      {"half a million fetches of an empty tuple",
       Stream().op(EMPTY_TUPLE).put(0).repeat(mb / 5, [](Stream& s) { s.get(0); }).bytes, false},
      // An accepted document of a million bytes of small lists.
      {"a document of 100,000 small lists", Stream::document([](Stream& s) {
                                              s.op(EMPTY_LIST).op(MARK).repeat(100000, [](Stream& t) {
                                                t.op(EMPTY_LIST).op(BININT1).op(7).op(APPEND);
                                              });
                                              s.op(APPENDS);
                                            }).bytes,
       true},
  };
  for (const Case& c : cases) {
    const ReadCost cost = readInChild(c.stream);
    const long bound = static_cast<long>(16 * c.stream.size() + 64 * mb);
    EXPECT_LE(cost.peakGrowth, bound) << c.name << ": " << c.stream.size() << " bytes";
    EXPECT_EQ(cost.accepted, c.accepted) << c.name << ": " << cost.error;
  }
}

TEST(ReaderLimits, RefusalSaysTheDocumentExpandsBeyondItsMemory) {
  const std::string stream =
      Stream::document([](Stream& s) {
        s.op(EMPTY_LIST).put(0).op(MARK);
        s.repeat(10000, [](Stream& t) { t.op(NONE); }).op(APPENDS);
        s.op(EMPTY_LIST).op(MARK).repeat(100000, [](Stream& t) { t.get(0); }).op(APPENDS);
      }).bytes;
  try {
    readSpriteBytes(stream);
    FAIL() << "a stream of " << stream.size() << " bytes expanded into 10^9 values";
  } catch (const SpriteFileError& e) {
    EXPECT_NE(std::string(e.what()).find("expands beyond the memory a stream of"), std::string::npos)
        << e.what();
    EXPECT_GT(e.offset(), 0);
  }
}

// Two-item integer tuples that all hash alike under an unseeded
// multiplicative combination (h * 1000003 ^ item hash), which an attacker
// who knows the hash can always produce.
std::vector<std::pair<int64_t, int64_t>> collidingPairs(size_t n) {
  const uint64_t k = 1000003, tupleSeed = 6 * 0x9E3779B97F4A7C15ull, intSeed = 2 * 0x9E3779B97F4A7C15ull;
  const uint64_t target = 0x5EED;
  std::vector<std::pair<int64_t, int64_t>> pairs;
  for (size_t i = 0; i < n; ++i) {
    const uint64_t a = i;
    const uint64_t b = intSeed ^ target ^ (((tupleSeed * k) ^ (intSeed ^ a)) * k);
    pairs.emplace_back(static_cast<int64_t>(a), static_cast<int64_t>(b));
  }
  return pairs;
}

TEST(ReaderLimits, CraftedKeysCostComparisonsInProportionToTheirNumber) {
  const size_t n = 20000;
  struct Case {
    const char* name;
    std::function<Value(size_t)> key;
  };
  const auto pairs = collidingPairs(n);
  const Value longText = Value::bytes(std::string(4096, 'k'));
  const Value sameLongText = Value::bytes(std::string(4096, 'k'));
  const std::vector<Case> cases = {
      {"colliding tuples",
       [&](size_t i) {
         return Value::tuple({pairs[i].first, pairs[i].second});
       }},
      // One long string shared by every key, and an equal one that is
      // another node: each would cost 4 KB per comparison if compared by
      // content every time.
      {"tuples around one long string",
       [&](size_t i) {
         return Value::tuple({i % 2 ? longText : sameLongText, int64_t(i / 2)});
       }},
      {"a long string key repeated", [&](size_t i) { return i % 2 ? longText : sameLongText; }},
  };
  for (const Case& c : cases) {
    DictKeys keys;
    Value dict = Value::dict();
    for (size_t i = 0; i < n; ++i) keys.set(dict, c.key(i), Value(int64_t(i)));
    EXPECT_LT(keys.comparisons(), 3 * n) << c.name;
  }
  // The pairs really are distinct keys; a repeat replaces the value in place.
  DictKeys keys;
  Value dict = Value::dict();
  for (size_t i = 0; i < n; ++i)
    keys.set(dict, Value::tuple({pairs[i].first, pairs[i].second}), Value(int64_t(i)));
  keys.set(dict, Value::tuple({pairs[7].first, pairs[7].second}), Value::bytes("again"));
  ASSERT_EQ(dict.asDict().size(), n);
  EXPECT_EQ(dict.asDict().entries()[7].second, Value::bytes("again"));
}

TEST(ReaderLimits, KeysKeepTheirTypesWhenIndexed) {
  // 1, 1.0 and true are three keys; -0.0 is 0.0; every NaN is one key.
  DictKeys keys;
  Value dict = Value::dict();
  for (int i = 0; i < 40; ++i) keys.set(dict, Value(int64_t{100 + i}), Value());  // past the scanned size
  const Value entries[][2] = {{Value(int64_t{1}), Value(1)},   {Value(1.0), Value(2)},
                              {Value(true), Value(3)},         {Value(0.0), Value(4)},
                              {Value(-0.0), Value(5)},         {Value(std::nan("")), Value(6)},
                              {Value(-std::nan("")), Value(7)}};
  for (const auto& e : entries) keys.set(dict, Value(e[0]), Value(e[1]));
  const Dict& d = dict.asDict();
  ASSERT_EQ(d.size(), 40u + 5u);
  EXPECT_EQ(*d.find(Value(true)), Value(3));
  EXPECT_EQ(*d.find(Value(1.0)), Value(2));
  EXPECT_EQ(*d.find(Value(0.0)), Value(5));
  EXPECT_EQ(*d.find(Value(std::nan(""))), Value(7));
}

TEST(ReaderLimits, ManyCollidingTupleKeysReadInLinearTime) {
  // 200,000 keys that collide under an unseeded hash: read quadratically,
  // 2 * 10^10 comparisons would take minutes (the test's time limit).
  const size_t n = 200000;
  const auto pairs = collidingPairs(n);
  const std::string stream = Stream::document([&](Stream& s) {
                               s.op(EMPTY_DICT);
                               for (size_t start = 0; start < n; start += 1000) {
                                 s.op(MARK);
                                 for (size_t i = start; i < start + 1000; ++i)
                                   s.int64(pairs[i].first).int64(pairs[i].second).op(TUPLE2).op(NONE);
                                 s.op(SETITEMS);
                               }
                             }).bytes;
  const Sprite sprite = readSpriteBytes(stream);
  const Dict& read = sprite.attr("x").asDict();
  ASSERT_EQ(read.size(), n);
  EXPECT_EQ(read.entries()[n - 1].first, Value::tuple({pairs[n - 1].first, pairs[n - 1].second}));
  EXPECT_EQ(writeSpriteBytes(sprite), writeSpriteBytes(readSpriteBytes(writeSpriteBytes(sprite))));
}

}  // namespace
}  // namespace qorl
