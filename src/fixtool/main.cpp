/*
 * Passes the process arguments to FixToolMain and returns its exit code.
 */
#include "fixtool/FixToolMain.h"

int main(int argc, char** argv) { return fixtool::FixToolMain(argc, argv); }
