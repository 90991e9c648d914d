// The system clipboard. Text goes through SDL's clipboard when a video window
// is up; a headless run keeps the text to itself. Either way the run trace
// gets one line:
//     F<frame> CLIPBOARD <bytes>        (bytes of UTF-8 text handed over)
#pragma once
#include <string>

namespace platform {

// Puts UTF-8 text on the clipboard. True when the system clipboard took it
// (false headless, or when SDL refused; the refusal is logged).
bool SetClipboardText(const std::string& utf8);

}  // namespace platform
