// Fuzz target: the settings loader. Whatever a settings file holds, reading it never fails, what it
// saves is written as JSON in the file's own form, and that text reads back whole and unchanged; the
// same holds for a room file, which is read the same way. Whatever the draft's file holds, reading
// it never fails, and a draft that is JSON comes back from its file as its compact form. The corpus
// has files of one piece (the draft and the rooms inside) whose draft before the rooms is damaged
// (cut, unclosed, nested deep), one that starts with a byte-order mark and one whose rooms share an
// id; indexes that name room files (one mixed with rooms inside, one with a file name that is a
// path); a room file; and a draft's file.
#include "fuzz.h"
#include "json_util.h"
#include "settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::string text(reinterpret_cast<const char *>(data), size);
  bool damaged = false;
  const Settings s = parseSettings(text, &damaged);
  const std::string encoded = encodeSettings(s);
  FUZZ_CHECK(isJson(encoded), text);
  bool again = true;
  const Settings back = parseSettings(encoded, &again);
  FUZZ_CHECK(!again, text);
  FUZZ_CHECK(encodeSettings(back) == encoded, text);
  // Undamaged is JSON, after a byte-order mark if there is one.
  if (!damaged) FUZZ_CHECK(isJson(text.rfind("\xEF\xBB\xBF", 0) == 0 ? text.substr(3) : text), text);
  // A room file that names another file is never followed: only plain names are taken.
  if (s.rooms)
    for (const SavedRoom &r : *s.rooms)
      FUZZ_CHECK(r.file.empty() || r.file.find_first_of("/\\:.") == r.file.size() - 5, text);

  // The draft's file.
  std::string draft, unpacked;
  if (unpackDraft(text, draft) && !checkJson(draft)) {
    FUZZ_CHECK(unpackDraft(packDraft(draft), unpacked), text);
    FUZZ_CHECK(unpacked == reformatRaw(draft, 0), text);
  }
  if (!checkJson(text)) {
    FUZZ_CHECK(unpackDraft(packDraft(text), draft), text);
    FUZZ_CHECK(draft == reformatRaw(text, 0), text);
  }
  return 0;
}
