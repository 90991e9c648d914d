#include "app/Entry.h"

int VelunarMain(int, char**) { return 0; }
