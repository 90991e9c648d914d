// Entry numbers of the picture archive by name, for the seen-picture table:
// the number of a member is its position in the archive's index.
#pragma once
#include <functional>

class ArcArchive;

// A look-up over the archive's usable entries (names folded as the archive
// folds them); -1 for a name it does not hold. The archive's index is copied,
// so the function stays valid while the archive is reopened or destroyed.
std::function<int(const char* sjisName)> PictureEntryLookup(const ArcArchive& archive);
