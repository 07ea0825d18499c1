// The main part of the Word kit, word/document.xml: the frame (sections in their fixed order, each
// after the first on a new page, A4 right-to-left geometry, the footer reference) and the sections
// themselves, written by document.cpp (the organizer's guide), pages.cpp (the puzzle pages) and
// cards.cpp (key cards, hint cards, labels and letter cards, diploma).
#pragma once
#include <string>

#include "kit.h"

namespace word {

// The whole text of word/document.xml for a validated kit and the six print options.
std::string documentXML(const Kit &kit, bool guide, bool pages, bool keys, bool hints, bool labels, bool diploma);

// The sections, each appended to `out` without the page break that precedes it.
void guideSection(std::string &out, const Kit &kit);
void puzzlePagesSection(std::string &out, const Kit &kit);
void keyCardsSection(std::string &out, const Keys &keys);
void hintCardsSection(std::string &out, const Kit &kit);
void labelsSection(std::string &out, const Kit &kit);
void diplomaSection(std::string &out, const Kit &kit);

// Whether the kit needs the key-cards section at all (the grid needs no key card).
bool needsKeyCards(const Keys &keys);

// One station's puzzle page, without the page break that precedes it.
std::string stationPage(const Station &station);
void stationPage(std::string &out, const Station &station);

} // namespace word
