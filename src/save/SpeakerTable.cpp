#include "save/SpeakerTable.h"

#include <cstring>
#include <string>
#include <vector>

#include "core/ErrorLog.h"
#include "core/ResourceSource.h"
#include "platform/Encoding.h"
#include "platform/Window.h"
#include "platform/WinTypes.h"

const char* const kSpeakerCsvName = "name.csv";
const char* const kSpeakerCsvMissingText = "NAME.csv がありません";

namespace {

// A cursor over one line of the table. Fields end at ',' or at the end of the
// line; a Shift-JIS lead byte always takes its trail byte with it, so a trail
// byte is never read as a separator.
struct LineCursor {
    const std::uint8_t* p;
    const std::uint8_t* end;

    // The next field's bytes; the cursor moves past its ','.
    std::string Field() {
        std::string out;
        while (p < end && *p != ',') {
            if (platform::IsSjisLead(*p) && p + 1 < end) {
                out += static_cast<char>(*p++);
            }
            out += static_cast<char>(*p++);
        }
        if (p < end) ++p;  // the ','
        return out;
    }
};

// Decimal integer from the start of the text: leading blanks and a sign
// allowed, reading stops at the first other character, text reads as 0.
std::int32_t ReadNumber(const std::string& s) {
    size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    std::int64_t v = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
        v = v * 10 + (s[i++] - '0');
        if (v > 0x80000000LL) v = 0x80000000LL;  // saturate instead of overflowing
    }
    if (negative) v = -v;
    if (v > 0x7FFFFFFF) v = 0x7FFFFFFF;
    return static_cast<std::int32_t>(v);
}

// Copies a Shift-JIS name into a fixed field, cutting before a character that
// would not fit whole, always leaving the terminating NUL.
void CopyName(char* dst, size_t dstSize, const std::string& name) {
    size_t n = 0;
    while (n < name.size()) {
        size_t step =
            platform::IsSjisLead(static_cast<unsigned char>(name[n])) && n + 1 < name.size() ? 2
                                                                                             : 1;
        if (n + step > dstSize - 1) break;
        n += step;
    }
    std::memcpy(dst, name.data(), n);
    std::memset(dst + n, 0, dstSize - n);
}

}  // namespace

void SpeakerTable::Clear() {
    std::memset(m_Colors, 0, sizeof(m_Colors));
    std::memset(m_Names, 0, sizeof(m_Names));
}

int SpeakerTable::Parse(const std::uint8_t* data, std::size_t size) {
    const std::uint8_t* p = data;
    const std::uint8_t* end = data + size;
    // The header line is skipped.
    while (p < end && *p != '\n') ++p;
    if (p < end) ++p;

    int row = 0;
    while (p < end) {
        const std::uint8_t* lineEnd = p;
        while (lineEnd < end && *lineEnd != '\n') ++lineEnd;
        LineCursor cur{p, lineEnd};
        std::string red = cur.Field();
        std::string green = cur.Field();
        std::string blue = cur.Field();
        // The name runs to the next ',' or LF; a CR before the LF stays part
        // of it, which is why the table is written with LF line ends.
        std::string name = cur.Field();
        if (row < kCount) {
            std::uint32_t color = static_cast<std::uint32_t>(ReadNumber(red)) +
                                  static_cast<std::uint32_t>(ReadNumber(green)) * 256u +
                                  static_cast<std::uint32_t>(ReadNumber(blue)) * 65536u;
            m_Colors[row] = static_cast<std::int32_t>(color);
            CopyName(m_Names[row], kNameSize, name);
        }
        ++row;
        p = lineEnd < end ? lineEnd + 1 : end;
    }
    return row;
}

int SpeakerTable::LoadFromCsv(IResourceSource& script) {
    Clear();
    std::vector<std::uint8_t> bytes;
    if (!script.ReadAll(kSpeakerCsvName, bytes)) {
        platform::ShowMessageBox(kSpeakerCsvMissingText, "ERROR", MB_OK | MB_ICONERROR);
        return 0;
    }
    int rows = Parse(bytes.data(), bytes.size());
    if (rows > kCount) {
        ErrorLog().Printf("SpeakerTable::LoadFromCsv name.csv has %d rows, only %d are used", rows,
                          kCount);
    }
    return 1;
}
