#pragma once

#include <cstddef>
#include <cstdint>

// Length of the path buffers that the file formats and the browser share.
constexpr size_t PATH_CAPACITY = 260;

// The destination holds n + 1 bytes; at most n characters are stored.
void CopyBounded(char* destination, size_t n, const char* source);
// Returns the index of the last character of the result (its length minus 1).
int64_t AppendBounded(char* destination, size_t n, const char* source);
// printf-style formatting into a PATH_CAPACITY buffer; text that does not fit is cut
// and the call returns false.
bool FormatPath(char* destination, const char* format, ...) __attribute__((format(printf, 2, 3)));
