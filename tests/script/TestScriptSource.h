// An in-memory script archive for the script system's tests.
#pragma once
#include <cstdint>
#include <cstring>
#include <map>
#include <string>

#include "support/MemorySource.h"

using TestScriptSource = TextMemorySource;
