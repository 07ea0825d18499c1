// Pictures in the Word kit: the image parts a document embeds (word/media/*), their relationships
// and content types, and the inline picture run that shows one, sized in EMU.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "kit.h"

namespace word {

// Reads a station picture's bytes and type ("image/jpeg", "image/png") from the picture store by
// id; false when it has none. The export route gives the program's store, tests bytes of their own.
using PictureReader = std::function<bool(std::string_view id, std::string &bytes, std::string &type)>;

// One image part: its bytes, its entry name ("word/media/image1.png") and relationship id.
struct Image {
  std::string key; // what it was embedded as: a picture's id or a figure's data, to embed it once
  std::string bytes, extension, rel;
};

// What one document embeds, in the order it first shows each image.
struct Media {
  PictureReader read; // none: station pictures are left out
  std::vector<Image> images;
  int64_t drawings = 0; // inline pictures written so far, for their document-wide ids
};

// Lengths: 1 mm is 36000 EMU, 1 twip 635 EMU.
inline constexpr int64_t kEmuPerMm = 36000, kEmuPerTwip = 635;

// The relationship id of the image with these bytes, embedding it under `key` the first time;
// "" when the bytes are neither a PNG nor a JPEG.
std::string embed(Media &media, std::string_view key, std::string bytes);

// The pixel size of a PNG or JPEG; false for anything else.
bool imageSize(std::string_view bytes, int64_t &width, int64_t &height);

// A centred paragraph holding one inline picture of the embedded image `rel`, cx by cy EMU, with
// `alt` as its description for readers that cannot see it.
void pictureParagraph(std::string &out, Media &media, std::string_view rel, int64_t cx, int64_t cy,
                      std::string_view alt, int after);

// The largest size of a `width` by `height` picture that fits within maxW by maxH (any unit),
// keeping its proportions.
void fitWithin(double width, double height, double maxW, double maxH, int64_t &cx, int64_t &cy);

// The extra content types and relationships the images need (empty without images), and the
// images' package entries.
std::string imageContentTypes(const Media &media);
std::string imageRelationships(const Media &media);
std::string imageEntry(const Image &image);

} // namespace word
