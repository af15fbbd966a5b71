#pragma once

#include "vfs/converted_paste.h"

#include <string>

// Reads an image afresh through the FileSystem (any cached picture of that name is dropped
// first) and writes it as a 32-bit Targa file at a real path. False when the file is no
// picture, its reader refuses it (the checker texture that stands in for such a picture is
// not written) or the Targa file cannot be written. The picture does not stay cached.
bool ExportImageAsTarga(const std::string& source, const std::string& output);

// Paste As Targa: every name with an image extension, written as NAME.tga.
extern const PasteConversion TARGA_CONVERSION;
