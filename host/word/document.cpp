// word/document.xml: the frame of the document and its first section, the organizer's guide with
// the table of answers and hiding places and every hint.
#include "document.h"

#include "blocks.h"

namespace word {

namespace {

constexpr std::string_view kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>";
constexpr std::string_view kDocumentStart =
    "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><w:body>";
// One A4 section, right to left, whose every page shows the default footer.
constexpr std::string_view kSectionProperties =
    "<w:sectPr><w:footerReference w:type=\"default\" r:id=\"rIdFooter\"/><w:pgSz w:w=\"11906\" "
    "w:h=\"16838\"/><w:pgMar w:top=\"1000\" w:right=\"1000\" w:bottom=\"1200\" w:left=\"1000\" "
    "w:header=\"500\" w:footer=\"450\" w:gutter=\"0\"/><w:bidi/></w:sectPr>";
constexpr std::string_view kDocumentEnd = "</w:body></w:document>";

std::string joined(const std::vector<std::string> &parts, std::string_view separator) {
  std::string out;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) out += separator;
    out += parts[i];
  }
  return out;
}

std::string hidingPlace(const Station &st) {
  if (st.n == 1) return st.hide.empty() ? "נותנים בהתחלה" : "נותנים בהתחלה (" + st.hide + ")";
  return st.hide.empty() ? "—" : st.hide;
}

} // namespace

bool needsKeyCards(const Keys &keys) { return keys.atbash || keys.numbers || keys.gematria; }

void guideSection(std::string &out, const Kit &kit) {
  heading(out, kit.title);
  sub(out, "מדריך למארגן · לא להראות למשתתפים!");
  std::string summary = std::to_string(kit.stations.size()) + " תחנות · " + std::to_string(kit.minutes) + " דקות";
  if (!kit.players.empty()) summary += " · " + kit.players;
  body(out, summary);

  label(out, "איך מכינים");
  const std::string steps[] = {
      std::string("מדפיסים את הערכה, וגוזרים את כרטיסי הרמזים, התוויות") + (kit.final ? " וכרטיסי האותיות" : "") + ".",
      "מכינים מעטפה (או קופסה) לכל תחנה, ומדביקים עליה את התווית שלה.",
      std::string("בכל מעטפה שמים את דף התחנה") + (kit.final ? " ואת כרטיס האות הסודית שלה" : "") +
          (needsKeyCards(kit.keys) ? ". את כרטיסי המפתח שמים במעטפה של התחנה הראשונה שצריכה אותם" : "") + ".",
      "מחביאים את המעטפות לפי הטבלה. את דף הפתיחה ואת מעטפת תחנה 1 נותנים למשתתפים בהתחלה.",
      "כשהמשתתפים אומרים למנחה את התשובה הנכונה (או פותחים מנעול עם הקוד), הם מקבלים רמז למקום של המעטפה "
      "הבאה.",
      "מפעילים טיימר של " + std::to_string(kit.minutes) + " דקות, ומתחילים!",
  };
  for (size_t i = 0; i < std::size(steps); ++i) body(out, std::to_string(i + 1) + ". " + steps[i]);

  std::vector<Row> rows;
  rows.reserve(kit.stations.size() + 1);
  rows.push_back({"תחנה", "החידה", "התשובה / הקוד", "אות", "איפה מחביאים את התחנה הזו"});
  for (const Station &st : kit.stations)
    rows.push_back(
        {std::to_string(st.n) + ". " + st.title, st.typeName, st.answer, joined(st.piece, " "), hidingPlace(st)});
  table(out, {2200, 1700, 1900, 700, 3406}, rows, true, 20, false);

  if (kit.final) {
    spacer(out, 120, kStart);
    label(out, "החידה האחרונה");
    std::string text = "מכל תחנה המשתתפים מקבלים אות. בסוף מסדרים את כל האותיות למילה: " + kit.final->word;
    if (!kit.final->clue.empty()) text += " (רמז: " + kit.final->clue + ")";
    body(out, text);
  }

  label(out, "רמזים לפי תחנה");
  for (const Station &st : kit.stations) {
    paragraph(out, 40, kStart, "תחנה " + std::to_string(st.n) + " · " + st.title, 22, true, kDarkBlue);
    for (size_t i = 0; i < st.hints.size(); ++i) small(out, "רמז " + std::to_string(i + 1) + ": " + st.hints[i]);
  }

  label(out, "בסוף");
  body(out, kit.message);
}

std::string documentXML(const Kit &kit, bool guide, bool pages, bool keys, bool hints, bool labels, bool diploma) {
  std::string out;
  out.reserve(16384 + 24576 * kit.stations.size());
  out += kDeclaration;
  out += kDocumentStart;

  bool written = false;
  const auto section = [&](bool on, auto &&write) {
    if (!on) return;
    if (written) out += kPageBreak;
    write();
    written = true;
  };
  section(guide, [&] { guideSection(out, kit); });
  section(pages, [&] { puzzlePagesSection(out, kit); });
  section(keys && needsKeyCards(kit.keys), [&] { keyCardsSection(out, kit.keys); });
  section(hints, [&] { hintCardsSection(out, kit); });
  section(labels, [&] { labelsSection(out, kit); });
  section(diploma, [&] { diplomaSection(out, kit); });

  out += kSectionProperties;
  out += kDocumentEnd;
  return out;
}

} // namespace word
