/*
 * Builds in memory the payloads the reader tests parse: image_size filler bytes, three
 * little-endian 32-bit words ending in a marker, then a ZIP archive whose offsets count from the
 * archive start rather than the file start. build_payload writes each local header with its data,
 * then the central directory, then a 22-byte end record. It returns the positions of these parts,
 * so tests can overwrite chosen fields with put_u16 and put_u32. Deflated entries go through
 * raw_deflate.
 */
#include "zip_builder.h"

#include <zlib.h>

#include <stdexcept>

namespace qorl::test {

namespace {

void append_u16(std::vector<unsigned char>& out, std::uint16_t value) {
  out.push_back(value & 0xFF);
  out.push_back(value >> 8);
}

void append_u32(std::vector<unsigned char>& out, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back((value >> (8 * i)) & 0xFF);
}

void append(std::vector<unsigned char>& out, const std::string& text) {
  out.insert(out.end(), text.begin(), text.end());
}

}  // namespace

// Negative window bits give a raw deflate stream with no zlib header or checksum, the form ZIP
// method 8 stores. deflateBound sizes the output so that one Z_FINISH call completes, and any
// other outcome throws.
std::string raw_deflate(const std::string& data) {
  z_stream stream{};
  if (deflateInit2(&stream, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    throw std::runtime_error("deflateInit2");
  std::string out(deflateBound(&stream, data.size()), '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  stream.avail_in = static_cast<uInt>(data.size());
  stream.next_out = reinterpret_cast<Bytef*>(&out[0]);
  stream.avail_out = static_cast<uInt>(out.size());
  if (deflate(&stream, Z_FINISH) != Z_STREAM_END) throw std::runtime_error("deflate");
  // total_out trims the buffer to the bytes actually produced.
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

// at() throws std::out_of_range, so a damage offset outside the payload fails the test instead of
// writing past the vector.
void put_u16(std::vector<unsigned char>& bytes, std::size_t at, std::uint16_t value) {
  bytes.at(at) = value & 0xFF;
  bytes.at(at + 1) = value >> 8;
}

void put_u32(std::vector<unsigned char>& bytes, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes.at(at + i) = (value >> (8 * i)) & 0xFF;
}

BuiltPayload build_payload(const std::vector<ZipEntry>& entries, std::int32_t optimize, std::int32_t verbose,
                           std::size_t image_size) {
  BuiltPayload payload;
  std::vector<unsigned char>& out = payload.bytes;
  // i * 7 cut to a byte gives varied filler, 0, 7, 14 and so on, wrapping past 255.
  for (std::size_t i = 0; i < image_size; ++i) out.push_back(static_cast<unsigned char>(i * 7));
  append_u32(out, static_cast<std::uint32_t>(optimize));
  append_u32(out, static_cast<std::uint32_t>(verbose));
  // archive_start is the byte right after this marker, and it is the origin for every ZIP offset
  // below.
  append_u32(out, 0x0BAD3BADu);
  payload.archive_start = out.size();

  std::vector<std::string> stored;
  for (const ZipEntry& entry : entries) {
    // stored keeps the form actually written, so the central record can repeat its size later. The
    // CRC is always taken over the uncompressed data.
    std::string data = entry.method == 8 ? raw_deflate(entry.data) : entry.data;
    stored.push_back(data);
    std::uint32_t crc = crc32(0, reinterpret_cast<const Bytef*>(entry.data.data()), entry.data.size());
    payload.local_headers.push_back(out.size());
    append_u32(out, 0x04034B50u);
    append_u16(out, 20);
    // Flag value 8 marks a data descriptor. The local CRC and sizes are then written as zero, and
    // the real values follow the data in a 16-byte descriptor.
    append_u16(out, entry.data_descriptor ? 8 : 0);
    append_u16(out, static_cast<std::uint16_t>(entry.method));
    append_u32(out, 0);
    append_u32(out, entry.data_descriptor ? 0 : crc);
    append_u32(out, entry.data_descriptor ? 0 : static_cast<std::uint32_t>(data.size()));
    append_u32(out, entry.data_descriptor ? 0 : static_cast<std::uint32_t>(entry.data.size()));
    append_u16(out, static_cast<std::uint16_t>(entry.name.size()));
    // The local extra can differ from the central one, so the data starts after this local length,
    // not the central one.
    append_u16(out, static_cast<std::uint16_t>(entry.local_extra.size()));
    append(out, entry.name);
    append(out, entry.local_extra);
    payload.data_positions.push_back(out.size());
    payload.compressed_sizes.push_back(data.size());
    append(out, data);
    if (entry.data_descriptor) {
      append_u32(out, 0x08074B50u);
      append_u32(out, crc);
      append_u32(out, static_cast<std::uint32_t>(data.size()));
      append_u32(out, static_cast<std::uint32_t>(entry.data.size()));
    }
  }
  payload.directory_position = out.size();
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const ZipEntry& entry = entries[i];
    std::uint32_t crc = crc32(0, reinterpret_cast<const Bytef*>(entry.data.data()), entry.data.size());
    payload.central_records.push_back(out.size());
    append_u32(out, 0x02014B50u);
    append_u16(out, 20);
    append_u16(out, 20);
    append_u16(out, entry.data_descriptor ? 8 : 0);
    append_u16(out, static_cast<std::uint16_t>(entry.method));
    append_u32(out, 0);
    append_u32(out, crc);
    append_u32(out, static_cast<std::uint32_t>(stored[i].size()));
    append_u32(out, static_cast<std::uint32_t>(entry.data.size()));
    append_u16(out, static_cast<std::uint16_t>(entry.name.size()));
    append_u16(out, static_cast<std::uint16_t>(entry.central_extra.size()));
    append_u16(out, static_cast<std::uint16_t>(entry.comment.size()));
    append_u16(out, 0);
    append_u16(out, 0);
    append_u32(out, 0);
    // Local header offsets are stored relative to archive_start, not to the start of the file.
    append_u32(out, static_cast<std::uint32_t>(payload.local_headers[i] - payload.archive_start));
    append(out, entry.name);
    append(out, entry.central_extra);
    append(out, entry.comment);
  }
  // directory_size spans all central records, their names, extras and comments included.
  std::size_t directory_size = out.size() - payload.directory_position;
  append_u32(out, 0x06054B50u);
  append_u16(out, 0);
  append_u16(out, 0);
  // The end record carries no comment, so it is exactly the last 22 bytes. The total count sits at
  // size-12, the directory size at size-10 and the offset at size-6.
  append_u16(out, static_cast<std::uint16_t>(entries.size()));
  append_u16(out, static_cast<std::uint16_t>(entries.size()));
  append_u32(out, static_cast<std::uint32_t>(directory_size));
  append_u32(out, static_cast<std::uint32_t>(payload.directory_position - payload.archive_start));
  append_u16(out, 0);
  return payload;
}

}  // namespace qorl::test
