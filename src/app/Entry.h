// Process entry of the engine: parses the command line, builds the
// application object, runs it and tears it down.
//
// Exit status: 0 after a normal end (and for a second start while the game
// runs), 1 when the game could not start (its message has been shown), 2 for
// a bad command line.
#pragma once

int VelunarMain(int argc, char** argv);

// True once SIGTERM, SIGINT or SIGHUP arrived during VelunarMain: the main
// loop then ends the program as the window's close does (without the
// question), so that the normal shutdown saves everything. A second signal
// while that shutdown runs ends the process at once.
bool QuitSignalled();
