// Process entry of the engine: parses the command line, builds the
// application object, runs it and tears it down.
#pragma once

int VelunarMain(int argc, char** argv);
