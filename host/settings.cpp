// Reading and writing the settings file.
#include "settings.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>

#include "json_util.h"
#include "platform/platform.h"

std::string settingsPath() {
  std::string base = platform::configDir();
  if (base.empty()) base = platform::tempDir();
  return platform::join(platform::join(base, "Riddlehall"), "settings.json");
}

namespace {

// The elements of a JSON array, each as its raw text.
bool rawElements(std::string_view text, std::vector<std::string> &elements) {
  json whole;
  if (parseJson(text, whole) || !whole.is_array()) return false;
  size_t i = text.find('[') + 1;
  for (;;) {
    while (i < text.size() && (text[i] == ' ' || text[i] == '\n' || text[i] == '\r' || text[i] == '\t' || text[i] == ','))
      ++i;
    if (i >= text.size() || text[i] == ']') break;
    std::string raw;
    if (firstValue(text.substr(i), raw)) return false;
    elements.push_back(raw);
    i += raw.size();
  }
  return true;
}

// A text member of a decoded object, or "" when it is missing or not text.
std::string textOf(const std::map<std::string, std::string> &members, const char *name) {
  const auto it = members.find(name);
  if (it == members.end()) return "";
  json v;
  if (parseJson(it->second, v) || !v.is_string()) return "";
  return v.get<std::string>();
}

} // namespace

Settings parseSettings(std::string_view text) {
  Settings s;
  std::map<std::string, std::string> members;
  if (!rawMembers(text, members)) return s;
  if (auto it = members.find("accepted"); it != members.end()) {
    json v;
    if (!parseJson(it->second, v) && v.is_boolean()) s.accepted = v.get<bool>();
  }
  if (auto it = members.find("draft"); it != members.end() && it->second != "null") s.draft = it->second;
  if (auto it = members.find("rooms"); it != members.end()) {
    std::vector<std::string> elements;
    if (rawElements(it->second, elements)) {
      s.rooms.emplace();
      for (const std::string &element : elements) {
        std::map<std::string, std::string> room;
        if (!rawMembers(element, room)) continue;
        SavedRoom r{textOf(room, "id"), textOf(room, "name"), textOf(room, "saved"), ""};
        if (auto rr = room.find("room"); rr != room.end()) r.room = rr->second;
        s.rooms->push_back(std::move(r));
      }
    }
  }
  return s;
}

Settings loadSettings() {
  std::string text;
  if (!platform::readFile(settingsPath(), text)) return Settings{};
  return parseSettings(text);
}

std::string encodeSettings(const Settings &s) {
  std::string out = "{\n  \"accepted\": ";
  out += s.accepted ? "true" : "false";
  if (!s.draft.empty()) {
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
      out += "      \"id\": " + quote(r.id) + ",\n";
      out += "      \"name\": " + quote(r.name) + ",\n";
      out += "      \"saved\": " + quote(r.saved) + ",\n";
      out += "      \"room\": " + (r.room.empty() ? std::string("null") : reformatRaw(r.room, 2, 3)) + "\n    }";
    }
    out += "\n  ]";
  }
  out += "\n}";
  return out;
}

Error saveSettings(const Settings &s) {
  const std::string path = settingsPath();
  (void)platform::makeDirs(platform::parentDir(path)); // a failure shows in the write below
  return platform::replaceFile(path, encodeSettings(s), 0644);
}

std::string formatSaved(int year, int month, int day, int hour, int minute) {
  char buf[48];
  std::snprintf(buf, sizeof buf, "%d.%d.%04d %02d:%02d", day, month, year, hour, minute);
  return buf;
}
