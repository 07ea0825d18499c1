// File names, the output folder, writing files into it, and what of it may be opened.
#include "files.h"

#include <filesystem>
#include <vector>

#include "folders.h"
#include "json_util.h"
#include "kit_texts.h"
#include "platform/platform.h"

namespace fs = std::filesystem;

namespace {

// Paths are UTF-8 text everywhere in the program; std::filesystem must be told so.
fs::path pathOf(const std::string &utf8) { return fs::path(std::u8string(utf8.begin(), utf8.end())); }

// Splits UTF-8 text into its code points, each as its bytes.
std::vector<std::string> codePointList(const std::string &text) {
  std::vector<std::string> out;
  for (size_t i = 0; i < text.size();) {
    size_t len = 1;
    while (i + len < text.size() && (static_cast<unsigned char>(text[i + len]) & 0xC0) == 0x80) ++len;
    out.push_back(text.substr(i, len));
    i += len;
  }
  return out;
}

// The longest a file name may be: 255 UTF-16 units on Windows, 255 bytes here.
constexpr size_t kNameLimit = 255;

// The stem cut at a character boundary so that stem + tail fits the file system's limit.
std::string fitted(std::string stem, const std::string &tail) {
  while (!stem.empty() && platform::nameLength(stem) + platform::nameLength(tail) > kNameLimit) {
    stem.pop_back();
    while (!stem.empty() && (static_cast<unsigned char>(stem.back()) & 0xC0) == 0x80) stem.pop_back();
    if (!stem.empty() && static_cast<unsigned char>(stem.back()) >= 0xC0) stem.pop_back();
  }
  return stem;
}

// The direction controls that reorder what follows them (embeddings, overrides, isolates): in a file
// name they can make "gpj.exe" read as "exe.jpg".
bool directionControl(const std::string &c) {
  if (c.size() != 3 || static_cast<unsigned char>(c[0]) != 0xE2) return false;
  const unsigned b1 = static_cast<unsigned char>(c[1]), b2 = static_cast<unsigned char>(c[2]);
  return (b1 == 0x80 && b2 >= 0xAA && b2 <= 0xAE) || (b1 == 0x81 && b2 >= 0xA6 && b2 <= 0xA9); // U+202A-E, U+2066-9
}

// Whether Windows reserves the name for a device ("con", "aux", "nul", "com1"...): that holds for
// the part before the first dot, whatever the case, with spaces after it.
bool reservedOnWindows(const std::string &stem) {
  std::string base = stem.substr(0, stem.find('.'));
  while (!base.empty() && base.back() == ' ') base.pop_back();
  for (char &c : base)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  if (base == "con" || base == "prn" || base == "aux" || base == "nul") return true;
  return base.size() == 4 && (base.rfind("com", 0) == 0 || base.rfind("lpt", 0) == 0) && base[3] >= '1' &&
         base[3] <= '9';
}

// Room for the longest kind suffix (" - קובץ חדר"), a number (" (999)") and an extension (".docx")
// after a stem, within the limit of a file name.
constexpr size_t kStemBytes = kNameLimit - 18 - 6 - 5;

} // namespace

std::string fileName(const std::string &title) {
  const std::vector<std::string> chars = codePointList(trimSpace(repairUtf8(title)));
  std::vector<std::string> kept;
  for (const std::string &c : chars) {
    if (c.size() == 1 &&
        (static_cast<unsigned char>(c[0]) < 32 || std::string("<>:\"/\\|?*").find(c[0]) != std::string::npos))
      continue;
    if (directionControl(c)) continue;
    kept.push_back(c);
  }
  while (!kept.empty() && (kept.front() == "." || kept.front() == " ")) kept.erase(kept.begin());
  while (!kept.empty() && (kept.back() == "." || kept.back() == " ")) kept.pop_back();
  if (kept.empty()) return kitText("defaultTitle"); // a room's name when it has none
  if (kept.size() > 60) kept.resize(60);
  std::string out;
  for (const std::string &c : kept) {
    if (out.size() + c.size() > kStemBytes) break; // 60 emoji would not fit a file name here
    out += c;
  }
  // The same name on every system: a copied kit must open on Windows too.
  if (reservedOnWindows(out)) out.insert(std::min(out.find('.'), out.size()), "_");
  return out;
}

std::string uniquePath(const std::string &folder, const std::string &stem, const std::string &extension) {
  for (int n = 1; n <= 999; ++n) {
    const std::string tail = (n == 1 ? std::string() : " (" + std::to_string(n) + ")") + extension;
    // Fitted anew for each number, since a longer tail leaves less for the stem: ".json" leaves
    // 250 units, " (2).json" only 246.
    const std::string name = fitted(stem, tail) + tail;
    const std::string candidate = platform::join(folder, name);
    // Free only at this moment: another program may take the name before the file is created,
    // which is why writeOutput creates it exclusively.
    if (platform::pathState(candidate) == 0) return candidate;
  }
  return "";
}

Error makeOutputDir(std::string &folder) {
  folder = outputDir();
  if (Error e = platform::makeDirs(folder))
    return Error("לא הצלחנו ליצור את התיקייה " + folder + " כי " + e.message() + ".");
  return Error();
}

Error writeOutput(const std::string &folder, const std::string &stem, const std::string &extension,
                  const std::string &data, const char *failure, std::string &path) {
  path = uniquePath(folder, stem, extension);
  if (path.empty()) return Error(failure);
  if (Error e = platform::createExclusive(path, data, 0644))
    return Error("לא הצלחנו לשמור את הקובץ כי " + e.message() + ".");
  return Error();
}

std::string baseName(const std::string &path) {
  const size_t at = path.find_last_of(platform::separator() == '/' ? "/" : "\\/");
  return at == std::string::npos ? path : path.substr(at + 1);
}

std::string cleanPath(const std::string &path, char separator) {
  std::string p = path;
  for (char &c : p)
    if (c == '/') c = separator;
  // Decides what a leading ".." means: it is dropped at a root ("/../b" gives "/b") and kept in a
  // relative path.
  const bool rooted = !p.empty() && p[0] == separator;
  std::vector<std::string> parts;
  size_t start = 0;
  // After the last part, start becomes size + 1 and the loop ends. A trailing separator gives one
  // more, empty part, which is skipped.
  while (start <= p.size()) {
    size_t end = p.find(separator, start);
    if (end == std::string::npos) end = p.size();
    const std::string part = p.substr(start, end - start);
    if (part.empty() || part == ".") {
      // nothing
    } else if (part == "..") {
      // A ".." cancels the part before it unless that is itself a kept "..": "a/../../b" becomes
      // "../b".
      if (!parts.empty() && parts.back() != "..")
        parts.pop_back();
      else if (!rooted)
        parts.push_back("..");
    } else {
      parts.push_back(part);
    }
    start = end + 1;
  }
  std::string out = rooted ? std::string(1, separator) : "";
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i) out += separator;
    out += parts[i];
  }
  if (out.empty()) out = ".";
  return out;
}

std::string openableTarget(const std::string &requested) {
  const char sep = platform::separator();
  const std::string folder = cleanPath(outputDir(), sep);
  const std::string target = requested.empty() ? folder : cleanPath(requested, sep);
  const size_t last = target.rfind(sep);
  const std::string parent = last == std::string::npos ? "" : target.substr(0, last);
  if (target != folder && parent != folder) return "";
  // A name in the folder that is a link to somewhere else is not opened there.
  if (target != folder) {
    std::error_code a, b;
    const fs::path realFolder = fs::weakly_canonical(pathOf(folder), a);
    const fs::path realTarget = fs::weakly_canonical(pathOf(target), b);
    if (a || b || realTarget.parent_path() != realFolder) return "";
  }
  return target;
}
