// What the JSON reader and writer share inside the host's JSON code (json_read.cpp and
// json_write.cpp); not for other callers.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

// JSON's white space.
inline bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Decodes a JSON string literal that starts at s[i] (already scanned) into out, as nlohmann would
// after the repairs: invalid UTF-8 bytes and lone surrogate escapes become U+FFFD. Returns the index
// after the closing quote.
size_t decodeString(std::string_view s, size_t i, std::string &out);
