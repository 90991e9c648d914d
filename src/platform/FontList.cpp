#include "platform/FontList.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>

namespace platform {

std::vector<std::string> JapaneseFaceNames() {
    // The names the font service maps (platform/Font.h), as the game's data
    // and settings spell them.
    std::vector<std::string> names = {"ＭＳ ゴシック", "ＭＳ Ｐゴシック", "ＭＳ 明朝",
                                      "ＭＳ Ｐ明朝"};
    if (FcInit() != FcTrue) return names;
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>("ja"));
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, nullptr);
    FcFontSet* set = FcFontList(nullptr, pattern, objects);
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    if (!set) return names;
    for (int i = 0; i < set->nfont; ++i) {
        FcChar8* family = nullptr;
        // The first family name of a font is its own (others are translations).
        if (FcPatternGetString(set->fonts[i], FC_FAMILY, 0, &family) != FcResultMatch || !family)
            continue;
        std::string name = reinterpret_cast<const char*>(family);
        if (name.empty() || name[0] == '@') continue;
        if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
    }
    FcFontSetDestroy(set);
    // fontconfig lists in no particular order: alphabetical after the aliases.
    std::sort(names.begin() + 4, names.end());
    return names;
}

}  // namespace platform
