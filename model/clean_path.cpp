/*
 * Normalizes a path in one forward pass over a single buffer; the write index never passes the
 * read index, so no unread character is overwritten.
 */
#include "model/clean_path.h"

#include "platform/real_path.h"

void CleanPath(char (&path)[PATH_CAPACITY])
{
    constexpr size_t limit = PATH_CAPACITY - 1;
    // Reads as the terminator from the limit on, so looking ahead stays inside the array.
    auto at = [&path](size_t i) { return i < limit ? path[i] : '\0'; };
    size_t read = 0;
    size_t write = 0;
    while (read < limit && path[read] != '\0') {
        char c = path[read];
        char next = at(read + 1);
        if (platform::IsSeparator(c)) {
            path[write++] = platform::HOST_SEPARATOR;
            read += platform::IsSeparator(next) ? 2 : 1;
        } else if (c == '.' && platform::IsSeparator(next)) {
            char after = at(read + 2);
            if (after == '\0')
                break;
            path[write++] = after;
            read += 3;
        } else if (c == '.' && next == '\0') {
            // Takes back the separator already written: "a/." ends as "a".
            if (write > 0)
                --write;
            break;
        } else {
            path[write++] = c;
            ++read;
        }
    }
    path[write] = '\0';
}
