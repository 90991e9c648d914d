// The text hook (--text-hook stdout|FILE): every completed page and every
// choice's rows as UTF-8, for reading aids and translation tools. Each entry
// is written and flushed at once, so a tool that follows the output sees a
// page as soon as it is on screen. Off unless opened.
#pragma once
#include <string>

namespace platform {

// "stdout" writes to standard output; anything else names a file that is
// started empty. False when the file cannot be opened.
[[nodiscard]] bool OpenTextHook(const std::string& target);
void CloseTextHook();
bool TextHookEnabled();
// Writes the text as given (UTF-8, with its own line ends) and flushes.
void TextHookWrite(const std::string& utf8);

}  // namespace platform
