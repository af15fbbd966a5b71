#pragma once

#include <string>

constexpr size_t FIND_RESULT_CAPACITY = 1 << 20;

// One line "FOLDER/NAME" for every file of a real folder whose name contains the text,
// ignoring case; pack files are not entered. Lines that would take the result past
// 1 MiB are left out.
std::string FindInFolder(const std::string& folder, const std::string& text);
