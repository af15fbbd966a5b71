/*
 * Copies, appends and formats C strings into fixed buffers, cutting text that does not fit.
 */
#include "foundation/bounded_string.h"

#include <cstdarg>
#include <cstdio>

void CopyBounded(char* destination, size_t n, const char* source)
{
    size_t i = 0;
    for (; i < n && source[i] != '\0'; ++i)
        destination[i] = source[i];
    destination[i] = '\0';
}

int64_t AppendBounded(char* destination, size_t n, const char* source)
{
    size_t end = 0;
    while (end < n && destination[end] != '\0')
        ++end;
    if (end == n) {
        destination[n] = '\0';
        return static_cast<int64_t>(n) - 1;
    }
    for (size_t i = 0; source[i] != '\0' && end < n; ++i)
        destination[end++] = source[i];
    destination[end] = '\0';
    // An empty result gives -1; "ab" with "cd" appended at n = 3 becomes "abc" and gives 2.
    return static_cast<int64_t>(end) - 1;
}

bool FormatPath(char* destination, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    int written = std::vsnprintf(destination, PATH_CAPACITY, format, arguments);
    va_end(arguments);
    // vsnprintf returns the length of the whole text without its terminator, so 259 characters fit
    // and 260 are cut.
    return written >= 0 && static_cast<size_t>(written) < PATH_CAPACITY;
}
