#include "platform/message_sink.h"

#include <cstdio>
#include <utility>

namespace platform {
namespace {

MessageSink& CurrentSink()
{
    static MessageSink sink = [](const char* caption, const char* text) {
        std::fprintf(stderr, "%s: %s\n", caption, text);
    };
    return sink;
}

} // namespace

void SetMessageSink(MessageSink sink)
{
    CurrentSink() = std::move(sink);
}

void ShowMessage(const char* caption, const char* text)
{
    if (CurrentSink())
        CurrentSink()(caption, text);
}

MessagesHeldBack::MessagesHeldBack() : previous(std::exchange(CurrentSink(), MessageSink())) {}

MessagesHeldBack::~MessagesHeldBack()
{
    CurrentSink() = std::move(previous);
}

} // namespace platform
