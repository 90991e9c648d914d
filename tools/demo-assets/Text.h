// Japanese text drawing with FreeType and the installed IPA Gothic face.
#pragma once

#include <string>

#include "Image.h"

namespace demo {

struct TextStyle {
    int size = 22;  // pixel height of the em square
    Color color{1, 1, 1, 1};
    float outline = 0;  // outline radius in pixels (0 = none)
    Color outlineColor{0, 0, 0, 1};
    bool shadow = false;  // soft drop shadow one pixel down-right
    bool bold = false;    // drawn twice, one pixel apart
};

// Opens the font once. Returns false (and the generator draws no text) when
// no Japanese face is installed.
bool TextInit();
void TextDone();

int TextWidth(const std::string& utf8, int size);
// Draws with the top of the em box at y.
void DrawText(Image& img, int x, int y, const std::string& utf8, const TextStyle& st);
// Centred inside the rectangle (x, y, w, h).
void DrawTextCentered(Image& img, int x, int y, int w, int h, const std::string& utf8,
                      const TextStyle& st);

}  // namespace demo
