// Reading and writing the settings: the index, the room files and the draft's file, keeping a
// damaged file aside and the last good copy of the index beside it.
#include "settings.h"

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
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

// A room file's name as this program makes them: letters, digits, "-" and "_", then ".json"; never
// a path.
bool isRoomFileName(std::string_view name) {
  constexpr std::string_view ext = ".json";
  if (name.size() <= ext.size() || name.size() > 128 || name.substr(name.size() - ext.size()) != ext) return false;
  for (const char c : name.substr(0, name.size() - ext.size()))
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' || c == '_'))
      return false;
  return true;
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
      room.file.clear();
      hasRoom = true;
    } else if (m.name == "file" && !hasRoom) {
      auto v = stringValue(m.value);
      if (v && isRoomFileName(*v)) {
        room.file = std::move(*v);
        hasRoom = true;
      } else {
        damaged = true;
      }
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

RoomText::RoomText(std::string_view raw) : text_(std::make_shared<const std::string>(reformatRaw(raw, 0))) {}

const std::string &RoomText::compact() const {
  static const std::string none;
  return text_ ? *text_ : none;
}

std::string RoomText::indented() const { return text_ ? reformatRaw(*text_, 2, 3) : std::string(); }

std::string settingsPath() {
  std::string base = platform::configDir();
  if (base.empty()) base = platform::tempDir();
  return platform::join(platform::join(base, "Riddlehall"), "settings.json");
}

std::string backupPath() { return platform::join(platform::parentDir(settingsPath()), "settings.backup.json"); }

std::string roomsPath() { return platform::join(platform::parentDir(settingsPath()), "rooms"); }

std::string draftPath() { return platform::join(platform::parentDir(settingsPath()), "draft.json.gz"); }

// The draft's file is gzip (RFC 1952), so that the largest draft, Hebrew text at two bytes a
// letter, stays a few tens of KiB on every autosave; the fastest level is enough for text.
std::string packDraft(std::string_view draft) {
  const std::string text = reformatRaw(draft, 0);
  z_stream z{};
  if (deflateInit2(&z, Z_BEST_SPEED, Z_DEFLATED, MAX_WBITS + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) return "";
  std::string out(deflateBound(&z, static_cast<uLong>(text.size())), '\0');
  z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(text.data()));
  z.avail_in = static_cast<uInt>(text.size());
  z.next_out = reinterpret_cast<Bytef *>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  const int rc = deflate(&z, Z_FINISH);
  out.resize(rc == Z_STREAM_END ? z.total_out : 0);
  deflateEnd(&z);
  return out;
}

bool unpackDraft(std::string_view file, std::string &draft) {
  // A draft is at most 128 KiB of JSON, compacted with escapes of up to six bytes a character.
  constexpr size_t kLimit = 8u << 20;
  draft.clear();
  z_stream z{};
  if (inflateInit2(&z, MAX_WBITS + 16) != Z_OK) return false;
  z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(file.data()));
  z.avail_in = static_cast<uInt>(file.size());
  int rc = Z_OK;
  char buf[16384];
  while (rc == Z_OK && draft.size() <= kLimit) {
    z.next_out = reinterpret_cast<Bytef *>(buf);
    z.avail_out = sizeof buf;
    rc = inflate(&z, Z_NO_FLUSH);
    draft.append(buf, sizeof buf - z.avail_out);
    if (rc == Z_BUF_ERROR && z.avail_in == 0) break; // cut short
  }
  const bool whole = rc == Z_STREAM_END && z.avail_in == 0 && draft.size() <= kLimit;
  inflateEnd(&z);
  if (!whole) draft.clear();
  return whole;
}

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

// The files that were damaged at start and could neither be moved nor copied aside: each must be
// moved before the first write to it, which otherwise never replaces it.
std::mutex pendingMu;
std::set<std::string> pendingAside;

// A free name beside `path` for a damaged copy: <stem>.damaged-2025-03-05-0907<ext>, then with -2,
// -3 and so on.
std::string damagedName(const std::string &path, const std::string &stem, const std::string &ext) {
  const platform::LocalTime t = platform::localNow();
  char stamp[64];
  std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d-%02d%02d", t.year, t.month, t.day, t.hour, t.minute);
  const std::string folder = platform::parentDir(path);
  for (int n = 1; n < 1000; ++n) {
    const std::string name = stem + ".damaged-" + std::string(stamp) + (n > 1 ? "-" + std::to_string(n) : "") + ext;
    const std::string candidate = platform::join(folder, name);
    if (platform::pathState(candidate) == 0) return candidate;
  }
  return "";
}

// Moves whatever is at path (a file, a folder, a pipe) to a free damaged name; "" when it cannot.
std::string moveAside(const std::string &path, const std::string &stem, const std::string &ext) {
  const std::string target = damagedName(path, stem, ext);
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
// a folder of the settings. Only one copy of the program runs, and none of its writes has started yet.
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

std::string randomHex(size_t bytes) {
  unsigned char raw[16];
  if (bytes > sizeof raw || !platform::randomBytes(raw, bytes))
    std::abort(); // as for the token: no randomness, no program
  std::string out;
  for (size_t i = 0; i < bytes; ++i) {
    out += "0123456789abcdef"[raw[i] >> 4];
    out += "0123456789abcdef"[raw[i] & 15];
  }
  return out;
}

// Gives every room whose id another room before it has (a file merged by hand), or that has none,
// an id of its own: saving or deleting one of them must not change the other.
// True when it gave any.
bool separateIds(Settings &s) {
  if (!s.rooms) return false;
  bool changed = false;
  std::set<std::string> seen;
  for (SavedRoom &r : *s.rooms) {
    while (r.id.empty() || seen.count(r.id)) {
      r.id = randomHex(8);
      changed = true;
    }
    seen.insert(r.id);
  }
  return changed;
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

// When the index was damaged or is gone, the room files are what is left of the rooms: an entry
// whose file is gone takes the newest file of its room, or is dropped when there is none; a room
// file of a room that no entry names becomes an entry again, at the end, oldest first. True when
// it changed anything.
bool addFromRoomFiles(Settings &s) {
  struct Found {
    std::string file;
    fs::file_time_type time;
    SavedRoom room; // its id, name and time
  };
  std::map<std::string, Found> newest; // by the room's id
  std::set<std::string> present;
  std::error_code ec;
  for (auto it = fs::directory_iterator(pathOf(roomsPath()), ec); !ec && it != fs::directory_iterator();
       it.increment(ec)) {
    const std::string name = textOf(it->path().filename());
    std::error_code kind;
    if (!isRoomFileName(name) || !it->is_regular_file(kind)) continue;
    present.insert(name);
    std::string text;
    if (readRegular(textOf(it->path()), text) != Read::whole) continue;
    SavedRoom room;
    bool damaged = false;
    if (!readRoom(text, room, damaged) || room.id.empty() || room.room.empty()) continue;
    room.room = RoomText();
    const fs::file_time_type time = it->last_write_time(kind);
    const std::string id = room.id;
    const auto at = newest.find(id);
    if (at == newest.end() || at->second.time < time) newest[id] = {name, time, std::move(room)};
  }
  bool changed = false;
  if (s.rooms) {
    std::erase_if(*s.rooms, [&](SavedRoom &r) {
      const auto at = newest.find(r.id);
      // A room held inside an index (the last good copy of a file of one piece) is older than any
      // file of the same room: room files are only written from the first change on.
      const bool inside = r.file.empty() && !r.room.empty() && at != newest.end();
      const bool gone = !r.file.empty() && !present.count(r.file);
      if (!inside && !gone) return false;
      changed = true;
      if (at == newest.end()) return true;
      r.file = at->second.file;
      r.room = RoomText();
      r.name = at->second.room.name;
      r.saved = at->second.room.saved;
      return false;
    });
    for (const SavedRoom &r : *s.rooms) newest.erase(r.id);
  }
  std::vector<Found *> left;
  for (auto &[id, found] : newest) left.push_back(&found);
  std::sort(left.begin(), left.end(), [](const Found *a, const Found *b) { return a->time < b->time; });
  for (Found *found : left) {
    if (!s.rooms) s.rooms.emplace();
    found->room.file = found->file;
    s.rooms->push_back(std::move(found->room));
    changed = true;
  }
  return changed;
}

// The settings as the index at path gives them, with the notice of a file that was not whole;
// `whole` tells whether it was (false for a missing file too).
Settings loadIndex(const std::string &path, bool &whole) {
  whole = false;
  std::error_code ec;
  const fs::file_status status = fs::symlink_status(pathOf(path), ec);
  if (status.type() == fs::file_type::not_found) { // a first run, or an index that is gone
    Settings s;
    addFromRoomFiles(s);
    return s;
  }

  std::string text;
  const Read read = readRegular(path, text);
  const bool readable = read == Read::whole;
  bool damaged = true;
  Settings s;
  if (readable) s = parseSettings(text, &damaged);
  if (!damaged) {
    keepBackup(path);
    whole = true;
    return s;
  }

  // Damaged: whatever was there stays as it was, under another name.
  std::string backupText;
  bool fromBackup = false;
  if (readRegular(backupPath(), backupText) == Read::whole) fromBackup = addFromBackup(s, parseSettings(backupText));
  fromBackup = addFromRoomFiles(s) || fromBackup;
  const std::string saved = fromBackup ? ", והמשכנו עם מה שאפשר היה להציל ממנו ומהעותק הגיבוי האחרון."
                                       : ", והמשכנו עם מה שאפשר היה להציל ממנו.";
  std::string aside = moveAside(path, "settings", ".json");
  if (aside.empty() && readable) {
    const std::string target = damagedName(path, "settings", ".json");
    if (!target.empty() && !platform::createExclusive(target, text, 0644)) aside = target;
  }
  if (!aside.empty() && read == Read::denied) {
    s.notice = "אין לנו הרשאה לקרוא את קובץ ההגדרות, ולכן שמרנו אותו כפי שהיה בשם " + aside + saved;
  } else if (!aside.empty()) {
    s.notice = "קובץ ההגדרות נפגע. שמרנו אותו כפי שהיה בשם " + aside + saved;
  } else {
    std::lock_guard lock(pendingMu);
    pendingAside.insert(path);
    s.notice = "לא הצלחנו לקרוא את קובץ ההגדרות " + path +
               " ולא להעביר אותו הצידה, ולכן לא נכתוב עליו: שינויים יישמרו רק כשיהיה אפשר להעביר אותו." +
               (fromBackup ? " בינתיים פתחנו את העותק הגיבוי האחרון." : "");
  }
  return s;
}

void addNotice(Settings &s, const std::string &text) { s.notice = s.notice.empty() ? text : s.notice + " " + text; }

// The draft from its own file, when there is one (it is newer than a draft inside an index of an
// earlier version). A damaged one is kept aside like a damaged index.
void loadDraft(Settings &s) {
  const std::string path = draftPath();
  std::error_code ec;
  if (fs::symlink_status(pathOf(path), ec).type() == fs::file_type::not_found) {
    s.draftStored = s.draft.empty();
    return;
  }
  std::string bytes, text;
  const Read read = readRegular(path, bytes);
  if (read == Read::whole && unpackDraft(bytes, text) && !checkJson(text, kMaxStoredDepth)) {
    s.draft = text == "null" ? std::string() : std::move(text);
    s.draftStored = true;
    return;
  }
  std::string aside = moveAside(path, "draft", ".json.gz");
  if (aside.empty() && read == Read::whole) {
    const std::string target = damagedName(path, "draft", ".json.gz");
    if (!target.empty() && !platform::createExclusive(target, bytes, 0644)) aside = target;
  }
  if (!aside.empty()) {
    s.draftStored = s.draft.empty();
    addNotice(s, "הגרסה האחרונה של החדר שעבדתם עליו לא נקראה. שמרנו אותה כפי שהייתה בשם " + aside + ".");
  } else {
    std::lock_guard lock(pendingMu);
    pendingAside.insert(path);
    addNotice(s, "לא הצלחנו לקרוא את הגרסה האחרונה של החדר שעבדתם עליו, " + path +
                     ", ולא להעביר אותה הצידה, ולכן לא נכתוב עליה: שינויים בחדר יישמרו רק כשיהיה אפשר להעביר אותה.");
  }
}

} // namespace

Settings loadSettings() {
  const std::string path = settingsPath();
  removeStaleTemporaries(platform::parentDir(path));
  removeStaleTemporaries(roomsPath());
  bool whole = false;
  Settings s = loadIndex(path, whole);
  bool inside = !s.draft.empty(); // what an index of an earlier version holds itself
  if (s.rooms)
    for (const SavedRoom &r : *s.rooms) inside = inside || !r.room.empty();
  s.indexStored = whole && !inside;
  loadDraft(s);
  if (separateIds(s)) s.indexStored = false; // the first change writes the new ids, whatever it is
  if (const std::string warning = writeWarning(path); !warning.empty()) addNotice(s, warning);
  return s;
}

Error roomBody(const SavedRoom &r, std::string &compact) {
  if (!r.room.empty() || r.file.empty()) {
    compact = r.room.empty() ? "null" : r.room.compact();
    return Error();
  }
  const std::string path = platform::join(roomsPath(), r.file);
  std::string text;
  std::vector<RawMember> members;
  if (readRegular(path, text) == Read::whole && !objectMembers(text, members, kMaxStoredDepth + 1)) {
    for (const RawMember &m : members) {
      if (m.name != "room" || checkJson(m.value, kMaxStoredDepth)) continue;
      compact = reformatRaw(m.value, 0);
      return Error();
    }
  }
  return Error("לא הצלחנו לפתוח את החדר הזה: הקובץ שלו, " + path + ", חסר או פגום");
}

namespace {

// The text of a settings file; the index leaves out the draft, which has its own file.
std::string encodeText(const Settings &s, bool withDraft) {
  std::string out = "{\n  \"accepted\": ";
  out += s.accepted ? "true" : "false";
  if (withDraft && !s.draft.empty()) {
    out += ",\n  \"draft\": ";
    out += reformatRaw(s.draft, 2, 1);
  }
  out += ",\n  \"rooms\": ";
  if (!s.rooms) {
    out += "null";
  } else if (s.rooms->empty()) {
    out += "[]";
  } else {
    out += "[";
    for (size_t i = 0; i < s.rooms->size(); ++i) {
      const SavedRoom &r = (*s.rooms)[i];
      out += i ? ",\n    {\n" : "\n    {\n";
      out += "      \"id\": " + quote(r.id);
      out += ",\n      \"name\": " + quote(r.name);
      out += ",\n      \"saved\": " + quote(r.saved);
      if (r.room.empty() && !r.file.empty()) {
        out += ",\n      \"file\": " + quote(r.file);
      } else {
        out += ",\n      \"room\": ";
        out += r.room.empty() ? std::string("null") : r.room.indented();
      }
      out += "\n    }";
    }
    out += "\n  ]";
  }
  out += "\n}";
  return out;
}

// Whether two records give the same index (the draft aside).
bool sameIndex(const Settings &a, const Settings &b) {
  if (a.accepted != b.accepted || a.rooms.has_value() != b.rooms.has_value()) return false;
  if (!a.rooms) return true;
  return std::equal(a.rooms->begin(), a.rooms->end(), b.rooms->begin(), b.rooms->end(),
                    [](const SavedRoom &x, const SavedRoom &y) {
                      return x.id == y.id && x.name == y.name && x.saved == y.saved && x.file == y.file &&
                             x.room.empty() && y.room.empty();
                    });
}

// A room file: the saved room whole (so that the rooms can be found again without the index), in one
// line, as the editor gets it back (indentation would add half as much again to a large room).
std::string roomFileText(const SavedRoom &r) {
  return "{\"id\":" + quote(r.id) + ",\"name\":" + quote(r.name) + ",\"saved\":" + quote(r.saved) +
         ",\"room\":" + r.room.compact() + "}";
}

// A new room file's name: the room's id (when it is one of ours) and a tag of its own.
std::string newRoomFileName(const std::string &id) {
  const bool plain = !id.empty() && id.size() <= 32 && std::all_of(id.begin(), id.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z');
  });
  return (plain ? id : std::string("room")) + "-" + randomHex(4) + ".json";
}

// A damaged file that could not be moved aside at start is moved before it is first written over.
Error movePending(const std::string &path) {
  std::lock_guard lock(pendingMu);
  if (!pendingAside.count(path)) return Error();
  const bool draft = path == draftPath();
  if (platform::pathState(path) != 0 &&
      moveAside(path, draft ? "draft" : "settings", draft ? ".json.gz" : ".json").empty())
    return Error(std::string(draft ? "את הגרסה הקודמת של החדר שעבדתם עליו, שלא הצלחנו לקרוא, עדיין אי אפשר להעביר "
                                     "הצידה, ולא נכתוב עליה: תנו "
                                   : "את קובץ ההגדרות הקודם, שלא הצלחנו לקרוא, עדיין אי אפשר להעביר הצידה, ולא "
                                     "נכתוב עליו: תנו ") +
                 "למשתמש שלכם הרשאת כתיבה בתיקייה " + platform::parentDir(path) + " ונסו שוב");
  pendingAside.erase(path);
  return Error();
}

} // namespace

std::string encodeSettings(const Settings &s) { return encodeText(s, true); }

Error saveSettings(Settings &s, const Settings *before) {
  const std::string path = settingsPath();
  if (Error e = movePending(path)) return e;
  (void)platform::makeDirs(platform::parentDir(path)); // a failure shows in the writes below
  const std::string rooms = roomsPath();
  std::vector<std::string> written;
  const auto undo = [&] {
    for (const std::string &name : written) platform::removeFile(platform::join(rooms, name));
  };
  // 1. Each room held in memory (a save, or the rooms of an earlier version's file) into a file of
  // its own, under a name no file has yet: a room file is never written over.
  if (s.rooms) {
    for (SavedRoom &r : *s.rooms) {
      if (r.room.empty()) continue;
      if (written.empty())
        if (Error e = platform::makeDirs(rooms)) return e; // names the folder that is in the way
      const std::string name = newRoomFileName(r.id);
      if (Error e = platform::createExclusive(platform::join(rooms, name), roomFileText(r), 0644)) {
        undo();
        return e;
      }
      written.push_back(name);
      r.file = name;
      r.room = RoomText();
    }
  }
  // 2. The draft, when it changed.
  if (!(before && s.draftStored && before->draft == s.draft)) {
    const std::string draft = draftPath();
    if (Error e = movePending(draft)) {
      undo();
      return e;
    }
    if (s.draft.empty()) {
      if (platform::pathState(draft) != 0) platform::removeFile(draft);
    } else if (Error e = platform::replaceFile(draft, packDraft(s.draft), 0644)) {
      undo();
      return e;
    }
  }
  // 3. The index, when it changed: the moment the change is made.
  if (!(before && before->indexStored && sameIndex(*before, s))) {
    if (Error e = platform::replaceFile(path, encodeText(s, false), 0644)) {
      undo();
      return e;
    }
  }
  s.draftStored = s.indexStored = true;
  // 4. The room files that no room names any more (a room saved again, or deleted).
  if (before && before->rooms) {
    std::set<std::string> named;
    if (s.rooms)
      for (const SavedRoom &r : *s.rooms) named.insert(r.file);
    for (const SavedRoom &r : *before->rooms)
      if (!r.file.empty() && !named.count(r.file)) platform::removeFile(platform::join(rooms, r.file));
  }
  return Error();
}

Error saveSettings(const Settings &s) {
  Settings copy = s;
  copy.draftStored = copy.indexStored = false;
  return saveSettings(copy, nullptr);
}

std::string formatSaved(int year, int month, int day, int hour, int minute) {
  char buf[48];
  std::snprintf(buf, sizeof buf, "%d.%d.%04d %02d:%02d", day, month, year, hour, minute);
  return buf;
}
