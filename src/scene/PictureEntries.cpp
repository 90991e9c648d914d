/*
 * Gathers the archive's names into a hash map once, so that later look-ups never touch the
 * archive.
 */
#include "scene/PictureEntries.h"

#include <memory>
#include <string>
#include <unordered_map>

#include "res/ArcArchive.h"

std::function<int(const char* sjisName)> PictureEntryLookup(const ArcArchive& archive) {
    // Shared so that copies of the returned function use one map.
    auto numbers = std::make_shared<std::unordered_map<std::string, int>>();
    for (const ArcArchive::EntryInfo& e : archive.Entries()) {
        // Skipping comes before the store, so an unusable duplicate cannot displace an earlier
        // usable entry.
        if (!e.problem.empty() || e.entry.storedSize == 0) continue;
        // A name listed twice reads as its last entry, as in the archive.
        (*numbers)[FoldArcName(e.name)] = static_cast<int>(e.number);
    }
    return [numbers](const char* name) {
        if (!name) return -1;
        auto it = numbers->find(FoldArcName(name));
        return it == numbers->end() ? -1 : it->second;
    };
}
