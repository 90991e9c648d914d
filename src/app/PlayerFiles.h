// Where the player's files live: the saves (save/), the system data, the
// read-text record, the settings file and the window's place (sys/).
//
// Normally that is the game's own folder. When the game's folder cannot be
// written (a game installed under /usr/share, a read-only medium), they go to
// $XDG_DATA_HOME/velunar/<game id>/ (default ~/.local/share), where the game
// id is a short hash of the game folder's absolute path; --data-dir forces a
// place. The layout below the chosen folder is the game folder's.
#pragma once
#include <string>

// Twelve hex digits identifying the game folder (its real absolute path).
std::string GameFolderId(const std::string& gameDir);

// True when a file can be created in dir (tried, then removed): permission
// bits alone say nothing for root or on a read-only mount.
bool FolderWritable(const std::string& dir);

// The folder that holds the player's files, ending with '/'. forced (from
// --data-dir) wins; otherwise the game folder when it and its sys/ and save/
// folders are writable; otherwise the per-user folder. moved says whether
// the result differs from the game folder.
std::string ChoosePlayerFolder(const std::string& gameDir, const std::string& forced,
                               bool* moved = nullptr);

// Copies the player's files of the game folder (regular files of sys/ and
// save/) into dataDir where dataDir has no file of that name yet, so that a
// game played from the game folder before goes on where it was; the game
// folder is left as it is. Returns how many files were copied.
int CarryOverPlayerFiles(const std::string& gameDir, const std::string& dataDir);
