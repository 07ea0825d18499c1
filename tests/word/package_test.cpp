// The .docx package: read back with zlib, entry by entry, as any ZIP reader would.
#include <gtest/gtest.h>
#include <zlib.h>

#include "app.h"
#include "assets.h"
#include "support.h"
#include "word/document.h"
#include "word/docx.h"
#include "word/package.h"
#include "word/zip.h"

using namespace wordtest;

namespace {

// Walks from the highest byte down, shifting as it goes: the bytes 50 4B 03 04 become 0x04034b50.
// The cast to unsigned char keeps bytes from 0x80 up from being sign-extended over the rest of the
// value, and at() throws on an offset beyond the data instead of reading past it. At most 4 bytes
// fit the result.
uint32_t le(const std::string &b, size_t at, int bytes) {
  uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(b.at(at + i));
  return v;
}

// The caller passes the uncompressed size from the directory, and the buffer is exactly that long,
// so a wrong size shows up as a failed expectation here.
std::string inflateRaw(std::string_view data, size_t size) {
  std::string out(size, '\0');
  z_stream z{};
  // Negative window bits select raw deflate, the form ZIP stores, with no zlib header or checksum
  // around it. With a positive value zlib would look for that header and reject the data.
  EXPECT_EQ(inflateInit2(&z, -MAX_WBITS), Z_OK);
  // The zlib field is not const by default. inflate reads its input without writing to it, so
  // dropping const does no harm.
  z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.data()));
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = reinterpret_cast<Bytef *>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  // All input and output space is supplied at once, so a single call has to reach the end of the
  // stream.
  EXPECT_EQ(inflate(&z, Z_FINISH), Z_STREAM_END);
  EXPECT_EQ(z.total_out, size);
  EXPECT_EQ(z.avail_in, 0u); // the entry holds exactly one deflate stream
  inflateEnd(&z);
  return out;
}

// Central directory values of one entry, with its data already inflated. The 16-bit header fields
// are widened to 32 bits to match what le returns.
struct Entry {
  std::string name, data;
  uint32_t method, time, date, flags;
};

// Reads every entry through the central directory and checks it against its local header.
std::vector<Entry> readZip(const std::string &zip) {
  std::vector<Entry> out;
  // 22 bytes is the length of an end record without a comment, so it must start exactly here.
  const size_t end = zip.size() - 22;
  EXPECT_EQ(le(zip, end, 4), 0x06054b50u) << "no end record (or a comment after it)";
  const uint32_t entries = le(zip, end + 10, 2), dirSize = le(zip, end + 12, 4), dirAt = le(zip, end + 16, 4);
  // The entry count for this disk must equal the total, as the archive is a single volume.
  EXPECT_EQ(le(zip, end + 8, 2), entries);
  // The directory runs right up to the end record, with no bytes between them.
  EXPECT_EQ(dirAt + dirSize, end);
  size_t at = dirAt;
  // Where the next local header has to begin. It starts at 0, so nothing may precede the first
  // entry.
  size_t expectedLocal = 0;
  for (uint32_t i = 0; i < entries; ++i) {
    EXPECT_EQ(le(zip, at, 4), 0x02014b50u);
    Entry e;
    e.flags = le(zip, at + 8, 2);
    e.method = le(zip, at + 10, 2);
    e.time = le(zip, at + 12, 2);
    e.date = le(zip, at + 14, 2);
    const uint32_t crc = le(zip, at + 16, 4), csize = le(zip, at + 20, 4), size = le(zip, at + 24, 4);
    const uint32_t nameLen = le(zip, at + 28, 2), extra = le(zip, at + 30, 2), comment = le(zip, at + 32, 2);
    const uint32_t local = le(zip, at + 42, 4);
    e.name = zip.substr(at + 46, nameLen);
    // A directory record is 46 fixed bytes followed by name, extra field and comment. Moving on
    // here, once the name is read, leaves at pointing to the next record while the checks below
    // use local.
    at += 46 + nameLen + extra + comment;

    EXPECT_EQ(local, expectedLocal) << e.name << ": entries are stored back to back";
    EXPECT_EQ(le(zip, local, 4), 0x04034b50u);
    EXPECT_EQ(le(zip, local + 6, 2), e.flags);
    EXPECT_EQ(le(zip, local + 8, 2), e.method);
    EXPECT_EQ(le(zip, local + 10, 2), e.time);
    EXPECT_EQ(le(zip, local + 12, 2), e.date);
    EXPECT_EQ(le(zip, local + 14, 4), crc);
    // Sizes and checksum must be present in the local header too, not left at zero for a data
    // descriptor after the data.
    EXPECT_EQ(le(zip, local + 18, 4), csize);
    EXPECT_EQ(le(zip, local + 22, 4), size);
    EXPECT_EQ(zip.substr(local + 30, le(zip, local + 26, 2)), e.name);
    // The lengths come from the local header because its extra field may differ in length from the
    // one in the directory. With no extra field, a 9-letter name at offset 0 puts the data at 30 +
    // 9 = 39.
    const size_t dataAt = local + 30 + le(zip, local + 26, 2) + le(zip, local + 28, 2);
    e.data = inflateRaw(std::string_view(zip).substr(dataAt, csize), size);
    // The checksum covers the uncompressed bytes, hence it is computed after inflating.
    EXPECT_EQ(crc32(0, reinterpret_cast<const Bytef *>(e.data.data()), static_cast<uInt>(e.data.size())), crc)
        << e.name;
    expectedLocal = dataAt + csize;
    out.push_back(std::move(e));
  }
  // The last entry must end where the directory begins. Together with the check on each local
  // offset, this leaves no gap anywhere in the archive.
  EXPECT_EQ(expectedLocal, dirAt);
  return out;
}

// One flag switches all six sections. The text already in bytes has to be replaced: if it stayed
// in front, the first entry would not start at offset 0 and readZip would report it.
std::string build(const Kit &kit, bool all = true) {
  std::string bytes = "stale";
  const Error err = buildDocx(kit, all, all, all, all, all, all, bytes);
  EXPECT_FALSE(err) << err.message();
  return bytes;
}

const std::string kDeclaration = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)";

} // namespace

TEST(Package, EightDeflatedEntriesInOrderWithoutDates) {
  const Kit kit = loadKit("sample.json");
  const auto entries = readZip(build(kit));
  const std::vector<std::string> names = {
      "[Content_Types].xml",         "_rels/.rels",       "docProps/core.xml", "word/_rels/document.xml.rels",
      "word/_rels/footer1.xml.rels", "word/document.xml", "word/footer1.xml",  "word/media/emblem.png"};
  // Fatal, because the loop and the checks after it index both lists.
  ASSERT_EQ(entries.size(), names.size());
  for (size_t i = 0; i < names.size(); ++i) {
    EXPECT_EQ(entries[i].name, names[i]);
    EXPECT_EQ(entries[i].method, 8u) << names[i]; // deflate, the PNG included
    // Zero time and date keep the clock out of the archive, which the comparison of two builds in
    // SameInputGivesTheSameBytes relies on.
    EXPECT_EQ(entries[i].time, 0u) << names[i];
    EXPECT_EQ(entries[i].date, 0u) << names[i];
    EXPECT_EQ(entries[i].flags, 0u) << names[i];
    // The first seven entries are XML, and the eighth is the PNG, whose bytes may well include a
    // line feed.
    if (i < 7) {
      EXPECT_TRUE(entries[i].data.starts_with(kDeclaration + "<")) << names[i];
      EXPECT_EQ(entries[i].data.find('\n'), std::string::npos) << names[i] << " has a line break";
    }
  }
  EXPECT_EQ(entries[5].data, word::documentXML(kit, true, true, true, true, true, true));
  EXPECT_EQ(entries[6].data, word::footerXML());
  EXPECT_EQ(entries[7].data, std::string(assets::emblemPng));
  // The hex escape ends by itself after 89, since P is not a hex digit.
  EXPECT_TRUE(entries[7].data.starts_with("\x89PNG"));
}

TEST(Package, ContentTypesAndRelationships) {
  // With all sections off the package still carries the same parts, so the entry indexes match the
  // list of names above.
  const auto entries = readZip(build(loadKit("plain.json"), false));
  EXPECT_EQ(
      entries[0].data,
      kDeclaration +
          R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
          R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)"
          R"(<Default Extension="xml" ContentType="application/xml"/>)"
          R"(<Default Extension="png" ContentType="image/png"/>)"
          R"(<Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/>)"
          R"(<Override PartName="/word/footer1.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.footer+xml"/>)"
          R"(<Override PartName="/docProps/core.xml" ContentType="application/vnd.openxmlformats-package.core-properties+xml"/>)"
          R"(</Types>)");
  const std::string rels = R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)";
  EXPECT_EQ(
      entries[1].data,
      kDeclaration + rels +
          R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="word/document.xml"/>)"
          R"(<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties" Target="docProps/core.xml"/>)"
          R"(</Relationships>)");
  // The target is relative to the folder of word/document.xml. The id must equal the one in the
  // section properties, or the footer reference would lead nowhere.
  EXPECT_EQ(
      entries[3].data,
      kDeclaration + rels +
          R"(<Relationship Id="rIdFooter" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/footer" Target="footer1.xml"/>)"
          R"(</Relationships>)");
  // Relationship ids are resolved per part, so the image used by the footer needs the footer's own
  // relationships entry. Listing it with the document's would not help.
  EXPECT_EQ(
      entries[4].data,
      kDeclaration + rels +
          R"(<Relationship Id="rIdEmblem" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/image" Target="media/emblem.png"/>)"
          R"(</Relationships>)");
  EXPECT_EQ(count(entries[5].data, R"(r:id="rIdFooter")"), 1u);
}

TEST(Package, CorePropertiesHoldTheEscapedTitleAndTheCreator) {
  Kit kit = loadKit("plain.json");
  kit.title = "Q&A <1>";
  // Entry 2 is docProps/core.xml. The expected title shows the ampersand and both angle brackets
  // escaped.
  EXPECT_EQ(
      readZip(build(kit))[2].data,
      kDeclaration +
          R"(<cp:coreProperties xmlns:cp="http://schemas.openxmlformats.org/package/2006/metadata/core-properties" )"
          R"(xmlns:dc="http://purl.org/dc/elements/1.1/"><dc:title>Q&amp;A &lt;1&gt;</dc:title>)"
          R"(<dc:creator>Riddlehall של Orvalim</dc:creator></cp:coreProperties>)");
}

TEST(Package, FooterWithEmblemAndCredit) {
  const std::string footer = word::footerXML();
  EXPECT_TRUE(footer.starts_with(
      kDeclaration + R"(<w:ftr xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main" )"
                     R"(xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships" )"
                     R"(xmlns:wp="http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing"><w:p><w:pPr>)"
                     R"(<w:pBdr><w:top w:val="single" w:sz="6" w:space="6" w:color="E5C66E"/></w:pBdr><w:bidi/>)"
                     R"(<w:spacing w:before="120" w:after="0"/><w:jc w:val="center"/></w:pPr><w:r><w:drawing>)"));
  EXPECT_TRUE(footer.ends_with("</w:p></w:ftr>"));
  // At 360000 units per centimetre this is about 0.72 cm. The size is written twice, for the space
  // reserved in the line and for the picture itself, and both must agree.
  EXPECT_EQ(count(footer, R"(<wp:extent cx="260000" cy="260000"/>)"), 1u);
  EXPECT_EQ(count(footer, R"(<a:ext cx="260000" cy="260000"/>)"), 1u);
  EXPECT_EQ(count(footer, R"(<a:blip r:embed="rIdEmblem"/>)"), 1u);
  EXPECT_EQ(count(footer, R"(<wp:docPr id="1" name="Orvalim"/>)"), 1u);
  EXPECT_EQ(count(footer, R"(<pic:cNvPr id="1" name="emblem.png"/>)"), 1u);
  // a right-to-left mark after the closing quote keeps the quotes around the name, as on the page
  EXPECT_EQ(textOf(footer), std::string("  חדר הבריחה נוצר בחינם בתוכנה של \"Orvalim\"\u200F · ") + kMakerAddress);
  // The quotes are escaped in the XML, while the mark and the dot stay as plain characters.
  EXPECT_EQ(count(footer, "של &#34;Orvalim&#34;\u200F · "), 1u);
  // Two text runs of 18 half-points, or 9 pt. The colour count below covers the same two runs.
  EXPECT_EQ(sizes(footer), (std::vector<int>{18, 18}));
  EXPECT_EQ(count(footer, "6B7280"), 2u);
}

TEST(Package, SameInputGivesTheSameBytes) {
  const Kit kit = loadKit("full.json");
  const std::string first = build(kit);
  EXPECT_EQ(build(kit), first);
  std::string guideOnly;
  // Reusing the kit with the guide alone shows that the flags reach the package: the bytes differ
  // and there are fewer of them.
  EXPECT_FALSE(buildDocx(kit, true, false, false, false, false, false, guideOnly));
  EXPECT_NE(guideOnly, first);
  EXPECT_LT(guideOnly.size(), first.size());
}

TEST(ZipWriter, RefusesEntriesAfterClosing) {
  std::string zip;
  word::ZipWriter writer(zip);
  // An Error counts as true when something failed, so EXPECT_FALSE means success. An empty entry
  // still has to hold a complete deflate stream, which readZip checks later.
  EXPECT_FALSE(writer.add("empty.txt", ""));
  EXPECT_FALSE(writer.add("a/b.txt", "hello hello hello"));
  EXPECT_FALSE(writer.close());
  // Taken after closing, so that the refused calls can be shown to add no bytes.
  const size_t size = zip.size();
  EXPECT_TRUE(writer.add("late.txt", "x"));
  // A second close is refused too, otherwise another directory could end up behind the first.
  EXPECT_TRUE(writer.close());
  EXPECT_EQ(zip.size(), size);
  // The archive must still read back whole after the refused calls, with the late entry absent.
  const auto entries = readZip(zip);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].data, "");
  EXPECT_EQ(entries[1].data, "hello hello hello");
}
