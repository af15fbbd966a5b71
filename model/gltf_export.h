#pragma once

#include "foundation/load_error.h"
#include "image/load_context.h"
#include "vfs/converted_paste.h"

#include <string>

// Paste As glTF for one file: loads the model or map at source into the context's stores
// (emptied first) and writes it as one binary glTF file at output. A .bsp source stands for
// the header member its pack file shows. False when nothing loads (with the reason) or the
// file cannot be written.
bool ExportModelAsGltf(platform::FileWriter& files, const LoadContext& context, const std::string& source,
                       const std::string& output, LoadError& error);

// Paste As glTF: every model and map name, loaded with the context and written as NAME.glb.
PasteConversion GltfConversion(const LoadContext& context);
