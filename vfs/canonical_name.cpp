#include "vfs/canonical_name.h"

void FoldCanonical(std::string& name)
{
    for (char& c : name) {
        auto byte = static_cast<unsigned char>(c);
        if (c == '/')
            c = '\\';
        else if (byte >= 0x61 && byte <= 0x7F)
            c = static_cast<char>(byte - 0x20);
    }
}

std::string CanonicalName(std::string_view name)
{
    std::string folded(name);
    FoldCanonical(folded);
    return folded;
}

std::string CanonicalMemberPath(std::string_view path)
{
    std::string folded;
    folded.reserve(path.size());
    for (char c : CanonicalName(path)) {
        if (c != '\\' || (!folded.empty() && folded.back() != '\\'))
            folded += c;
    }
    if (!folded.empty() && folded.back() == '\\')
        folded.pop_back();
    return folded;
}

bool CanonicalLess(std::string_view a, std::string_view b)
{
    // std::string_view compares through char_traits<char>, which orders as unsigned bytes.
    return a < b;
}

std::string DisplayName(std::string_view canonical)
{
    std::string shown(canonical);
    auto isUpper = [](char c) { return c >= 'A' && c <= 'Z'; };
    for (size_t i = 1; i < shown.size(); ++i) {
        char before = canonical[i - 1];
        if (isUpper(shown[i]) && (isUpper(before) || before == '.'))
            shown[i] = static_cast<char>(shown[i] + 0x20);
    }
    return shown;
}
