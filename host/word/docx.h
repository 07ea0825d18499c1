// The Word kit: a kit and its print options in, the bytes of a finished .docx package out.
// This is the only entry point of the Word builder; the export route writes the bytes to a file.
#pragma once
#include <string>

#include "error.h"
#include "kit.h"
#include "word/media.h"

// Builds the package in memory for a validated kit. `out` receives the package; on failure it is
// left empty and the error's message is the text for the user. The same input always gives the
// same bytes.
Error buildDocx(const Kit &kit, const PrintOptions &options, std::string &out);
// The same with the stations' pictures read through `pictures`; a picture it cannot read is left out.
Error buildDocx(const Kit &kit, const PrintOptions &options, const word::PictureReader &pictures, std::string &out);
// The same with the six section options alone, in the order guide, pages, keys, hints, labels,
// diploma (one team's kit, nothing packed two to a sheet, no answer sheet).
Error buildDocx(const Kit &kit, bool guide, bool pages, bool keys, bool hints, bool labels, bool diploma,
                std::string &out);
