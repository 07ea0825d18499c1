// Pictures in the Word kit: a station's own picture read from the store, and the figures the page
// drew for puzzles, key cards and locks that Word cannot write, each an image part shown inline.
#include <gtest/gtest.h>

#include <map>

#include "json_util.h"
#include "pdf_devtools.h"
#include "support.h"
#include "word/document.h"
#include "word/docx.h"
#include "word/media.h"

using namespace wordtest;

namespace {

// A missing file yields an empty string and no failure here, unlike loadKit. Binary mode keeps the
// image bytes unchanged on platforms that translate line ends.
std::string fixtureBytes(const std::string &name) {
  std::ifstream in(std::string(RIDDLEHALL_SOURCE_DIR) + "/tests/word/fixtures/" + name, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Packs three bytes into 24 bits and writes them as four 6-bit letters, with '=' for letters that
// have no input. The single byte 'M' (0x4D) gives v = 0x4D0000, so the indices are 19 and 16 and
// the result is "TQ==". Empty input gives an empty string.
std::string base64(std::string_view data) {
  static const char *abc = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (size_t i = 0; i < data.size(); i += 3) {
    uint32_t v = static_cast<unsigned char>(data[i]) << 16;
    // The cast matters where char is signed: a byte of 0x80 or more would otherwise be
    // sign-extended and overwrite the bits of the byte before it.
    if (i + 1 < data.size()) v |= static_cast<unsigned char>(data[i + 1]) << 8;
    if (i + 2 < data.size()) v |= static_cast<unsigned char>(data[i + 2]);
    out += abc[v >> 18 & 63];
    out += abc[v >> 12 & 63];
    out += i + 1 < data.size() ? abc[v >> 6 & 63] : '=';
    out += i + 2 < data.size() ? abc[v & 63] : '=';
  }
  return out;
}

const std::string kJpeg = fixtureBytes("picture.jpg"); // 320 x 200
const std::string kPng = fixtureBytes("figure.png");   // 240 x 160
// This form passes valid(): 64 lower-case characters. ValidRefusesBadPictureReferences covers ids
// that are one short or hold a capital.
const std::string kPictureId(64, 'a');

// Builds a figure as the kit JSON carries it, a PNG data URL and its printed width and height in
// millimetres. Nothing is checked here, so tests can also pass sizes or bytes that valid() must
// refuse.
json figure(double w, double h, const std::string &png = kPng) {
  return {{"png", "data:image/png;base64," + base64(png)}, {"mm", {w, h}}};
}

// EXPECT rather than ASSERT, because ASSERT returns without a value and so cannot stand in a
// function that returns one. After a failure the test goes on with whatever was parsed.
json sampleKit() {
  json kit;
  EXPECT_FALSE(parseJson(fixtureBytes("sample.json"), kit));
  return kit;
}

// Only decodes; valid() is left to the caller, so a kit with a bad figure gets through here and
// its refusal can be tested separately.
Kit decoded(const json &value) {
  Kit kit;
  EXPECT_FALSE(decodeKitValue(value, kit));
  return kit;
}

// A store holding the one fixture picture under kPictureId.
word::PictureReader store(int *reads = nullptr) {
  // The counter is held by pointer and must outlive the reader. It goes up before the id is
  // compared, so a lookup that finds nothing counts too.
  return [reads](std::string_view id, std::string &bytes, std::string &type) {
    if (reads) ++*reads;
    if (id != kPictureId) return false;
    bytes = kJpeg, type = "image/jpeg";
    return true;
  };
}

// Turns on the six sections; two, answers and team keep their defaults.
PrintOptions all() {
  PrintOptions o;
  o.guide = o.pages = o.keys = o.hints = o.labels = o.diploma = true;
  return o;
}

// The document refers to images that are collected in media while it is written, so the two are
// kept together.
struct Built {
  std::string xml;
  word::Media media;
};

// The reader has to be in place before documentXML runs, since pictures are fetched and
// media.images filled during that call. An empty reader stands for having no store.
Built build(const Kit &kit, const PrintOptions &o = all(), word::PictureReader reader = store()) {
  Built b;
  b.media.read = std::move(reader);
  b.xml = word::documentXML(kit, o, b.media);
  return b;
}

// The extents (cx, cy) of the inline pictures of a document, in order.
std::vector<std::pair<int64_t, int64_t>> extents(const std::string &xml) {
  // The raw string needs its own delimiter, as the pattern itself contains )" and would end a
  // plain R"( literal early.
  static const std::regex re(R"re(<wp:extent cx="([0-9]+)" cy="([0-9]+)"/>)re");
  std::vector<std::pair<int64_t, int64_t>> out;
  for (auto it = std::sregex_iterator(xml.begin(), xml.end(), re); it != std::sregex_iterator(); ++it)
    out.emplace_back(std::stoll((*it)[1]), std::stoll((*it)[2]));
  return out;
}

// The texts are unescaped so that they can be compared with titles and type names taken straight
// from the kit.
std::vector<std::string> descriptions(const std::string &xml) {
  static const std::regex re(R"re(<wp:docPr id="[0-9]+" name="[^"]*" descr="([^"]*)"/>)re");
  std::vector<std::string> out;
  for (auto it = std::sregex_iterator(xml.begin(), xml.end(), re); it != std::sregex_iterator(); ++it)
    out.push_back(unescape((*it)[1]));
  return out;
}

// Word measures in twentieths of a point, each 635 EMU: 9906 * 635 = 6290310 EMU, about 174.7 mm.
constexpr int64_t kTextWidthEmu = 9906 * 635;

} // namespace

TEST(WordPictures, AStationPictureIsEmbeddedOnceAndShownOnItsPageWithinTheTextWidth) {
  json k = sampleKit();
  k["stations"][0]["picture"] = {{"id", kPictureId}, {"w", 320}, {"h", 200}};
  k["stations"][2]["picture"] = {{"id", kPictureId}, {"w", 320}, {"h", 200}};
  const Kit kit = decoded(k);
  ASSERT_FALSE(valid(kit));
  const Built b = build(kit);
  ASSERT_EQ(b.media.images.size(), 1u); // one part for the two stations
  EXPECT_EQ(b.media.images[0].extension, "jpeg");
  EXPECT_EQ(b.media.images[0].bytes, kJpeg);
  const auto sizes = extents(b.xml);
  ASSERT_EQ(sizes.size(), 2u);
  for (const auto &[cx, cy] : sizes) {
    EXPECT_LE(cx, kTextWidthEmu);
    // A height limit of 80 mm with 1 mm to spare for rounding. At 320:200 this also holds the
    // width to about 130 mm, so height is the tighter of the two limits.
    EXPECT_LE(cy, 80 * word::kEmuPerMm + word::kEmuPerMm);
    EXPECT_NEAR(static_cast<double>(cx) / cy, 320.0 / 200.0, 0.01); // its proportions kept
  }
  EXPECT_EQ(descriptions(b.xml), (std::vector<std::string>{kit.stations[0].title, kit.stations[2].title}));
  // on station 1's page, after its clue and before its answer line
  const std::string page1 = b.xml.substr(b.xml.find(kit.stations[0].clue));
  // page1 starts at the clue, so a drawing found in it comes after the clue. With no drawing, find
  // gives npos, the largest value, and the check fails.
  EXPECT_LT(page1.find("<w:drawing>"), page1.find("התשובה:"));

  // the package: its part, its relationship and the jpeg type
  std::string docx;
  ASSERT_FALSE(buildDocx(kit, all(), store(), docx));
  // A docx is a ZIP package, which keeps entry names uncompressed, so a part's name can be found
  // in the raw bytes.
  EXPECT_NE(docx.find("word/media/image1.jpeg"), std::string::npos);
}

TEST(WordPictures, APictureTheStoreLacksOrNoStoreLeavesTheDocumentAsWithoutIt) {
  const Kit without = decoded(sampleKit());
  json k = sampleKit();
  // A well-formed id that valid() accepts but store() does not know, so the gap shows only when
  // the picture is read.
  k["stations"][1]["picture"] = {{"id", std::string(64, 'b')}, {"w", 10}, {"h", 10}};
  const Kit missing = decoded(k);
  ASSERT_FALSE(valid(missing));
  const std::string expected = word::documentXML(without, all());
  int reads = 0;
  const Built b = build(missing, all(), store(&reads));
  // Proves that the picture was really asked for; without this, the equal XML could come from a
  // builder that ignores pictures.
  EXPECT_GT(reads, 0);
  EXPECT_EQ(b.xml, expected);
  EXPECT_TRUE(b.media.images.empty());
  EXPECT_EQ(build(missing, all(), word::PictureReader()).xml, expected);
  // a store that answers with bytes that are no picture
  const auto junk = [](std::string_view, std::string &bytes, std::string &type) {
    bytes = "not a picture", type = "image/jpeg";
    return true;
  };
  // The reader reports success and a JPEG type, so the builder has to judge the bytes themselves
  // before it places an image.
  EXPECT_EQ(build(missing, all(), junk).xml, expected);

  std::string a, b2;
  ASSERT_FALSE(buildDocx(without, all(), a));
  ASSERT_FALSE(buildDocx(missing, all(), store(), b2));
  // Whole packages are compared, so a leftover image part or relationship would show. It also
  // requires that building the same content twice gives the same bytes.
  EXPECT_EQ(a, b2);
}

TEST(WordPictures, FiguresStandWhereTheirPuzzleKeyCardAndLockGo) {
  json k = sampleKit();
  // station 2 is a cipher: its figure replaces the cipher's text
  ASSERT_EQ(k["stations"][1]["show"]["kind"], "cipher");
  // The text stays in the kit beside the figure, so its absence from the document shows that the
  // figure took its place.
  const std::string cipher = k["stations"][1]["show"]["text"];
  k["stations"][1]["show"]["figure"] = figure(120, 80);
  k["stations"][3]["show"] = {{"kind", "drawn"}, {"figure", figure(60, 40)}};
  k["stations"][4]["lock"] = {{"kind", "number"}, {"size", 3}, {"figure", figure(90, 30)}};
  k["keys"]["drawn"] = true;
  k["keyFigures"] = {{"drawn", figure(150, 100)}};
  const Kit kit = decoded(k);
  ASSERT_FALSE(valid(kit)) << valid(kit).message();
  const Built b = build(kit);
  EXPECT_EQ(b.media.images.size(), 1u); // the same drawing four times is one part
  EXPECT_EQ(b.xml.find(cipher), std::string::npos);
  const auto sizes = extents(b.xml);
  ASSERT_EQ(sizes.size(), 4u);
  const int64_t mm = word::kEmuPerMm;
  // Compares in EMU and allows 1 mm either way for rounding.
  const auto near = [&](std::pair<int64_t, int64_t> got, double w, double h) {
    EXPECT_NEAR(got.first, w * mm, mm) << w;
    EXPECT_NEAR(got.second, h * mm, mm) << h;
  };
  near(sizes[0], 120, 80); // at their printed sizes, in page order
  near(sizes[1], 60, 40);
  // 90 x 30 mm has a ratio of 3 while the bitmap is 240 x 160, a ratio of 1.5, so the printed size
  // must come from "mm" and not from the pixels.
  near(sizes[2], 90, 30);
  near(sizes[3], 150, 100);
  // the lock's figure under the lock's line, in place of the digit boxes; the key under its name
  const std::string lockLine = "הקוד למנעול הספרות:";
  const size_t line = b.xml.find(lockLine);
  ASSERT_NE(line, std::string::npos);
  // Both searches start at the lock's line, so the drawing must come before the next page break
  // and thus on the same page.
  EXPECT_LT(b.xml.find("<w:drawing>", line), b.xml.find("<w:br w:type=\"page\"/>", line));
  const std::string keys = b.xml.substr(b.xml.find("כרטיסי מפתח"));
  EXPECT_LT(keys.find("drawn"), keys.find("<w:drawing>"));
  // A puzzle's figure is described by the station's type name, whereas a station's own picture is
  // described by its title.
  EXPECT_EQ(descriptions(b.xml)[0], kit.stations[1].typeName);

  // without a figure the same kit writes its puzzle as text, as before
  k["stations"][1]["show"].erase("figure");
  EXPECT_NE(build(decoded(k)).xml.find(cipher), std::string::npos);
}

TEST(WordPictures, ALargeFigureShrinksToWhatItsPageLeaves) {
  json k = sampleKit();
  // The long clue uses up room, and the 170 x 250 mm figure is within what valid() allows yet
  // nearly fills a page, so with the picture added something has to shrink.
  k["stations"][0]["clue"] = std::string(500, 'x');
  k["stations"][0]["show"] = {{"kind", "drawn"}, {"figure", figure(170, 250)}};
  k["stations"][0]["picture"] = {{"id", kPictureId}, {"w", 320}, {"h", 200}};
  const Kit kit = decoded(k);
  ASSERT_FALSE(valid(kit));
  PrintOptions o;
  o.pages = true;
  for (const bool two : {false, true}) {
    o.two = two;
    const auto sizes = extents(build(kit, o).xml);
    ASSERT_EQ(sizes.size(), 2u);
    // The height in EMU that one station may use: 14638 * 635 is about 258 mm on a full page, and
    // 7000 * 635 about 123 mm with two set. Three quarters of these, about 194 and 93 mm, bound
    // picture and figure together.
    const int64_t page = two ? 7000 * 635 : (16838 - 2200) * 635;
    EXPECT_LT(sizes[0].second + sizes[1].second, page * 3 / 4) << two; // with the clue and the rest
    // The picture comes first in the document, so sizes[0] is its extent. Its least height is
    // about 25 mm on a full page and 16 mm with two set.
    EXPECT_GE(sizes[0].second, (two ? 900 : 1400) * 635) << two;       // the picture stays visible
    EXPECT_NEAR(static_cast<double>(sizes[1].first) / sizes[1].second, 170.0 / 250.0, 0.01);
  }
}

TEST(WordPictures, TeamsGetTheirOwnDrawnPuzzle) {
  json k;
  ASSERT_FALSE(parseJson(fixtureBytes("teams.json"), k));
  std::string other = kPng;
  // A PNG ends in a 12-byte IEND chunk and has its dimensions near the front. Flipping a bit 20
  // bytes from the end touches neither, so the size can still be read while the bytes differ.
  other[other.size() - 20] ^= 1; // another drawing: other bytes
  for (size_t t = 0; t < k["teams"].size(); ++t)
    k["teams"][t]["shows"][0] = {{"kind", "drawn"}, {"figure", figure(50, 50, t == 0 ? kPng : other)}};
  const Kit kit = decoded(k);
  ASSERT_FALSE(valid(kit)) << valid(kit).message();
  PrintOptions o;
  o.pages = true;
  const Built b = build(kit, o);
  // The first team has one drawing and the others share the second, so the parts follow distinct
  // bytes while each team still shows its own inline picture.
  EXPECT_EQ(b.media.images.size(), 2u);
  EXPECT_EQ(extents(b.xml).size(), k["teams"].size());
}

TEST(WordPictures, TeamsSharingTheStationsDrawingTakeItsFigure) {
  json k;
  ASSERT_FALSE(parseJson(fixtureBytes("teams.json"), k));
  // the editor paints a drawing every team shares once, on the station's own show
  k["stations"][0]["show"] = {{"kind", "drawn"}, {"figure", figure(50, 50, kPng)}};
  for (size_t t = 0; t < k["teams"].size(); ++t) k["teams"][t]["shows"][0] = {{"kind", "drawn"}};
  // a team show of another kind is not given the station's picture
  json mixed = k;
  mixed["teams"][1]["shows"][0] = {{"kind", "cipher"}, {"text", "אבג"}};
  PrintOptions o;
  o.pages = true;
  const Kit kit = decoded(k);
  ASSERT_FALSE(valid(kit)) << valid(kit).message();
  const Built b = build(kit, o);
  EXPECT_EQ(b.media.images.size(), 1u);
  EXPECT_EQ(extents(b.xml).size(), k["teams"].size());
  const Kit other = decoded(mixed);
  ASSERT_FALSE(valid(other)) << valid(other).message();
  // The cipher team writes its text and takes no figure, which leaves one drawing fewer than there
  // are teams.
  EXPECT_EQ(extents(build(other, o).xml).size(), k["teams"].size() - 1);
}

TEST(KitFigures, ValidRefusesFiguresThatAreNoPngOrDoNotFitThePage) {
  std::string bigPixels = kPng;
  // A PNG's width is a big-endian number at bytes 16 to 19, after the 8-byte signature and the
  // IHDR chunk's length and type. 0x1388 is 5000.
  bigPixels[16] = 0, bigPixels[17] = 0, bigPixels[18] = 0x13, bigPixels[19] = 0x88; // 5000 wide
  const struct {
    const char *what;
    json figure;
  } cases[] = {
      {"a JPEG data URL", {{"png", "data:image/jpeg;base64," + base64(kJpeg)}, {"mm", {50, 50}}}},
      {"JPEG bytes called PNG", {{"png", "data:image/png;base64," + base64(kJpeg)}, {"mm", {50, 50}}}},
      {"not base64", {{"png", "data:image/png;base64,%%%%"}, {"mm", {50, 50}}}},
      {"a link", {{"png", "https://example.com/a.png"}, {"mm", {50, 50}}}},
      {"no size", {{"png", "data:image/png;base64," + base64(kPng)}}},
      {"one number", {{"png", "data:image/png;base64," + base64(kPng)}, {"mm", {50}}}},
      {"zero wide", figure(0, 50)},
      {"negative", figure(50, -1)},
      {"wider than the page", figure(176, 50)},
      {"taller than the page", figure(50, 259)},
      {"5000 pixels wide", figure(50, 50, bigPixels)},
      {"over 2 MiB", figure(50, 50, kPng + std::string(2 * 1048576, '\0'))},
  };
  // Each bad figure is tried as a puzzle, a lock and a key card, since each place has its own
  // message. Stations are counted from 1 there, so index 3 is reported as station 4.
  for (const auto &c : cases) {
    json k = sampleKit();
    k["stations"][3]["show"]["figure"] = c.figure;
    EXPECT_EQ(valid(decoded(k)).message(), "החדר לא תקין: הציור של תחנה 4 לא תקין") << c.what;
    json l = sampleKit();
    l["stations"][0]["lock"] = {{"kind", "number"}, {"size", 2}, {"figure", c.figure}};
    EXPECT_EQ(valid(decoded(l)).message(), "החדר לא תקין: ציור המנעול של תחנה 1 לא תקין") << c.what;
    json f = sampleKit();
    f["keyFigures"] = {{"drawn", c.figure}};
    EXPECT_EQ(valid(decoded(f)).message(), "החדר לא תקין: ציור של כרטיס מפתח לא תקין") << c.what;
  }
  json edge = sampleKit();
  // The limits are inclusive: 175 x 258 mm passes, while the cases above fail at 176 wide and at
  // 259 high.
  edge["stations"][3]["show"]["figure"] = figure(175, 258); // the whole text area
  EXPECT_FALSE(valid(decoded(edge)));
}

TEST(KitFigures, ValidRefusesBadPictureReferences) {
  // Each reference breaks a rule: a capital letter, 63 characters, a path, a negative width, and a
  // height of 20001. The id's form matters because a reader may build a file name from it, as
  // kit2docx does.
  for (const json &bad : {json{{"id", "A" + std::string(63, 'a')}, {"w", 1}, {"h", 1}},
                          json{{"id", std::string(63, 'a')}}, json{{"id", "../../etc/passwd"}},
                          json{{"id", kPictureId}, {"w", -1}}, json{{"id", kPictureId}, {"h", 20001}}}) {
    json k = sampleKit();
    k["stations"][1]["picture"] = bad;
    EXPECT_EQ(valid(decoded(k)).message(), "החדר לא תקין: התמונה של תחנה 2 לא תקינה") << bad.dump();
  }
}

TEST(WordMedia, ImageSizesOfPngAndJpeg) {
  int64_t w = 0, h = 0;
  ASSERT_TRUE(word::imageSize(kJpeg, w, h));
  EXPECT_EQ(w, 320);
  EXPECT_EQ(h, 200);
  ASSERT_TRUE(word::imageSize(kPng, w, h));
  EXPECT_EQ(w, 240);
  EXPECT_EQ(h, 160);
  // The cut PNG keeps its signature and width but stops at byte 20, just where the height begins,
  // so a reader must check the length before using either number.
  for (const std::string &bad : {std::string(), std::string("GIF89a"), kJpeg.substr(0, 40), kPng.substr(0, 20)})
    EXPECT_FALSE(word::imageSize(bad, w, h));
}

TEST(WordPictures, DrawnKeyCardsInThePrintedOrder) {
  json k = sampleKit();
  // Eight zero bytes after the PNG make the second drawing differ in bytes while its size stays
  // readable.
  json first = figure(100, 30), second = figure(100, 30, kPng + std::string(8, '\0')); // two drawings
  // The order runs against the names, so cards sorted by name would put aaa first and fail.
  first["order"] = 1, second["order"] = 0;
  k["keyFigures"] = {{"aaa", first}, {"zzz", second}};
  PrintOptions o;
  o.keys = true;
  const std::string xml = build(decoded(k), o).xml;
  EXPECT_LT(xml.find(">zzz<"), xml.find(">aaa<"));
  EXPECT_LT(xml.find("גימטריה"), xml.find(">zzz<")); // after the written ones
  // each name kept on the page of its picture
  const size_t name = xml.rfind("<w:p>", xml.find(">zzz<"));
  // The 25 characters are the paragraph's opening with keepNext, which makes Word hold a paragraph
  // on the same page as the one after it.
  EXPECT_EQ(xml.compare(name, 25, "<w:p><w:pPr><w:keepNext/>"), 0);
}

TEST(WordPictures, AJigsawShowsItsPictureInItsPiecesAlone) {
  // as on the printed page and on screen: the station's own picture is not set beside its pieces
  json k = sampleKit();
  k["stations"][0]["picture"] = {{"id", kPictureId}, {"w", 320}, {"h", 200}};
  k["stations"][0]["show"] = {{"kind", "jigsaw"}, {"figure", figure(150, 94)}};
  // Station 2 has the same picture without a jigsaw, which shows that the picture is left out for
  // the jigsaw alone and not because it could not be read.
  k["stations"][1]["picture"] = {{"id", kPictureId}, {"w", 320}, {"h", 200}};
  const Kit kit = decoded(k);
  ASSERT_FALSE(valid(kit));
  PrintOptions o;
  o.pages = true;
  const Built b = build(kit, o);
  ASSERT_EQ(b.media.images.size(), 2u); // the pieces' figure, and station 2's picture
  EXPECT_EQ(descriptions(b.xml), (std::vector<std::string>{kit.stations[0].typeName, kit.stations[1].title}));
}
