#pragma once

#include <string>
#include <string_view>

namespace platform {

constexpr char HOST_SEPARATOR = '/';

inline bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// The path with the host separator, exactly as spelled otherwise: the path a file or folder
// is written at.
std::string HostSpelling(std::string_view path);
// The host spelling of a path given with either separator, for reading. When the exact
// spelling does not exist, each component is matched without regard to case, because game
// data copied from Windows has mixed case; components that match nothing are kept as given.
std::string HostPath(std::string_view path);

// Case-insensitive wildcard match with '*' and '?'.
bool MatchWildcard(std::string_view pattern, std::string_view name);

bool EqualsIgnoreCase(std::string_view a, std::string_view b);
bool LessIgnoreCase(std::string_view a, std::string_view b);

} // namespace platform
