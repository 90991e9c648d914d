// The text table readers and the settings file parser on arbitrary bytes.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "res/Csv.h"
#include "res/HighlightTable.h"
#include "res/IconTable.h"
#include "res/IniFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The tables are static and live on between inputs, so Parse also runs on a table that an
    // earlier input has filled.
    static IconTable icons;
    static HighlightTable highlights;
    icons.Parse(data, size);
    for (int i = 0; i < icons.Count(); ++i) {
        icons.FindRow(icons.Row(i).iconName);
        icons.PictureName(i);
    }
    highlights.Parse(data, size);
    for (int i = 0; i < highlights.Count(); ++i) highlights.MaskFor(highlights.Row(i).pictureName);

    std::string_view text(reinterpret_cast<const char*>(data), size);
    for (std::string_view line : csv::SplitLines(text)) {
        // NextField moves pos along the line. Eight fields are requested however short the line
        // is, so reading past its last field is covered, and the flag alternates from false to
        // true.
        std::size_t pos = 0;
        for (int f = 0; f < 8; ++f) csv::ToInt(csv::NextField(line, pos, (f & 1) != 0));
    }
    CIniFile ini;
    ini.Parse(text);
    for (const auto& kv : ini.Pairs()) ini.Get(kv.first);
    return 0;
}
