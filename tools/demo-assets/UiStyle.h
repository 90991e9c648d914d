// The shared look of the game's interface pictures: translucent night-blue
// panels, rounded buttons in three states and their Japanese labels.
#pragma once

#include <string>

#include "Image.h"
#include "Text.h"

namespace demo {

enum class Look { Plain, Hover, Pressed, Chosen };

// A translucent panel with a light border.
void Panel(Image& img, float x, float y, float w, float h, float radius = 10,
           float opacity = 0.78f);
// A button face with its label; `size` is the label's pixel size.
void Button(Image& img, int x, int y, int w, int h, const std::string& label, Look look,
            int size = 16);
// A small label with an outline so it reads on any background.
void Label(Image& img, int x, int y, const std::string& text, int size,
           Color c = Rgb(255, 255, 255));
void LabelCentered(Image& img, int x, int y, int w, int h, const std::string& text, int size,
                   Color c = Rgb(255, 255, 255));

}  // namespace demo
