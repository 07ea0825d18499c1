// The routes of the files the organizer keeps: room files, the class's results, and opening the
// output folder or a file in it.
#include <map>

#include "files.h"
#include "folders.h"
#include "json_util.h"
#include "pictures.h"
#include "platform/platform.h"
#include "routes.h"

Error apiRoomFile(App &, const Request &req, Response &res) {
  std::string raw;
  std::map<std::string, std::string> members;
  if (readBody(req, kRoomBodyLimit, raw) || !rawMembers(raw, members)) return Error(kInvalidRoom);
  std::string title;
  if (auto it = members.find("title"); it != members.end()) {
    json v;
    if (parseJson(it->second, v) || !(v.is_string() || v.is_null())) return Error(kInvalidRoom);
    if (v.is_string()) title = v.get<std::string>();
  }
  const auto room = members.find("room");
  if (room == members.end()) return Error(kInvalidRoom);
  // The stations' pictures leave with the room, as data addresses after everything else.
  std::string pictures;
  if (Error e = pictures::carried(room->second, pictures)) return e;
  std::string folder;
  if (Error e = makeOutputDir(folder)) return e;
  const std::string text = "{\n  \"program\": " + quote(kProductName) +
                           ",\n  \"room\": " + reformatRaw(room->second, 2, 1) +
                           ",\n  \"version\": " + quote(kVersion) +
                           (pictures.empty() ? "" : ",\n  \"pictures\": " + reformatRaw(pictures, 2, 1)) + "\n}";
  std::string path;
  if (Error e = writeOutput(folder, fileName(title) + " - קובץ חדר", ".json", text, "לא הצלחנו לשמור את הקובץ", path))
    return e;
  reply(res, "{\"name\":" + quote(baseName(path)) + ",\"path\":" + quote(path) + "}");
  return Error();
}

// One CSV cell: quoted when it holds a comma, a quote or a line break, its quotes doubled.
namespace {

std::string csvCell(const std::string &cell) {
  if (cell.find_first_of(",\"\r\n") == std::string::npos) return cell;
  std::string out = "\"";
  for (const char c : cell) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

} // namespace

// The class's results as a CSV file in the output folder: {"title", "rows": [[text, ...], ...]},
// written with a byte-order mark and CRLF line ends, so that a spreadsheet reads its Hebrew.
Error apiResults(App &, const Request &req, Response &res) {
  constexpr const char *kInvalidResults = "התוצאות לא תקינות";
  std::string raw;
  json v;
  if (readBody(req, 65536, raw, &v) || !v.is_object()) return Error(kInvalidResults);
  const auto title = v.find("title");
  const auto rows = v.find("rows");
  if ((title != v.end() && !title->is_string()) || rows == v.end() || !rows->is_array() || rows->size() > 1000)
    return Error(kInvalidResults);
  std::string text = "\xEF\xBB\xBF";
  for (const json &row : *rows) {
    if (!row.is_array() || row.size() > 20) return Error(kInvalidResults);
    std::string line;
    for (size_t i = 0; i < row.size(); ++i) {
      if (!row[i].is_string()) return Error(kInvalidResults);
      if (i) line += ',';
      line += csvCell(row[i].get<std::string>());
    }
    text += line + "\r\n";
  }
  std::string folder;
  if (Error e = makeOutputDir(folder)) return e;
  const std::string name = title == v.end() ? "" : title->get<std::string>();
  std::string path;
  if (Error e = writeOutput(folder, fileName(name) + " - תוצאות הכיתה", ".csv", text, "לא הצלחנו לשמור את הקובץ", path))
    return e;
  reply(res, "{\"name\":" + quote(baseName(path)) + ",\"path\":" + quote(path) + "}");
  return Error();
}

Error apiOpen(App &, const Request &req, Response &res) {
  std::string requested;
  {
    std::string raw;
    json v;
    if (!readBody(req, 4096, raw) && !parseJson(raw, v) && v.is_object()) {
      const auto it = v.find("path");
      if (it != v.end() && it->is_string()) requested = it->get<std::string>();
    }
  }
  const std::string target = openableTarget(requested);
  if (target.empty()) return Error::internal("forbidden");
  (void)platform::makeDirs(outputDir());
  openPath(target);
  reply(res, "true");
  return Error();
}
