// Safe, free file names in the output folder, writing files there, and what of it may be opened.
#pragma once
#include <string>

#include "error.h"

// A stem made from a title that is safe in a Windows file name (at most 60 characters, and few enough
// bytes that a kind suffix, a number and an extension still fit a file name of 255 bytes).
std::string fileName(const std::string &title);

// A path in `folder` for stem + extension that is free now: "name.ext", then "name (2).ext" up to
// "name (999).ext". "" when every one of them is taken. A stem too long for the file system's limit
// on a name (255 bytes; on Windows 255 UTF-16 units) is cut at a character boundary first.
std::string uniquePath(const std::string &folder, const std::string &stem, const std::string &extension);

// Creates the output folder; on failure, the message that names it.
Error makeOutputDir(std::string &folder);

// Writes a new file in the output folder under a free name made from stem and extension. The file
// appears complete under its name or not at all, and never replaces another. `failure` is the
// message when no free name is left; a write that fails says why and what to do.
Error writeOutput(const std::string &folder, const std::string &stem, const std::string &extension,
                  const std::string &data, const char *failure, std::string &path);

// The last element of a path.
std::string baseName(const std::string &path);

// Lexical clean-up of a path with the given separator: "." and ".." resolved, doubled and trailing
// separators removed; forward slashes become the separator.
std::string cleanPath(const std::string &path, char separator);

// What a request to open `requested` may open: the output folder itself (for "") or a name directly
// in it that is no link to somewhere else, as a clean path; "" for anything else.
std::string openableTarget(const std::string &requested);
