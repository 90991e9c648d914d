/*
 * Turns a Shift-JIS face name, height, weight and character into a one-byte-per-pixel black and
 * white bitmap, and caches the result. Glyph gets a face id from FaceId, which on first use
 * resolves the name through AliasFamily and fontconfig and opens the file with FreeType. The id,
 * height, weight and character code form the cache key, which Preload also uses to supply
 * ready-made glyphs. Failures are cached as blank glyphs or null faces, so drawing goes on without
 * a font. The single FontService holds this state without a lock.
 */
#include "platform/Font.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H

#include <algorithm>
#include <cstring>
#include <unordered_map>

#include <cstdarg>
#include <cstdio>
#include "platform/Encoding.h"

namespace platform {

namespace {

// Lower-cased, spaces (ASCII and ideographic) removed, full-width ASCII
// letters folded to ASCII: "ＭＳ Ｐゴシック" and "MS PGothic" compare alike.
std::string NormaliseFace(const std::string& utf8) {
    std::string out;
    for (std::size_t i = 0; i < utf8.size();) {
        unsigned char c = static_cast<unsigned char>(utf8[i]);
        if (c == ' ' || c == '\t') {
            ++i;
            continue;
        }
        if (c < 0x80) {
            out += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
            ++i;
            continue;
        }
        // Three-byte sequences: U+3000 (E3 80 80) and U+FF01..U+FF5E (EF BC 81 .. EF BD 9E).
        if (i + 2 < utf8.size() && c == 0xE3 && static_cast<unsigned char>(utf8[i + 1]) == 0x80 &&
            static_cast<unsigned char>(utf8[i + 2]) == 0x80) {
            i += 3;
            continue;
        }
        // Full-width M is EF BC AD, which decodes to U+FF2D; less 0xFF01 plus 0x21 that is 0x4D,
        // 'M', stored as 'm'. Digits and punctuation in the range fold to ASCII in the same way.
        if (i + 2 < utf8.size() && c == 0xEF) {
            unsigned c1 = static_cast<unsigned char>(utf8[i + 1]);
            unsigned c2 = static_cast<unsigned char>(utf8[i + 2]);
            unsigned cp = ((c & 0x0Fu) << 12) | ((c1 & 0x3Fu) << 6) | (c2 & 0x3Fu);
            if (cp >= 0xFF01 && cp <= 0xFF5E) {
                char a = static_cast<char>(cp - 0xFF01 + 0x21);
                out += (a >= 'A' && a <= 'Z') ? static_cast<char>(a - 'A' + 'a') : a;
                i += 3;
                continue;
            }
        }
        // Other characters are copied byte by byte, so kana and kanji come through unchanged.
        out += static_cast<char>(c);
        ++i;
    }
    return out;
}

// First code point of a UTF-8 text (0 when empty or invalid).
std::uint32_t FirstCodePoint(const std::string& s) {
    // Only the lead byte and the length are checked, not the continuation bytes; Glyph passes in
    // text that ToUtf8 has just produced.
    if (s.empty()) return 0;
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    if (p[0] < 0x80) return p[0];
    if ((p[0] & 0xE0) == 0xC0 && s.size() >= 2) return ((p[0] & 0x1Fu) << 6) | (p[1] & 0x3Fu);
    if ((p[0] & 0xF0) == 0xE0 && s.size() >= 3)
        return ((p[0] & 0x0Fu) << 12) | ((p[1] & 0x3Fu) << 6) | (p[2] & 0x3Fu);
    if ((p[0] & 0xF8) == 0xF0 && s.size() >= 4)
        return ((p[0] & 0x07u) << 18) | ((p[1] & 0x3Fu) << 12) | ((p[2] & 0x3Fu) << 6) | (p[3] & 0x3Fu);
    return 0;
}

bool IsBold(int weight) { return weight >= 600; }

// Problems go to the sink the engine installs (its error log), else nowhere.
std::function<void(const std::string&)>& LogSink() {
    // A function-local static exists from its first use, so SetLogSink can run before Instance. It
    // must do so if failures in Impl's constructor are to be reported.
    static std::function<void(const std::string&)> sink;
    return sink;
}

void Log(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void Log(const char* fmt, ...) {
    if (!LogSink()) return;
    // vsnprintf cuts a longer message at 511 characters.
    char buf[512];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(buf, sizeof(buf), fmt, ap);
    va_end(ap);
    LogSink()(buf);
}

}  // namespace

void FontService::SetLogSink(std::function<void(const std::string&)> sink) { LogSink() = std::move(sink); }

// Keys are compared with the normalised name, so a new rule must be written in lower case, without
// spaces and with ASCII letters. "ＭＳ Ｐゴシック" becomes "mspゴシック" and gives IPAPGothic. A name without
// a rule is returned as it came, not normalised.
std::string AliasFamily(const std::string& faceUtf8) {
    static const struct {
        const char* key;
        const char* family;
    } kRules[] = {
        {"msゴシック", "IPAGothic"},  {"msgothic", "IPAGothic"},    {"mspゴシック", "IPAPGothic"},
        {"mspgothic", "IPAPGothic"}, {"msuigothic", "IPAPGothic"}, {"ms明朝", "IPAMincho"},
        {"msmincho", "IPAMincho"},   {"msp明朝", "IPAPMincho"},    {"mspmincho", "IPAPMincho"},
    };
    const std::string n = NormaliseFace(faceUtf8);
    for (const auto& r : kRules)
        if (n == r.key) return r.family;
    return faceUtf8;
}

// Owns the FreeType library, the opened faces and the glyph bitmaps. Entries are added to faces
// but not removed, so an id stays a valid index for the life of the object.
struct FontService::Impl {
    struct Face {
        FT_Face face = nullptr;
        bool synthBold = false;
        // The initial -1 matches no clamped height, so the first glyph of a face always requests a
        // size.
        int sizedHeight = -1;  // the cell height the face is set to
        int ascent = 0;
    };

    FT_Library lib = nullptr;
    bool fcReady = false;
    std::unordered_map<std::string, int> faceIds;   // face name + "\x01" bold flag -> id
    std::vector<Face> faces;                        // by id; a null face means unusable
    // Bitmaps sit behind pointers so that those handed out by Glyph survive a rehash of the map.
    std::unordered_map<std::uint64_t, std::unique_ptr<GlyphBitmap>> glyphs;
    std::string lastFace;  // one-entry memo of the face-name lookup
    int lastFaceId = -1;
    bool lastBold = false;

    Impl() {
        if (FT_Init_FreeType(&lib) != 0) {
            lib = nullptr;
            Log("FontService FreeType could not be initialised");
        }
        fcReady = FcInit() == FcTrue;
        if (!fcReady) Log("FontService fontconfig could not be initialised");
    }
    ~Impl() {
        // Faces go before the library: FT_Done_FreeType also destroys the faces it still holds,
        // and releasing them afterwards would touch freed memory.
        for (auto& f : faces)
            if (f.face) FT_Done_Face(f.face);
        if (lib) FT_Done_FreeType(lib);
    }

    // fontconfig match for a family (or for Japanese when family is empty).
    // Returns the file; sets index, the matched family and weight.
    std::string Match(const std::string& family, bool bold, int& index, std::string& matchedFamily,
                      int& matchedWeight, bool& coversFamily) {
        index = 0;
        matchedWeight = FC_WEIGHT_REGULAR;
        coversFamily = false;
        if (!fcReady) return {};
        FcPattern* pat = FcPatternCreate();
        if (!family.empty())
            FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
        else
            FcPatternAddString(pat, FC_LANG, reinterpret_cast<const FcChar8*>("ja"));
        FcPatternAddInteger(pat, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
        FcPatternAddBool(pat, FC_SCALABLE, FcTrue);
        // fontconfig expects both substitutions before FcFontMatch: the user's configuration
        // first, then defaults for whatever is still unset.
        FcConfigSubstitute(nullptr, pat, FcMatchPattern);
        FcDefaultSubstitute(pat);
        FcResult result = FcResultNoMatch;
        FcPattern* m = FcFontMatch(nullptr, pat, &result);
        FcPatternDestroy(pat);
        if (!m) return {};
        std::string file;
        FcChar8* s = nullptr;
        // The string belongs to the pattern m, so it is copied before m is destroyed.
        if (FcPatternGetString(m, FC_FILE, 0, &s) == FcResultMatch && s) file = reinterpret_cast<char*>(s);
        FcPatternGetInteger(m, FC_INDEX, 0, &index);
        FcPatternGetInteger(m, FC_WEIGHT, 0, &matchedWeight);
        // fontconfig may promise a synthetic bold: the face itself is regular then.
        FcBool embolden = FcFalse;
        if (FcPatternGetBool(m, FC_EMBOLDEN, 0, &embolden) == FcResultMatch && embolden)
            matchedWeight = FC_WEIGHT_REGULAR;
        // FcFontMatch returns the nearest font even when the family is not installed, so success
        // alone proves nothing. A font may list several family names, for example in English and
        // Japanese, and one equal name is enough.
        const std::string want = NormaliseFace(family);
        for (int k = 0; FcPatternGetString(m, FC_FAMILY, k, &s) == FcResultMatch && s; ++k) {
            std::string f = reinterpret_cast<char*>(s);
            if (k == 0) matchedFamily = f;
            if (!want.empty() && NormaliseFace(f) == want) coversFamily = true;
        }
        // Without a family there is no name to compare, so here coversFamily tells whether the
        // font supports Japanese.
        if (family.empty()) {
            FcLangSet* ls = nullptr;
            coversFamily = FcPatternGetLangSet(m, FC_LANG, 0, &ls) == FcResultMatch && ls &&
                           FcLangSetHasLang(ls, reinterpret_cast<const FcChar8*>("ja")) == FcLangEqual;
        }
        FcPatternDestroy(m);
        return file;
    }

    std::string Resolve(const std::string& faceSjis, bool bold, int& index, std::string& family, bool& synthBold) {
        const std::string utf8 = ToUtf8(faceSjis);
        const std::string want = AliasFamily(utf8);
        int weight = 0;
        bool covers = false;
        std::string file;
        if (!want.empty()) file = Match(want, bold, index, family, weight, covers);
        if (file.empty() || !covers) {
            // The system lacks this face: any font that draws Japanese.
            std::string jaFamily;
            int jaIndex = 0, jaWeight = 0;
            bool jaCovers = false;
            std::string ja = Match("", bold, jaIndex, jaFamily, jaWeight, jaCovers);
            // The fallback replaces the first match only if it really covers Japanese, or if there
            // was no first match at all.
            if (!ja.empty() && (jaCovers || file.empty())) {
                file = ja;
                index = jaIndex;
                family = jaFamily;
                weight = jaWeight;
            }
        }
        // Bold is synthesised only when it was asked for and the chosen file is lighter than
        // demibold; emboldening a bold face would thicken it twice.
        synthBold = bold && weight < FC_WEIGHT_DEMIBOLD;
        return file;
    }

    int FaceId(std::string_view faceSjis, bool bold) {
        // Text is usually drawn in runs of one face, so this memo avoids building a key and
        // hashing it for each character.
        if (lastFaceId >= 0 && bold == lastBold && faceSjis == lastFace) return lastFaceId;
        std::string key(faceSjis);
        // The literals are split because a hex escape takes every hex digit that follows: "\x01b"
        // would be the single character 0x1B.
        key += bold ? "\x01" "b" : "\x01" "n";
        auto it = faceIds.find(key);
        int id;
        if (it != faceIds.end()) {
            id = it->second;
        } else {
            Face f;
            int index = 0;
            std::string family;
            std::string file = Resolve(std::string(faceSjis), bold, index, family, f.synthBold);
            // On failure the entry is still stored, with a null face, so the search and its log
            // message are not repeated for every glyph.
            if (lib && !file.empty()) {
                if (FT_New_Face(lib, file.c_str(), index, &f.face) != 0) {
                    f.face = nullptr;
                    Log("FontService cannot open font file %s", file.c_str());
                }
            } else {
                Log("FontService no font for face %s", ToUtf8(faceSjis).c_str());
            }
            // FT_Get_Char_Index takes codes in the selected charmap, and Glyph passes Unicode code
            // points.
            if (f.face) FT_Select_Charmap(f.face, FT_ENCODING_UNICODE);
            id = static_cast<int>(faces.size());
            faces.push_back(f);
            faceIds.emplace(std::move(key), id);
        }
        lastFace = faceSjis;
        lastBold = bold;
        lastFaceId = id;
        return id;
    }
};

FontService& FontService::Instance() {
    // The object is never deleted, so glyph pointers stay usable while other statics are being
    // destroyed at exit.
    static FontService* service = new FontService();  // lives to the end of the process
    return *service;
}

FontService::FontService() : m_Impl(std::make_unique<Impl>()) {}
FontService::~FontService() = default;

// Every pointer returned by Glyph dangles after this. The generation number changes so that
// holders can notice; opened faces and their ids remain.
void FontService::ClearGlyphCache() {
    m_Impl->glyphs.clear();
    ++m_Generation;
}
std::size_t FontService::CachedGlyphs() const { return m_Impl->glyphs.size(); }

// Runs the whole fontconfig search on each call, bypassing the face cache, and opens no font.
std::string FontService::ResolveFile(std::string_view faceSjis, int weight, std::string* family) {
    int index = 0;
    std::string fam;
    bool synth = false;
    std::string file = m_Impl->Resolve(std::string(faceSjis), IsBold(weight), index, fam, synth);
    if (family) *family = fam;
    return file;
}

namespace {
// The character code of one or two Shift-JIS bytes and how many there are.
void CharCode(std::string_view sjisChar, std::uint32_t& code, std::size_t& bytes) {
    // Bytes 82 A0 give code 0x82A0 and length 2. A lead byte with nothing after it is treated as a
    // single byte.
    code = 0;
    bytes = 0;
    if (sjisChar.empty()) return;
    const auto b0 = static_cast<unsigned char>(sjisChar[0]);
    if (IsSjisLead(b0) && sjisChar.size() >= 2) {
        code = (b0 << 8) | static_cast<unsigned char>(sjisChar[1]);
        bytes = 2;
    } else {
        code = b0;
        bytes = 1;
    }
}
}  // namespace

void FontService::Preload(std::string_view faceSjis, int height, int weight, std::string_view sjisChar,
                          GlyphBitmap glyph) {
    // The same clamps as in Glyph are needed, or the two would build different keys; they also
    // keep each value inside its 16-bit field.
    height = std::clamp(height, 0, 4095);
    weight = std::clamp(weight, 0, 1000);
    std::uint32_t code;
    std::size_t bytes;
    CharCode(sjisChar, code, bytes);
    const int faceId = m_Impl->FaceId(faceSjis, IsBold(weight));
    // From the top down: face id, height, weight and code, 16 bits each. Id 1, height 24, weight
    // 400 and code 0x82A0 give 0x00010018019082A0.
    const std::uint64_t key = (static_cast<std::uint64_t>(faceId) << 48) | (static_cast<std::uint64_t>(height) << 32) |
                              (static_cast<std::uint64_t>(weight) << 16) | code;
    // Sizing bits to width times height zero-fills missing pixels and cuts surplus ones, with
    // negative dimensions counted as 0.
    glyph.bits.resize(static_cast<std::size_t>(std::max(0, glyph.width)) * std::max(0, glyph.height));
    // Replacing an existing entry frees the old bitmap, so earlier pointers to that glyph become
    // invalid.
    m_Impl->glyphs[key] = std::make_unique<GlyphBitmap>(std::move(glyph));
    ++m_Generation;
}

const GlyphBitmap* FontService::Glyph(std::string_view faceSjis, int height, int weight,
                                      std::string_view sjisChar) {
    height = std::clamp(height, 0, 4095);
    weight = std::clamp(weight, 0, 1000);
    std::uint32_t code = 0;
    std::size_t bytes = 0;
    if (!sjisChar.empty()) {
        const auto b0 = static_cast<unsigned char>(sjisChar[0]);
        if (IsSjisLead(b0) && sjisChar.size() >= 2) {
            code = (b0 << 8) | static_cast<unsigned char>(sjisChar[1]);
            bytes = 2;
        } else {
            code = b0;
            bytes = 1;
        }
    }
    const bool bold = IsBold(weight);
    const int faceId = m_Impl->FaceId(faceSjis, bold);
    const std::uint64_t key = (static_cast<std::uint64_t>(faceId) << 48) | (static_cast<std::uint64_t>(height) << 32) |
                              (static_cast<std::uint64_t>(weight) << 16) | code;
    auto it = m_Impl->glyphs.find(key);
    if (it != m_Impl->glyphs.end()) return it->second.get();

    auto g = std::make_unique<GlyphBitmap>();
    g->cellHeight = height;
    // The fallback advance is half the cell per byte: at height 24, 12 for one byte and 24 for
    // two. It stands whenever no glyph is rendered.
    g->advance = static_cast<int>(height / 2 * (bytes ? bytes : 1));
    Impl::Face& face = m_Impl->faces[static_cast<std::size_t>(faceId)];
    std::uint32_t cp = 0;
    // ASCII bytes are used as they are; other single bytes, such as half-width katakana, go
    // through the converter like double-byte characters.
    if (bytes == 1 && code < 0x80) {
        cp = code;
    } else if (bytes) {
        cp = FirstCodePoint(ToUtf8(sjisChar.substr(0, bytes)));
        if (cp == 0xFFFD) cp = 0;
    }
    // Control characters and code point 0, which marks a failed conversion, stay blank.
    if (face.face && height > 0 && cp >= 0x20) {
        FT_Face f = face.face;
        bool ok = true;
        if (face.sizedHeight != height) {
            FT_Size_RequestRec req{};
            // REAL_DIM scales the face so that ascender to descender fills the cell height.
            // FreeType counts in 64ths of a pixel, so 24 becomes 1536; width 0 means the same
            // scale as the height.
            req.type = FT_SIZE_REQUEST_TYPE_REAL_DIM;
            req.height = static_cast<FT_Long>(height) << 6;
            req.width = 0;
            if (FT_Request_Size(f, &req) != 0) {
                ok = false;
            } else {
                face.sizedHeight = height;
                // Adding 32 before the shift rounds to the nearest pixel: 1320 is 20.6 pixels and
                // gives 21.
                face.ascent = static_cast<int>((f->size->metrics.ascender + 32) >> 6);
            }
        }
        FT_UInt index = ok ? FT_Get_Char_Index(f, cp) : 0;
        if (ok && index != 0 &&
            FT_Load_Glyph(f, index, FT_LOAD_DEFAULT | FT_LOAD_NO_BITMAP | FT_LOAD_TARGET_MONO) == 0) {
            // Emboldening changes the outline, so it must come before rendering; FT_LOAD_NO_BITMAP
            // above ensures that embedded bitmaps are not loaded instead.
            if (face.synthBold) FT_GlyphSlot_Embolden(f->glyph);
            ++m_RenderCount;
            if (FT_Render_Glyph(f->glyph, FT_RENDER_MODE_MONO) == 0) {
                const FT_Bitmap& bm = f->glyph->bitmap;
                g->advance = static_cast<int>((f->glyph->advance.x + 32) >> 6);
                g->left = f->glyph->bitmap_left;
                // bitmap_top counts upwards from the baseline, whereas top counts down from the
                // top of the cell: ascent 21 and bitmap_top 18 give 3.
                g->top = face.ascent - f->glyph->bitmap_top;
                g->width = static_cast<int>(bm.width);
                g->height = static_cast<int>(bm.rows);
                g->bits.assign(static_cast<std::size_t>(g->width) * g->height, 0);
                for (int y = 0; y < g->height; ++y) {
                    const unsigned char* row = bm.buffer + static_cast<std::ptrdiff_t>(y) * bm.pitch;
                    for (int x = 0; x < g->width; ++x) {
                        // Monochrome rows pack eight pixels to a byte, leftmost in the highest
                        // bit: x = 10 reads bit 5 of row[1]. Other pixel modes are cut at half
                        // intensity.
                        bool on = bm.pixel_mode == FT_PIXEL_MODE_MONO ? ((row[x >> 3] >> (7 - (x & 7))) & 1) != 0
                                                                      : row[x] >= 128;
                        g->bits[static_cast<std::size_t>(y) * g->width + x] = on ? 1 : 0;
                    }
                }
            }
        }
    }
    // The address is taken before the move, which transfers ownership but leaves the bitmap where
    // it is. Blank results are stored too, so a missing character is tried once.
    const GlyphBitmap* out = g.get();
    m_Impl->glyphs.emplace(key, std::move(g));
    return out;
}

int FontService::TextWidth(std::string_view faceSjis, int height, int weight, std::string_view sjis) {
    int w = 0;
    std::size_t i = 0;
    while (i < sjis.size()) {
        std::size_t n = (IsSjisLead(static_cast<unsigned char>(sjis[i])) && i + 1 < sjis.size()) ? 2 : 1;
        // Measuring goes through Glyph, so it fills the cache for later drawing and uses the same
        // advances. Glyph never returns null, so the result needs no check.
        w += Glyph(faceSjis, height, weight, sjis.substr(i, n))->advance;
        i += n;
    }
    return w;
}

}  // namespace platform
