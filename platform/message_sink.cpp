/*
 * Passes messages through one process-wide sink, with a separate flag that stops refusals before
 * they reach it.
 */
#include "platform/message_sink.h"

#include <cstdio>
#include <utility>

namespace platform {
namespace {

constexpr char REFUSAL_CAPTION[] = "Error";

MessageSink& CurrentSink()
{
    static MessageSink sink = [](const char* caption, const char* text) {
        std::fprintf(stderr, "%s: %s\n", caption, text);
    };
    return sink;
}

bool& RefusalsHeld()
{
    static bool held = false;
    return held;
}

} // namespace

void SetMessageSink(MessageSink sink)
{
    CurrentSink() = std::move(sink);
}

void ShowMessage(const char* caption, const char* text)
{
    // An empty sink drops the message, which is how MessagesHeldBack silences everything.
    if (CurrentSink())
        CurrentSink()(caption, text);
}

void ShowRefusal(const char* text)
{
    if (!RefusalsHeld())
        ShowMessage(REFUSAL_CAPTION, text);
}

MessagesHeldBack::MessagesHeldBack() : previous(std::exchange(CurrentSink(), MessageSink())) {}

MessagesHeldBack::~MessagesHeldBack()
{
    // This overwrites any sink set meanwhile, so nested guards must end in reverse order.
    CurrentSink() = std::move(previous);
}

RefusalsHeldBack::RefusalsHeldBack() : previous(std::exchange(RefusalsHeld(), true)) {}

RefusalsHeldBack::~RefusalsHeldBack()
{
    // Putting back the old value, not false, keeps an outer guard in force after an inner one
    // ends.
    RefusalsHeld() = previous;
}

} // namespace platform
