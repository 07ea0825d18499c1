// Reading JSON that comes from outside: bounded nesting, invalid UTF-8 repaired instead of thrown,
// the first value of a body, and members or elements kept as raw text.
#pragma once
#include <initializer_list>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "error.h"

using json = nlohmann::json;
using ordered_json = nlohmann::ordered_json;

// Deeper input is refused: copying, comparing or printing it would recurse that deep.
inline constexpr int kMaxJsonDepth = 512;

// Raw texts that we store for later (the draft, saved rooms) nest no deeper than this: the editor's
// records are shallow, and a deep one only grows on every re-indentation.
inline constexpr int kMaxStoredDepth = 64;

// Checks that text is exactly one JSON value with nothing after it but white space (a NUL byte is
// not white space), nested no deeper than maxDepth. Builds nothing. The error is Hebrew text; too
// deep a value gives "החדר לא תקין: יש בו יותר מ-N רמות קינון".
Error checkJson(std::string_view text, int maxDepth = kMaxJsonDepth);

// Checks the one JSON value that starts at text[pos] (after white space) and moves pos just past it.
Error scanValue(std::string_view text, size_t &pos, int maxDepth = kMaxJsonDepth);

// Finds the first JSON value in text (after white space) and returns its exact text in `raw`; what
// follows it is not read. Fails when there is none or when it is not valid JSON as a whole (a NUL
// byte inside it included). `parsed`, when given, receives the decoded value.
Error firstValue(std::string_view text, std::string &raw, json *parsed = nullptr);

// Whether a text is known to be valid JSON: a part of a text that firstValue or checkJson accepted
// whole. A checked text is cut up and copied without being checked again.
enum class Checked { no, yes };

// Parses one complete JSON value, repairing invalid UTF-8 and refusing deep nesting.
Error parseJson(std::string_view text, json &out);

// The same for an object of which only the named members are wanted: the others are checked but
// never built (a kit request padded with a megabyte of small values stays cheap).
Error parseJsonMembers(std::string_view text, json &out, std::initializer_list<std::string_view> names,
                       Checked checked = Checked::no);

// True when text is exactly one valid JSON value (white space around it allowed).
bool isJson(std::string_view text);

// One member of an object as written: its decoded name and its value's exact text.
struct RawMember {
  std::string name;
  std::string_view value;
};
// The members of the object that makes up text, in their order (names may repeat).
Error objectMembers(std::string_view text, std::vector<RawMember> &out, int maxDepth = kMaxJsonDepth);
// The same for a checked text (see Checked) that is an object.
void checkedMembers(std::string_view text, std::vector<RawMember> &out);
// The elements of the array that makes up text, each as its exact text.
Error arrayElements(std::string_view text, std::vector<std::string_view> &out, int maxDepth = kMaxJsonDepth);

// The members of a JSON object, each as its raw text (of a repeated name, the last); false when text
// is not an object. `parsed`, when given, is the value already decoded from the text.
bool rawMembers(std::string_view objectText, std::map<std::string, std::string> &members, const json *parsed = nullptr);
