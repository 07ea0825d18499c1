// The routes that read and change the settings: state, accept, draft and the saved rooms.
#include <map>
#include <optional>

#include "folders.h"
#include "json_util.h"
#include "platform/platform.h"
#include "routes.h"

namespace {

// The room list as the editor sees it: added last first, without the rooms themselves.
std::string roomList(const Settings &s) {
  // The list is built by hand as JSON, with the three texts passed through quote(). A missing list
  // and an empty one both come out as "[]", so the editor need not tell a first run from a list
  // emptied by deletes.
  std::string out = "[";
  if (s.rooms) {
    bool first = true;
    for (auto it = s.rooms->rbegin(); it != s.rooms->rend(); ++it) {
      if (!first) out += ',';
      first = false;
      out += "{\"id\":" + quote(it->id) + ",\"name\":" + quote(it->name) + ",\"saved\":" + quote(it->saved) + "}";
    }
  }
  return out + "]";
}

// Local time is taken at the moment of the save; apiRoomsSave stamps rooms with it and ignores the
// time the editor sent.
std::string nowSaved() {
  const platform::LocalTime t = platform::localNow();
  return formatSaved(t.year, t.month, t.day, t.hour, t.minute);
}

} // namespace

// The lock is held until the reply is built, because `s` refers to the live settings and another
// request could change them halfway through.
Error apiState(App &app, const Request &, Response &res) {
  std::lock_guard lock(app.mu);
  const Settings &s = app.settings;
  std::string out = "{\"accepted\":";
  out += s.accepted ? "true" : "false";
  // The draft goes in as JSON, not as a quoted string. An empty draft must become null, since
  // nothing after the colon would break the whole reply.
  out += ",\"draft\":" + (s.draft.empty() ? std::string("null") : reformatRaw(s.draft, 0));
  out += ",\"folder\":" + quote(outputDir());
  if (!s.notice.empty()) out += ",\"notice\":" + quote(s.notice);
  out += ",\"rooms\":" + roomList(s) + "}";
  reply(res, std::move(out));
  return Error();
}

Error apiAccept(App &app, const Request &, Response &res) {
  if (Error e = changeSettings(app, "אישור התנאים לא נשמר", [](Settings &s) {
        s.accepted = true;
        return Error();
      }))
    return e;
  reply(res, "true");
  return Error();
}

// The body is checked before it is stored, because apiState later puts the draft unquoted into its
// own reply, where malformed JSON would spoil everything around it.
Error apiDraft(App &app, const Request &req, Response &res) {
  std::string raw;
  if (Error e = readBody(req, kRoomBodyLimit, raw)) return e;
  if (Error e = checkJson(raw, kMaxStoredDepth)) return e;
  if (Error e = changeSettings(app, "השינויים האחרונים לא נשמרו", [&](Settings &s) {
        s.draft = raw;
        return Error();
      }))
    return e;
  reply(res, "true");
  return Error();
}

Error apiRoomsSave(App &app, const Request &req, Response &res) {
  std::string raw;
  std::map<std::string, std::string> members;
  // A body that cannot be read and one that is not a JSON object get the same answer; the error
  // from readBody is dropped.
  if (readBody(req, kRoomBodyLimit, raw) || !rawMembers(raw, members)) return Error(kInvalidRoom);
  SavedRoom room;
  // A missing or null member counts as not given, while any other type than a string refuses the
  // request. "saved" is only checked for its type, its value is not kept.
  for (const char *name : {"id", "name", "saved"}) {
    const auto it = members.find(name);
    if (it == members.end()) continue;
    json v;
    if (parseJson(it->second, v)) return Error(kInvalidRoom);
    if (v.is_null()) continue;
    if (!v.is_string()) return Error(kInvalidRoom);
    if (std::string(name) == "id")
      room.id = v.get<std::string>();
    else if (std::string(name) == "name")
      room.name = v.get<std::string>();
  }
  const auto roomIt = members.find("room");
  if (roomIt == members.end()) return Error(kInvalidRoom);
  if (Error e = checkJson(roomIt->second, kMaxStoredDepth)) return e;
  room.room = roomIt->second;
  room.name = trimSpace(room.name);
  // Trimming comes first, so a name of spaces alone counts as empty. The limit is in code points,
  // not bytes: 80 Hebrew letters take 160 bytes and still pass.
  if (room.name.empty() || codePoints(room.name) > kMaxRoomName) return Error("תנו שם לחדר");
  room.saved = nowSaved();

  std::string list;
  if (Error e = changeSettings(app, "החדר לא נשמר", [&](Settings &settings) {
        bool replaced = false;
        // A known id overwrites the room where it stands, so it keeps its place in the list and
        // the room limit does not apply. An id that matches nothing falls through and is added as
        // a new room.
        if (!room.id.empty() && settings.rooms) {
          for (SavedRoom &stored : *settings.rooms) {
            if (stored.id != room.id) continue;
            stored = room;
            replaced = true;
          }
        }
        if (!replaced) {
          if (settings.rooms && settings.rooms->size() >= kMaxRooms)
            return Error("אפשר לשמור עד 200 חדרים. מחקו חדר ישן.");
          if (!settings.rooms) settings.rooms.emplace();
          // The id is always made here, never taken from the editor. `room` is captured by
          // reference, so the reply below carries the new id.
          room.id = newToken().substr(0, 16);
          settings.rooms->push_back(room);
        }
        // The list is taken inside the change, so the reply shows the rooms as this change left
        // them and not as a later request did.
        list = roomList(settings);
        return Error();
      }))
    return e;
  reply(res, "{\"id\":" + quote(room.id) + ",\"rooms\":" + list + "}");
  return Error();
}

Error apiRoomsGet(App &app, const Request &req, Response &res) {
  const std::string id = readId(req, 1024);
  // The room is read from its file outside mu, in the settings' turn, so that no change removes the
  // file meanwhile.
  std::lock_guard turn(app.fileMu);
  // A copy, so that the inner lock can be released before the slow file read; the outer one stays
  // held until the function returns.
  std::optional<SavedRoom> found;
  {
    std::lock_guard lock(app.mu);
    if (app.settings.rooms) {
      for (const SavedRoom &r : *app.settings.rooms) {
        if (r.id != id) continue;
        found = r;
        break;
      }
    }
  }
  if (!found) return Error("החדר לא נמצא");
  std::string room;
  if (Error e = roomBody(*found, room)) return e;
  reply(res, "{\"id\":" + quote(found->id) + ",\"name\":" + quote(found->name) + ",\"saved\":" + quote(found->saved) +
                 ",\"room\":" + room + "}");
  return Error();
}

Error apiRoomsDelete(App &app, const Request &req, Response &res) {
  const std::string id = readId(req, 1024);
  std::string list;
  if (Error e = changeSettings(app, "החדר לא נמחק", [&](Settings &s) {
        // An id that matches no room removes nothing and is not treated as an error here; the
        // reply then holds the list as it was.
        if (s.rooms) std::erase_if(*s.rooms, [&](const SavedRoom &r) { return r.id == id; });
        list = roomList(s);
        return Error();
      }))
    return e;
  reply(res, "{\"rooms\":" + list + "}");
  return Error();
}
