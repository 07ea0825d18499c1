// A small ZIP writer into memory: every entry deflated with zlib at the writer's level, with no
// modification time (the DOS date and time stay zero) and no extra fields, so the same entries
// always give the same bytes. Enough for an Office package; no ZIP64, no encryption.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "error.h"

namespace word {

class ZipWriter {
public:
  // The archive is written into `out`, which is cleared first.
  explicit ZipWriter(std::string &out);

  // Adds one entry, deflated. Names are stored as given (ASCII, '/' between folders).
  Error add(std::string_view name, std::string_view data);

  // Writes the central directory and the end record. No entry may be added afterwards.
  Error close();

private:
  struct Entry {
    std::string name;
    uint32_t crc = 0;
    uint32_t compressed = 0;
    uint32_t size = 0;
    uint32_t offset = 0;
  };
  std::string &out_;
  std::vector<Entry> entries_;
  bool closed_ = false;
};

} // namespace word
