#pragma once

#include <string>

// Each part writes its files below the game folder (which exists, ending with '/') and
// returns false when a file cannot be written.
bool WriteSamplePackFiles(const std::string& gameFolder);
