#pragma once

#include <string>

// The text of the Info page at start: the warranty notice, where the program keeps its
// copies and caches, the mouse controls and the revision history.
std::string HelpText(const std::string& tempFolder, const std::string& thumbnailFolder);
