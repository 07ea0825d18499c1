// Joining PDF files that the printing browser made of the parts of one document into one PDF.
#pragma once
#include <string>
#include <vector>

#include "error.h"

// Joins PDF files printed by the browser, in order, into one. Fails (Error::internal(...), see
// host/error.h) on input it cannot read; never crashes or reads out of bounds on any input.
//
// The parts are read through their classic cross-reference tables (no object or cross-reference
// streams, no encryption, no incremental updates: what the browser writes). Every object of every
// part is kept, renumbered into one numbering; stream bytes are copied untouched. The pages are part
// 0's, then part 1's, and so on: a new root page node holds the parts' root page nodes. The parts'
// structure trees become one, so the tags stay usable: one structure tree root over the parts'
// top elements in order, one parent tree whose keys (and the pages' /StructParents, the
// annotations' /StructParent) are shifted past the earlier parts' keys, and one ID tree in which
// an ID that an earlier part already holds gets a prefix (in the element's /ID and in the table
// cells' /Headers too). The document information, the catalog's own entries (/Lang, /MarkInfo,
// /ViewerPreferences, ...) and the header lines are part 0's.
//
// One part is returned as it is (once it reads); no parts is an error.
Error joinPdfs(const std::vector<std::string> &parts, std::string &out);
