// The parts of the Word package other than the document: content types, relationships, core
// properties and the footer with the emblem and the credit line.
#pragma once
#include <string>
#include <string_view>

namespace word {

// word/footer1.xml: a gold line, the emblem and the credit, on every page.
std::string footerXML();

// docProps/core.xml: the kit's title and the creator, nothing else (no dates).
std::string coreXML(std::string_view title);

// The package's entry names, in the order they are written.
inline constexpr std::string_view kEntryNames[] = {
    "[Content_Types].xml",         "_rels/.rels",       "docProps/core.xml", "word/_rels/document.xml.rels",
    "word/_rels/footer1.xml.rels", "word/document.xml", "word/footer1.xml",  "word/media/emblem.png"};

} // namespace word
