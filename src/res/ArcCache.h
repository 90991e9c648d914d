// Decompressed archive members kept in memory, up to a byte limit.
//
// Items are kept sorted by the last re-order: most hits first, and among equal
// hits the most recently added first. When the total grows past the limit the
// items at the end are dropped. A limit of 0 switches the cache off (start-up
// does this for every archive).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

class ArcCache {
  public:
    struct Item {
        std::string name;
        std::uint32_t size = 0;
        std::uint32_t hits = 0;
        std::vector<std::uint8_t> data;
        std::uint32_t time = 0;  // clock time when added
    };

    static constexpr std::uint32_t kDefaultLimit = 20000000;

    void SetLimit(std::uint32_t bytes) { m_Limit = bytes; }
    std::uint32_t Limit() const { return m_Limit; }
    std::uint64_t Total() const { return m_Total; }

    // Item number + 1, or 0 when no item has that name (ASCII case ignored).
    int Find(const char* name) const;
    // Copies min(size, item size) bytes of item number `item` (0-based) into
    // buffer, counts a hit, re-orders and evicts. Nothing when the limit is 0
    // or the item number is out of range.
    void CopyOut(int item, void* buffer, std::uint32_t size);
    // 1 when the name is cached already; else adds the data and returns 0
    // (limit 0: nothing is added, 0).
    int Insert(const char* name, const void* data, std::uint32_t size);
    void Clear();

    std::size_t Count() const { return m_Items.size(); }
    const Item& ItemAt(std::size_t i) const { return m_Items[i]; }

  private:
    void Reorder();
    void Evict();

    std::uint32_t m_Limit = kDefaultLimit;
    std::uint64_t m_Total = 0;
    std::vector<Item> m_Items;
};
