// Reading and writing the settings file, keeping a damaged file aside and the last good copy beside it.
#include "settings.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <set>

#include "json_util.h"
#include "platform/platform.h"

namespace fs = std::filesystem;

namespace {

// Paths are UTF-8 text everywhere in the program; std::filesystem must be told so (on Windows it
// would read a plain string in the ANSI code page).
fs::path pathOf(const std::string &utf8) { return fs::path(std::u8string(utf8.begin(), utf8.end())); }
std::string textOf(const fs::path &p) {
  const std::u8string u = p.u8string();
  return std::string(u.begin(), u.end());
}

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
size_t skipSpace(std::string_view s, size_t i) {
  while (i < s.size() && isSpace(s[i])) ++i;
  return i;
}

// A JSON string value, or nothing when raw is not one.
std::optional<std::string> stringValue(std::string_view raw) {
  json v;
  if (parseJson(raw, v) || !v.is_string()) return std::nullopt;
  return v.get<std::string>();
}

// One entry of `rooms`; false when it is damaged (then it is dropped).
bool readRoom(std::string_view raw, SavedRoom &room, bool &damaged) {
  std::vector<RawMember> members;
  if (objectMembers(raw, members)) return false;
  bool hasRoom = false;
  for (const RawMember &m : members) {
    std::string *text = m.name == "id"      ? &room.id
                        : m.name == "name"  ? &room.name
                        : m.name == "saved" ? &room.saved
                                            : nullptr;
    if (text) {
      if (auto v = stringValue(m.value))
        *text = std::move(*v);
      else
        damaged = true;
    } else if (m.name == "room") {
      if (checkJson(m.value, kMaxStoredDepth)) return false;
      room.room = m.value == "null" ? RoomText() : RoomText(m.value);
      hasRoom = true;
    }
  }
  if (!hasRoom) damaged = true;
  return true;
}

// Where an entry of our own writing starts ("    {" on a line of its own), from i on; npos when none.
size_t nextEntry(std::string_view s, size_t i) {
  const size_t at = s.find("\n    {", i);
  return at == std::string_view::npos ? at : at + 5;
}

// The `rooms` array that starts at s[i] ('['), read entry by entry. A damaged entry is dropped and
// reading goes on at the next entry the file's own layout shows; a cut ends the list. Returns the
// index after the array, or npos when the text ended within it.
size_t readRooms(std::string_view s, size_t i, Settings &out, bool &damaged) {
  out.rooms.emplace();
  ++i;
  // Between two entries exactly one comma; anything else is damage, read past where it can be.
  bool separated = true;
  for (;;) {
    i = skipSpace(s, i);
    if (i >= s.size()) {
      damaged = true;
      return std::string_view::npos;
    }
    if (s[i] == ']') {
      if (separated && !out.rooms->empty()) damaged = true;
      return i + 1;
    }
    if (s[i] == ',') {
      if (separated) damaged = true;
      separated = true;
      ++i;
      continue;
    }
    if (!separated) damaged = true;
    separated = false;
    size_t end = i;
    const bool whole = !scanValue(s, end);
    SavedRoom room;
    if (whole && readRoom(s.substr(i, end - i), room, damaged)) {
      out.rooms->push_back(std::move(room));
      i = end;
      continue;
    }
    damaged = true;
    if (whole) { // JSON, but not a room
      i = end;
      continue;
    }
    i = nextEntry(s, i + 1);
    if (i == std::string_view::npos) return i;
  }
}

} // namespace

RoomText::RoomText(std::string_view raw) : text_(std::make_shared<const std::string>(reformatRaw(raw, 2, 3))) {}

const std::string &RoomText::indented() const {
  static const std::string none;
  return text_ ? *text_ : none;
}

std::string RoomText::compact() const { return text_ ? reformatRaw(*text_, 0) : std::string(); }

std::string settingsPath() {
  std::string base = platform::configDir();
  if (base.empty()) base = platform::tempDir();
  return platform::join(platform::join(base, "Riddlehall"), "settings.json");
}

std::string backupPath() { return platform::join(platform::parentDir(settingsPath()), "settings.backup.json"); }

namespace {

// Where the file's own `rooms` member starts (its value, after the colon), from `from` on; npos when
// there is none. Our writing puts it on a line of its own at two spaces, a place no text of a member
// before it can take (their line breaks are escaped, their members indented deeper).
// A file written by hand without our layout still shows its list as "rooms": [.
size_t roomsMember(std::string_view s, size_t from) {
  static constexpr std::string_view mark = "\n  \"rooms\":";
  if (const size_t at = s.find(mark, from); at != std::string_view::npos) return skipSpace(s, at + mark.size());
  for (size_t at = s.find("\"rooms\"", from); at != std::string_view::npos; at = s.find("\"rooms\"", at + 1)) {
    const size_t colon = skipSpace(s, at + 7);
    if (colon < s.size() && s[colon] == ':') {
      const size_t value = skipSpace(s, colon + 1);
      if (value < s.size() && s[value] == '[') return value;
    }
  }
  return std::string_view::npos;
}

} // namespace

Settings parseSettings(std::string_view text, bool *damagedOut) {
  Settings s;
  bool damaged = false;
  // A byte-order mark (as Notepad writes one) is no damage: the text after it is the file.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  size_t i = skipSpace(text, 0);
  if (i >= text.size() || text[i] != '{') {
    if (damagedOut) *damagedOut = true;
    return s;
  }
  std::pair<size_t, size_t> draftSpan{0, 0};
  // Member by member, so that a file cut short still gives everything before the cut.
  bool closed = false, separated = true, empty = true;
  ++i;
  for (;;) {
    i = skipSpace(text, i);
    if (i >= text.size()) break;
    if (text[i] == '}') {
      if (separated && !empty) damaged = true;
      closed = true;
      ++i;
      break;
    }
    if (text[i] == ',') {
      if (separated) damaged = true;
      separated = true;
      ++i;
      continue;
    }
    if (!separated) damaged = true;
    separated = false;
    empty = false;
    // A member that cannot be read (a draft cut or nested too deep) hides nothing after it: reading
    // goes on at the rooms, when the file's layout shows where they are.
    const auto skipToRooms = [&] {
      damaged = true;
      const size_t at = roomsMember(text, i);
      if (at == std::string_view::npos || s.rooms) return false;
      if (at < text.size() && text[at] == '[') {
        i = readRooms(text, at, s, damaged);
        return i != std::string_view::npos;
      }
      return false;
    };
    size_t end = i;
    std::optional<std::string> name;
    if (text[i] != '"' || scanValue(text, end) || !(name = stringValue(text.substr(i, end - i)))) {
      if (skipToRooms()) continue;
      break;
    }
    i = skipSpace(text, end);
    if (i >= text.size() || text[i] != ':') {
      if (skipToRooms()) continue;
      break;
    }
    i = skipSpace(text, i + 1);
    if (*name == "rooms" && i < text.size() && text[i] == '[') {
      if (s.rooms) damaged = true; // a second list: the first one counts
      Settings again;
      i = readRooms(text, i, s.rooms ? again : s, damaged);
      if (i == std::string_view::npos) break;
      continue;
    }
    end = i;
    if (scanValue(text, end)) {
      if (skipToRooms()) continue;
      break;
    }
    const std::string_view value = text.substr(i, end - i);
    i = end;
    if (*name == "accepted") {
      if (value == "true" || value == "false")
        s.accepted = value == "true";
      else
        damaged = true;
    } else if (*name == "draft") {
      if (checkJson(value, kMaxStoredDepth))
        damaged = true;
      else if (value != "null")
        s.draft = std::string(value);
      draftSpan = {i - value.size(), i};
    } else if (*name == "rooms" && value != "null") {
      damaged = true;
    }
  }
  if (!closed || skipSpace(text, i) != text.size()) damaged = true;
  // A draft that lost its closing brace takes in the members after it, the rooms too: the file's
  // layout still shows where they begin, and such a draft is no draft.
  if (damaged && !s.rooms) {
    const size_t at = roomsMember(text, 0);
    if (at != std::string_view::npos && text[at] == '[') {
      (void)readRooms(text, at, s, damaged);
      if (at > draftSpan.first && at < draftSpan.second) s.draft.clear();
    }
  }
  if (damagedOut) *damagedOut = damaged;
  return s;
}

namespace {

// The state of a damaged file that could neither be moved nor copied aside at start: it must be
// moved before the first write, which otherwise never replaces it.
std::mutex pendingMu;
std::string pendingAside;

// A free name beside the settings file for a damaged copy: settings.damaged-2025-03-05-0907.json,
// then with -2, -3 and so on.
std::string damagedName(const std::string &path) {
  const platform::LocalTime t = platform::localNow();
  char stamp[64];
  std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d-%02d%02d", t.year, t.month, t.day, t.hour, t.minute);
  const std::string folder = platform::parentDir(path);
  for (int n = 1; n < 1000; ++n) {
    const std::string name =
        "settings.damaged-" + std::string(stamp) + (n > 1 ? "-" + std::to_string(n) : "") + ".json";
    const std::string candidate = platform::join(folder, name);
    if (platform::pathState(candidate) == 0) return candidate;
  }
  return "";
}

// Moves whatever is at path (a file, a folder, a pipe) to a free damaged name; "" when it cannot.
std::string moveAside(const std::string &path) {
  const std::string target = damagedName(path);
  if (target.empty()) return "";
  if (!platform::moveNoReplace(path, target)) return target;
  std::error_code ec;
  if (platform::pathState(target) == 0) {
    fs::rename(pathOf(path), pathOf(target), ec);
    if (!ec) return target;
  }
  return "";
}

// Removes the temporary files that a write cut short (the program killed, the power gone) left in
// the settings folder. Only one copy of the program runs, and none of its writes has started yet.
void removeStaleTemporaries(const std::string &folder) {
  std::error_code ec;
  for (auto it = fs::directory_iterator(pathOf(folder), ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
    const std::string name = textOf(it->path().filename());
    std::error_code kind;
    if (name.rfind(".riddlehall-", 0) == 0 && it->is_regular_file(kind)) fs::remove(it->path(), kind);
  }
}

enum class Read { whole, notAFile, denied };

// Reads the file at path when it is a regular file: not for anything else (a folder, a pipe that
// would block), and not for a file we may not read.
Read readRegular(const std::string &path, std::string &text) {
  std::error_code ec;
  if (!fs::is_regular_file(fs::status(pathOf(path), ec))) return Read::notAFile;
  try {
    return platform::readFile(path, text) ? Read::whole : Read::denied;
  } catch (...) {
    return Read::denied;
  }
}

// Gives every room whose id another room before it has (a file merged by hand), or that has none,
// an id of its own: saving or deleting one of them must not change the other.
void separateIds(Settings &s) {
  if (!s.rooms) return;
  std::set<std::string> seen;
  for (SavedRoom &r : *s.rooms) {
    while (r.id.empty() || seen.count(r.id)) {
      unsigned char bytes[8];
      if (!platform::randomBytes(bytes, sizeof bytes)) std::abort(); // as for the token: no randomness, no program
      r.id.clear();
      for (const unsigned char b : bytes) {
        r.id += "0123456789abcdef"[b >> 4];
        r.id += "0123456789abcdef"[b & 15];
      }
    }
    seen.insert(r.id);
  }
}

// A start-up word when nothing can be written where the settings go (a read-only drive, a folder
// we may not write in): every change would fail, so the organizer hears it before making any.
std::string writeWarning(const std::string &path) {
  std::string folder = platform::parentDir(path);
  while (platform::pathState(folder) == 0 && platform::parentDir(folder) != folder)
    folder = platform::parentDir(folder);
  if (Error e = platform::probeWrite(folder)) return "שום שינוי לא יישמר כי " + e.message() + ".";
  return "";
}

// Refreshes the last good copy from the settings file that just loaded whole.
void keepBackup(const std::string &path) {
  const std::string folder = platform::parentDir(path);
  const fs::path temp = pathOf(platform::join(folder, ".riddlehall-backup"));
  std::error_code ec;
  fs::remove(temp, ec);
  if (fs::copy_file(pathOf(path), temp, ec) && !ec) fs::rename(temp, pathOf(backupPath()), ec);
  if (ec) fs::remove(temp, ec);
}

// Adds to s what the last good copy holds and s lacks; true when it added anything.
bool addFromBackup(Settings &s, const Settings &backup) {
  bool added = false;
  if (backup.accepted && !s.accepted) s.accepted = added = true;
  if (s.draft.empty() && !backup.draft.empty()) {
    s.draft = backup.draft;
    added = true;
  }
  if (!backup.rooms) return added;
  if (!s.rooms) s.rooms.emplace();
  // Rooms are only ever appended or replaced in place, so each missing room goes after the one
  // that preceded it in the copy.
  std::set<std::string> have;
  for (const SavedRoom &r : *s.rooms) have.insert(r.id);
  size_t at = 0;
  for (const SavedRoom &r : *backup.rooms) {
    if (have.count(r.id)) {
      for (size_t k = 0; k < s.rooms->size(); ++k)
        if ((*s.rooms)[k].id == r.id) at = k + 1;
      continue;
    }
    s.rooms->insert(s.rooms->begin() + static_cast<std::ptrdiff_t>(at++), r);
    have.insert(r.id);
    added = true;
  }
  return added;
}

} // namespace

namespace {

// The settings as the file at path gives them, with the notice of a file that was not whole.
Settings loadFile(const std::string &path) {
  std::error_code ec;
  const fs::file_status status = fs::symlink_status(pathOf(path), ec);
  if (status.type() == fs::file_type::not_found) return Settings{}; // a first run

  std::string text;
  const Read read = readRegular(path, text);
  const bool readable = read == Read::whole;
  bool damaged = true;
  Settings s;
  if (readable) s = parseSettings(text, &damaged);
  if (!damaged) {
    keepBackup(path);
    return s;
  }

  // Damaged: whatever was there stays as it was, under another name.
  std::string backupText;
  bool fromBackup = false;
  if (readRegular(backupPath(), backupText) == Read::whole) fromBackup = addFromBackup(s, parseSettings(backupText));
  const std::string saved = fromBackup ? ", והמשכנו עם מה שאפשר היה להציל ממנו ומהעותק הגיבוי האחרון."
                                       : ", והמשכנו עם מה שאפשר היה להציל ממנו.";
  std::string aside = moveAside(path);
  if (aside.empty() && readable) {
    const std::string target = damagedName(path);
    if (!target.empty() && !platform::createExclusive(target, text, 0644)) aside = target;
  }
  if (!aside.empty() && read == Read::denied) {
    s.notice = "אין לנו הרשאה לקרוא את קובץ ההגדרות, ולכן שמרנו אותו כפי שהיה בשם " + aside + saved;
  } else if (!aside.empty()) {
    s.notice = "קובץ ההגדרות נפגע. שמרנו אותו כפי שהיה בשם " + aside + saved;
  } else {
    std::lock_guard lock(pendingMu);
    pendingAside = path;
    s.notice = "לא הצלחנו לקרוא את קובץ ההגדרות " + path +
               " ולא להעביר אותו הצידה, ולכן לא נכתוב עליו: שינויים יישמרו רק כשיהיה אפשר להעביר אותו." +
               (fromBackup ? " בינתיים פתחנו את העותק הגיבוי האחרון." : "");
  }
  return s;
}

} // namespace

Settings loadSettings() {
  const std::string path = settingsPath();
  removeStaleTemporaries(platform::parentDir(path));
  Settings s = loadFile(path);
  separateIds(s);
  if (const std::string warning = writeWarning(path); !warning.empty())
    s.notice = s.notice.empty() ? warning : s.notice + " " + warning;
  return s;
}

namespace {

// The file's text, a piece at a time, through put(text, held): `held` pieces are the rooms' texts,
// which stay alive and unchanged while the file is written; the others are passing.
template <class Put> void encodeTo(const Settings &s, Put &&put) {
  put("{\n  \"accepted\": ", false);
  put(s.accepted ? "true" : "false", false);
  if (!s.draft.empty()) {
    put(",\n  \"draft\": ", false);
    put(reformatRaw(s.draft, 2, 1), false);
  }
  put(",\n  \"rooms\": ", false);
  if (!s.rooms) {
    put("null", false);
  } else if (s.rooms->empty()) {
    put("[]", false);
  } else {
    put("[", false);
    for (size_t i = 0; i < s.rooms->size(); ++i) {
      const SavedRoom &r = (*s.rooms)[i];
      put(i ? ",\n    {\n" : "\n    {\n", false);
      put("      \"id\": ", false);
      put(quote(r.id), false);
      put(",\n      \"name\": ", false);
      put(quote(r.name), false);
      put(",\n      \"saved\": ", false);
      put(quote(r.saved), false);
      put(",\n      \"room\": ", false);
      if (r.room.empty())
        put("null", false);
      else
        put(r.room.indented(), true);
      put("\n    }", false);
    }
    put("\n  ]", false);
  }
  put("\n}", false);
}

} // namespace

std::string encodeSettings(const Settings &s) {
  size_t size = 64 + s.draft.size() * 2;
  if (s.rooms)
    for (const SavedRoom &r : *s.rooms) size += 128 + r.name.size() + r.room.indented().size();
  std::string out;
  out.reserve(size);
  encodeTo(s, [&](std::string_view piece, bool) { out += piece; });
  return out;
}

Error saveSettings(const Settings &s) {
  const std::string path = settingsPath();
  {
    std::lock_guard lock(pendingMu);
    if (!pendingAside.empty() && pendingAside == path) {
      if (platform::pathState(path) != 0 && moveAside(path).empty())
        return Error("את קובץ ההגדרות הקודם, שלא הצלחנו לקרוא, עדיין אי אפשר להעביר הצידה, ולא נכתוב עליו: תנו "
                     "למשתמש שלכם הרשאת כתיבה בתיקייה " +
                     platform::parentDir(path) + " ונסו שוב");
      pendingAside.clear();
    }
  }
  (void)platform::makeDirs(platform::parentDir(path)); // a failure shows in the write below
  // The rooms' texts go to the file as they are held; only the short texts between them are joined
  // (a file of 200 large rooms is never copied whole in memory for a save).
  std::vector<std::string> joined(1);
  std::vector<std::pair<size_t, std::string_view>> order; // an index into joined, or a held text
  encodeTo(s, [&](std::string_view piece, bool held) {
    if (held) {
      order.emplace_back(SIZE_MAX, piece);
      joined.emplace_back();
    } else {
      if (order.empty() || order.back().first != joined.size() - 1)
        order.emplace_back(joined.size() - 1, std::string_view());
      joined.back() += piece;
    }
  });
  std::vector<std::string_view> pieces;
  pieces.reserve(order.size());
  for (const auto &[index, held] : order) pieces.push_back(index == SIZE_MAX ? held : std::string_view(joined[index]));
  return platform::replaceFile(path, pieces, 0644);
}

std::string formatSaved(int year, int month, int day, int hour, int minute) {
  char buf[48];
  std::snprintf(buf, sizeof buf, "%d.%d.%04d %02d:%02d", day, month, year, hour, minute);
  return buf;
}
