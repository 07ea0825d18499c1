// The station pictures: a store of their own in the data folder, apart from the settings file, so
// that the draft and the saved rooms hold only small references ({id, w, h}) to them. A picture is
// named by the SHA-256 of its bytes, written once and never rewritten; its two routes take a new one
// (POST /api/pictures) and give one back (GET /api/pictures/<id>).
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app.h"
#include "error.h"
#include "http.h"
#include "json_util.h"

namespace pictures {

// The largest picture the store takes. The editor sends far smaller ones (about 300 KB); this is
// room for a picture that another program made, arriving in a room file.
inline constexpr size_t kMaxBytes = 2 * 1048576;
// The largest side, in pixels, of a picture the store takes and a room may refer to.
inline constexpr uint32_t kMaxSide = 20000;

struct Picture {
  std::string bytes;
  std::string type; // "image/jpeg", "image/png" or "image/webp"
};

// The folder of the store: the data folder joined with "pictures".
std::string folder();

// Whether text is a picture's id: 64 lowercase hexadecimal digits.
bool validId(std::string_view id);

// The picture's type as its bytes show it, when they are a JPEG, PNG or WebP image of sane
// dimensions; "" otherwise.
std::string typeOf(std::string_view bytes);

// The SHA-256 of data as 64 lowercase hexadecimal digits.
std::string sha256Hex(std::string_view data);

// Stores a picture (when no picture of its id is stored yet) and gives its id and type. Fails
// with a Hebrew sentence when the bytes are not such an image, are too many, or cannot be written.
Error store(std::string_view bytes, std::string &id, std::string &type);

// Reads a stored picture by its id. Fails with "התמונה לא נמצאה" when there is none (or the id is
// not one).
Error read(const std::string &id, Picture &out);

// The picture as a data: address ("data:image/jpeg;base64,...").
std::string dataUrl(const Picture &picture);
// The bytes and type of a data: address of one of the three types; false when it is not one.
bool fromDataUrl(std::string_view url, Picture &out);

// The ids of the pictures a room's or a game's stations name (station.picture.id), each once, in
// the order they first appear. Anything that is not such a reference is passed over.
std::vector<std::string> idsOf(const json &record);

// A JSON object { "<id>": "data:..." } of the named pictures, with its members in byte order.
// Fails with a Hebrew sentence naming what to do when one of them is not in the store.
Error inlined(const std::vector<std::string> &ids, std::string &objectText);

// The pictures that a room's or a game's stations show (record is its JSON text), as inlined()
// writes them, for the files that leave the program; "" when they show none.
Error carried(const std::string &record, std::string &objectText);

// GET /api/pictures/<id>: the guard's checks (the token from the X-Token header or the query `k`,
// since an <img> sends no header; then the method, GET or HEAD), then the picture with its type and
// a long cache life: its bytes never change under its id.
Response serve(App &app, const Request &req);

} // namespace pictures
