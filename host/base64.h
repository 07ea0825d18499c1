// Base64 (RFC 4648, the standard alphabet with padding): the data: addresses of the pages' images
// and the figures the editor paints, and the PDF the printing browser hands back.
#pragma once
#include <string>
#include <string_view>

// The data as base64 text, padded.
std::string encodeBase64(std::string_view data);

// Decodes base64 text; padding, line breaks and spaces are passed over (the browser breaks long
// replies into lines). False on any other character, or a text that ends one character into a group.
bool decodeBase64(std::string_view text, std::string &out);
