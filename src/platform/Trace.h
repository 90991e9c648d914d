// The run trace (--trace FILE): UTF-8 lines "F<frame> WHAT ...", flushed as
// written so a crash keeps everything up to it. Without --trace, nothing is
// written and the calls cost one test.
#pragma once
#include <string>

namespace platform {

bool OpenTrace(const std::string& path);
void CloseTrace();
bool TraceEnabled();
// Writes "F<frame> " followed by the formatted text (UTF-8) and a newline.
void Trace(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// As Trace, with a Shift-JIS text argument converted for the line.
void TraceSjis(const char* what, const std::string& sjisText);

}  // namespace platform
