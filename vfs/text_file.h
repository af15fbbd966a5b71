#pragma once

#include "foundation/text_reader.h"

#include <cstdint>

class FileSystem;

// Loads a file or member into the reader; false for one that is missing, empty or unreadable.
bool LoadTextFile(FileSystem& fileSystem, TextReader& reader, const char* path, uint32_t commentFlags);
