#pragma once

#include <functional>

namespace platform {

// Where messages to the user go: the desktop program shows a message box, the command
// line prints them to standard error.
using MessageSink = std::function<void(const char* caption, const char* text)>;

void SetMessageSink(MessageSink sink);
void ShowMessage(const char* caption, const char* text);
// A reader's refusal that its caller gets as a reason too (a binary .x file, a picture past the
// budget), captioned "Error"; nothing while refusals are held back.
void ShowRefusal(const char* text);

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

// Keeps the readers' refusals back while it lives, for a program that names every refused file
// with its reason itself (the command line): the message would be the same failure twice.
// Other messages pass.
class RefusalsHeldBack {
public:
    RefusalsHeldBack();
    ~RefusalsHeldBack();
    RefusalsHeldBack(const RefusalsHeldBack&) = delete;
    RefusalsHeldBack& operator=(const RefusalsHeldBack&) = delete;

private:
    bool previous;
};

} // namespace platform
