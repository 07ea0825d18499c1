// The settings: the terms acceptance, the editor's autosaved draft and the saved rooms, kept in the
// settings folder as a small index (settings.json: the acceptance and the list of rooms with their
// names and times), one file a saved room (rooms/<id>-<tag>.json, written once and never changed: a
// save writes a new one) and the draft in a file of its own (draft.json.gz). Each change writes only
// what it changed. Files of earlier versions, which held the draft and every room inside
// settings.json, are read as they are and moved into this layout by the first change.
#pragma once
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "error.h"

// A saved room's raw JSON, held compact (as the editor gets it back and as its room file holds it)
// and shared between copies of the settings.
class RoomText {
public:
  RoomText() = default;
  RoomText(std::string_view raw); // NOLINT: a room is made from its raw text
  RoomText(const std::string &raw) : RoomText(std::string_view(raw)) {}
  RoomText(const char *raw) : RoomText(std::string_view(raw)) {}

  // Without white space, "<", ">" and "&" escaped.
  const std::string &compact() const;
  // As a settings file of one piece holds it (re-indented for its place there).
  std::string indented() const;
  bool empty() const { return compact().empty(); }

private:
  std::shared_ptr<const std::string> text_;
};

struct SavedRoom {
  std::string id;    // 16 lowercase hex digits; never changes
  std::string name;  // 1 to 80 characters, trimmed
  std::string saved; // local time of the latest save, "5.3.2025 09:07"
  RoomText room;     // the room as the editor sent it (raw JSON), while it is held in memory
  // The room file in the rooms folder that holds the room, once it is written there (then `room` is
  // empty: the room is read from its file when it is opened).
  std::string file{};
};

struct Settings {
  bool accepted = false;
  std::string draft; // raw JSON; empty while there is none
  // The saved rooms, oldest first. No list at all (a first run) is written as null.
  std::optional<std::vector<SavedRoom>> rooms;
  // What the user must be told about the file found at start (a damaged file kept aside), as one
  // Hebrew sentence; empty when all was well. Never written to the file.
  std::string notice;
  // What the files on disk already hold, so that a change writes only what it changed: the draft
  // file holds `draft` (or there is none and `draft` is empty); the index is written in today's
  // layout (no draft and no room inside it).
  bool draftStored = false;
  bool indexStored = false;
};

inline constexpr size_t kMaxRooms = 200;
inline constexpr size_t kMaxRoomName = 80;

std::string settingsPath();
// The last good copy, refreshed from the settings file whenever it loads whole.
std::string backupPath();
// The folder of the room files, beside the settings file.
std::string roomsPath();
// The draft's file, beside the settings file: the draft's JSON, compact, gzip-compressed.
std::string draftPath();

// Reads the settings file and the draft's file; the rooms' files are read only when a room is
// opened. Never fails and never stops: a missing file gives the defaults; a file that cannot be
// read or is damaged in any way is moved aside under a name that says so (never written over), what
// can be saved from it, from the last good copy and from the room files is taken, and `notice` says
// where the old file is. A room whose id an earlier room has gets a new one. `notice` also warns
// when nothing can be written in the settings folder. Stale temporary files of interrupted writes
// are removed.
Settings loadSettings();
// A saved room's JSON, compact, as the editor gets it back: from memory or from its file; the
// error says which file could not be read.
Error roomBody(const SavedRoom &room, std::string &compact);
// The record from a settings file's text (of either layout): everything that can be read, up to
// where the text is cut. A
// damaged entry of `rooms` drops only that entry; a damaged member before `rooms` only itself. A
// byte-order mark at the start is no damage. `damaged` (when given) tells whether anything was
// wrong: not one whole JSON object, a member of the wrong type, an entry dropped.
Settings parseSettings(std::string_view text, bool *damaged = nullptr);
// The settings file's text: two-space indentation, members in order, no final line feed. A room
// held in memory is written inside it, one held in a room file by that file's name.
std::string encodeSettings(const Settings &settings);
// Writes what `settings` changed against `before` (what the files hold; nothing when null): every
// room held in memory into a new room file, the draft's file when the draft changed, then the index
// when it changed; then removes the room files that no room names any more. `settings` then names
// its rooms' files. Each file is a complete copy, renamed into place, the folder flushed; the index
// is written last, so a change cut short leaves the files as they were. Returns the first write's
// error, whose message is the reason and what to do about it (platform::writeFaultText); the files
// written before it are removed again. A damaged file that could not be moved aside at start is
// moved first, and never written over.
Error saveSettings(Settings &settings, const Settings *before);
// Writes the whole of `settings` (a copy of it; its rooms' texts into new room files).
Error saveSettings(const Settings &settings);

// The draft's file from the draft's JSON, and back; false when the bytes are no such file.
std::string packDraft(std::string_view draft);
bool unpackDraft(std::string_view file, std::string &draft);

// "5.3.2025 09:07"
std::string formatSaved(int year, int month, int day, int hour, int minute);
