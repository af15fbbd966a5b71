/*
 * Splits member paths at separators, either to rebuild them for use below an output folder or to
 * check that they need no such rebuilding.
 */
#include "vfs/safe_path.h"

#include "platform/real_path.h"

#include <cctype>

std::string SafeRelativePath(std::string_view memberPath, bool* changed)
{
    std::string safe;
    // A leading separator yields an empty first component, which the loop drops without setting
    // the flag, so it is noted here.
    bool removed = !memberPath.empty() && platform::IsSeparator(memberPath[0]);
    size_t position = 0;
    while (position < memberPath.size()) {
        size_t end = position;
        while (end < memberPath.size() && !platform::IsSeparator(memberPath[end]))
            ++end;
        std::string_view component = memberPath.substr(position, end - position);
        // Only the first component can hold a drive: "C:a/b" becomes "a/b", while "C:/a" leaves an
        // empty component that is skipped. The cast keeps isalpha defined for negative chars.
        if (position == 0 && component.size() >= 2 && component[1] == ':' &&
            std::isalpha(static_cast<unsigned char>(component[0]))) {
            component.remove_prefix(2);
            removed = true;
        }
        if (component == "." || component == "..") {
            removed = true;
        } else if (!component.empty()) {
            if (!safe.empty())
                safe += platform::HOST_SEPARATOR;
            safe += component;
        }
        position = end + 1;
    }
    if (changed != nullptr)
        *changed = removed;
    return safe;
}

bool IsSafeRelativePath(std::string_view memberPath)
{
    if (memberPath.size() >= 2 && memberPath[1] == ':' && std::isalpha(static_cast<unsigned char>(memberPath[0])))
        return false;
    size_t position = 0;
    // Runs once more after a final separator, so "a/" fails on its empty last component, as does
    // an empty path.
    for (;;) {
        size_t end = position;
        while (end < memberPath.size() && !platform::IsSeparator(memberPath[end]))
            ++end;
        std::string_view component = memberPath.substr(position, end - position);
        if (component.empty() || component == "." || component == "..")
            return false;
        if (end == memberPath.size())
            return true;
        position = end + 1;
    }
}

std::string JoinOutputPath(const std::string& folder, std::string_view memberPath, bool* changed)
{
    std::string path = folder;
    // An empty folder gets no separator, which would turn the relative result into a rooted path.
    if (!path.empty() && !platform::IsSeparator(path.back()))
        path += platform::HOST_SEPARATOR;
    return path + SafeRelativePath(memberPath, changed);
}
