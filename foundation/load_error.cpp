/*
 * Collects what went wrong in a load: one refusal, and a capped list of warnings. Every warning
 * passes through Room, which either grants a place or counts the warning as left out, so the total
 * stays right once the list is full. The calls that take an inner error all go through Carry and
 * differ only in the prefix.
 */
#include "foundation/load_error.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

namespace {

constexpr size_t LOAD_TEXT_CAPACITY = 512;

std::string Formatted(const char* format, va_list arguments)
{
    // Longer texts are cut to 511 characters and a terminating zero.
    char text[LOAD_TEXT_CAPACITY];
    int length = std::vsnprintf(text, sizeof text, format, arguments);
    return length < 0 ? std::string() : std::string(text);
}

// "line N: " for the line index as TextReader counts it.
std::string LinePrefix(uint32_t lineIndex)
{
    return "line " + std::to_string(uint64_t{lineIndex} + 1) + ": ";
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
    // Asked before formatting, so a warning beyond the capacity costs only a count.
    if (!Room())
        return;
    va_list arguments;
    va_start(arguments, format);
    warnings.push_back(Formatted(format, arguments));
    va_end(arguments);
}

void LoadError::WarnAtLine(uint32_t lineIndex, const char* format, ...)
{
    if (!Room())
        return;
    va_list arguments;
    va_start(arguments, format);
    warnings.push_back(LinePrefix(lineIndex) + Formatted(format, arguments));
    va_end(arguments);
}

void LoadError::WarnAbout(const char* name, const LoadError& inner)
{
    Carry(std::string(name) + ": ", inner);
}

void LoadError::WarnAtLineAbout(uint32_t lineIndex, const LoadError& inner)
{
    Carry(LinePrefix(lineIndex), inner);
}

void LoadError::Adopt(const LoadError& inner)
{
    Carry({}, inner);
}

bool LoadError::Room()
{
    // Call once for each warning, as a refusal changes the count.
    if (warnings.size() < WARNING_CAPACITY)
        return true;
    ++warningsLeftOut;
    return false;
}

void LoadError::Carry(const std::string& prefix, const LoadError& inner)
{
    for (const std::string& warning : inner.warnings) {
        if (Room())
            warnings.push_back(prefix + warning);
    }
    // Warnings the inner load had already left out have no text to carry, but still count here.
    warningsLeftOut += inner.warningsLeftOut;
    // The refusal comes last and becomes an ordinary warning; this error's own code is unchanged.
    if (inner.Failed() && Room())
        warnings.push_back(prefix + inner.text);
}

std::vector<std::string> ShownWarnings(const LoadError& error)
{
    size_t shown = std::min(error.warnings.size(), WARNINGS_SHOWN);
    std::vector<std::string> lines(error.warnings.begin(), error.warnings.begin() + static_cast<ptrdiff_t>(shown));
    // With 1000 warnings kept and 5 left out, ten lines are followed by "and 995 more".
    if (error.WarningCount() > shown)
        lines.push_back("and " + std::to_string(error.WarningCount() - shown) + " more");
    return lines;
}
