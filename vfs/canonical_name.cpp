#include "vfs/canonical_name.h"

// Without branches, so that the loop runs on whole vectors of bytes.
void FoldCanonical(std::string& name)
{
    for (char& c : name) {
        auto byte = static_cast<unsigned char>(c);
        byte = byte == '/' ? '\\' : byte;
        // One unsigned comparison tests both ends of the range: 'k' (0x6B) gives 0x0A and folds,
        // while '5' (0x35) wraps to 0xD4 and stays.
        byte = static_cast<unsigned char>(byte - (static_cast<unsigned char>(byte - 0x61) <= 0x7F - 0x61 ? 0x20 : 0));
        c = static_cast<char>(byte);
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
