// The picture store and its routes: checking that bytes are an image, naming them by their SHA-256,
// writing each once, and serving them to the pages.
#include "pictures.h"

#include "base64.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <set>

#include "folders.h"
#include "json_util.h"
#include "platform/platform.h"
#include "routes.h"

namespace pictures {

namespace {

const char *const kNotPicture =
    "הקובץ הזה הוא לא תמונה. אפשר לבחור תמונה מסוג JPEG,‏ PNG או WebP.";
const char *const kTooBig = "התמונה גדולה מדי: אפשר לשמור תמונה של עד 2 מגה-בייט.";
const char *const kMissing = "התמונה לא נמצאה";

// The type is both what typeOf answers and what a data address names; the extension ends the file
// name in the picture folder.
struct Kind {
  const char *type;
  const char *extension;
};
// Every text that typeOf can answer must have a row here, because store looks its row up by that
// text and then uses it unchecked.
constexpr std::array<Kind, 3> kKinds{{{"image/jpeg", ".jpg"}, {"image/png", ".png"}, {"image/webp", ".webp"}}};

// The cast keeps bytes from 0x80 up from turning negative where char is signed. None of these
// readers checks bounds, so the caller must have compared the size first.
unsigned byteAt(std::string_view b, size_t i) { return static_cast<unsigned char>(b[i]); }
uint32_t big16(std::string_view b, size_t i) { return byteAt(b, i) << 8 | byteAt(b, i + 1); }
uint32_t big32(std::string_view b, size_t i) { return big16(b, i) << 16 | big16(b, i + 2); }
uint32_t little16(std::string_view b, size_t i) { return byteAt(b, i) | byteAt(b, i + 1) << 8; }
uint32_t little24(std::string_view b, size_t i) { return little16(b, i) | byteAt(b, i + 2) << 16; }
uint32_t little32(std::string_view b, size_t i) { return little24(b, i) | byteAt(b, i + 3) << 24; }

bool sane(uint32_t w, uint32_t h) { return w > 0 && h > 0 && w <= kMaxSide && h <= kMaxSide; }

// A JPEG: the start marker, then marker segments up to a frame header that gives the size.
bool jpeg(std::string_view b) {
  if (b.size() < 4 || byteAt(b, 0) != 0xFF || byteAt(b, 1) != 0xD8 || byteAt(b, 2) != 0xFF) return false;
  size_t i = 2;
  while (i + 4 <= b.size()) {
    if (byteAt(b, i) != 0xFF) return false;
    const unsigned marker = byteAt(b, i + 1);
    // Moves one byte only, so that in FF FF C0 the second FF becomes the start of the marker.
    if (marker == 0xFF) { // fill byte
      ++i;
      continue;
    }
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) { // no length of their own
      i += 2;
      continue;
    }
    if (marker == 0xD8 || marker == 0xD9 || marker == 0xDA) return false; // no frame header before
    // The length counts its own two bytes but not the marker's two: a segment at 2 with length 16
    // is followed by one at 20. Refusing less than 2 and anything past the end keeps the reads
    // below within the bytes.
    const size_t length = big16(b, i + 2);
    if (length < 2 || i + 2 + length > b.size()) return false;
    // C4, C8 and CC lie in the range of the frame headers but are not frames, so they are skipped
    // like other segments.
    const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    // After the length come one byte of precision, the height at i + 5 and the width at i + 7. A
    // length of 8 or more guarantees that both were inside the segment.
    if (frame) return length >= 8 && sane(big16(b, i + 7), big16(b, i + 5));
    i += 2 + length;
  }
  return false;
}

// A PNG: the signature, then the header chunk first with the size.
bool png(std::string_view b) {
  static constexpr std::string_view signature("\x89PNG\r\n\x1a\n", 8);
  // 33 bytes are the signature (8), the chunk's length and name (4 + 4), its 13 bytes of data and
  // its checksum (4). The checksum's value is not compared.
  return b.size() >= 33 && b.substr(0, 8) == signature && big32(b, 8) == 13 && b.substr(12, 4) == "IHDR" &&
         sane(big32(b, 16), big32(b, 20));
}

// A WebP: a RIFF file of the WEBP form, whole, whose first chunk is one of the three image chunks.
bool webp(std::string_view b) {
  // 30 bytes cover the farthest fixed read below, which ends at byte 29, so the branches need no
  // size checks of their own.
  if (b.size() < 30 || b.substr(0, 4) != "RIFF" || b.substr(8, 4) != "WEBP") return false;
  // The RIFF size leaves out the first 8 bytes. It is widened to 64 bits before the addition, as
  // 0xFFFFFFFF + 8 would wrap to 7 in 32 bits and pass. Bytes after the declared end are allowed.
  if (static_cast<uint64_t>(little32(b, 4)) + 8 > b.size()) return false;
  const std::string_view chunk = b.substr(12, 4);
  // The canvas sides are stored less one, in three bytes each, so a stored 639 is a width of 640.
  if (chunk == "VP8X") return sane(little24(b, 24) + 1, little24(b, 27) + 1);
  if (chunk == "VP8L") {
    if (byteAt(b, 20) != 0x2F) return false;
    // Two 14-bit fields, width less one in the low bits and height less one above it: 640 by 480
    // is stored as 639 + (479 << 14) = 7848575.
    const uint32_t bits = little32(b, 21);
    return sane((bits & 0x3FFF) + 1, ((bits >> 14) & 0x3FFF) + 1);
  }
  if (chunk == "VP8 ") {
    if (byteAt(b, 23) != 0x9D || byteAt(b, 24) != 0x01 || byteAt(b, 25) != 0x2A) return false;
    // The upper two bits of each field are a scaling hint, not part of the size, so they are
    // masked off.
    return sane(little16(b, 26) & 0x3FFF, little16(b, 28) & 0x3FFF);
  }
  return false;
}

// ---------------------------------------------------------------- SHA-256 (FIPS 180-4)

constexpr std::array<uint32_t, 64> kRound{
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

// n must be 1 to 31: with 0 the left shift would be by 32, which is undefined for a 32-bit value.
uint32_t rotr(uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }

// Folds one block of exactly 64 bytes into the running state h. Blocks must come in order, since
// each starts from the state the one before left.
void compress(std::array<uint32_t, 8> &h, const unsigned char *block) {
  uint32_t w[64];
  for (int t = 0; t < 16; ++t)
    w[t] = uint32_t(block[4 * t]) << 24 | uint32_t(block[4 * t + 1]) << 16 | uint32_t(block[4 * t + 2]) << 8 |
           uint32_t(block[4 * t + 3]);
  for (int t = 16; t < 64; ++t) {
    const uint32_t s0 = rotr(w[t - 15], 7) ^ rotr(w[t - 15], 18) ^ (w[t - 15] >> 3);
    const uint32_t s1 = rotr(w[t - 2], 17) ^ rotr(w[t - 2], 19) ^ (w[t - 2] >> 10);
    w[t] = w[t - 16] + s0 + w[t - 7] + s1;
  }
  uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4], f = h[5], g = h[6], k = h[7];
  for (int t = 0; t < 64; ++t) {
    const uint32_t t1 = k + (rotr(e, 6) ^ rotr(e, 11) ^ rotr(e, 25)) + ((e & f) ^ (~e & g)) + kRound[t] + w[t];
    const uint32_t t2 = (rotr(a, 2) ^ rotr(a, 13) ^ rotr(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
    k = g;
    g = f;
    f = e;
    // The shifting runs from the last variable to the first, so each takes its neighbour's old
    // value; d must still be the old one here.
    e = d + t1;
    d = c;
    c = b;
    b = a;
    a = t1 + t2;
  }
  // The result is added to the state, not put in its place; the sums wrap modulo 2^32, as the
  // algorithm requires.
  h[0] += a, h[1] += b, h[2] += c, h[3] += d, h[4] += e, h[5] += f, h[6] += g, h[7] += k;
}

// The id goes into the path as it stands, so it must already have the form validId accepts: read
// checks it, and store makes it with sha256Hex.
std::string pathOf(const std::string &id, const Kind &kind) { return platform::join(folder(), id + kind.extension); }

std::string queryValue(const Request &req, const char *name) {
  const auto it = req.query.find(name);
  return it == req.query.end() ? "" : it->second;
}

} // namespace

std::string folder() { return platform::join(dataDir(), "pictures"); }

// Accepts just the form sha256Hex writes. Capital letters are refused, and no separator or dot can
// get into a path built from the id.
bool validId(std::string_view id) {
  return id.size() == 64 && id.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

// Judges by the bytes alone; an empty answer means none of the three formats matched.
std::string typeOf(std::string_view bytes) {
  if (jpeg(bytes)) return "image/jpeg";
  if (png(bytes)) return "image/png";
  if (webp(bytes)) return "image/webp";
  return "";
}

std::string sha256Hex(std::string_view data) {
  std::array<uint32_t, 8> h{0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                            0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
  size_t i = 0;
  for (; i + 64 <= data.size(); i += 64) compress(h, reinterpret_cast<const unsigned char *>(data.data() + i));
  unsigned char tail[128] = {};
  const size_t left = data.size() - i;
  std::memcpy(tail, data.data() + i, left);
  tail[left] = 0x80;
  // The 0x80 byte and the 8 length bytes need 9 places: 55 left over bytes just fill one block (55
  // + 9 = 64), while 56 need a second.
  const size_t blocks = left < 56 ? 1 : 2;
  const uint64_t bits = static_cast<uint64_t>(data.size()) * 8;
  // Writes the length in bits big-endian into the last 8 bytes: for 3 bytes of data it is 24, so
  // the final byte is 0x18 and the seven before it are 0.
  for (int k = 0; k < 8; ++k) tail[blocks * 64 - 1 - k] = static_cast<unsigned char>(bits >> (8 * k));
  for (size_t b = 0; b < blocks; ++b) compress(h, tail + 64 * b);
  static const char *hex = "0123456789abcdef";
  std::string out;
  for (const uint32_t word : h)
    for (int shift = 28; shift >= 0; shift -= 4) out += hex[(word >> shift) & 15];
  return out;
}

// The size is checked before any parsing or hashing. Once the format is recognised, id and type
// are filled in, even if writing then fails, so callers should use them only on success.
Error store(std::string_view bytes, std::string &id, std::string &type) {
  if (bytes.size() > kMaxBytes) return Error(kTooBig);
  type = typeOf(bytes);
  if (type.empty()) return Error(kNotPicture);
  id = sha256Hex(bytes);
  const Kind *kind = nullptr;
  for (const Kind &k : kKinds)
    if (type == k.type) kind = &k;
  const std::string path = pathOf(id, *kind);
  // The same bytes are the same picture: one that is there already is never written again.
  if (platform::pathState(path) == 1) return Error();
  if (Error e = platform::makeDirs(folder())) return Error("התמונה לא נשמרה כי " + e.message() + ".");
  // Written aside and then linked under its name: the name holds the whole picture or nothing.
  if (Error e = platform::createExclusive(path, std::string(bytes), 0644)) {
    // Two requests may both find the file absent. The one that loses the race still succeeds,
    // because a file of that name holds the same bytes.
    if (platform::pathState(path) == 1) return Error(); // stored meanwhile by another request
    return Error("התמונה לא נשמרה כי " + e.message() + ".");
  }
  return Error();
}

// The id does not tell the format, so each extension is tried in turn. out changes only when a
// file was read; a malformed id gets the same answer as an absent picture.
Error read(const std::string &id, Picture &out) {
  if (!validId(id)) return Error(kMissing);
  for (const Kind &kind : kKinds) {
    std::string bytes;
    if (!platform::readFile(pathOf(id, kind), bytes)) continue;
    out.bytes = std::move(bytes);
    out.type = kind.type;
    return Error();
  }
  return Error(kMissing);
}

std::string dataUrl(const Picture &picture) {
  return "data:" + picture.type + ";base64," + encodeBase64(picture.bytes);
}

// The head must match exactly, letter case included. The type comes from the address, not from the
// decoded bytes, and is set even when the rest is then refused, so out counts only on true.
bool fromDataUrl(std::string_view url, Picture &out) {
  for (const Kind &kind : kKinds) {
    const std::string head = std::string("data:") + kind.type + ";base64,";
    if (url.substr(0, head.size()) != head) continue;
    out.type = kind.type;
    // a data: address is written whole and padded: no breaks, padding only at its end
    const std::string_view tail = url.substr(head.size());
    const size_t pad = tail.find('=');
    // The first '=' may stand only in the last two places, with nothing else after it: "QUI="
    // passes, "Q===" and "QQ=A" do not. The remainder test comes first, so size - 2 cannot wrap
    // when a '=' was found.
    if (tail.size() % 4 || (pad != std::string_view::npos &&
                            (pad < tail.size() - 2 || tail.find_first_not_of('=', pad) != std::string_view::npos)))
      return false;
    if (tail.find_first_of(" \t\r\n") != std::string_view::npos) return false;
    return decodeBase64(tail, out.bytes);
  }
  return false;
}

// Malformed stations or pictures are passed over, not reported. Ids come in the order of their
// first station, each once, even when several stations share a picture.
std::vector<std::string> idsOf(const json &record) {
  std::vector<std::string> ids;
  std::set<std::string> seen;
  if (!record.is_object()) return ids;
  const auto stations = record.find("stations");
  if (stations == record.end() || !stations->is_array()) return ids;
  for (const json &st : *stations) {
    if (!st.is_object()) continue;
    const auto picture = st.find("picture");
    if (picture == st.end() || !picture->is_object()) continue;
    const auto id = picture->find("id");
    if (id == picture->end() || !id->is_string() || !validId(id->get<std::string>())) continue;
    if (seen.insert(id->get<std::string>()).second) ids.push_back(id->get<std::string>());
  }
  return ids;
}

// All or nothing: one unreadable picture fails the whole call, and objectText is written only
// after the last one was read.
Error inlined(const std::vector<std::string> &ids, std::string &objectText) {
  json map = json::object();
  for (const std::string &id : ids) {
    Picture picture;
    if (read(id, picture))
      return Error("אחת התמונות של החדר לא נמצאה במחשב הזה. בחרו אותה שוב בתחנה שלה, או הסירו אותה, ונסו שוב.");
    map[id] = dataUrl(picture);
  }
  objectText = canonical(map);
  return Error();
}

// Text that does not parse and a record without pictures both succeed with an empty objectText; an
// error means that a picture the record names could not be read.
Error carried(const std::string &record, std::string &objectText) {
  objectText.clear();
  json v;
  if (parseJson(record, v)) return Error();
  const std::vector<std::string> ids = idsOf(v);
  if (ids.empty()) return Error();
  return inlined(ids, objectText);
}

Response serve(App &app, const Request &req) {
  Response res;
  const std::string k = queryValue(req, "k");
  // The token may also come as the query value k, since an image element in a page cannot add
  // request headers.
  if (!sameToken(req.token, app.token) && !sameToken(k, app.token)) {
    errorReply(res, 403, "forbidden");
    return res;
  }
  if (req.method != "GET" && req.method != "HEAD") {
    errorReply(res, 405, "method");
    return res;
  }
  {
    // The lock covers only the time stamp and is released before the file is read, so a slow disk
    // does not hold up other users of the mutex.
    std::lock_guard lock(app.mu);
    app.ping = Clock::now();
  }
  Picture picture;
  // substr throws if the path is shorter than the prefix, so the routing must send only paths that
  // begin with it here.
  if (read(req.path.substr(std::string_view("/api/pictures/").size()), picture)) {
    errorReply(res, 404, "404 page not found");
    return res;
  }
  res.status = 200;
  res.contentType = picture.type;
  // A year of caching without asking again cannot show an outdated picture: the address holds the
  // hash of the bytes, so other bytes have another address.
  res.headers = {{"Cache-Control", "private, max-age=31536000, immutable"}, {"X-Content-Type-Options", "nosniff"}};
  res.body = std::move(picture.bytes);
  return res;
}

} // namespace pictures

// POST /api/pictures: the raw bytes of one picture; answers its id, type and size.
Error apiPictures(App &, const Request &req, Response &res) {
  std::string id, type;
  if (Error e = pictures::store(req.body, id, type)) return e;
  reply(res,
        "{\"bytes\":" + std::to_string(req.body.size()) + ",\"id\":" + quote(id) + ",\"type\":" + quote(type) + "}");
  return Error();
}
