// The opcodes of the protocol-2 pickle streams that ".sprite" files hold.
#pragma once

#include <cstdint>

namespace qorl::pickle {

enum Opcode : uint8_t {
  MARK = 0x28,             // (
  STOP = 0x2E,             // .
  BINFLOAT = 0x47,         // G
  BININT = 0x4A,           // J
  BININT1 = 0x4B,          // K
  BININT2 = 0x4D,          // M
  NONE = 0x4E,             // N
  BINSTRING = 0x54,        // T
  SHORT_BINSTRING = 0x55,  // U
  EMPTY_LIST = 0x5D,       // ]
  APPEND = 0x61,           // a
  BUILD = 0x62,            // b
  GLOBAL = 0x63,           // c
  APPENDS = 0x65,          // e
  BINGET = 0x68,           // h
  LONG_BINGET = 0x6A,      // j
  OBJ = 0x6F,              // o
  BINPUT = 0x71,           // q
  LONG_BINPUT = 0x72,      // r
  SETITEM = 0x73,          // s
  TUPLE = 0x74,            // t
  SETITEMS = 0x75,         // u
  EMPTY_DICT = 0x7D,       // }
  EMPTY_TUPLE = 0x29,      // )
  PROTO = 0x80,
  TUPLE1 = 0x85,
  TUPLE2 = 0x86,
  TUPLE3 = 0x87,
  NEWTRUE = 0x88,
  NEWFALSE = 0x89,
  LONG1 = 0x8A,
  LONG4 = 0x8B,
};

constexpr int kProtocol = 2;
constexpr size_t kBatchSize = 1000;

// Name of an opcode for error messages, or nullptr for a byte that is none.
const char* opcodeName(uint8_t op);

}  // namespace qorl::pickle
