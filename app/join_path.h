#pragma once

#include <string>

// An item's path in a folder: the folder, a separator unless it ends with one, the name.
std::string JoinPath(const std::string& folder, const std::string& name);
