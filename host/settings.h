// The settings file: the terms acceptance, the editor's autosaved draft and the saved rooms.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "error.h"

struct SavedRoom {
  std::string id;    // 16 lowercase hex digits; never changes
  std::string name;  // 1 to 80 characters, trimmed
  std::string saved; // local time of the latest save, "5.3.2025 09:07"
  std::string room;  // the room as the editor sent it (raw JSON)
};

struct Settings {
  bool accepted = false;
  std::string draft; // raw JSON; empty while there is none
  // The saved rooms, oldest first. No list at all (a first run) is written as null.
  std::optional<std::vector<SavedRoom>> rooms;
};

inline constexpr size_t kMaxRooms = 200;
inline constexpr size_t kMaxRoomName = 80;

std::string settingsPath();
// Reads the settings file; a missing or damaged file gives the defaults. Never fails.
Settings loadSettings();
// The record from a file's text; what cannot be read keeps its default.
Settings parseSettings(std::string_view text);
// The file's text: two-space indentation, members in order, no final line feed.
std::string encodeSettings(const Settings &settings);
// Writes the file (a complete copy, renamed over the old one) and returns the write's error.
Error saveSettings(const Settings &settings);

// "5.3.2025 09:07"
std::string formatSaved(int year, int month, int day, int hour, int minute);
