// The main part of the Word kit, word/document.xml: the frame (sections in their fixed order, each
// after the first on a new page, A4 right-to-left geometry, the footer reference) and the sections
// themselves, written by document.cpp (the organizer's guide), pages.cpp (the puzzle pages) and
// cards.cpp (key cards, hint cards, labels and letter cards, diploma).
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "kit.h"

namespace word {

struct Media;

// One team's set of sheets: the team (-1 for a kit played by one team), its name ("" then; with
// the team's mark before it and its colour's name after it when the kit gives the team a colour),
// its stations in the order it visits them and, aligned with that order, what the kit gives the
// team of each: its draw of the puzzle, the station its envelope opens after (0 for the first) and
// its next-envelope card's line. All of it is read from the kit, which `valid` has checked.
struct TeamSet {
  int64_t team = -1;
  std::string name;
  std::vector<const Station *> order;
  std::vector<const Show *> shows;
  std::vector<int64_t> after;
  std::vector<std::string_view> lines;
};

// The kit's teams when it has two or more (a single team plays as the kit has always been played).
size_t teamCount(const Kit &kit);
// The set of team `team` (0-based), or the kit's one set for -1.
TeamSet setOf(const Kit &kit, int64_t team);

// The whole text of word/document.xml for a validated kit and the print options.
std::string documentXML(const Kit &kit, const PrintOptions &options);
// The same, placing pictures: the stations' own, read through `media`, and the figures the page
// drew; `media` collects the images the document shows.
std::string documentXML(const Kit &kit, const PrintOptions &options, Media &media);
// The same with the six section options alone (guide, pages, keys, hints, labels, diploma).
std::string documentXML(const Kit &kit, bool guide, bool pages, bool keys, bool hints, bool labels, bool diploma);

// The sections, each appended to `out` without the page break that precedes it. Those of a team's
// set take the set (the kit's one set when left out); `two` packs station pages two to a sheet and
// cards tighter.
void guideSection(std::string &out, const Kit &kit);
// Every hiding place with the envelopes that go there, team by team, and what to put back to play
// again; only a kit of several teams has it.
void setupSection(std::string &out, const Kit &kit);
void answersSection(std::string &out, const Kit &kit);
void puzzlePagesSection(std::string &out, const Kit &kit);
void puzzlePagesSection(std::string &out, const Kit &kit, const TeamSet &set, bool two);
void puzzlePagesSection(std::string &out, const Kit &kit, const TeamSet &set, bool two, Media *media);
void keyCardsSection(std::string &out, const Keys &keys, std::string_view team = "");
// With the key cards drawn as pictures (`figures`, by kind) after the written ones.
void keyCardsSection(std::string &out, const Keys &keys, std::string_view team,
                     const std::map<std::string, Figure> &figures, Media *media);
void hintCardsSection(std::string &out, const Kit &kit);
void hintCardsSection(std::string &out, const Kit &kit, const TeamSet &set, bool two);
void nextCardsSection(std::string &out, const Kit &kit, const TeamSet &set, bool two);
void labelsSection(std::string &out, const Kit &kit);
void labelsSection(std::string &out, const Kit &kit, const TeamSet &set, bool two);
void diplomaSection(std::string &out, const Kit &kit, std::string_view team = "");

// Whether the kit needs the key-cards section at all (the grid needs no key card).
bool needsKeyCards(const Keys &keys);

// One station's puzzle page, without the page break that precedes it: its own show, or the show
// of a team's draw with the team's name on top; `compact` makes it half a sheet.
std::string stationPage(const Station &station);
void stationPage(std::string &out, const Station &station);
void stationPage(std::string &out, const Station &station, const Show &show, std::string_view team, bool compact);
// With `media`, the station's picture and a drawn puzzle's figure in their places; `of`, the
// number of stations, for "station n of m" on top (0: the station's number alone).
void stationPage(std::string &out, const Station &station, const Show &show, std::string_view team, bool compact,
                 Media *media, size_t of);

// The empty lock that stands in place of the answer line on a lock station's page, at `percent`
// of its full size, and its rough height in twips.
void lockBlock(std::string &out, const Lock &lock, int percent);
int lockHeight(const Lock &lock, int percent);
// With `media`, a lock drawn as a picture shows its figure.
void lockBlock(std::string &out, const Lock &lock, int percent, Media *media);
int lockHeight(const Lock &lock, int percent, Media *media);

} // namespace word
