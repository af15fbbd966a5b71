#pragma once

#include <string>
#include <string_view>

// A member path made safe to write below an output folder: '..' and '.' components, empty
// components, a leading separator and a drive letter are removed, and the host separator
// joins what is left. changed tells whether anything was removed.
std::string SafeRelativePath(std::string_view memberPath, bool* changed = nullptr);

// What a member is listed as when SafeRelativePath leaves nothing of its name ("..", "/", a
// leading NUL); it cannot be written.
constexpr char NAMELESS_MEMBER[] = "(no name)";

// Whether SafeRelativePath leaves every component of the path as it is: no root, drive
// letter, '.', '..' or empty component.
bool IsSafeRelativePath(std::string_view memberPath);

// The output folder joined with a safe relative path.
std::string JoinOutputPath(const std::string& folder, std::string_view memberPath, bool* changed = nullptr);
