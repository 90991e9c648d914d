#include "res/ArcCache.h"

#include <cstring>
#include <utility>

#include "core/Clock.h"
#include "platform/Encoding.h"

namespace {

// ASCII letter case is ignored, but the trail byte of a Shift-JIS character
// is compared as it is: 0x83 0x41 and 0x83 0x61 are different characters and
// must not share a cached entry.
bool SameNameIgnoringCase(const std::string& a, const char* b) {
    std::size_t n = std::strlen(b);
    if (a.size() != n) return false;
    for (std::size_t i = 0; i < n; ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]);
        unsigned char y = static_cast<unsigned char>(b[i]);
        if (platform::IsSjisLead(x)) {
            if (x != y) return false;
            if (i + 1 < n && a[i + 1] != b[i + 1]) return false;
            ++i;
            continue;
        }
        if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x + 32);
        if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y + 32);
        if (x != y) return false;
    }
    return true;
}

}  // namespace

int ArcCache::Find(const char* name) const {
    for (std::size_t i = 0; i < m_Items.size(); ++i) {
        if (SameNameIgnoringCase(m_Items[i].name, name)) return static_cast<int>(i) + 1;
    }
    return 0;
}

void ArcCache::CopyOut(int item, void* buffer, std::uint32_t size) {
    if (m_Limit == 0) return;
    if (item < 0 || static_cast<std::size_t>(item) >= m_Items.size()) return;
    Item& it = m_Items[static_cast<std::size_t>(item)];
    std::uint32_t n = size < it.size ? size : it.size;
    if (n) std::memcpy(buffer, it.data.data(), n);
    ++it.hits;
    Reorder();
    Evict();
}

int ArcCache::Insert(const char* name, const void* data, std::uint32_t size) {
    if (m_Limit == 0) return 0;
    if (Find(name)) return 1;
    // The new item's size counts before eviction, so older items make room
    // for it; the new item itself is appended afterwards and always kept.
    m_Total += size;
    Reorder();
    Evict();
    Item it;
    it.name = name;
    it.size = size;
    const std::uint8_t* p = static_cast<const std::uint8_t*>(data);
    it.data.assign(p, p + size);
    it.time = Now();
    m_Items.push_back(std::move(it));
    return 0;
}

void ArcCache::Clear() {
    m_Items.clear();
    m_Total = 0;
}

void ArcCache::Reorder() {
    // Two exchange passes, descending: by time added, then by hits. The
    // second pass decides the final order; ties keep what the first left.
    const std::size_t n = m_Items.size();
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = i; j < n; ++j)
            if (m_Items[i].time < m_Items[j].time) std::swap(m_Items[i], m_Items[j]);
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = i; j < n; ++j)
            if (m_Items[i].hits < m_Items[j].hits) std::swap(m_Items[i], m_Items[j]);
}

void ArcCache::Evict() {
    while (m_Total > m_Limit && !m_Items.empty()) {
        m_Total -= m_Items.back().size;
        m_Items.pop_back();
    }
}
