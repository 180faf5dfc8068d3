// Builds payloads byte by byte (image, ScriptInfo, zip archive) so that tests
// can damage any field the reader looks at.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace qorl::test {

struct ZipEntry {
  ZipEntry(std::string name, std::string data, int method = 8)
      : name(std::move(name)), data(std::move(data)), method(method) {}
  std::string name;
  std::string data;  // uncompressed content
  int method = 8;    // 0 stored, 8 deflated
  std::string local_extra;
  std::string central_extra;
  std::string comment;
  bool data_descriptor = false;  // sizes zero in the local header
};

struct BuiltPayload {
  std::vector<unsigned char> bytes;
  std::size_t archive_start = 0;
  std::size_t directory_position = 0;
  std::vector<std::size_t> central_records;  // file offsets
  std::vector<std::size_t> local_headers;    // file offsets
  std::vector<std::size_t> data_positions;   // file offsets
  std::vector<std::size_t> compressed_sizes;
};

std::string raw_deflate(const std::string& data);

BuiltPayload build_payload(const std::vector<ZipEntry>& entries, std::int32_t optimize = 2,
                           std::int32_t verbose = 0, std::size_t image_size = 64);

void put_u16(std::vector<unsigned char>& bytes, std::size_t at, std::uint16_t value);
void put_u32(std::vector<unsigned char>& bytes, std::size_t at, std::uint32_t value);

}  // namespace qorl::test
