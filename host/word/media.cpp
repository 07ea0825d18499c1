// Image parts and inline pictures of the Word kit; see media.h.
#include "media.h"

#include <algorithm>
#include <cmath>

#include "blocks.h"

namespace word {

namespace {

// Reads `count` bytes from `at`, most significant first: 01 2C gives 1 * 256 + 44 = 300. There is
// no bounds check here, so callers must first make sure the bytes exist. The cast keeps bytes of
// 0x80 and up from turning negative where char is signed.
uint32_t bigEndian(std::string_view bytes, size_t at, size_t count) {
  uint32_t v = 0;
  for (size_t i = 0; i < count; ++i) v = v << 8 | static_cast<unsigned char>(bytes[at + i]);
  return v;
}

bool isPng(std::string_view b) {
  // 33 bytes are the 8-byte signature and the whole IHDR chunk (4 length, 4 type, 13 data, 4
  // checksum), so the reads at 16 and 20 in imageSize stay in range.
  return b.size() >= 33 && b.substr(0, 8) == "\x89PNG\r\n\x1a\n" && b.substr(12, 4) == "IHDR";
}
bool isJpeg(std::string_view b) { return b.size() >= 4 && b.substr(0, 3) == "\xFF\xD8\xFF"; }

} // namespace

bool imageSize(std::string_view bytes, int64_t &width, int64_t &height) {
  width = height = 0;
  if (isPng(bytes)) {
    width = bigEndian(bytes, 16, 4), height = bigEndian(bytes, 20, 4);
    return width > 0 && height > 0;
  }
  if (!isJpeg(bytes)) return false;
  // the segments after the start marker, up to the frame header that holds the size
  for (size_t at = 2; at + 4 <= bytes.size();) {
    if (static_cast<unsigned char>(bytes[at]) != 0xFF) return false;
    const auto marker = static_cast<unsigned char>(bytes[at + 1]);
    if (marker == 0xFF) { // fill byte
      // Moves one byte only, since the next 0xFF may be the one that starts the real marker.
      ++at;
      continue;
    }
    const size_t length = bigEndian(bytes, at + 2, 2);
    // C4, C8 and CC lie in the frame headers' range but are not frame headers, so they are skipped
    // like other segments.
    const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (frame) {
      // The height ends at byte 6 and the width at byte 8, counted from the marker's 0xFF.
      if (at + 9 > bytes.size()) return false;
      height = bigEndian(bytes, at + 5, 2), width = bigEndian(bytes, at + 7, 2);
      return width > 0 && height > 0;
    }
    // The length counts its own two bytes but not the marker's two: a segment at 2 with length 16
    // puts the next at 20.
    if (length < 2) return false;
    at += 2 + length;
  }
  return false;
}

// A known key returns its id without looking at `bytes`, so one key must always mean the same
// picture.
std::string embed(Media &media, std::string_view key, std::string bytes) {
  for (const Image &image : media.images)
    if (image.key == key) return image.rel;
  const bool png = isPng(bytes);
  if (!png && !isJpeg(bytes)) return "";
  Image image;
  image.key = key;
  image.bytes = std::move(bytes);
  image.extension = png ? "png" : "jpeg";
  // Numbered from 1 by position, so ids stay unique only while images are appended and none
  // removed.
  image.rel = "rIdImage" + std::to_string(media.images.size() + 1);
  media.images.push_back(std::move(image));
  return media.images.back().rel;
}

void fitWithin(double width, double height, double maxW, double maxH, int64_t &cx, int64_t &cy) {
  if (width <= 0 || height <= 0) width = height = 1;
  // The tighter side decides: 400 by 300 within 200 by 200 scales by 0.5 to 200 by 150. A small
  // picture is enlarged, so a caller that doesn't want that caps the limits at the picture's own
  // size.
  const double scale = std::min(maxW / width, maxH / height);
  cx = std::max<int64_t>(1, std::llround(width * scale));
  cy = std::max<int64_t>(1, std::llround(height * scale));
}

void pictureParagraph(std::string &out, Media &media, std::string_view rel, int64_t cx, int64_t cy,
                      std::string_view alt, int after) {
  // Ids of drawings are unique in the document; the footer's emblem, in a part of its own, is 1.
  const std::string id = std::to_string(100 + ++media.drawings);
  // Used for both the inline extent and the shape's own size, which must agree.
  const std::string ext = "cx=\"" + std::to_string(cx) + "\" cy=\"" + std::to_string(cy) + "\"";
  openParagraph(out, after, kCenter);
  out +=
      "<w:r><w:drawing><wp:inline xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\" "
      "distT=\"0\" distB=\"0\" distL=\"0\" distR=\"0\"><wp:extent ";
  out += ext;
  out += "/><wp:docPr id=\"" + id + "\" name=\"";
  out += "Picture " + id;
  out += "\" descr=\"";
  escape(out, alt);
  out +=
      "\"/><a:graphic xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\">"
      "<a:graphicData uri=\"http://schemas.openxmlformats.org/drawingml/2006/picture\">"
      "<pic:pic xmlns:pic=\"http://schemas.openxmlformats.org/drawingml/2006/picture\"><pic:nvPicPr><pic:cNvPr id=\"";
  out += id + "\" name=\"Picture " + id + "\" descr=\"";
  escape(out, alt);
  out += "\"/><pic:cNvPicPr/></pic:nvPicPr><pic:blipFill><a:blip r:embed=\"";
  out += rel;
  out += "\"/><a:stretch><a:fillRect/></a:stretch></pic:blipFill><pic:spPr><a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext ";
  out += ext;
  out += "/></a:xfrm><a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom></pic:spPr></pic:pic></a:graphicData>"
         "</a:graphic></wp:inline></w:drawing></w:r>";
  closeParagraph(out);
}

// Call this after the document's text is written, as `media` fills up during that.
std::string imageContentTypes(const Media &media) {
  // png is a default of every package (the emblem); jpeg only when a picture needs it
  const bool jpeg =
      std::any_of(media.images.begin(), media.images.end(), [](const Image &i) { return i.extension == "jpeg"; });
  return jpeg ? "<Default Extension=\"jpeg\" ContentType=\"image/jpeg\"/>" : "";
}

std::string imageRelationships(const Media &media) {
  std::string out;
  // Targets are relative to the word folder, so the five characters of "word/" are dropped,
  // leaving "media/image1.png".
  for (const Image &image : media.images)
    out += "<Relationship Id=\"" + image.rel +
           "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/image\" Target=\"" +
           imageEntry(image).substr(5) + "\"/>";
  return out;
}

// Drops the 8 characters of "rIdImage" to reach the number, so it depends on the id format embed
// writes: "rIdImage3" with "jpeg" gives "word/media/image3.jpeg".
std::string imageEntry(const Image &image) { return "word/media/image" + image.rel.substr(8) + "." + image.extension; }

} // namespace word
