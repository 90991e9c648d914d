// Backgrounds, event pictures (CG) for the gallery, their thumbnails, and
// the pictures of the mask and place choices.
#include <cstdio>
#include <string>
#include <vector>

#include "Families.h"
#include "Text.h"

namespace demo {

namespace {

// A gallery picture's base file name and the function that draws it. The order in kCgs also
// decides the thumbnail slots.
struct Cg {
    const char* name;
    Image (*draw)();
};

// The two night pictures share this layout and differ only in the expression passed here. The
// character drawn second covers the first where they overlap.
Image Cg01(int hiyoriExpr) {
    Image img = DrawScene(Scene::NightSky);
    img.Draw(DrawCharacter(1, 1, 360, 540), 400, 90);
    img.Draw(DrawCharacter(0, hiyoriExpr, 380, 560), 60, 60);
    return img;
}

Image CgNightA() { return Cg01(1); }
Image CgNightB() { return Cg01(2); }
Image CgDusk() {
    Image img = DrawScene(Scene::StreetDusk);
    img.Draw(DrawCharacter(2, 3, 420, 620), 190, 0);
    // Applied after the character is drawn, so figure and street take on the same evening colour.
    img.Tint(Rgb(255, 150, 90), 0.12f);
    return img;
}
Image CgCorridor() {
    Image img = DrawScene(Scene::Corridor);
    img.Draw(DrawCharacter(1, 1, 600, 500, true), 100, 100);
    return img;
}
Image CgRoom() {
    Image img = DrawScene(Scene::Room);
    img.Draw(DrawCharacter(2, 1, 380, 560), 380, 60);
    img.Draw(DrawCharacter(0, 1, 360, 540), 80, 80);
    return img;
}
// Wider than the 800-pixel screen: the figures stand 520 pixels apart, and the last begins at x =
// 1220.
Image CgWide() {
    Image img = DrawPanorama();
    img.Draw(DrawCharacter(0, 1, 260, 380), 180, 230);
    img.Draw(DrawCharacter(1, 0, 260, 380), 700, 230);
    img.Draw(DrawCharacter(2, 1, 260, 380), 1220, 230);
    return img;
}

const Cg kCgs[] = {
    {"ev_01a", CgNightA}, {"ev_01b", CgNightB},  {"ev_02", CgDusk},
    {"ev_03w", CgWide},   {"ev_04", CgCorridor}, {"ev_05", CgRoom},
};

// Pages of gallery thumbnails per character (the extras layout).
constexpr int kGalleryPages[6] = {3, 3, 2, 2, 1, 3};

// Call this after the cell has been copied, because Image::Copy overwrites pixels and would erase
// the border.
void Frame(Image& img, int x, int y, int w, int h) {
    img.RoundRectOutline(float(x), float(y), float(w), float(h), 3, 2, Rgb(255, 255, 255, 0.8f));
}

Image Placeholder(int w, int h, int seed) {
    Image img(w, h, Rgb(60, 64, 84));
    Rng rng(seed);
    img.VGradient(0, 0, w, h, Rgb(70, 74, 100), Rgb(40, 42, 60));
    TextStyle st;
    st.size = 14;
    st.color = Rgb(200, 200, 220);
    DrawTextCentered(img, 0, 0, w, h, "NO DATA", st);
    return img;
}

Image MaskChoiceView() {
    // Three doors; the mask picture below marks each with a flat colour.
    Image img = DrawScene(Scene::Corridor);
    img.FillRect(0, 0, 800, 600, Rgb(0, 0, 0, 0.35f));
    const Color doors[3] = {Rgb(200, 90, 80), Rgb(90, 170, 110), Rgb(90, 120, 210)};
    const char* labels[3] = {"音楽室", "図書室", "屋上"};
    for (int k = 0; k < 3; ++k) {
        // The doors start at x = 90, 320 and 550. MaskChoiceMask repeats these rectangles with its
        // own numbers, so position and size must be changed in both.
        float x = 90 + k * 230.0f;
        img.RoundRect(x, 150, 160, 300, 10, doors[k]);
        img.RoundRectOutline(x, 150, 160, 300, 10, 6, Rgb(250, 240, 220));
        img.Circle(x + 130, 310, 9, Rgb(250, 220, 120));
        TextStyle st;
        st.size = 26;
        st.outline = 2;
        DrawTextCentered(img, int(x), 470, 160, 40, labels[k], st);
    }
    return img;
}

// Draws the areas behind the doors of MaskChoiceView, each in one flat colour on black. SetRect
// overwrites without smoothing, so every pixel holds either an exact key colour or black; blended
// edges would produce colours that match no key.
Image MaskChoiceMask() {
    Image img(800, 600, Rgb(0, 0, 0));
    const Color keys[3] = {Rgb(255, 0, 0), Rgb(0, 0, 255), Rgb(255, 255, 0)};
    for (int k = 0; k < 3; ++k) img.SetRect(90 + k * 230, 150, 160, 300, keys[k]);
    return img;
}

// Spots of the moon-viewing map (mask choice): centre, label, key colour.
struct Spot {
    int x, y;
    const char* label;
    Color key;
};
const Spot kSpots[3] = {
    {170, 300, "河原", Rgb(255, 0, 0)},
    {620, 120, "丘の上", Rgb(0, 0, 255)},
    {560, 360, "神社", Rgb(255, 255, 0)},
};
constexpr int kSpotHalf = 55;  // each spot's clickable square is 110 x 110

Image SpotMapView() {
    // The town map with three round markers to pick where to watch the moon.
    Image img = DrawScene(Scene::Town);
    img.FillRect(0, 0, 800, 600, Rgb(10, 20, 60, 0.25f));
    for (const Spot& s : kSpots) {
        // Built from back to front: a soft dark shadow, a pale rim, the golden disc and a
        // highlight set 6 pixels higher. The nominal shadow radius of 44 stays within the 55-pixel
        // half width of the clickable square.
        img.Circle(float(s.x), float(s.y), 44, Rgb(40, 30, 20, 0.5f), 6);
        img.Circle(float(s.x), float(s.y), 38, Rgb(255, 246, 220));
        img.Circle(float(s.x), float(s.y), 32, Rgb(250, 214, 110));
        img.Circle(float(s.x), float(s.y - 6), 12, Rgb(255, 252, 236));
        TextStyle st;
        st.size = 22;
        st.outline = 2;
        st.outlineColor = Rgb(90, 60, 20);
        // The text box is 140 pixels wide and starts 70 to the left of the spot, which centres the
        // label under its marker.
        DrawTextCentered(img, s.x - 70, s.y + 40, 140, 30, s.label, st);
    }
    TextStyle title;
    title.size = 26;
    title.outline = 2;
    title.outlineColor = Rgb(40, 50, 110);
    DrawTextCentered(img, 0, 16, 800, 36, "月見の場所をえらぼう", title);
    return img;
}

// Paints a square around each spot: the one at (170, 300) covers x 115 to 224 and y 245 to 354.
// Squares must not overlap, since a later one would overwrite part of an earlier one.
Image SpotMapMask() {
    Image img(800, 600, Rgb(0, 0, 0));
    for (const Spot& s : kSpots)
        img.SetRect(s.x - kSpotHalf, s.y - kSpotHalf, 2 * kSpotHalf, 2 * kSpotHalf, s.key);
    return img;
}

// Makes a 320 x 109 button from a strip of a scene. The scene is first reduced to 320 x 240, and
// rows 60 to 168 of it are copied, so the source strip fits inside the reduced picture.
Image Plate(const char* label, Color tone, Scene s) {
    Image img(320, 109, Rgb(0, 0, 0));
    Image scene = DrawScene(s).Scaled(320, 240);
    img.Copy(scene, 0, 60, 320, 109, 0, 0);
    // The tint is strongest at the left, where the label starts, and fades out to show the scene
    // at the right.
    img.HGradient(0, 0, 320, 109, WithAlpha(tone, 0.85f), WithAlpha(tone, 0.0f));
    img.RoundRectOutline(1, 1, 318, 107, 6, 3, Rgb(255, 255, 255));
    TextStyle st;
    st.size = 30;
    st.outline = 2;
    st.outlineColor = Mix(tone, Rgb(0, 0, 0), 0.6f);
    DrawText(img, 18, 38, label, st);
    return img;
}

}  // namespace

// Writes the full picture set in sequence. Results of single writes are not checked here; Output
// counts failures, and the remaining pictures are still attempted.
void WriteBackgrounds(Output& out) {
    WriteBmp(out, "pict/bg_room.bmp", DrawScene(Scene::Room), BmpForm::Rgb24);
    WriteBmp(out, "pict/bg_street_dusk.bmp", DrawScene(Scene::StreetDusk), BmpForm::Rgb24);
    Image night = DrawScene(Scene::NightSky);
    WriteBmp(out, "pict/bg_night_sky.bmp", night, BmpForm::Rgb24);
    WriteBmp(out, "pict/bg_corridor.bmp", DrawScene(Scene::Corridor), BmpForm::Rgb24);
    // One background in the 32-bit form so both opaque forms are exercised.
    WriteBmp(out, "pict/bg_park.bmp", DrawScene(Scene::Park), BmpForm::Rgba32);
    WriteBmp(out, "pict/bg_panorama.bmp", DrawPanorama(), BmpForm::Rgb24);
    WriteBmp(out, "pict/map_town.bmp", DrawScene(Scene::Town), BmpForm::Rgb24);
    WriteBmp(out, "pict/sel_doors.bmp", MaskChoiceView(), BmpForm::Rgb24);
    // The mask shares its layout with the picture written just before it, so the two files belong
    // together.
    WriteBmp(out, "pict/sel_doors_mask.bmp", MaskChoiceMask(), BmpForm::Rgb24, false);
    WriteBmp(out, "pict/spot_map.bmp", SpotMapView(), BmpForm::Rgb24);
    WriteBmp(out, "pict/spot_map_mask.bmp", SpotMapMask(), BmpForm::Rgb24, false);
    WriteBmp(out, "pict/plate_school.bmp", Plate("学校", Rgb(60, 110, 200), Scene::Corridor),
             BmpForm::Rgb24);
    WriteBmp(out, "pict/plate_park.bmp", Plate("公園", Rgb(60, 150, 80), Scene::Park),
             BmpForm::Rgb24);
    WriteBmp(out, "pict/plate_street.bmp", Plate("商店街", Rgb(200, 110, 60), Scene::StreetDusk),
             BmpForm::Rgb24);
    WriteBmp(out, "pict/plate_home.bmp", Plate("自宅", Rgb(150, 90, 160), Scene::Room),
             BmpForm::Rgb24);

    // Gallery pictures and the thumbnails of the extras screens.
    std::vector<Image> thumbs;
    for (const Cg& cg : kCgs) {
        Image img = cg.draw();
        WriteBmp(out, std::string("pict/") + cg.name + ".bmp", img, BmpForm::Rgb24);
        // Cropping to 800 x 600 first keeps the 4:3 shape of the 120 x 90 thumbnail. For the wide
        // picture this shows its left part instead of squeezing the whole width.
        thumbs.push_back(img.Crop(0, 0, 800, 600).Scaled(120, 90));
    }
    // Highlight mask over the moon of the night sky (alpha plane only).
    {
        // Starts fully transparent, so the glow alone supplies the alpha.
        Image mask(800, 600, Rgb(0, 0, 0, 0));
        mask.Glow(640, 120, 140, Rgb(255, 255, 255, 1.0f));
        // Key colouring is switched off because most of this picture is transparent and those
        // pixels would otherwise be stored as green.
        WriteBmp(out, "pict/hl_moon.bmp", mask, BmpForm::Rgb24Alpha, false);
    }
    // Gallery: the first character's first page holds the six event pictures
    // in slots 0-5 (records 0-5); the other pages show placeholders.
    for (int c = 0; c < 6; ++c)
        for (int g = 0; g < kGalleryPages[c]; ++g) {
            // A sheet is a 4 x 4 grid of 120 x 90 cells, filled row by row: slot 6 lands at x =
            // 240, y = 90.
            Image sheet(480, 360, Rgb(0, 0, 0));
            for (int s = 0; s < 16; ++s) {
                int x = 120 * (s % 4), y = 90 * (s / 4);
                // Testing s against the number of thumbnails also guards the index used in the
                // next statement; slots past the last picture get a placeholder.
                bool real = c == 0 && g == 0 && s < static_cast<int>(thumbs.size());
                sheet.Copy(real ? thumbs[s] : Placeholder(120, 90, s), 0, 0, 120, 90, x, y);
                Frame(sheet, x, y, 120, 90);
            }
            char name[64];
            // File names count from 1 while the loops count from 0, so the first sheet is
            // cg_sum1-1 and the last cg_sum6-3.
            std::snprintf(name, sizeof name, "pict/cg_sum%d-%d.bmp", c + 1, g + 1);
            WriteBmp(out, name, sheet, BmpForm::Rgb24);
        }
    // Replay thumbnails: one page per character, scenes drawn small.
    const Scene scenes[] = {Scene::Room, Scene::StreetDusk, Scene::NightSky, Scene::Corridor,
                            Scene::Park};
    // Each scene is drawn and reduced once, then reused on all six pages.
    std::vector<Image> small;
    for (Scene s : scenes) small.push_back(DrawScene(s).Scaled(120, 90));
    for (int c = 0; c < 6; ++c) {
        Image sheet(480, 360, Rgb(0, 0, 0));
        for (int s = 0; s < 16; ++s) {
            int x = 120 * (s % 4), y = 90 * (s / 4);
            // Adding c rotates the order, so page 2 (c = 1) begins with StreetDusk; with five
            // scenes, page 6 starts like page 1 again. The cell is a copy, so the label drawn on
            // it does not mark the shared thumbnail.
            Image cell = s < 5 ? small[(s + c) % 5] : Placeholder(120, 90, s);
            if (s < 5) {
                TextStyle st;
                st.size = 14;
                st.outline = 1.5f;
                char label[32];
                std::snprintf(label, sizeof label, "SCENE %d-%d", c + 1, s + 1);
                DrawText(cell, 6, 70, label, st);
            }
            sheet.Copy(cell, 0, 0, 120, 90, x, y);
            Frame(sheet, x, y, 120, 90);
        }
        char name[64];
        // Every character has a single replay page, hence the fixed 1 at the end of the name.
        std::snprintf(name, sizeof name, "pict/scene_sum%d-1.bmp", c + 1);
        WriteBmp(out, name, sheet, BmpForm::Rgb24);
    }
}

}  // namespace demo
