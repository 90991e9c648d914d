// "velunar --check [--game DIR] [--json]": checks every script of the game
// without running it (see script/GameCheck.h) and prints one line per
// finding, "script:line: severity: message", then a summary line; with
// --json one JSON object instead. Exit status 0 without errors, 1 otherwise.
#pragma once

struct CommandLine;

int RunGameCheck(const CommandLine& options);
