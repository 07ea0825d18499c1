// JSON helpers for input that comes from outside: bounded nesting, invalid UTF-8 repaired instead
// of thrown, the first value of a body, members kept as raw text, and the canonical encoding that
// makes any value safe to place inside a page.
#pragma once
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "error.h"

using json = nlohmann::json;
using ordered_json = nlohmann::ordered_json;

// Deeper input is refused: copying, comparing or printing it would recurse that deep.
inline constexpr int kMaxJsonDepth = 512;

// Replaces every invalid UTF-8 sequence by U+FFFD.
std::string repairUtf8(std::string_view text);

// Number of Unicode code points in valid (or repaired) UTF-8 text.
size_t codePoints(std::string_view text);

// Valid UTF-8 text without the white space at both ends: ASCII white space and the Unicode spaces
// (no-break, wide, ideographic and the line separators among them).
std::string trimSpace(std::string_view text);

// Finds the first JSON value in text (after white space) and returns its exact text in `raw`.
// Fails when there is none, when it does not end within the text, or when it nests too deep.
// `parsed`, when given, receives the decoded value.
Error firstValue(std::string_view text, std::string &raw, json *parsed = nullptr);

// Parses one complete JSON value, repairing invalid UTF-8 and refusing deep nesting.
Error parseJson(std::string_view text, json &out);

// True when text is exactly one valid JSON value (white space around it allowed).
bool isJson(std::string_view text);

// The members of a JSON object, each as its raw text; false when text is not an object.
// `parsed` may hold the object already decoded from objectText, to save decoding it again.
bool rawMembers(std::string_view objectText, std::map<std::string, std::string> &members,
                const json *parsed = nullptr);


// The canonical, page-safe re-encoding of any JSON text: members in byte order of their names, no
// spaces, shortest round-trip numbers, "<", ">", "&", U+2028 and U+2029 escaped. "null" when the
// text is not JSON.
std::string safeJSON(std::string_view text);
// The same encoding of a value already decoded.
std::string canonical(const json &value);

// Re-indents (indent > 0, that many spaces a level) or compacts (indent 0) a valid JSON text,
// keeping its member order and number texts as written, with "<", ">", "&", U+2028 and U+2029
// escaped inside strings. depth is the level at which the value stands in the enclosing document.
std::string reformatRaw(std::string_view raw, int indent, int depth = 0);

// A JSON string literal, escaped so it can stand inside a page.
std::string quote(std::string_view text);
