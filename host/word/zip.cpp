// The ZIP container over zlib's raw deflate; see zip.h. Layout per entry: local header, deflated
// data; then one central-directory record per entry and the end-of-central-directory record. All
// numbers little-endian.
#include "zip.h"

#include <limits>
#include <zlib.h>

namespace word {

namespace {

constexpr uint32_t kLocalSignature = 0x04034b50;
constexpr uint32_t kCentralSignature = 0x02014b50;
constexpr uint32_t kEndSignature = 0x06054b50;
constexpr uint16_t kVersion = 20; // 2.0: deflate
constexpr uint16_t kDeflate = 8;
constexpr uint32_t kLimit = std::numeric_limits<uint32_t>::max();
// The writer's level. The document text is so repetitive that the fastest level already shrinks it
// over 20 times; zlib's usual level 6 makes the package only a sixth smaller, at twice the time.
constexpr int kLevel = Z_BEST_SPEED;

const Error kFailed("לא הצלחנו לבנות את קובץ ה-Word.");

void put16(std::string &out, uint16_t v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>(v >> 8);
}

void put32(std::string &out, uint32_t v) {
  put16(out, static_cast<uint16_t>(v & 0xFFFF));
  put16(out, static_cast<uint16_t>(v >> 16));
}

// Raw deflate (no zlib header) of `data`, appended to `out`. The output goes through a small
// buffer on the stack and is appended piece by piece: sizing `out` to deflateBound first would
// zero-fill (and, for a large document, map and fault in) about as many bytes as the input on
// every call, for an output twenty times smaller. The bytes are the same either way.
bool deflateInto(std::string &out, std::string_view data) {
  z_stream z{};
  if (deflateInit2(&z, kLevel, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) return false;
  const size_t start = out.size();
  z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.data()));
  z.avail_in = static_cast<uInt>(data.size());
  unsigned char piece[16384];
  int status;
  do { // Z_OK: the piece is full and more is to come
    z.next_out = piece;
    z.avail_out = sizeof piece;
    status = deflate(&z, Z_FINISH);
    out.append(reinterpret_cast<const char *>(piece), sizeof piece - z.avail_out);
  } while (status == Z_OK);
  deflateEnd(&z);
  if (status != Z_STREAM_END) out.resize(start);
  return status == Z_STREAM_END;
}

} // namespace

ZipWriter::ZipWriter(std::string &out) : out_(out) { out_.clear(); }

Error ZipWriter::add(std::string_view name, std::string_view data) {
  if (closed_ || name.empty() || name.size() > 0xFFFF || data.size() >= kLimit || out_.size() >= kLimit ||
      entries_.size() >= 0xFFFF)
    return kFailed;
  Entry e;
  e.name = std::string(name);
  e.offset = static_cast<uint32_t>(out_.size());
  e.size = static_cast<uint32_t>(data.size());
  e.crc = static_cast<uint32_t>(
      crc32(crc32(0, nullptr, 0), reinterpret_cast<const Bytef *>(data.data()), static_cast<uInt>(data.size())));

  put32(out_, kLocalSignature);
  put16(out_, kVersion);
  put16(out_, 0); // flags
  put16(out_, kDeflate);
  put16(out_, 0); // time
  put16(out_, 0); // date
  put32(out_, e.crc);
  const size_t sizesAt = out_.size();
  put32(out_, 0); // compressed size, filled in below
  put32(out_, e.size);
  put16(out_, static_cast<uint16_t>(name.size()));
  put16(out_, 0); // extra field length
  out_ += name;

  const size_t dataAt = out_.size();
  if (!deflateInto(out_, data) || out_.size() - dataAt >= kLimit) {
    out_.resize(e.offset);
    return kFailed;
  }
  e.compressed = static_cast<uint32_t>(out_.size() - dataAt);
  for (int i = 0; i < 4; ++i) out_[sizesAt + i] = static_cast<char>((e.compressed >> (8 * i)) & 0xFF);
  entries_.push_back(std::move(e));
  return Error();
}

Error ZipWriter::close() {
  if (closed_ || out_.size() >= kLimit) return kFailed;
  closed_ = true;
  const auto directoryAt = static_cast<uint32_t>(out_.size());
  for (const Entry &e : entries_) {
    put32(out_, kCentralSignature);
    put16(out_, kVersion); // made by: MS-DOS attributes, version 2.0
    put16(out_, kVersion);
    put16(out_, 0); // flags
    put16(out_, kDeflate);
    put16(out_, 0); // time
    put16(out_, 0); // date
    put32(out_, e.crc);
    put32(out_, e.compressed);
    put32(out_, e.size);
    put16(out_, static_cast<uint16_t>(e.name.size()));
    put16(out_, 0); // extra field length
    put16(out_, 0); // comment length
    put16(out_, 0); // disk number
    put16(out_, 0); // internal attributes
    put32(out_, 0); // external attributes
    put32(out_, e.offset);
    out_ += e.name;
  }
  if (out_.size() >= kLimit) return kFailed;
  const auto directorySize = static_cast<uint32_t>(out_.size() - directoryAt);
  put32(out_, kEndSignature);
  put16(out_, 0); // this disk
  put16(out_, 0); // disk with the directory
  put16(out_, static_cast<uint16_t>(entries_.size()));
  put16(out_, static_cast<uint16_t>(entries_.size()));
  put32(out_, directorySize);
  put32(out_, directoryAt);
  put16(out_, 0); // comment length
  return Error();
}

} // namespace word
