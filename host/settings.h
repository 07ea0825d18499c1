// The settings file: the terms acceptance, the editor's autosaved draft and the saved rooms.
#pragma once
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "error.h"

// A saved room's raw JSON, held the way the settings file writes it (re-indented for its place in
// the file) and shared between copies of the settings: writing the file copies and re-indents no
// room, however many rooms there are.
class RoomText {
public:
  RoomText() = default;
  RoomText(std::string_view raw); // NOLINT: a room is made from its raw text
  RoomText(const std::string &raw) : RoomText(std::string_view(raw)) {}
  RoomText(const char *raw) : RoomText(std::string_view(raw)) {}

  // As the file holds it.
  const std::string &indented() const;
  // Without white space, as the editor gets it back.
  std::string compact() const;
  bool empty() const { return indented().empty(); }

private:
  std::shared_ptr<const std::string> text_;
};

struct SavedRoom {
  std::string id;    // 16 lowercase hex digits; never changes
  std::string name;  // 1 to 80 characters, trimmed
  std::string saved; // local time of the latest save, "5.3.2025 09:07"
  RoomText room;     // the room as the editor sent it (raw JSON)
};

struct Settings {
  bool accepted = false;
  std::string draft; // raw JSON; empty while there is none
  // The saved rooms, oldest first. No list at all (a first run) is written as null.
  std::optional<std::vector<SavedRoom>> rooms;
  // What the user must be told about the file found at start (a damaged file kept aside), as one
  // Hebrew sentence; empty when all was well. Never written to the file.
  std::string notice;
};

inline constexpr size_t kMaxRooms = 200;
inline constexpr size_t kMaxRoomName = 80;

std::string settingsPath();
// The last good copy, refreshed from the settings file whenever it loads whole.
std::string backupPath();

// Reads the settings file. Never fails and never stops: a missing file gives the defaults; a file
// that cannot be read or is damaged in any way is moved aside under a name that says so (never
// written over), what can be saved from it and from the last good copy is taken, and `notice` says
// where the old file is. A room whose id an earlier room has gets a new one. `notice` also warns
// when nothing can be written in the settings folder. Stale temporary files of interrupted writes
// are removed.
Settings loadSettings();
// The record from a file's text: everything that can be read, up to where the text is cut. A
// damaged entry of `rooms` drops only that entry; a damaged member before `rooms` only itself. A
// byte-order mark at the start is no damage. `damaged` (when given) tells whether anything was
// wrong: not one whole JSON object, a member of the wrong type, an entry dropped.
Settings parseSettings(std::string_view text, bool *damaged = nullptr);
// The file's text: two-space indentation, members in order, no final line feed.
std::string encodeSettings(const Settings &settings);
// Writes the file (a complete copy, renamed over the old one, the folder flushed) and returns the
// write's error, whose message is the reason and what to do about it (platform::writeFaultText). A
// damaged file that could not be moved aside at start is moved first, and never written over.
Error saveSettings(const Settings &settings);

// "5.3.2025 09:07"
std::string formatSaved(int year, int month, int day, int hour, int minute);
