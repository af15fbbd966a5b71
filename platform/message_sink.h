#pragma once

#include <functional>

namespace platform {

// Where messages to the user go: the desktop program shows a message box, the command
// line prints them to standard error.
using MessageSink = std::function<void(const char* caption, const char* text)>;

void SetMessageSink(MessageSink sink);
void ShowMessage(const char* caption, const char* text);

// Keeps the messages to the user back while it lives, for work over many files that lists each
// file's failure with its reason itself: a message box a file would stop it at every one. The
// sink in place before is in place again afterwards.
class MessagesHeldBack {
public:
    MessagesHeldBack();
    ~MessagesHeldBack();
    MessagesHeldBack(const MessagesHeldBack&) = delete;
    MessagesHeldBack& operator=(const MessagesHeldBack&) = delete;

private:
    MessageSink previous;
};

} // namespace platform
