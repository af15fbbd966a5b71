#pragma once

#include <cstddef>
#include <string_view>

// File names compared and hashed without regard to the case of their ASCII letters, as maps
// keyed by names and the list's sorting need them many times over a large folder.
constexpr char UpperAscii(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

struct NameHash {
    size_t operator()(std::string_view name) const
    {
        size_t hash = 14695981039346656037ull;
        for (char c : name)
            hash = (hash ^ static_cast<unsigned char>(UpperAscii(c))) * 1099511628211ull;
        return hash;
    }
};

struct NameEqual {
    bool operator()(std::string_view a, std::string_view b) const
    {
        if (a.size() != b.size())
            return false;
        for (size_t i = 0; i < a.size(); ++i) {
            if (UpperAscii(a[i]) != UpperAscii(b[i]))
                return false;
        }
        return true;
    }
};
