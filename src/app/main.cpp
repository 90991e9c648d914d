/*
 * Program entry: passes the arguments to VelunarMain and returns its result.
 */
#include "app/Entry.h"

int main(int argc, char** argv) { return VelunarMain(argc, argv); }
