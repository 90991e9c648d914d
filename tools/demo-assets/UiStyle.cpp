/*
 * Builds each interface element in layers on the caller's Image: a gradient fill first, then the
 * border over it, then text through Text.h. Nothing is kept between calls, so a panel has to be
 * drawn before the buttons and labels that sit on it.
 */
#include "UiStyle.h"

namespace demo {

void Panel(Image& img, float x, float y, float w, float h, float radius, float opacity) {
    img.RoundRectGradient(x, y, w, h, radius, Rgb(28, 36, 78, opacity), Rgb(12, 16, 40, opacity));
    // Insets count on both sides: 1 px in takes 2 off the width, 4 px in takes 8, so w = 100 gives
    // borders 98 and 92 wide. `opacity` reaches only the fill; the borders keep their own alpha.
    img.RoundRectOutline(x + 1, y + 1, w - 2, h - 2, radius, 2, Rgb(200, 210, 255, 0.85f));
    img.RoundRectOutline(x + 4, y + 4, w - 8, h - 8, radius - 3, 1, Rgb(150, 170, 240, 0.4f));
}

void Button(Image& img, int x, int y, int w, int h, const std::string& label, Look look, int size) {
    Color top, bottom, text = Rgb(255, 255, 255), rim = Rgb(210, 220, 255, 0.9f);
    switch (look) {
        case Look::Plain:
            top = Rgb(52, 62, 120, 0.85f);
            bottom = Rgb(26, 30, 70, 0.85f);
            break;
        case Look::Hover:
            top = Rgb(120, 190, 255, 0.95f);
            bottom = Rgb(50, 100, 200, 0.95f);
            rim = Rgb(255, 255, 255);
            break;
        case Look::Pressed:
            top = Rgb(255, 170, 120, 0.95f);
            bottom = Rgb(210, 90, 90, 0.95f);
            rim = Rgb(255, 240, 220);
            break;
        case Look::Chosen:
            top = Rgb(255, 220, 120, 0.95f);
            bottom = Rgb(220, 150, 40, 0.95f);
            text = Rgb(60, 30, 10);
            rim = Rgb(255, 250, 220);
            break;
    }
    // Low buttons scale the corner with their height, so h = 20 gives 7; from 30 up it stays at 8.
    float r = h < 30 ? h * 0.35f : 8.0f;
    img.RoundRectGradient(x + 1.0f, y + 1.0f, w - 2.0f, h - 2.0f, r, top, bottom);
    img.RoundRectOutline(x + 1.0f, y + 1.0f, w - 2.0f, h - 2.0f, r, 1.5f, rim);
    TextStyle st;
    st.size = size;
    st.color = text;
    // Chosen has dark text on a gold face, so it keeps the default outline of 0.
    if (look != Look::Chosen) {
        st.outline = 1.5f;
        st.outlineColor = Rgb(10, 14, 40, 0.8f);
    }
    // A pressed label drops one pixel while the face stays put.
    DrawTextCentered(img, x, y + (look == Look::Pressed ? 1 : 0), w, h, label, st);
}

void Label(Image& img, int x, int y, const std::string& text, int size, Color c) {
    TextStyle st;
    st.size = size;
    st.color = c;
    st.outline = size >= 20 ? 2.0f : 1.5f;
    st.outlineColor = Rgb(10, 14, 40, 0.85f);
    DrawText(img, x, y, text, st);
}

void LabelCentered(Image& img, int x, int y, int w, int h, const std::string& text, int size,
                   Color c) {
    TextStyle st;
    st.size = size;
    st.color = c;
    st.outline = size >= 20 ? 2.0f : 1.5f;
    st.outlineColor = Rgb(10, 14, 40, 0.85f);
    DrawTextCentered(img, x, y, w, h, text, st);
}

}  // namespace demo
