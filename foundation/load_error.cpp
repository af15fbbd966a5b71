/*
 * Formats refusals and warnings into a LoadError and keeps the latest notable outcome of each path
 * in one map shared by the whole process. NoteLoadOutcome writes that map and LastLoadError copies
 * from it.
 */
#include "foundation/load_error.h"

#include <cstdarg>
#include <cstdio>
#include <map>

namespace {

constexpr size_t LOAD_TEXT_CAPACITY = 512;

std::string Formatted(const char* format, va_list arguments)
{
    char text[LOAD_TEXT_CAPACITY];
    int length = std::vsnprintf(text, sizeof text, format, arguments);
    return length < 0 ? std::string() : std::string(text);
}

std::map<std::string, LoadError>& Outcomes()
{
    // Built on the first call, so loads that run during static initialisation find it ready.
    static std::map<std::string, LoadError> outcomes;
    return outcomes;
}

} // namespace

void LoadError::Refuse(LoadErrorCode refusal, const char* format, ...)
{
    if (Failed())
        return;
    va_list arguments;
    va_start(arguments, format);
    text = Formatted(format, arguments);
    va_end(arguments);
    code = refusal;
}

void LoadError::Warn(const char* format, ...)
{
    if (!warning.empty())
        return;
    va_list arguments;
    va_start(arguments, format);
    warning = Formatted(format, arguments);
    va_end(arguments);
}

void LoadError::WarnAtLine(uint32_t lineIndex, const char* format, ...)
{
    if (!warning.empty())
        return;
    va_list arguments;
    va_start(arguments, format);
    warning = "line " + std::to_string(uint64_t{lineIndex} + 1) + ": " + Formatted(format, arguments);
    va_end(arguments);
}

void LoadError::WarnAbout(const char* name, const LoadError& inner)
{
    // A refusal of the inner load goes before its warning; if it has neither, nothing is recorded.
    const std::string& said = inner.Failed() ? inner.text : inner.warning;
    if (warning.empty() && !said.empty())
        warning = std::string(name) + ": " + said;
}

LoadError LastLoadError(const std::string& path)
{
    auto found = Outcomes().find(path);
    return found != Outcomes().end() ? found->second : LoadError{};
}

void NoteLoadOutcome(const std::string& path, const LoadError& error)
{
    if (error.Failed() || !error.warning.empty())
        Outcomes()[path] = error;
    else
        Outcomes().erase(path);
}
