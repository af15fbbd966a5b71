#pragma once

#include "render/render_view.h"

#include <cstdint>
#include <string>
#include <string_view>

// A scene instance holds only a model index, -1 for a model that did not load. The names such
// instances were placed with are kept here, for each set of stores apart, so that the scene
// export can still name them. ClearModelTables forgets those of its stores.
enum class InstanceList : uint8_t { Static, Dynamic };

void NoteUnloadedModel(const RendererStores& stores, InstanceList list, int32_t instance, std::string_view name);
// The name noted for an instance of the list, or null.
const std::string* UnloadedModelName(const RendererStores& stores, InstanceList list, uint32_t instance);
void ForgetUnloadedModels(const RendererStores& stores);
