#pragma once

#include "foundation/load_error.h"
#include "image/load_context.h"
#include "vfs/converted_paste.h"

#include <cstdint>
#include <string>

// Paste As D3d .x for one file: loads the model or map at source into the context's stores
// (emptied first) and writes a model as the .x file at output (textures beside it) or a map as
// the scene export in output's folder, named after output. A .bsp source stands for the
// header member its pack file shows. False, with the reason, when nothing loads or the file
// cannot be written.
bool ExportModelAsX(platform::FileWriter& files, const LoadContext& context, const std::string& source,
                    const std::string& output, LoadError& error);

// Loads the model or map at source into the context's stores, emptied first; a .bsp source
// stands for its header member. The model index, or -1 with the reason.
int32_t LoadModelSource(const LoadContext& context, const std::string& source, LoadError& error);

// Whether a name is a model or map that this build can load and write as .x.
bool IsModelFileName(const std::string& name);

// The file LoadModelFile reads for a path: a .bsp map's header member "MAP.bsp/MAP.blm",
// any other path itself.
std::string ModelSourcePath(const std::string& path);

// The other way: the file that stores what LoadModelFile reads, the .bsp of a map's header
// member, any other path itself.
std::string StoredModelPath(const std::string& path);

// Paste As D3d .x: every model and map name, loaded with the context and written as NAME.x.
PasteConversion ModelConversion(const LoadContext& context);
