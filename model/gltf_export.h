#pragma once

#include "vfs/converted_paste.h"

#include <string>

// Paste As glTF for one file: loads the model or map at source into the current stores
// (emptied first) and writes it as one binary glTF file at output. A .bsp source stands for
// the header member its pack file shows. False when nothing loads or the file cannot be written.
bool ExportModelAsGltf(platform::FileWriter& files, const std::string& source, const std::string& output);

// Paste As glTF: every model and map name, written as NAME.glb.
extern const PasteConversion GLTF_CONVERSION;
