#include "platform/Encoding.h"

#include <iconv.h>

#include <cerrno>
#include <mutex>

namespace platform {
namespace {

// iconv descriptors are not thread-safe; one pair guarded by a mutex is plenty
// for the amount of text that crosses the boundary.
std::mutex g_Lock;

std::string Convert(std::string_view in, const char* to, const char* from, const char* bad) {
    std::lock_guard<std::mutex> guard(g_Lock);
    static iconv_t toSjis = iconv_open("CP932", "UTF-8");
    static iconv_t toUtf8 = iconv_open("UTF-8", "CP932");
    iconv_t cd = (std::string_view(to) == "CP932") ? toSjis : toUtf8;
    std::string out;
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        out.assign(in);
        return out;
    }
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char* src = const_cast<char*>(in.data());
    size_t srcLeft = in.size();
    char buf[1024];
    while (srcLeft > 0) {
        char* dst = buf;
        size_t dstLeft = sizeof(buf);
        size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
        out.append(buf, sizeof(buf) - dstLeft);
        if (r == static_cast<size_t>(-1)) {
            if (errno == E2BIG) continue;
            // EILSEQ or EINVAL: replace one input byte (a whole UTF-8 sequence
            // when converting from UTF-8) and go on.
            out += bad;
            size_t skip = 1;
            if (std::string_view(from) == "UTF-8") {
                unsigned char c = static_cast<unsigned char>(*src);
                skip = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
            } else if (IsSjisLead(static_cast<unsigned char>(*src)) && srcLeft >= 2) {
                skip = 2;
            }
            if (skip > srcLeft) skip = srcLeft;
            src += skip;
            srcLeft -= skip;
        }
    }
    return out;
}

}  // namespace

std::string Sjis(std::string_view utf8) { return Convert(utf8, "CP932", "UTF-8", "?"); }
std::string ToUtf8(std::string_view sjis) {
    return Convert(sjis, "UTF-8", "CP932", "\xEF\xBF\xBD");
}

}  // namespace platform
