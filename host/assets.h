// The pages, shared scripts, style sheet and images, built into the executable (cmake/embed.cmake).
#pragma once
#include <string_view>

namespace assets {
extern const std::string_view editorPage; // web/editor/editor.html, with its inlined files
extern const std::string_view printPage;  // web/print/print.html
extern const std::string_view gamePage;   // web/game/game.html
extern const std::string_view engineJs;   // web/engine/engine.js: the global EZ
extern const std::string_view drawJs;     // web/draw/draw.js: the global EZR
extern const std::string_view aliveJs;    // web/draw/alive.js: ALIVE, the pages' presence and its notice
extern const std::string_view artJs;      // web/draw/art.js: ART and artSVG
extern const std::string_view kitCss;     // web/draw/kit.css: the puzzle style sheet
extern const std::string_view kitTextsJson; // web/engine/texts.json: the printed kit's texts
extern const std::string_view emblemPng;  // assets/emblem.png, 192 x 192
extern const std::string_view logoWebp;   // assets/logo.webp, 800 x 762
} // namespace assets
