#pragma once

#include <string>
#include <string_view>

// Bytes read as Latin-1 (each byte the code point of its value), written as UTF-8: the
// reading of names from files that say nothing of their encoding.
std::string Latin1ToUtf8(std::string_view bytes);
