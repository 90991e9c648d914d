// Pictures of the game screen: message-window frames, the parts picture with
// the icons, menu panel and wait icon, the choice strip, the place-choice
// parts and the backlog.
#include <cmath>
#include <string>

#include "Families.h"
#include "UiStyle.h"

namespace demo {

namespace {

constexpr float kPi = 3.14159265f;

// Window icons: source x in the parts picture, width, screen position.
struct IconDef {
    const char* label;
    int srcX, w, screenX, screenY;
};
const IconDef kIcons[] = {
    {"ボイス", 0, 96, 528, 447},   {"Qセーブ", 96, 80, 624, 447}, {"Qロード", 176, 96, 704, 447},
    {"非表示", 272, 96, 704, 488}, {"オート", 368, 96, 704, 522}, {"スキップ", 464, 96, 704, 556},
};
// Menu panel buttons, commands 6..13, in order.
const char* const kPanelLabels[8] = {"セーブ",     "ロード", "履歴",     "システム",
                                     "前の選択肢", "閉じる", "タイトル", "終了"};

void IconFace(Image& img, int x, int y, const IconDef& d, Look look) {
    Button(img, x, y + 1, d.w, 32, d.label, look, 15);
}

void WaitIconFrame(Image& img, int x, int y, int k) {
    // A crescent bobbing above a small arrow, sparkles turning around it.
    float t = k / 15.0f;
    float bob = std::sin(t * 2 * kPi) * 4.0f;
    float cx = x + 24.0f, cy = y + 20.0f + bob;
    img.Glow(cx, cy, 18, Rgb(255, 240, 180, 0.5f));
    img.Circle(cx, cy, 10, Rgb(255, 236, 160));
    // carve the crescent: paint the bite with full transparency
    for (int j = -12; j <= 12; ++j)
        for (int i = -12; i <= 12; ++i) {
            float dx = i + 0.5f - 5, dy = j + 0.5f + 3;
            if (dx * dx + dy * dy < 81) {
                std::uint8_t* p = img.Px(int(cx) + i, int(cy) + j);
                p[3] = static_cast<std::uint8_t>(p[3] * 0.15f);
            }
        }
    for (int s = 0; s < 3; ++s) {
        float a = t * 2 * kPi + s * 2 * kPi / 3;
        float sx = cx + std::cos(a) * 17, sy = cy + std::sin(a) * 9;
        img.Line(sx - 3, sy, sx + 3, sy, 1.5f, Rgb(255, 255, 255, 0.9f));
        img.Line(sx, sy - 3, sx, sy + 3, 1.5f, Rgb(255, 255, 255, 0.9f));
    }
    img.Triangle(x + 18.0f, y + 38.0f + bob * 0.5f, x + 30.0f, y + 38.0f + bob * 0.5f, x + 24.0f,
                 y + 46.0f + bob * 0.5f, Rgb(255, 255, 255, 0.9f));
}

Image WinParts() {
    Image img(920, 432);
    // Window icons: hovered row at y 0, held or switched on at y 34.
    for (const IconDef& d : kIcons) {
        IconFace(img, d.srcX, 0, d, Look::Hover);
        IconFace(img, d.srcX, 34, d, Look::Pressed);
    }
    // Panel buttons: hovered at y 68, held at y 115, 96 x 47 each.
    for (int k = 0; k < 8; ++k) {
        Button(img, 96 * k, 68, 96, 47, kPanelLabels[k], Look::Hover, 16);
        Button(img, 96 * k, 115, 96, 47, kPanelLabels[k], Look::Pressed, 16);
    }
    // Wait icon: 15 frames of 48 x 50 at y 162.
    for (int k = 0; k < 15; ++k) WaitIconFrame(img, 48 * k, 162, k);
    // Menu panel 152 x 432 at (768, 0) with the buttons in their plain form
    // (drawn at (648, 5); buttons at (679, 32 + 47 k) on screen).
    Panel(img, 768 + 2, 2, 148, 428, 14, 0.85f);
    Label(img, 768 + 44, 6, "MENU", 16, Rgb(200, 210, 255));
    for (int k = 0; k < 8; ++k)
        Button(img, 768 + 31, 27 + 47 * k, 96, 47, kPanelLabels[k], Look::Plain, 16);
    return img;
}

// Plain icons at their screen positions, relative to a frame placed at (ox, oy).
void PlainIcons(Image& img, int ox, int oy) {
    for (const IconDef& d : kIcons) IconFace(img, d.screenX - ox, d.screenY - oy, d, Look::Plain);
}

Image FrameA(Color tone) {
    Image img(800, 161);
    // Name tab (the name itself is drawn by the engine at (50, 454) on screen).
    img.RoundRectGradient(36, 12, 232, 40, 12, WithAlpha(tone, 0.9f), Rgb(20, 24, 60, 0.9f));
    img.RoundRectOutline(37, 13, 230, 38, 12, 1.5f, Rgb(220, 225, 255, 0.9f));
    // Text body.
    Panel(img, 12, 46, 688, 112, 14, 0.78f);
    img.Line(40, 150, 660, 150, 1, Rgb(180, 190, 255, 0.35f));
    PlainIcons(img, 0, 439);
    return img;
}

Image FrameB() {
    Image img(800, 600, Rgb(0, 0, 0, 0));
    Panel(img, 90, 186, 640, 380, 18, 0.72f);
    img.RoundRectGradient(116, 198, 232, 40, 12, Rgb(90, 110, 200, 0.9f), Rgb(20, 24, 60, 0.9f));
    PlainIcons(img, 0, 0);
    return img;
}

Image SelectBase() {
    Image img(800, 534);
    // Base strip: a soft dark band, faded at the top and bottom.
    for (int y = 0; y < 224; ++y) {
        float t = std::min(y, 223 - y) / 30.0f;
        float a = std::min(1.0f, t) * 0.55f;
        for (int x = 0; x < 800; ++x) {
            float e = std::min(x, 799 - x) / 120.0f;
            img.Set(x, y, Rgb(10, 14, 40, a * std::min(1.0f, e)));
        }
    }
    // Row bands: held at y 224 + 31 k, highlighted at y 379 + 31 k.
    for (int k = 0; k < 5; ++k) {
        for (int pass = 0; pass < 2; ++pass) {
            int y0 = (pass == 0 ? 224 : 379) + 31 * k;
            Color c = pass == 0 ? Rgb(255, 150, 110) : Rgb(110, 180, 255);
            for (int y = 0; y < 31; ++y) {
                float v = 1.0f - std::fabs(y - 15.0f) / 16.0f;
                for (int x = 0; x < 800; ++x) {
                    float e = 1.0f - std::fabs(x - 400.0f) / 330.0f;
                    if (e <= 0) continue;
                    img.Set(x, y0 + y, WithAlpha(c, std::min(1.0f, e * 1.6f) * (0.35f + 0.5f * v)));
                }
            }
            img.Line(90, y0 + 1.0f, 710, y0 + 1.0f, 1, Rgb(255, 255, 255, 0.8f));
            img.Line(90, y0 + 29.0f, 710, y0 + 29.0f, 1, Rgb(255, 255, 255, 0.8f));
        }
    }
    return img;
}

Image PlaceParts() {
    Image img(326, 230);
    // (0, 0): a plain frame of the same size; (0, 115): the highlight frame.
    img.RoundRectOutline(1, 1, 324, 113, 8, 3, Rgb(255, 255, 255, 0.7f));
    for (int k = 0; k < 4; ++k)
        img.RoundRectOutline(float(k), 115.0f + k, 326.0f - 2 * k, 115.0f - 2 * k, 9, 1.5f,
                             Rgb(255, 220, 120, 1.0f - k * 0.2f));
    return img;
}

Image LogBase() {
    Image img(800, 600, Rgb(6, 8, 24, 0.72f));
    Label(img, 20, 4, "バックログ", 18, Rgb(200, 210, 255));
    for (int k = 0; k < 5; ++k)
        img.RoundRectOutline(80, 22 + 108.0f * k, 662, 106, 8, 1, Rgb(160, 170, 240, 0.35f));
    // Scroll bar at rest: track and the four arrow buttons.
    img.RoundRectGradient(751, 62, 22, 478, 8, Rgb(40, 50, 100, 0.9f), Rgb(20, 26, 60, 0.9f));
    auto arrow = [&](int y, bool up, bool twice) {
        img.RoundRectGradient(751, float(y), 22, 29, 5, Rgb(70, 80, 150), Rgb(40, 46, 100));
        for (int t = 0; t < (twice ? 2 : 1); ++t) {
            float cy = y + 14.5f + (twice ? (t ? 4.0f : -4.0f) : 0.0f);
            if (up)
                img.Triangle(756, cy + 4, 768, cy + 4, 762, cy - 4, Rgb(255, 255, 255));
            else
                img.Triangle(756, cy - 4, 768, cy - 4, 762, cy + 4, Rgb(255, 255, 255));
        }
    };
    arrow(1, true, true);
    arrow(31, true, false);
    arrow(541, false, false);
    arrow(571, false, true);
    return img;
}

Image LogParts() {
    Image img(168, 100);
    img.RoundRectGradient(1, 0, 22, 100, 8, Rgb(150, 160, 220), Rgb(100, 110, 180));
    img.RoundRectGradient(25, 0, 22, 100, 8, Rgb(140, 210, 255), Rgb(70, 140, 230));
    img.RoundRectGradient(49, 0, 22, 40, 8, Rgb(150, 160, 220), Rgb(100, 110, 180));
    img.RoundRectGradient(49, 40, 22, 40, 8, Rgb(140, 210, 255), Rgb(70, 140, 230));
    // Arrow buttons hovered (x 72, 96) and pressed (x 120, 144).
    auto arrow = [&](int x, int y, bool up, bool twice, bool pressed) {
        img.RoundRectGradient(float(x), float(y), 24, 30, 5,
                              pressed ? Rgb(255, 170, 120) : Rgb(120, 190, 255),
                              pressed ? Rgb(210, 90, 90) : Rgb(50, 100, 200));
        for (int t = 0; t < (twice ? 2 : 1); ++t) {
            float cy = y + 15.0f + (twice ? (t ? 4.0f : -4.0f) : 0.0f), cx = x + 12.0f;
            if (up)
                img.Triangle(cx - 6, cy + 4, cx + 6, cy + 4, cx, cy - 4, Rgb(255, 255, 255));
            else
                img.Triangle(cx - 6, cy - 4, cx + 6, cy - 4, cx, cy + 4, Rgb(255, 255, 255));
        }
    };
    for (int p = 0; p < 2; ++p) {
        arrow(72 + 48 * p, 0, true, true, p == 1);    // up 5
        arrow(72 + 48 * p, 30, true, false, p == 1);  // up 1
        arrow(96 + 48 * p, 0, false, false, p == 1);  // down 1
        arrow(96 + 48 * p, 30, false, true, p == 1);  // down 5
    }
    // Voice button: plain at (72, 60), hovered or playing at (112, 60).
    for (int p = 0; p < 2; ++p) {
        int x = 72 + 40 * p;
        img.RoundRectGradient(x + 1.0f, 61, 38, 26, 6, p ? Rgb(120, 190, 255) : Rgb(60, 70, 130),
                              p ? Rgb(50, 100, 200) : Rgb(30, 34, 80));
        img.Triangle(x + 14.0f, 66, x + 14.0f, 82, x + 28.0f, 74, Rgb(255, 255, 255));
    }
    return img;
}

}  // namespace

void WriteGameUi(Output& out) {
    Image parts = WinParts();
    WriteBmp(out, "pict/WIN_PARTS.BMP", parts, BmpForm::Rgba32);
    // The same parts are reloaded under this name when fast skip ends.
    WriteBmp(out, "pict/SYSTEM.BMP", parts, BmpForm::Rgba32);
    WriteBmp(out, "pict/M_FRAME_A_BASE.BMP", FrameA(Rgb(90, 110, 200)), BmpForm::Rgb24Alpha);
    WriteBmp(out, "pict/M_FRAME_B_BASE.BMP", FrameB(), BmpForm::Rgb24Alpha);
    WriteBmp(out, "pict/win_frame_rose.bmp", FrameA(Rgb(220, 110, 150)), BmpForm::Rgba32);
    WriteBmp(out, "pict/SELECT_BASE.BMP", SelectBase(), BmpForm::Rgba32);
    WriteBmp(out, "pict/場所選択パーツ.bmp", PlaceParts(), BmpForm::Rgba32);
    WriteBmp(out, "pict/LOG_BASE.BMP", LogBase(), BmpForm::Rgb24Alpha);
    WriteBmp(out, "pict/LOG_PARTS.BMP", LogParts(), BmpForm::Rgba32);
}

}  // namespace demo
