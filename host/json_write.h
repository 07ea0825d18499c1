// Writing JSON: the canonical encoding that makes any value safe to place inside a page, re-indenting
// a raw text, and string literals.
#pragma once
#include <string>
#include <string_view>

#include "json_read.h"

// The canonical, page-safe re-encoding of any JSON text: members in byte order of their names, no
// spaces, shortest round-trip numbers, "<", ">", "&", U+2028 and U+2029 escaped. "null" when the
// text is not JSON.
std::string safeJSON(std::string_view text);
// The same encoding of a value already decoded.
std::string canonical(const json &value);
// The canonical encoding of a JSON object with its member `name` set to the raw JSON `value`
// (replacing a member of that name). objectText is returned unchanged when it is not an object.
std::string canonicalWith(std::string_view objectText, std::string_view name, std::string_view value,
                          Checked checked = Checked::no);

// Re-indents (indent > 0, that many spaces a level) or compacts (indent 0) a valid JSON text,
// keeping its member order and number texts as written, with "<", ">", "&", U+2028 and U+2029
// escaped inside strings. depth is the level at which the value stands in the enclosing document.
std::string reformatRaw(std::string_view raw, int indent, int depth = 0);

// A JSON string literal, escaped so it can stand inside a page.
std::string quote(std::string_view text);
