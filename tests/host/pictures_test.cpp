// The picture store: what counts as a picture, its id, writing each once, and its two routes.
#include <gtest/gtest.h>

#include "pictures.h"
#include "support.h"

using namespace hosttest;

namespace {

// Takes two digits at a time, so "8950" gives the bytes 0x89 and 0x50; an odd last digit would be
// dropped. std::stoi throws on a pair that does not begin with a hex digit, and since the
// constants below are built before main, a bad digit there would end the program before a test
// runs.
std::string unhex(std::string_view hex) {
  std::string out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2)
    out += static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16));
  return out;
}

// Tiny real images, 3 x 2 pixels each, as ImageMagick writes them.
const std::string kPng = unhex(
    "89504e470d0a1a0a0000000d4948445200000003000000020803000000aaaa962800000003504c5445c03030cf4aadc50000000b49444154"
    "08d76360800000000800012f20dd310000000049454e44ae426082");
const std::string kJpeg = unhex(
    "ffd8ffe000104a46494600010100000100010000ffdb00430006040506050406060506070706080a100a0a09090a140e0f0c101714181817"
    "1416161a1d251f1a1b231c1616202c20232627292a29191f2d302d283025282928ffdb0043010707070a080a130a0a13281a161a28282828"
    "28282828282828282828282828282828282828282828282828282828282828282828282828282828282828282828ffc00011080002000303"
    "012200021101031101ffc4001500010100000000000000000000000000000007ffc40014100100000000000000000000000000000000ffc4"
    "001501010100000000000000000000000000000407ffc40014110100000000000000000000000000000000ffda000c03010002110311003f"
    "009500a902ffd9");
const std::string kWebpLossless = unhex("524946461e000000574542505650384c110000002f024000000750e0c214a6ff8188e87f0000");
const std::string kWebpLossy =
    unhex("5249464634000000574542505650382028000000b001009d012a0300020002c04c25a00274ba0005d4"
          "0000da6ff71d81baf16fff20c7929e86b35c00");

// The token goes into the query as "k" and the third argument stays empty, so a test can spoil the
// query token alone. The id is joined to the path as given, which lets malformed ids reach the
// route unchanged.
Request pictureGet(const App &app, const std::string &id) {
  Request req = request("GET", "/api/pictures/" + id, "");
  req.query["k"] = app.token;
  return req;
}

} // namespace

// The lengths exercise the padding. 56 bytes plus the 0x80 byte and the 8-byte length make 65, one
// more than a 64-byte block, so a second block is needed; 1000000 is exactly 15625 blocks, so its
// padding fills a block of its own.
TEST(Pictures, Sha256MatchesTheStandardVectors) {
  const struct {
    std::string data, hex;
  } cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (const auto &c : cases) EXPECT_EQ(pictures::sha256Hex(c.data), c.hex) << c.data.size() << " bytes";
}

TEST(Pictures, KnowsAPictureByItsBytes) {
  std::string zeroWide = kJpeg; // the frame header's width set to 0
  // From the marker: 2 bytes of marker, 2 of length, 1 of precision, 2 of height, then the width
  // at +7 and +8. Here these hold 00 03, and zeroing both leaves the height of 2 as it was.
  const size_t sof = zeroWide.find("\xff\xc0");
  zeroWide[sof + 7] = 0;
  zeroWide[sof + 8] = 0;
  std::string hugePng = kPng; // 100000 pixels wide
  // The width follows the 8-byte signature and the header chunk's 4-byte length and 4-byte type,
  // hence offset 16. It is big-endian: 0x000186a0 is 100000. The explicit length of 4 is needed
  // because the first byte is zero and would otherwise end the string at once.
  hugePng.replace(16, 4, std::string("\x00\x01\x86\xa0", 4));
  // The RIFF size field says 0x34, that is 52 bytes after the first 8, so the whole file is 60
  // bytes; the cut leaves 56.
  std::string cutWebp = kWebpLossy.substr(0, kWebpLossy.size() - 4); // the RIFF size says more than there is
  const struct {
    const char *what;
    std::string bytes, type;
  } cases[] = {
      {"png", kPng, "image/png"},
      {"jpeg", kJpeg, "image/jpeg"},
      {"lossless webp", kWebpLossless, "image/webp"},
      {"lossy webp", kWebpLossy, "image/webp"},
      {"png with bytes after it", kPng + "trailing", "image/png"},
      {"empty", "", ""},
      {"text", "שלום, זה לא תמונה\n", ""},
      {"gif", "GIF89a\x03\x00\x02\x00\x80\x00\x00", ""},
      {"png signature alone", kPng.substr(0, 8), ""},
      {"jpeg cut before its frame", kJpeg.substr(0, 40), ""},
      {"jpeg of no width", zeroWide, ""},
      {"png too wide", hugePng, ""},
      {"webp cut short", cutWebp, ""},
      {"svg", "<svg xmlns=\"http://www.w3.org/2000/svg\"/>", ""},
  };
  // An empty type stands for "not a picture". That bytes after a PNG are accepted matters to the
  // size test further down, which pads a PNG with zeros.
  for (const auto &c : cases) EXPECT_EQ(pictures::typeOf(c.bytes), c.type) << c.what;
}

TEST(Pictures, StoresEachOnceUnderItsHash) {
  Home home;
  auto app = makeApp(false);
  const struct {
    // The extension is listed apart from the type because it cannot be derived from it: image/jpeg
    // is stored as .jpg.
    std::string bytes, type, file;
  } cases[] = {{kJpeg, "image/jpeg", ".jpg"}, {kPng, "image/png", ".png"}, {kWebpLossy, "image/webp", ".webp"}};
  for (const auto &c : cases) {
    const Response res = post(*app, "/api/pictures", c.bytes);
    ASSERT_EQ(res.status, 200) << res.body;
    const json v = parsed(res);
    const std::string id = pictures::sha256Hex(c.bytes);
    // Compared as raw text, which also pins the key order, the lack of spaces and the closing
    // newline.
    EXPECT_EQ(res.body,
              "{\"bytes\":" + std::to_string(c.bytes.size()) + ",\"id\":\"" + id + "\",\"type\":\"" + c.type + "\"}\n");
    const fs::path file = home.root() / "data" / "Riddlehall" / "pictures" / (id + c.file);
    EXPECT_EQ(readFile(file), c.bytes);

    // The address carries the id without an extension, so the content type has to come from the
    // store.
    const Response got = dispatch(*app, pictureGet(*app, id));
    EXPECT_EQ(got.status, 200);
    EXPECT_EQ(got.contentType, c.type);
    EXPECT_EQ(got.body, c.bytes);
    // 31536000 seconds is 365 days. Such long caching suits an address made from the hash of its
    // content, since other bytes would have another id.
    EXPECT_NE(header(got, "Cache-Control").find("max-age=31536000"), std::string::npos);

    pictures::Picture read;
    // An Error is true when something failed, so ASSERT_FALSE here means the read succeeded.
    ASSERT_FALSE(pictures::read(id, read));
    EXPECT_EQ(read.bytes, c.bytes);
    EXPECT_EQ(read.type, c.type);
  }
  // The same bytes again give the same id, and the stored file is not written again: a file that
  // somehow differs from its name stays as it is.
  const std::string id = pictures::sha256Hex(kPng);
  const fs::path file = home.root() / "data" / "Riddlehall" / "pictures" / (id + ".png");
  // Different content makes a second write visible: rewriting the same bytes would leave nothing
  // to notice.
  writeFile(file, "kept");
  const Response again = post(*app, "/api/pictures", kPng);
  EXPECT_EQ(parsed(again)["id"], id);
  EXPECT_EQ(readFile(file), "kept");
  // nothing else lies about in the store: no half-written copies
  size_t files = 0;
  for (const auto &e : fs::directory_iterator(file.parent_path())) files += e.is_regular_file();
  // One file for each of the three types; the PNG posted twice adds none.
  EXPECT_EQ(files, 3u);
}

TEST(Pictures, RefusesWhatIsNotAPictureOrTooBig) {
  Home home;
  auto app = makeApp(false);
  std::string big = kPng;
  // Still a PNG at its start, so its size is the only reason to refuse it.
  big.resize(pictures::kMaxBytes + 1, '\0');
  std::string justFits = kPng;
  // Exactly kMaxBytes must pass: the limit is inclusive.
  justFits.resize(pictures::kMaxBytes, '\0');
  expectError(
      post(*app, "/api/pictures", "just some text"), 400,
      "הקובץ הזה הוא לא תמונה. אפשר לבחור תמונה מסוג JPEG,‏ PNG או WebP.");
  expectError(
      post(*app, "/api/pictures", ""), 400,
      "הקובץ הזה הוא לא תמונה. אפשר לבחור תמונה מסוג JPEG,‏ PNG או WebP.");
  expectError(post(*app, "/api/pictures", big), 400, "התמונה גדולה מדי: אפשר לשמור תמונה של עד 2 מגה-בייט.");
  // Has to come before the upload that succeeds, which creates this folder. It shows that refused
  // uploads leave nothing behind, not even an empty store.
  EXPECT_FALSE(fs::exists(home.root() / "data" / "Riddlehall" / "pictures"));
  EXPECT_EQ(post(*app, "/api/pictures", justFits).status, 200);
  // the guard stands before the store
  expectError(dispatch(*app, request("POST", "/api/pictures", "", kPng)), 403, "forbidden");
}

TEST(Pictures, ServesOnlyGoodIdsWithTheToken) {
  Home home;
  auto app = makeApp(false);
  // One picture is stored first, so the near misses below fail for their own form and not because
  // the store is empty.
  ASSERT_EQ(post(*app, "/api/pictures", kPng).status, 200);
  const std::string id = pictures::sha256Hex(kPng);
  std::string upper = id;
  for (char &c : upper) c = static_cast<char>(std::toupper(c));
  const std::string unknown = pictures::sha256Hex("not stored");
  // Each request has a good token, so only the id is at fault. Wrong case, 63 or 65 digits, an
  // added extension, a path climbing out of the store and a well-formed id that was never stored
  // all get the same 404.
  for (const std::string &bad :
       {upper, id.substr(1), id + "0", id + ".png", std::string("../../config/Riddlehall/settings.json"),
        std::string(""), unknown, id + "/x"})
    expectError(dispatch(*app, pictureGet(*app, bad)), 404, "404 page not found");

  // the token in the header does as well as in the query; none, or a wrong one, is refused first
  Request header = request("GET", "/api/pictures/" + id, app->token);
  EXPECT_EQ(dispatch(*app, header).status, 200);
  Request wrong = pictureGet(*app, id);
  // Flipping the lowest bit of the last character gives a wrong token of the same length.
  wrong.query["k"].back() ^= 1;
  expectError(dispatch(*app, wrong), 403, "forbidden");
  expectError(dispatch(*app, request("GET", "/api/pictures/" + id, "")), 403, "forbidden");
  Request put = pictureGet(*app, id);
  // Token and id are both good, which leaves the method as the one thing to refuse.
  put.method = "PUT";
  expectError(dispatch(*app, put), 405, "method");
  // a page of another site never reaches it
  Request elsewhere = pictureGet(*app, id);
  // The token stays valid, so it is the host alone that gets this request refused.
  elsewhere.host = "evil.example:47823";
  expectError(dispatch(*app, elsewhere), 403, "forbidden");
}

TEST(Pictures, TravelAsDataAddresses) {
  Home home;
  auto app = makeApp(false);
  ASSERT_EQ(post(*app, "/api/pictures", kJpeg).status, 200);
  const std::string id = pictures::sha256Hex(kJpeg);
  const std::string missing = pictures::sha256Hex("gone");
  // Four stations: a stored id, a malformed one, none at all, and the first id again. Only one id
  // may come out, so malformed ids are skipped and repeats merged.
  const json room = {{"stations",
                      {{{"picture", {{"id", id}, {"w", 3}, {"h", 2}}}},
                       {{"picture", {{"id", "not-an-id"}}}},
                       {{"title", "בלי תמונה"}},
                       {{"picture", {{"id", id}}}}}}};
  EXPECT_EQ(pictures::idsOf(room), std::vector<std::string>{id});

  std::string text;
  ASSERT_FALSE(pictures::inlined({id}, text));
  json map;
  ASSERT_FALSE(parseJson(text, map));
  pictures::Picture back;
  // The full round trip: the store's bytes become an address inside a JSON object keyed by id, and
  // decoding that address must give back the same bytes and type.
  ASSERT_TRUE(pictures::fromDataUrl(map[id].get<std::string>(), back));
  EXPECT_EQ(back.bytes, kJpeg);
  EXPECT_EQ(back.type, "image/jpeg");
  // One id that is not stored fails the whole call, even beside one that is.
  EXPECT_TRUE(pictures::inlined({id, missing}, text));

  // In turn: a type that is not accepted, a length that is not a multiple of four, padding in the
  // middle of a group, and an address that is not a data address.
  for (const char *bad : {"data:image/gif;base64,R0lGOD", "data:image/png;base64,abc", "data:image/png;base64,a=bc",
                          "http://example.com/x.png"})
    EXPECT_FALSE(pictures::fromDataUrl(bad, back)) << bad;
  // every length of tail comes back whole
  for (const std::string &bytes : {std::string("a"), std::string("ab"), std::string("abc"), std::string("abcd")}) {
    // One byte ends in two padding signs, two bytes in one, three in none, and four start a second
    // group. The bytes are no real PNG, so decoding goes by the type the address names.
    ASSERT_TRUE(pictures::fromDataUrl(pictures::dataUrl({bytes, "image/png"}), back));
    EXPECT_EQ(back.bytes, bytes);
  }
}

// Room files and game files leave the program: they carry the pictures their stations show.
TEST(Pictures, RoomAndGameFilesCarryThem) {
  Home home;
  auto app = makeApp();
  ASSERT_EQ(post(*app, "/api/pictures", kJpeg).status, 200);
  const std::string id = pictures::sha256Hex(kJpeg);
  // These 8 characters encode exactly the first 6 bytes, ff d8 ff e0 00 10, so the prefix does not
  // depend on what follows.
  const std::string url = "data:image/jpeg;base64," + std::string("/9j/4AAQ"); // how kJpeg's address begins
  const ordered_json withPicture = {
      {"title", "חדר"}, {"stations", {{{"type", "question"}, {"picture", {{"id", id}, {"w", 3}, {"h", 2}}}}}}};
  const ordered_json without = {{"title", "חדר"}, {"stations", {{{"type", "question"}}}}};

  const json file =
      parsed(post(*app, "/api/roomfile", ordered_json{{"title", "עם תמונה"}, {"room", withPicture}}.dump()));
  const std::string text = readFile(file.at("path").get<std::string>());
  json written;
  ASSERT_FALSE(parseJson(text, written));
  // Parsing the dump turns the ordered room into a plain json, so the comparison ignores key
  // order.
  EXPECT_EQ(written.at("room"), json::parse(withPicture.dump()));
  EXPECT_EQ(written.at("pictures").size(), 1u);
  EXPECT_EQ(written.at("pictures").at(id).get<std::string>().rfind(url, 0), 0u);
  pictures::Picture back;
  ASSERT_TRUE(pictures::fromDataUrl(written.at("pictures").at(id).get<std::string>(), back));
  EXPECT_EQ(back.bytes, kJpeg);
  // Searched in the raw text because parsing would lose the layout: two-space indents, and
  // "pictures" directly after "version".
  EXPECT_NE(text.find("\"version\": \"1.0.0\",\n  \"pictures\": {\n    \"" + id + "\": \"data:"), std::string::npos);

  const json plain = parsed(post(*app, "/api/roomfile", ordered_json{{"title", "בלי"}, {"room", without}}.dump()));
  // A room without pictures gets no "pictures" key at all, not an empty one.
  EXPECT_EQ(readFile(plain.at("path").get<std::string>()).find("pictures"), std::string::npos);

  ordered_json k = kit();
  k["stations"][0]["picture"] = {{"id", id}, {"w", 3}, {"h", 2}};
  ordered_json g = game();
  g["stations"] = {{{"n", 1}, {"picture", {{"id", id}, {"w", 3}, {"h", 2}}}}};
  const json exported = parsed(post(*app, "/api/export", kitRequest(k, g)));
  const std::string page = readFile(exported.at("path").get<std::string>());
  // Inside the exported page the map is compact, with no spaces, unlike in the room file.
  EXPECT_NE(page.find("\"pictures\":{\"" + id + "\":\"" + url), std::string::npos);

  // a picture that is not in the store stops the file, with what to do about it
  const std::string gone = pictures::sha256Hex("gone");
  ordered_json lost = withPicture;
  // The room keeps its stored picture and gains one that is missing, so a single gap must stop the
  // whole file.
  lost["stations"].push_back({{"picture", {{"id", gone}, {"w", 3}, {"h", 2}}}});
  // Taken before both refused requests, so the last comparison covers the room file and the export
  // alike: neither may leave a partial file.
  const auto before = home.outputFiles();
  const std::string missing =
      "אחת התמונות של החדר לא נמצאה במחשב הזה. בחרו אותה שוב בתחנה שלה, או הסירו אותה, ונסו שוב.";
  expectError(post(*app, "/api/roomfile", ordered_json{{"title", "חסר"}, {"room", lost}}.dump()), 400, missing);
  // Only the game's picture is changed while the kit still names the stored one, so the refusal
  // shows that the game's own pictures are looked up too.
  g["stations"][0]["picture"]["id"] = gone;
  expectError(post(*app, "/api/export", kitRequest(k, g)), 400, missing);
  EXPECT_EQ(home.outputFiles(), before);
}
