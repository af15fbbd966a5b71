#pragma once

#include <string>
#include <string_view>

// A name as a terminal may show it: control characters and the backslash are written as
// C escapes ("\n", "\r", "\t", "\\", "\033"), as GNU ls -b does, so that no name can start
// a line of its own or move the cursor. Other bytes stay as they are.
std::string ShownName(std::string_view name);
