#pragma once

#include "foundation/load_error.h"
#include "image/load_context.h"
#include "vfs/converted_paste.h"

#include <string>

// Reads an image afresh through the context's FileSystem, decodes it into a picture of its own
// and writes that as a 32-bit Targa file at a real path: no texture cache and no device take
// part, and a picture of that name in a cache stays as it is. False, with the reason, when the
// file is no picture, its reader refuses it (the checker texture that stands in for such a
// picture is not written) or the Targa file cannot be written.
bool ExportImageAsTarga(platform::FileWriter& files, const LoadContext& context, const std::string& source,
                        const std::string& output, LoadError& error);

// Paste As Targa: every name with an image extension, read through the context and written as
// NAME.tga.
PasteConversion TargaConversion(const LoadContext& context);
