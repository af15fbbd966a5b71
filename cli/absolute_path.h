#pragma once

#include <string>

// The path made absolute, without "." and ".." components or a trailing separator; as given
// when the current folder cannot be had.
std::string AbsolutePath(const std::string& given);
