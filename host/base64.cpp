// Base64 both ways; see base64.h.
#include "base64.h"

#include <cstdint>

namespace {

// Turns three bytes into four characters and back through a 24-bit integer, with encoder and
// decoder each handling a short last group apart.
const char *const kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Goes through unsigned char, since a negative char would set the high bits of the packed group.
unsigned byteAt(std::string_view data, size_t i) { return static_cast<unsigned char>(data[i]); }

} // namespace

std::string encodeBase64(std::string_view data) {
  std::string out;
  out.reserve((data.size() + 2) / 3 * 4);
  for (size_t i = 0; i < data.size(); i += 3) {
    const size_t left = data.size() - i;
    // Absent bytes count as zero: "A" alone (65) gives 0x410000, hence indexes 16 and 16, "QQ==".
    const uint32_t n =
        byteAt(data, i) << 16 | (left > 1 ? byteAt(data, i + 1) << 8 : 0) | (left > 2 ? byteAt(data, i + 2) : 0);
    out += kAlphabet[n >> 18];
    out += kAlphabet[(n >> 12) & 63];
    out += left > 1 ? kAlphabet[(n >> 6) & 63] : '=';
    out += left > 2 ? kAlphabet[n & 63] : '=';
  }
  return out;
}

bool decodeBase64(std::string_view text, std::string &out) {
  // A false return can leave the bytes decoded so far in out.
  out.clear();
  out.reserve(text.size() / 4 * 3);
  uint32_t bits = 0;
  int count = 0;
  for (const char c : text) {
    int v;
    if (c >= 'A' && c <= 'Z')
      v = c - 'A';
    else if (c >= 'a' && c <= 'z')
      v = c - 'a' + 26;
    else if (c >= '0' && c <= '9')
      v = c - '0' + 52;
    else if (c == '+')
      v = 62;
    else if (c == '/')
      v = 63;
    else if (c == '=' || c == '\n' || c == '\r' || c == ' ')
      continue;
    else
      return false;
    bits = (bits << 6) | static_cast<uint32_t>(v);
    if (++count == 4) {
      out += static_cast<char>(bits >> 16);
      out += static_cast<char>((bits >> 8) & 255);
      out += static_cast<char>(bits & 255);
      bits = 0;
      count = 0;
    }
  }
  if (count == 1) return false;
  // Two characters carry 12 bits, the low 4 being filler: "QQ" gives 0x410, shifted to 65.
  if (count == 2) out += static_cast<char>(bits >> 4);
  if (count == 3) {
    out += static_cast<char>(bits >> 10);
    out += static_cast<char>((bits >> 2) & 255);
  }
  return true;
}
