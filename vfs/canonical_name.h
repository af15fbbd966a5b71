#pragma once

#include <string>
#include <string_view>

// Member names are stored and looked up in one folded form: '/' becomes '\' and bytes
// from 'a' up to 0x7F lose 0x20, so 'a'..'z' become 'A'..'Z' and '{|}~' become '[\]^'.
void FoldCanonical(std::string& name);
std::string CanonicalName(std::string_view name);
// A path looked up inside a pack file: canonical, with empty components dropped, so that
// 'a//b/' and '\\a\\b' name 'A\B'.
std::string CanonicalMemberPath(std::string_view path);
// Byte-wise unsigned order, a prefix sorting first.
bool CanonicalLess(std::string_view a, std::string_view b);
