// The JSON form of a sprite document, for asset pipelines (qorl-sprite json
// and fromjson). It keeps everything the ".sprite" file holds, so that
// document -> JSON -> document gives back the same file byte for byte:
//
//   document          an object keyed by attribute name
//   dict              an object, keys in the document's order; a dict with a
//                     key that is not UTF-8 text or that starts with "$" is
//                     written {"$dict": [[key, value], ...]} instead
//   list              an array
//   tuple             {"$tuple": [...]}
//   byte string       {"$bytes": "<base64>"}
//   integer           a JSON integer (any size)
//   real              a number with a "." or an exponent, shortest form that
//                     reads back exactly; infinities and NaNs, which JSON
//                     lacks, as {"$float": "<16 hex digits of the IEEE bits>"}
//   none, true/false  null, true, false
//
// The parser is strict (RFC 8259 plus the forms above), checks every index
// against the text's end, and refuses nesting deeper than a document may be.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

#include "model/sprite.h"
#include "model/value.h"

namespace qorl {

class JsonError : public std::runtime_error {
 public:
  JsonError(const std::string& message, size_t line, size_t column)
      : std::runtime_error("line " + std::to_string(line) + ", column " + std::to_string(column) + ": " +
                           message),
        line_(line),
        column_(column) {}
  size_t line() const { return line_; }
  size_t column() const { return column_; }

 private:
  size_t line_;
  size_t column_;
};

// The whole document as JSON text, ending with a newline.
std::string spriteToJson(const Sprite& sprite);
// A sprite whose attributes are those of the JSON document; throws JsonError.
// The sprite is not validated here (the writer does that).
Sprite spriteFromJson(std::string_view text);

// One value, compact (no line breaks), and its reverse.
std::string valueToJson(const Value& value);
Value valueFromJson(std::string_view text);

// Standard base64 with padding; decoding refuses anything else.
std::string base64Encode(std::string_view bytes);
bool base64Decode(std::string_view text, std::string* out);

}  // namespace qorl
