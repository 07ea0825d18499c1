// word/document.xml: the frame of the document and its first section, the organizer's guide with
// the table of answers and hiding places and every hint.
#include "document.h"

#include <algorithm>

#include "blocks.h"
#include "kit_texts.h"
#include "media.h"

#include <algorithm>
#include <cstdlib>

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

// Under an answer: for a lock its kind (and for a choice the right option's number, as a padlock
// with digits would take it); for a typed answer the other answers that open the station too.
std::string answerCell(const Kit &kit, const Station &st) {
  if (st.lock) {
    const std::string name = kitText("lockNames", st.lock->kind);
    if (!name.empty()) {
      std::string line = st.answer + "\n" + name;
      if (st.lock->kind == "choice" && !st.code.empty()) {
        // with teams that see the options each in its own order, each team's number
        std::string numbers = st.code;
        const size_t right = static_cast<size_t>(std::strtoll(st.code.c_str(), nullptr, 10) - 1);
        const bool orders =
            std::any_of(kit.teams.begin(), kit.teams.end(), [](const Team &t) { return !t.choices.empty(); });
        if (teamCount(kit) > 0 && orders && right < st.lock->options.size()) {
          numbers.clear();
          for (size_t t = 0; t < teamCount(kit); ++t) {
            const auto &order = choicesOf(kit, t, st.n);
            const auto at = std::find(order.begin(), order.end(), st.lock->options[right]) - order.begin();
            if (t > 0) numbers += ", ";
            numbers += setOf(kit, static_cast<int64_t>(t)).name + ": " + std::to_string(at + 1);
          }
        }
        line += kitText("choiceNumber", {{"code", numbers}});
      }
      return line;
    }
  }
  if (st.alts.empty()) return st.answer;
  return st.answer + "\n" + kitText("moreAnswers", {{"alts", joined(st.alts, " · ")}});
}

// The teams' routes: where each team starts and the stations in its order.
void routesTable(std::string &out, const Kit &kit) {
  label(out, kitText("routes"));
  std::vector<Row> rows{kitTexts("routeHead")};
  for (size_t i = 0; i < teamCount(kit); ++i) {
    const TeamSet set = setOf(kit, static_cast<int64_t>(i));
    std::vector<std::string> numbers;
    for (const Station *st : set.order) numbers.push_back(std::to_string(st->n));
    rows.push_back({set.name, numbers.empty() ? "—" : numbers.front(), joined(numbers, " ← ")});
  }
  table(out, {2600, 1600, 5706}, rows, true, 20, false);
}

// Where station n's envelope of team t hides: the team's own place when the kit gives one.
std::string placeOf(const Kit &kit, size_t t, int64_t n) {
  const Team &team = kit.teams[t];
  if (!team.places.empty() && n >= 1 && static_cast<size_t>(n) <= team.places.size())
    return team.places[static_cast<size_t>(n - 1)];
  return n >= 1 && static_cast<size_t>(n) <= kit.stations.size() ? kit.stations[static_cast<size_t>(n - 1)].hide : "";
}

// Whether any station hides its teams' envelopes in places of their own.
bool ownPlaces(const Kit &kit) {
  for (const Station &st : kit.stations)
    for (size_t t = 0; t < teamCount(kit); ++t)
      if (placeOf(kit, t, st.n) != st.hide) return true;
  return false;
}

std::string hidingPlace(const Kit &kit, const Station &st, bool teams) {
  if (teams && ownPlaces(kit)) {
    std::vector<std::string> lines;
    for (size_t t = 0; t < teamCount(kit); ++t) {
      const std::string place = placeOf(kit, t, st.n);
      lines.push_back(setOf(kit, static_cast<int64_t>(t)).name + ": " + (place.empty() ? "—" : place));
    }
    return joined(lines, "\n");
  }
  if (teams) return st.hide.empty() ? "—" : st.hide;
  if (st.n == 1) return st.hide.empty() ? kitText("givenFirst") : kitText("givenFirst") + " (" + st.hide + ")";
  return st.hide.empty() ? "—" : st.hide;
}

} // namespace

bool needsKeyCards(const Keys &keys) { return keys.atbash || keys.numbers || keys.gematria; }

// The teams' marks and colours ("● אדום, ■ כחול"), "" when the kit gives its teams no colours.
static std::string colours(const Kit &kit) {
  std::vector<std::string> list;
  for (size_t t = 0; t < teamCount(kit); ++t) {
    const TeamColor &c = kit.teams[t].color;
    if (c.name.empty()) return "";
    list.push_back(c.mark + " " + c.name);
  }
  return joined(list, ", ");
}

size_t teamCount(const Kit &kit) { return kit.teams.size() >= 2 ? kit.teams.size() : 0; }

TeamSet setOf(const Kit &kit, int64_t team) {
  TeamSet set;
  // Without teams the stations go in their own order; each envelope opens after the one before.
  if (team < 0 || static_cast<size_t>(team) >= teamCount(kit)) {
    for (const Station &st : kit.stations) {
      set.after.push_back(set.order.empty() ? 0 : set.order.back()->n);
      set.order.push_back(&st);
      set.shows.push_back(&st.show);
      set.lines.push_back(st.nextLine);
    }
    return set;
  }
  const Team &t = kit.teams[static_cast<size_t>(team)];
  set.team = team;
  set.name = t.name;
  if (set.name.empty()) set.name = kitText("teamDefault", {{"n", std::to_string(team + 1)}});
  if (!t.color.name.empty()) set.name = t.color.mark + " " + set.name + " · " + t.color.name;
  // `valid` has made the route a permutation of the stations' numbers, which are their places
  for (const int64_t n : t.route) {
    if (n < 1 || static_cast<size_t>(n) > kit.stations.size()) continue;
    const auto at = static_cast<size_t>(n - 1);
    set.after.push_back(set.order.empty() ? 0 : set.order.back()->n);
    set.order.push_back(&kit.stations[at]);
    const Show *show = at < t.shows.size() ? &t.shows[at] : &kit.stations[at].show;
    // The editor sends a drawing every team shares once, as the station's figure: a team's show of
    // the station's kind without a figure of its own takes the station's.
    const Show &own = kit.stations[at].show;
    if (show != &own && !show->figure && own.figure && show->kind == own.kind) show = &own;
    set.shows.push_back(show);
    set.lines.push_back(at < t.nextLines.size() ? std::string_view(t.nextLines[at]) : std::string_view());
  }
  return set;
}

void guideSection(std::string &out, const Kit &kit) {
  heading(out, kit.title);
  sub(out, kitText("guideTag"));
  std::string summary =
      kitText("summary", {{"stations", std::to_string(kit.stations.size())}, {"minutes", std::to_string(kit.minutes)}});
  if (!kit.players.empty()) summary += " · " + kit.players;
  summary += " · " + kitText("level", {{"level", kitText("levelNames", kit.level)}});
  body(out, summary);
  if (!kit.gm.empty()) body(out, kitText("gmLong", {{"gm", kit.gm}}));

  const bool teams = teamCount(kit) > 0;
  label(out, kitText("prepare"));
  const std::string steps[] = {
      kitText("stepPrint") + (kit.final ? kitText("stepPrintLetters") : "") + ".",
      teams && colours(kit).size() ? kitText("stepEnvelopeTeams", {{"colours", colours(kit)}})
                                   : kitText("stepEnvelope"),
      kitText("stepPut") + (kit.final ? kitText("stepPutLetter") : "") +
          (needsKeyCards(kit.keys) ? kitText("stepPutKeys") : "") + ".",
      teams && colours(kit).size() ? kitText("stepHideColours")
      : teams                      ? kitText("stepHideTeams")
                                   : kitText("stepHide"),
      kitText("stepAnswer"),
      kitText("stepTimer", {{"minutes", std::to_string(kit.minutes)}}),
  };
  for (size_t i = 0; i < std::size(steps); ++i) body(out, std::to_string(i + 1) + ". " + steps[i]);

  label(out, kitText("stationsHeading"));
  std::vector<Row> rows;
  rows.reserve(kit.stations.size() + 1);
  Row head = kitTexts("guideHead"); // the letter's column only with a final word
  if (!kit.final && head.size() == 5) head.erase(head.begin() + 3);
  rows.push_back(std::move(head));
  for (const Station &st : kit.stations) {
    Row row{std::to_string(st.n) + ". " + st.title, st.typeName, answerCell(kit, st)};
    if (kit.final) row.push_back(joined(st.piece, " "));
    row.push_back(hidingPlace(kit, st, teams));
    rows.push_back(std::move(row));
  }
  if (kit.final)
    table(out, {2200, 1700, 1900, 700, 3406}, rows, true, 20, false);
  else
    table(out, {2200, 1700, 1900, 4106}, rows, true, 20, false);
  // The players' page carries nothing meant for the organizer: what the mirror writing looks like
  // in this file is said here.
  if (std::any_of(kit.stations.begin(), kit.stations.end(), [](const Station &st) { return st.show.kind == "mirror"; }))
    small(out, "בקובץ ה-Word ההודעה של כתב הראי כתובה מהסוף להתחלה. בהדפסה מה-PDF היא בכתב ראי אמיתי.");
  if (teams) {
    spacer(out, 120, kStart);
    routesTable(out, kit);
  }

  if (kit.final) {
    spacer(out, 120, kStart);
    label(out, kitText("final"));
    std::string text = kitText("finalLine", {{"word", kit.final->word}});
    if (!kit.final->clue.empty()) text += kitText("finalClue", {{"clue", kit.final->clue}});
    body(out, text + ".");
  }

  label(out, kitText("hintsHeading"));
  for (const Station &st : kit.stations)
    for (size_t i = 0; i < st.hints.size(); ++i) {
      openParagraph(out, 80, kStart);
      run(out, kitText("hintLine", {{"n", std::to_string(st.n)}, {"k", std::to_string(i + 1)}}), 18, true, kDarkBlue);
      run(out, st.hints[i], 18, false, kInk);
      closeParagraph(out);
    }

  label(out, kitText("atEnd"));
  body(out, kit.message);
}

void answersSection(std::string &out, const Kit &kit) {
  heading(out, kitText("answersTitle"));
  sub(out, kitText("notForPlayers", {{"title", kit.title}}));
  if (!kit.gm.empty()) body(out, kitText("gmShort", {{"gm", kit.gm}}));
  const bool teams = teamCount(kit) > 0;
  std::vector<Row> rows;
  rows.reserve(kit.stations.size() + 1);
  Row head = kitTexts("answerHead"); // the letter's column only with a final word
  if (!kit.final && head.size() == 4) head.erase(head.begin() + 2);
  rows.push_back(std::move(head));
  for (const Station &st : kit.stations) {
    Row row{std::to_string(st.n) + ". " + st.title, answerCell(kit, st)};
    if (kit.final) row.push_back(joined(st.piece, " "));
    row.push_back(hidingPlace(kit, st, teams));
    rows.push_back(std::move(row));
  }
  if (kit.final)
    table(out, {2600, 3100, 800, 3406}, rows, true, 18, false);
  else
    table(out, {2800, 3400, 3706}, rows, true, 18, false);
  if (kit.final) {
    spacer(out, 120, kStart);
    paragraph(out, 120, kStart, kitText("secretWord", {{"word", kit.final->word}}), 22, true, kDarkBlue);
  }
  if (teams) {
    spacer(out, 120, kStart);
    routesTable(out, kit);
  }
}

void setupSection(std::string &out, const Kit &kit) {
  heading(out, kitText("setupTitle"));
  sub(out, kitText("setupTag", {{"title", kit.title}}));
  body(out, kitText("setupHow"));
  struct Envelope {
    int64_t n;
    size_t team;
  };
  std::vector<std::pair<std::string, std::vector<Envelope>>> places{{kitText("setupAtStart"), {}}};
  for (size_t t = 0; t < teamCount(kit); ++t) {
    const TeamSet set = setOf(kit, static_cast<int64_t>(t));
    for (size_t k = 0; k < set.order.size(); ++k) {
      const int64_t n = set.order[k]->n;
      std::string where = k == 0 ? places.front().first : placeOf(kit, t, n);
      if (where.empty()) where = "—";
      auto it = std::find_if(places.begin(), places.end(), [&](const auto &p) { return p.first == where; });
      if (it == places.end()) it = places.insert(places.end(), {where, {}});
      it->second.push_back({n, t});
    }
  }
  std::vector<Row> rows{kitTexts("setupHead")};
  for (auto &[where, envelopes] : places) {
    std::stable_sort(envelopes.begin(), envelopes.end(),
                     [](const Envelope &a, const Envelope &b) { return a.n != b.n ? a.n < b.n : a.team < b.team; });
    std::vector<std::string> lines;
    for (const Envelope &e : envelopes) {
      const Station &st = kit.stations[static_cast<size_t>(e.n - 1)];
      lines.push_back("□ " + setOf(kit, static_cast<int64_t>(e.team)).name +
                      kitText("setupStation", {{"n", std::to_string(e.n)}}) +
                      (st.title.empty() ? "" : " (" + st.title + ")"));
    }
    rows.push_back({where, joined(lines, "\n")});
  }
  table(out, {3000, 6906}, rows, true, 20, false);
  spacer(out, 120, kStart);
  label(out, kitText("again"));
  std::vector<std::string> steps{kitText("againCollect") + (kit.final ? kitText("againCollectLetter") : "") + "."};
  if (needsKeyCards(kit.keys)) steps.push_back(kitText("againKeys"));
  steps.push_back(kitText("againHints") + (kit.nextCards ? kitText("againHintsNext") : "") + ".");
  steps.push_back(kitText("againHide"));
  steps.push_back(kitText("againGame"));
  for (size_t i = 0; i < steps.size(); ++i) body(out, std::to_string(i + 1) + ". " + steps[i]);
}

// The document; without media, as it was before pictures: no station picture and no figure.
static std::string writeDocument(const Kit &kit, const PrintOptions &o, Media *media) {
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
  // The organizer's sheets, then each team's set (the kit's one set without teams); a team printed
  // alone gets its own set and nothing of the organizer's.
  const size_t teams = teamCount(kit);
  const bool alone = teams > 0 && o.team >= 0 && static_cast<size_t>(o.team) < teams;
  if (!alone) {
    section(o.guide, [&] { guideSection(out, kit); });
    // a kit made before teams had colours prints as it did
    section(o.guide && teams > 0 && !colours(kit).empty(), [&] { setupSection(out, kit); });
    section(o.answers, [&] { answersSection(out, kit); });
  }
  std::vector<TeamSet> sets;
  if (alone)
    sets.push_back(setOf(kit, o.team));
  else if (teams == 0)
    sets.push_back(setOf(kit, -1));
  else
    for (size_t i = 0; i < teams; ++i) sets.push_back(setOf(kit, static_cast<int64_t>(i)));
  for (const TeamSet &set : sets) {
    section(o.pages, [&] { puzzlePagesSection(out, kit, set, o.two, media); });
    const bool drawnKeys = media && !kit.keyFigures.empty();
    section(o.keys && (needsKeyCards(kit.keys) || drawnKeys),
            [&] { keyCardsSection(out, kit.keys, set.name, kit.keyFigures, media); });
    std::string next;
    if (kit.nextCards && o.next.value_or(o.hints)) nextCardsSection(next, kit, set, o.two);
    section(o.hints, [&] {
      hintCardsSection(out, kit, set, o.two);
      if (next.empty()) return;
      out += o.two ? spacer(240, kStart) : std::string(kPageBreak);
      out += next;
    });
    section(!o.hints && !next.empty(), [&] { out += next; });
    section(o.labels, [&] { labelsSection(out, kit, set, o.two); });
    section(o.diploma, [&] { diplomaSection(out, kit, set.name); });
  }

  out += kSectionProperties;
  out += kDocumentEnd;
  return out;
}

std::string documentXML(const Kit &kit, const PrintOptions &o) { return writeDocument(kit, o, nullptr); }

std::string documentXML(const Kit &kit, const PrintOptions &o, Media &media) { return writeDocument(kit, o, &media); }

std::string documentXML(const Kit &kit, bool guide, bool pages, bool keys, bool hints, bool labels, bool diploma) {
  PrintOptions o;
  o.guide = guide, o.pages = pages, o.keys = keys, o.hints = hints, o.labels = labels, o.diploma = diploma;
  return documentXML(kit, o);
}

} // namespace word
