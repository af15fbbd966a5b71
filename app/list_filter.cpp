/*
 * Reduces both kinds of filter text to one wildcard pattern when built, so that matching is a
 * single call: "tga" becomes "*tga*".
 */
#include "app/list_filter.h"

#include "platform/real_path.h"

ListFilter::ListFilter(std::string_view text)
{
    if (text.empty() || text.find_first_of("*?") != std::string_view::npos)
        pattern = text;
    else
        pattern.append(1, '*').append(text).append(1, '*');
}

bool ListFilter::Matches(std::string_view name) const
{
    return pattern.empty() || platform::MatchWildcard(pattern, name);
}
