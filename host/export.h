// Word and PDF kits written into the output folder.
#pragma once
#include <string>

#include "error.h"

// Has the browser print `address` into `path` headless. Fails with "no edge", "no pdf", "timeout"
// or the system's words; the user never sees these.
Error makePDF(const std::string &address, const std::string &path, int limitSeconds);
