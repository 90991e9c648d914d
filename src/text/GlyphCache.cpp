/*
 * Looks up and stores styled maps in one hash table, with a running byte count that has to change
 * in step with it. Find must come before Insert, for only Find notices a new generation.
 */
#include "text/GlyphCache.h"

namespace text {

const GlyphMap* GlyphMapCache::Find(const platform::GlyphBitmap* glyph, int style,
                                    std::uint64_t generation) {
    if (generation != m_Generation) {
        Clear();
        m_Generation = generation;
    }
    auto it = m_Maps.find(Key{glyph, style});
    return it == m_Maps.end() ? nullptr : &it->second;
}

const GlyphMap& GlyphMapCache::Insert(const platform::GlyphBitmap* glyph, int style, GlyphMap map) {
    const Key key{glyph, style};
    // The old entry's cost comes off first, so replacing a map does not count it twice.
    if (auto old = m_Maps.find(key); old != m_Maps.end()) {
        m_Bytes -= old->second.codes.size() + kEntryBytes;
        m_Maps.erase(old);
    }
    const std::size_t cost = map.codes.size() + kEntryBytes;
    if (m_Bytes + cost > kByteCap) Clear();
    m_Bytes += cost;
    return m_Maps.emplace(key, std::move(map)).first->second;
}

void GlyphMapCache::Clear() {
    m_Maps.clear();
    m_Bytes = 0;
}

}  // namespace text
