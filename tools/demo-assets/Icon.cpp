// The program's icon: 256 x 256 PNG with alpha, Hiyori's smiling bust on a
// night-sky tile (icon/velunar.png; installed with the desktop entry).
#include <stb_image_write.h>

#include "Families.h"

namespace demo {

namespace {

void AppendBytes(void* context, void* data, int size) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(context);
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    out->insert(out->end(), bytes, bytes + size);
}

}  // namespace

Image DrawIcon() {
    constexpr int kSize = 256;
    Image icon(kSize, kSize);
    icon.RoundRectGradient(8, 8, kSize - 16, kSize - 16, 36, Rgb(28, 34, 86), Rgb(118, 82, 150));
    Rng rng(27);
    for (int i = 0; i < 40; ++i)
        icon.Circle(rng.Range(24, kSize - 24), rng.Range(20, 120), rng.Range(0.6f, 1.8f),
                    Rgb(255, 250, 220, rng.Range(0.5f, 1.0f)));
    icon.Glow(196, 62, 44, Rgb(255, 240, 190, 0.55f));
    icon.Circle(196, 62, 20, Rgb(255, 246, 214));
    // The bust's box has the design's proportions, so the figure fills it and
    // its soft lower edge melts into the tile.
    const Image bust = DrawCharacter(0, 1, 232, 191, true);
    icon.Draw(bust, (kSize - bust.W()) / 2, kSize - 12 - bust.H());
    icon.RoundRectOutline(8, 8, kSize - 16, kSize - 16, 36, 4, Rgb(250, 236, 200));
    return icon;
}

void WriteIcon(Output& out) {
    const Image icon = DrawIcon();
    std::vector<std::uint8_t> png;
    if (!stbi_write_png_to_func(AppendBytes, &png, icon.W(), icon.H(), 4, icon.Data().data(),
                                icon.W() * 4)) {
        out.Fail("icon/velunar.png");
        return;
    }
    out.Write("icon/velunar.png", png);
}

}  // namespace demo
