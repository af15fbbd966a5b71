#pragma once

#include "foundation/load_error.h"
#include "image/load_context.h"

#include <utility>

// A loader's result with the context and arguments given, its reason left out.
template <typename Loader, typename... Arguments>
auto Loaded(Loader load, const LoadContext& context, Arguments&&... arguments)
{
    LoadError error;
    return load(context, std::forward<Arguments>(arguments)..., error);
}
