#pragma once

#include "platform/real_path.h"

#include <cctype>
#include <cstddef>
#include <string_view>

// Hashing and equality of file names without regard to case, for maps keyed by names.
struct NameHash {
    size_t operator()(std::string_view name) const
    {
        size_t hash = 14695981039346656037ull;
        for (char c : name)
            hash = (hash ^ static_cast<size_t>(std::tolower(static_cast<unsigned char>(c)))) * 1099511628211ull;
        return hash;
    }
};

struct NameEqual {
    bool operator()(std::string_view a, std::string_view b) const { return platform::EqualsIgnoreCase(a, b); }
};
