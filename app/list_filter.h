#pragma once

#include <string>
#include <string_view>

// The filter of the list and of Find, ignoring case: a text with '*' or '?' must match the
// whole name as a wildcard pattern, any other text is looked for anywhere in the name. An
// empty text passes every name.
class ListFilter {
public:
    explicit ListFilter(std::string_view text = {});

    bool Matches(std::string_view name) const;
    bool PassesAll() const { return pattern.empty(); }

private:
    std::string pattern;
};
