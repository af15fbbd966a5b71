#pragma once

#include "tests/support/shell.h"

#include <fstream>
#include <sstream>
#include <string>

// The text of a file of the source tree's data folder.
inline std::string DataFile(const std::string& name)
{
    std::ifstream file(std::string(VAULTPEEK_SOURCE_DIR) + "/data/" + name);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}
