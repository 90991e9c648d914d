// Pictures of the full-screen menus: brand logo, title pictures and parts,
// save/load screen, system menu, extras and the training screen.
#include <cmath>
#include <cstdio>
#include <string>

#include "Families.h"
#include "UiStyle.h"

namespace demo {

namespace {

// Colour-keyed pictures have no partial transparency: threshold the alpha.
void HardenKey(Image& img) {
    // Works in place and must run after all drawing, since any later soft edge would bring partial
    // alpha back.
    for (int y = 0; y < img.H(); ++y)
        for (int x = 0; x < img.W(); ++x) {
            std::uint8_t* p = img.Px(x, y);
            // An alpha of 99 becomes 0 and 100 becomes 255, so soft edges are cut a little below
            // half opacity. An opaque pixel that happens to be pure green is moved to 254, a
            // difference the eye cannot see but a key comparison can.
            p[3] = p[3] < 100 ? 0 : 255;
            if (p[3] && p[0] == 0 && p[1] == 255 && p[2] == 0)
                p[1] = 254;  // never the key by accident
        }
}

Image Backdrop(Color top, Color bottom, std::uint32_t seed) {
    Image img(800, 600, Rgb(0, 0, 0));
    img.VGradient(0, 0, 800, 600, top, bottom);
    Rng rng(seed);
    for (int k = 0; k < 26; ++k)
        img.Circle(rng.Range(0, 800), rng.Range(0, 600), rng.Range(20, 90),
                   Rgb(255, 255, 255, rng.Range(0.03f, 0.08f)), 8);
    return img;
}

// ---------------------------------------------------------------- title

const char* const kTitleItems[6] = {"はじめから", "つづきから", "システム",
                                    "おまけ",     "終了",       "特別編"};

void TitleLogo(Image& img, int x, int y) {
    TextStyle st;
    st.size = 56;
    st.color = Rgb(255, 250, 235);
    st.outline = 3;
    st.outlineColor = Rgb(60, 40, 110, 0.9f);
    st.shadow = true;
    DrawText(img, x, y, "ヴェルナール", st);
    TextStyle sub;
    sub.size = 18;
    sub.color = Rgb(230, 220, 255);
    sub.outline = 1.5f;
    sub.outlineColor = Rgb(40, 30, 90, 0.9f);
    // The second line starts 62 pixels lower, which clears the 56 pixel title above it.
    DrawText(img, x + 8, y + 62, "～ 月の見える坂道で ～   velunar demo", sub);
}

// level must be 0 to 4, because it indexes both five-entry tables directly. WriteScreens pairs the
// levels with the file suffixes A, B, B2, C and D.
Image StartBase(int level) {
    Image img = DrawScene(Scene::Title);
    const Color tints[5] = {Rgb(0, 0, 0), Rgb(255, 170, 120), Rgb(255, 120, 160),
                            Rgb(120, 200, 255), Rgb(20, 10, 60)};
    const float amount[5] = {0, 0.12f, 0.16f, 0.14f, 0.35f};
    // The tint is applied before the logo and the menu, so those keep the same colours at every
    // level. Level 0 has an amount of 0.
    img.Tint(tints[level], amount[level]);
    TitleLogo(img, 300, 512);
    // Menu strip on the left edge; items 136 x 42 at y 20 + 42 k.
    img.RoundRectGradient(-12, 10, 152, 266, 12, Rgb(20, 26, 70, 0.55f), Rgb(10, 12, 40, 0.55f));
    for (int k = 0; k < 6; ++k) {
        // Item 3 appears from level 1 and item 5 from level 3. A hidden item leaves its row empty
        // instead of moving the others up, so row k stays at 20 + 42 k, as the highlights in
        // TitleParts expect.
        bool shown = k == 3 ? level >= 1 : (k == 5 ? level >= 3 : true);
        if (shown) LabelCentered(img, 0, 20 + 42 * k, 136, 42, kTitleItems[k], 20);
    }
    return img;
}

Image TitleParts() {
    Image img(1528, 1246);
    // Character pictures laid over the title by ending counts.
    for (int k = 0; k < 3; ++k) img.Draw(DrawCharacter(2, k, 256, 518), 256 * k, 0);
    // The sheet is packed without overlap: the first row of figures takes y 0 to 518, this one 518
    // to 1036 and the portraits 1036 to 1246. Three widths of 392 end at x 1176, where the
    // highlight columns begin.
    for (int k = 0; k < 3; ++k) img.Draw(DrawCharacter(0, k, 392, 518), 392 * k, 518);
    img.Draw(DrawCharacter(1, 0, 360, 518), 768, 0);
    img.Draw(DrawCharacter(1, 1, 360, 518), 1128, 0);
    // Small portraits (busts) in the lower rows.
    struct Small {
        int x, y, w, who, expr;
    } smalls[] = {
        {0, 1036, 240, 0, 1},   {240, 1036, 240, 0, 2}, {480, 1036, 240, 1, 1},
        {720, 1036, 240, 1, 2}, {960, 1036, 176, 2, 1}, {1136, 1036, 176, 2, 2},
        {1176, 770, 176, 0, 3}, {1352, 770, 176, 1, 3},
    };
    // The last two entries sit at y 770, directly under the six highlight rows (518 + 6 x 42 =
    // 770), and end at the right edge, 1528.
    for (const Small& s : smalls) {
        Image bust = DrawCharacter(s.who, s.expr, s.w, 210, true);
        // Each portrait is put together in a picture of its own cell size, with the pale plate
        // beneath the bust, and only then placed on the sheet, so nothing spills into a
        // neighbouring cell.
        Image framed(s.w, 210);
        framed.RoundRect(4, 4, s.w - 8.0f, 202, 16, Rgb(255, 255, 255, 0.35f), 3);
        framed.Draw(bust, 0, 0);
        img.Draw(framed, s.x, s.y);
    }
    // Menu highlights: held at (1176, 518 + 42 k), hovered at (1312, 518 + 42 k).
    for (int k = 0; k < 6; ++k) {
        for (int held = 0; held < 2; ++held) {
            int x = held ? 1176 : 1312, y = 518 + 42 * k;
            Color c = held ? Rgb(255, 160, 120) : Rgb(120, 190, 255);
            img.HGradient(x, y + 4, 136, 34, WithAlpha(c, 0.85f), WithAlpha(c, 0.1f));
            img.Line(x + 4.0f, y + 38.0f, x + 130.0f, y + 38.0f, 2, Rgb(255, 255, 255, 0.9f));
            // The held label is moved one pixel right and down, so that the item looks pushed in.
            // The hovered one stays exactly where StartBase puts the text within its 136 x 42
            // item.
            LabelCentered(img, x + (held ? 1 : 0), y + (held ? 1 : 0), 136, 42, kTitleItems[k], 20);
        }
    }
    return img;
}

Image Brand() {
    Image img(800, 600, Rgb(0, 0, 0));
    img.VGradient(0, 0, 800, 600, Rgb(250, 250, 255), Rgb(220, 226, 245));
    img.Circle(400, 250, 70, Rgb(60, 70, 150));
    // A second disc, close to the background colour and shifted by (30, -18), covers most of the
    // first and leaves a crescent. Changing the gradient means matching this colour again.
    img.Circle(430, 232, 62, Rgb(240, 242, 252));
    for (int k = 0; k < 5; ++k) img.Circle(330.0f + k * 6, 200.0f + k * 22, 3, Rgb(255, 200, 90));
    TextStyle st;
    st.size = 40;
    st.color = Rgb(50, 60, 130);
    DrawTextCentered(img, 0, 350, 800, 50, "VELUNAR DEMO WORKS", st);
    st.size = 18;
    st.color = Rgb(110, 120, 170);
    DrawTextCentered(img, 0, 400, 800, 30, "このデモの絵と音はすべてプログラムで作られています",
                     st);
    return img;
}

// -------------------------------------------------------------- save/load

Image DataBase() {
    Image img = Backdrop(Rgb(40, 60, 120), Rgb(16, 20, 50), 5);
    for (int i = 0; i < 5; ++i) {
        // Rows are 95 apart and 92 high, which leaves a gap of 3. The fifth ends at y 536, above
        // the buttons at the bottom.
        int y = 64 + 95 * i;
        Panel(img, 113, float(y), 576, 92, 10, 0.7f);
        // The thumbnail area is 100 x 75, an eighth of the 800 x 600 screen in each direction. The
        // outline runs one pixel outside it, so a picture drawn there does not cover the frame.
        img.FillRect(125, y + 8, 100, 75, Rgb(0, 0, 0, 0.5f));
        img.RoundRectOutline(124, y + 7.0f, 102, 77, 2, 1, Rgb(200, 210, 255, 0.6f));
        // Inside the thumbnail frame: a saved row covers it with its picture.
        LabelCentered(img, 125, y + 8, 100, 75, "NO DATA", 12, Rgb(160, 170, 210));
    }
    for (int k = 0; k < 10; ++k)
        Button(img, 198 + 40 * k, 551, 40, 48, std::to_string(k + 1), Look::Plain, 16);
    // The size of 120 x 56 places the button exactly in the bottom right corner and matches the
    // pressed and hovered copies in DataParts.
    Button(img, 680, 544, 120, 56, "戻る", Look::Plain, 20);
    return img;
}

Image DataParts() {
    Image img(600, 352);
    // Slot row highlight: pressed at (0, 0), hovered at (0, 92), 576 x 92.
    img.RoundRectGradient(1, 1, 574, 90, 10, Rgb(255, 170, 120, 0.45f), Rgb(210, 90, 90, 0.2f));
    img.RoundRectOutline(1, 1, 574, 90, 10, 3, Rgb(255, 230, 200));
    img.RoundRectGradient(1, 93, 574, 90, 10, Rgb(120, 190, 255, 0.4f), Rgb(50, 100, 200, 0.15f));
    img.RoundRectOutline(1, 93, 574, 90, 10, 3, Rgb(220, 240, 255));
    // Title plates at y 184: save (0), load (256); last-saved mark (512, 184).
    for (int k = 0; k < 2; ++k) {
        // The plate fades to fully transparent on the right, so it has no hard end over the
        // backdrop.
        img.HGradient(256 * k, 184, 256, 56, Rgb(30, 40, 100, 0.9f), Rgb(30, 40, 100, 0.0f));
        Label(img, 256 * k + 20, 196, k ? "ロード" : "セーブ", 28);
    }
    img.RoundRectGradient(513, 185, 86, 21, 8, Rgb(255, 220, 120), Rgb(230, 150, 40));
    LabelCentered(img, 512, 184, 88, 23, "NEW", 14, Rgb(255, 255, 255));
    // Page buttons: current at y 240, hovered at y 290; back at (400, 240/296).
    for (int k = 0; k < 10; ++k) {
        // The cells are 40 x 48 like the plain page buttons in DataBase, so they can cover them
        // exactly. The second row starts at 290, which leaves 2 pixels between the two.
        Button(img, 40 * k, 240, 40, 48, std::to_string(k + 1), Look::Chosen, 16);
        Button(img, 40 * k, 290, 40, 48, std::to_string(k + 1), Look::Hover, 16);
    }
    Button(img, 400, 240, 120, 56, "戻る", Look::Pressed, 20);
    Button(img, 400, 296, 120, 56, "戻る", Look::Hover, 20);
    return img;
}

// ---------------------------------------------------------- system menu

struct ChoiceGroup {
    const char* title;
    // x and y place the group on SysBase, while chosenRow is a y position on the SysParts sheet.
    // There a group takes two rows of 21, chosen and then hovered, so the values of different
    // groups must be at least 42 apart.
    int x, y, count, chosenRow;
    // A group with two options leaves the third entry null, so loops must stop at count and not
    // run over the whole array.
    const char* labels[3];
};
// Read by both SysBase and SysParts, which keeps the labels of the plain and highlighted buttons
// equal. The five groups fill the sheet down to 168 + 42 = 210, where the bottom buttons begin, so
// a sixth would need those moved.
const ChoiceGroup kGroups[] = {
    {"シーンスキップ", 458, 90, 2, 168, {"する", "しない", nullptr}},
    {"文字の速さ", 128, 176, 3, 0, {"普通", "速い", "瞬間"}},
    {"画面効果", 128, 283, 3, 42, {"通常", "高速", "なし"}},
    {"未読文章のスキップ", 128, 390, 2, 84, {"しない", "する", nullptr}},
    {"画面モード", 128, 476, 2, 126, {"フルスクリーン", "ウィンドウ", nullptr}},
};
const char* const kVoiceNames[8] = {"ひより", "レン", "ミオ",   "先生",
                                    "友人",   "店員", "通行人", "その他"};

void Track(Image& img, int x, int y) {
    // The groove is 6 high and starts at y + 9, so its middle is at y + 12. A slider knob, 24
    // high, is therefore centred on it when drawn at the same y.
    img.RoundRect(float(x), y + 9.0f, 136, 6, 3, Rgb(20, 24, 60, 0.9f));
    img.RoundRectOutline(float(x), y + 9.0f, 136, 6, 3, 1, Rgb(180, 190, 255, 0.7f));
}

Image SysBase() {
    Image img = Backdrop(Rgb(30, 50, 110), Rgb(12, 16, 44), 9);
    Label(img, 20, 14, "システム設定", 28);
    Panel(img, 110, 60, 240, 480, 12, 0.55f);
    Panel(img, 446, 60, 290, 470, 12, 0.55f);
    Label(img, 128, 86, "オート待ち時間", 14);
    Track(img, 153, 108);
    for (const ChoiceGroup& g : kGroups) {
        // x = 458 marks the one group in the right column, whose title sits two pixels higher
        // above its buttons.
        if (g.x == 458)
            Label(img, g.x, g.y - 24, g.title, 15);
        else
            Label(img, g.x, g.y - 22, g.title, 15);
        for (int k = 0; k < g.count; ++k)
            Button(img, g.x, g.y + 21 * k, 200, 21, g.labels[k], Look::Plain, 14);
    }
    Label(img, 458, 166, "音量", 16);
    Label(img, 462, 194, "BGM", 14);
    Track(img, 576, 190);
    Label(img, 462, 221, "効果音", 14);
    Track(img, 576, 217);
    Label(img, 458, 268, "ボイス", 16);
    for (int k = 0; k < 8; ++k) {
        Label(img, 462, 297 + 27 * k, kVoiceNames[k], 14);
        // Eight rows at steps of 27 start at 293, so the last track lies at y 482, inside the
        // panel that ends at 530.
        Track(img, 576, 293 + 27 * k);
    }
    Button(img, 404, 566, 142, 21, "戻る", Look::Plain, 14);
    Button(img, 546, 566, 120, 21, "タイトルへ", Look::Plain, 14);
    Button(img, 672, 566, 128, 21, "ゲーム終了", Look::Plain, 14);
    return img;
}

Image SysParts() {
    Image img(600, 276);
    for (const ChoiceGroup& g : kGroups)
        for (int k = 0; k < g.count; ++k) {
            // Option k goes into column k, 200 wide, so the 600 pixel sheet holds three options at
            // most. Each cell is 200 x 21, like the plain button it replaces.
            Button(img, 200 * k, g.chosenRow, 200, 21, g.labels[k], Look::Chosen, 14);
            Button(img, 200 * k, g.chosenRow + 21, 200, 21, g.labels[k], Look::Hover, 14);
        }
    // Bottom buttons: held at y 210, hovered at y 231.
    struct B {
        int x, w;
        const char* label;
    } bottom[] = {{0, 142, "戻る"}, {142, 120, "タイトルへ"}, {262, 142, "ゲーム終了"}};
    for (const B& b : bottom) {
        Button(img, b.x, 210, b.w, 21, b.label, Look::Pressed, 14);
        Button(img, b.x, 231, b.w, 21, b.label, Look::Hover, 14);
    }
    // Slider knobs: dragged at (0, 252), at rest at (16, 252).
    img.RoundRectGradient(1, 252, 14, 24, 5, Rgb(255, 190, 130), Rgb(220, 100, 90));
    img.RoundRectGradient(17, 252, 14, 24, 5, Rgb(230, 236, 255), Rgb(140, 160, 230));
    img.RoundRectOutline(1, 252, 14, 24, 5, 1, Rgb(255, 255, 255));
    img.RoundRectOutline(17, 252, 14, 24, 5, 1, Rgb(255, 255, 255));
    return img;
}

// --------------------------------------------------------------- extras

const char* const kTabs[6] = {"ひより", "レン", "ミオ", "クラスの皆", "街の人々", "その他"};
// Each entry is the sum of the widths in kTabW before it, for example 195 + 112 = 307. The strip
// ends at 419 + 65 = 484, just left of the page buttons that OmakeParts puts at 488, so both
// tables must change together.
const int kTabX[6] = {0, 65, 130, 195, 307, 419};
const int kTabW[6] = {65, 65, 65, 112, 112, 65};
// The position in this list sets both the place on the page in ModeBase and the cell on the sheet
// in OmakeParts.
const char* const kModes[4] = {"音楽", "CG", "回想", "戻る"};
// ModeBase and MusicParts both loop to 30 and number the tracks by their place here, so the order
// must not differ from the intended numbering.
const char* const kTrackNames[30] = {
    "月の見える坂道",   "いつもの朝",     "星を数えて",
    "放課後の廊下",     "夕暮れの帰り道", "雨宿り",
    "ひよりのテーマ",   "レンのテーマ",   "ミオのテーマ",
    "にぎやかな教室",   "小さな秘密",     "すれ違い",
    "屋上の風",         "図書室にて",     "商店街の灯り",
    "ふたりの距離",     "夜明け前",       "想い出のアルバム",
    "走れ、まっすぐに", "雪の日",         "さくら舞う",
    "静かな決意",       "ほどけた約束",   "光の中へ",
    "エピローグ",       "おまけの時間",   "月の見える坂道（ピアノ）",
    "ひよりの選んだ道", "ミオの見た景色", "レンの答え"};

Image ModeBase(const char* title, bool music) {
    Image img = Backdrop(Rgb(60, 40, 110), Rgb(20, 14, 50), music ? 21 : 13);
    Label(img, 20, 14, title, 28);
    if (music) {
        Panel(img, 30, 108, 740, 384, 12, 0.6f);
        for (int t = 0; t < 30; ++t) {
            // Tracks run down three columns of ten. Track index 12 is column 1, row 2, at x 280
            // and y 191. The 240 x 37 step equals the cell size in MusicParts.
            int x = 40 + 240 * (t / 10), y = 117 + 37 * (t % 10);
            char label[96];
            // snprintf cuts a name that does not fit, so the label never runs past its 96 bytes.
            std::snprintf(label, sizeof label, "%02d %s", t + 1, kTrackNames[t]);
            Label(img, x + 8, y + 10, label, 14);
        }
    } else {
        for (int s = 0; s < 16; ++s) {
            // Slots fill row by row, four across: s = 6 is column 2, row 1, at x 282 and y 164.
            // The outline lies 2 pixels outside a 120 x 90 slot, the size of the pictures Marker
            // makes.
            int x = 20 + 131 * (s % 4), y = 67 + 97 * (s / 4);
            img.RoundRectOutline(x - 2.0f, y - 2.0f, 124, 94, 4, 1, Rgb(200, 200, 255, 0.35f));
        }
    }
    for (int k = 0; k < 4; ++k)
        Button(img, 320 + 120 * k, 544, 120, 56, kModes[k], Look::Plain, 20);
    return img;
}

// Draws one strip of six tabs. Each tab ends at y + 82, so OmakeParts can place the second strip
// 83 pixels below the first.
void Tabs(Image& img, int y, Look look) {
    for (int k = 0; k < 6; ++k) {
        int x = kTabX[k];
        Color top = look == Look::Plain ? Rgb(60, 70, 140, 0.9f) : Rgb(255, 210, 130);
        Color bottom = look == Look::Plain ? Rgb(30, 34, 80, 0.9f) : Rgb(230, 140, 60);
        img.RoundRectGradient(x + 1.0f, y + 4.0f, kTabW[k] - 2.0f, 78, 10, top, bottom);
        img.RoundRectOutline(x + 1.0f, y + 4.0f, kTabW[k] - 2.0f, 78, 10, 1.5f, Rgb(230, 235, 255));
        // The first three tabs belong to single characters, and k doubles as the character index
        // for DrawCharacter. The face is 56 wide in a tab of 65, so integer division leaves 4
        // pixels on its left.
        if (k < 3) {
            Image face = DrawCharacter(k, 1, 56, 48, true);
            img.Draw(face, x + (kTabW[k] - 56) / 2, y + 8);
        }
        LabelCentered(img, x, y + 54, kTabW[k], 26, kTabs[k], 13);
    }
}

Image Marker(const char* mark, Color c) {
    Image img(120, 90);
    img.RoundRect(2, 2, 116, 86, 6, Rgb(20, 20, 40, 0.75f));
    LabelCentered(img, 0, 0, 120, 90, mark, 40, c);
    return img;
}

Image OmakeParts() {
    Image img(800, 601);
    Tabs(img, 0, Look::Plain);
    Tabs(img, 83, Look::Hover);
    for (int k = 0; k < 4; ++k) {
        // This works out to 120 k. The two button rows start at y 166, right under both tab strips
        // (2 x 83), and end at 278, where the slot pictures begin.
        int src = k == 0 ? 0 : (k == 1 ? 120 : (k == 2 ? 240 : 360));
        // mode buttons in the order music, gallery, replay, back at x 0/120/240/360
        Button(img, src, 166, 120, 56, kModes[k], k == 3 ? Look::Pressed : Look::Chosen, 20);
        Button(img, src, 222, 120, 56, kModes[k], Look::Hover, 20);
    }
    // Slot pictures at y 278: lock (0), pressed overlay (120), shadow (240),
    // replay markers kind 3 (360), kind 2 (480); kind 1 at (480, 188).
    img.Copy(Marker("鍵", Rgb(200, 200, 220)), 0, 0, 120, 90, 0, 278);
    img.RoundRect(120 + 2, 280, 116, 86, 6, Rgb(255, 255, 255, 0.35f));
    // The shadow is smaller than its 120 x 90 cell, so that its soft edge has room to fade without
    // reaching the next picture.
    img.RoundRect(240 + 4, 282, 114, 84, 8, Rgb(0, 0, 0, 0.55f), 4);
    img.Copy(Marker("×", Rgb(255, 120, 120)), 0, 0, 120, 90, 360, 278);
    img.Copy(Marker("○", Rgb(140, 220, 255)), 0, 0, 120, 90, 480, 278);
    // The row at y 278 continues no further than x 600, and this marker goes directly above kind
    // 2: 188 + 90 = 278.
    img.Copy(Marker("□", Rgb(255, 230, 140)), 0, 0, 120, 90, 480, 188);
    // Page buttons: current/hovered at (488 + 40 k, 0 or 50); the plain bar at
    // (488, 100) and, for readers that take it from there, at (32, 551).
    for (int k = 0; k < 3; ++k) {
        Button(img, 488 + 40 * k, 0, 40, 50, std::to_string(k + 1), Look::Chosen, 16);
        Button(img, 488 + 40 * k, 50, 40, 50, std::to_string(k + 1), Look::Hover, 16);
        Button(img, 488 + 40 * k, 100, 40, 50, std::to_string(k + 1), Look::Plain, 16);
        // This copy ends at y 601, which is why the sheet is one pixel taller than the screen.
        Button(img, 32 + 40 * k, 551, 40, 50, std::to_string(k + 1), Look::Plain, 16);
    }
    return img;
}

Image MusicParts() {
    // The size is three variants of 240 across and 30 tracks of 37 down.
    Image img(720, 1110);
    for (int t = 0; t < 30; ++t) {
        char label[96];
        std::snprintf(label, sizeof label, "%02d %s", t + 1, kTrackNames[t]);
        const Color cols[3][2] = {{Rgb(255, 170, 120, 0.8f), Rgb(210, 90, 90, 0.5f)},
                                  {Rgb(120, 190, 255, 0.8f), Rgb(50, 100, 200, 0.4f)},
                                  {Rgb(255, 220, 120, 0.9f), Rgb(230, 150, 40, 0.6f)}};
        for (int v = 0; v < 3; ++v) {
            int x = 240 * v, y = 37 * t;
            img.RoundRectGradient(x + 1.0f, y + 2.0f, 236, 33, 8, cols[v][0], cols[v][1]);
            if (v == 2)
                img.Triangle(x + 6.0f, y + 12.0f, x + 6.0f, y + 26.0f, x + 14.0f, y + 19.0f,
                             Rgb(255, 255, 255));
            // The text offset (8, 10) is the same as in ModeBase, so a highlight laid over a row
            // covers its plain label exactly. Variant 2 moves the text 10 pixels right to make
            // room for the triangle.
            Label(img, x + 8 + (v == 2 ? 10 : 0), y + 10, label, 14);
        }
    }
    return img;
}

Image CharaChange(int c, bool replay) {
    // Only c = 2 gets the wide picture. Its main figure is then shifted by 473 - 344 = 129 to
    // stand at the right edge, leaving room for the second one.
    int w = c == 2 ? 473 : 344;
    // Starts as pure green with zero alpha, so that whatever the figures leave untouched keeps the
    // key colour.
    Image img(w, 544, Rgb(0, 255, 0, 0));
    // c runs from 0 to 5 over three characters, so 3 to 5 repeat the first three and are told
    // apart by the tint below. The expression also depends on the page: c = 2 gets 3 for replay
    // and 1 otherwise.
    int who = c % 3;
    int expr = replay ? (c + 1) % 4 : (c % 2 ? 0 : 1);
    Image fig = DrawCharacter(who, expr, 344, 544);
    // The figure is tinted before it is placed. Tinting the finished picture would change the
    // green background as well.
    if (c >= 3)
        fig.Tint(c == 3 ? Rgb(120, 170, 255) : (c == 4 ? Rgb(255, 200, 120) : Rgb(200, 140, 255)),
                 0.3f);
    img.Draw(fig, w - 344, 0);
    if (c == 2)
        img.Draw(DrawCharacter(0, 1, 220, 360), 0, 184);  // the wide slot shows a friend too
    HardenKey(img);
    return img;
}

// -------------------------------------------------------------- training

const char* const kCommands[10] = {"勉強", "運動", "休息", "読書", "散歩",
                                   "料理", "音楽", "絵画", "掃除", "買物"};
// Top edges of the command rows, read with kCmdH and kCommands by the same index. The steps are
// uneven, but no row reaches into the next: 5 + 14 = 19 is above 20, and 54 + 14 = 68 meets the
// next row exactly.
const int kCmdY[10] = {5, 20, 54, 68, 84, 102, 116, 132, 150, 164};
const int kCmdH[10] = {14, 16, 14, 16, 16, 14, 16, 16, 14, 16};

Image CommandPicture(int variant) {  // 0 A (offered), 1 B (held), 2 C (base)
    // All three variants have the same size and put each word in the same place, so a row taken
    // from one fits over another. Only the base has the panel and heading; the other two hold just
    // the coloured rows.
    Image img(130, 210);
    if (variant == 2) {
        Panel(img, 0, 0, 130, 210, 10, 0.8f);
        Label(img, 6, 4, "行動", 12, Rgb(200, 210, 255));
    }
    for (int k = 0; k < 10; ++k) {
        int y = kCmdY[k], h = kCmdH[k];
        if (variant == 0) img.RoundRect(36, float(y), 90, float(h), 4, Rgb(60, 90, 180, 0.85f));
        if (variant == 1) img.RoundRect(36, float(y), 90, float(h), 4, Rgb(230, 120, 90, 0.95f));
        // The base shows the words in dim grey, so that a command looks available only when a row
        // from one of the other variants covers it.
        Color c = variant == 2 ? Rgb(120, 120, 150) : Rgb(255, 255, 255);
        TextStyle st;
        st.size = 12;
        st.color = c;
        DrawTextCentered(img, 36, y, 90, h, kCommands[k], st);
    }
    return img;
}

Image ParamPicture() {
    Image img(130, 210);
    Panel(img, 0, 0, 130, 210, 10, 0.8f);
    const char* names[6] = {"体力", "精神", "友好", "意欲", "忠誠", "技術"};
    for (int k = 0; k < 6; ++k) Label(img, 10, 10 + 32 * k, names[k], 18);
    return img;
}

Image StaminaPicture() {
    Image img(130, 210);
    Panel(img, 0, 0, 130, 210, 10, 0.8f);
    Label(img, 8, 6, "スタミナ", 14, Rgb(200, 210, 255));
    Label(img, 10, 42, "体力", 18);
    return img;
}

Image DatePicture() {
    Image img(120, 60);
    // Left without text: the panel is only a background.
    Panel(img, 0, 0, 120, 60, 10, 0.85f);
    return img;
}

Image EndButton(bool held) {
    Image img(130, 36, Rgb(0, 255, 0, 0));
    Button(img, 0, 0, 130, 36, "今日はここまで", held ? Look::Pressed : Look::Plain, 16);
    // The button's soft edges would otherwise be stored as mixtures with the green background and
    // show up as a fringe.
    HardenKey(img);
    return img;
}

}  // namespace

void WriteScreens(Output& out) {
    WriteBmp(out, "pict/brand_BG.bmp", Brand(), BmpForm::Rgb24);
    const char* bases[5] = {"A", "B", "B2", "C", "D"};
    // bases and the tables in StartBase share the index level, so a new title picture needs an
    // entry in all of them.
    for (int level = 0; level < 5; ++level)
        WriteBmp(out, std::string("pict/start_base_") + bases[level] + ".bmp", StartBase(level),
                 BmpForm::Rgb24);
    // Sheets whose pieces are laid over other pictures are written as Rgba32 to keep their soft
    // alpha. Full pages and the colour-keyed pictures go out as Rgb24.
    WriteBmp(out, "pict/TITLE_PARTS.BMP", TitleParts(), BmpForm::Rgba32);

    WriteBmp(out, "pict/data_base.bmp", DataBase(), BmpForm::Rgb24);
    WriteBmp(out, "pict/data_parts.bmp", DataParts(), BmpForm::Rgba32);
    WriteBmp(out, "pict/sys_base.bmp", SysBase(), BmpForm::Rgb24);
    WriteBmp(out, "pict/sys_parts.bmp", SysParts(), BmpForm::Rgba32);

    WriteBmp(out, "pict/mode_graph_base.bmp", ModeBase("CG鑑賞", false), BmpForm::Rgb24);
    WriteBmp(out, "pict/mode_rply_base.bmp", ModeBase("シーン回想", false), BmpForm::Rgb24);
    WriteBmp(out, "pict/mode_music_base.bmp", ModeBase("音楽鑑賞", true), BmpForm::Rgb24);
    WriteBmp(out, "pict/mode_music_parts.bmp", MusicParts(), BmpForm::Rgba32);
    WriteBmp(out, "pict/omake_parts.bmp", OmakeParts(), BmpForm::Rgba32);
    for (int c = 0; c < 6; ++c) {
        char name[64];
        // File numbers start at 1 while c starts at 0, so c = 2, the wide picture, becomes
        // chara03. The longest name is well under the 64 bytes of the buffer.
        std::snprintf(name, sizeof name, "pict/chara_change_graph_chara%02d.bmp", c + 1);
        WriteBmp(out, name, CharaChange(c, false), BmpForm::Rgb24);
        std::snprintf(name, sizeof name, "pict/chara_change_rply_chara%02d.bmp", c + 1);
        WriteBmp(out, name, CharaChange(c, true), BmpForm::Rgb24);
    }

    WriteBmp(out, "pict/パラメータ.BMP", ParamPicture(), BmpForm::Rgba32);
    WriteBmp(out, "pict/コマンドA.BMP", CommandPicture(0), BmpForm::Rgba32);
    WriteBmp(out, "pict/コマンドB.BMP", CommandPicture(1), BmpForm::Rgba32);
    WriteBmp(out, "pict/コマンドC.BMP", CommandPicture(2), BmpForm::Rgba32);
    WriteBmp(out, "pict/ミルダ体力.BMP", StaminaPicture(), BmpForm::Rgba32);
    WriteBmp(out, "pict/日付.BMP", DatePicture(), BmpForm::Rgba32);
    // Written as Rgb24 because EndButton marks transparency with the key colour, unlike the other
    // training pictures above.
    WriteBmp(out, "pict/調教終了A.BMP", EndButton(false), BmpForm::Rgb24);
    WriteBmp(out, "pict/調教終了B.BMP", EndButton(true), BmpForm::Rgb24);
}

}  // namespace demo
