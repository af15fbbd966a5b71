#pragma once

#include <functional>

namespace platform {

// Where messages to the user go: the desktop program shows a message box, the command
// line prints them to standard error.
using MessageSink = std::function<void(const char* caption, const char* text)>;

void SetMessageSink(MessageSink sink);
void ShowMessage(const char* caption, const char* text);

} // namespace platform
