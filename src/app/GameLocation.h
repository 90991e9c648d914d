// Finding the game to play and the folder for the player's files.
#pragma once
#include <string>

#include "app/CommandLine.h"
#include "app/InstallPaths.h"

// The installed demo game (share/velunar/demo beside the program's bin/),
// ending with '/'; empty when there is none.
std::string InstalledDemoFolder();

// The text of the question asked when the game is not installed but the demo
// is: OK plays the demo.
std::string DemoOfferText(const std::string& demoDir);

// The game of --game, else the registry's; without either, an installed demo
// is offered (OK/Cancel) before giving up with the not-installed message.
// False when there is nothing to play (the message has been shown).
bool LocateGame(const CommandLine& options, InstallPaths& out);

// Fills out.dataDir (see PlayerFiles.h) and, when that is not the game
// folder, carries the player's existing files over and says where they go.
void PlacePlayerFiles(const CommandLine& options, InstallPaths& out);
