/*
 * Converts paths with either separator to host paths and compares names without regard to case.
 * HostSpelling only swaps backslashes, while HostPath also consults the disk and takes the
 * spelling it finds in folder listings. Nothing is cached, so a result reflects the disk at the
 * time of the call.
 */
#include "platform/real_path.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <memory>

namespace platform {
namespace {

bool Exists(const std::string& path)
{
    struct stat info;
    // lstat does not follow links, so a link without a target still exists here.
    return ::lstat(path.c_str(), &info) == 0;
}

// The name in folder that equals component without regard to case, or component itself.
std::string MatchComponent(const std::string& folder, std::string_view component)
{
    std::unique_ptr<DIR, int (*)(DIR*)> listing(::opendir(folder.empty() ? "." : folder.c_str()), ::closedir);
    if (!listing)
        return std::string(component);
    while (const dirent* item = ::readdir(listing.get())) {
        // When several names differ only by case, the first in the folder's own unsorted order
        // wins.
        if (EqualsIgnoreCase(item->d_name, component))
            return item->d_name;
    }
    return std::string(component);
}

} // namespace

bool EqualsIgnoreCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

bool LessIgnoreCase(std::string_view a, std::string_view b)
{
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        // Folding to upper case puts '_' after the letters, so "ab" sorts before "a_"; folding to
        // lower case would reverse them.
        return std::toupper(static_cast<unsigned char>(x)) < std::toupper(static_cast<unsigned char>(y));
    });
}

std::string HostSpelling(std::string_view path)
{
    std::string exact(path);
    for (char& c : exact) {
        if (c == '\\')
            c = HOST_SEPARATOR;
    }
    return exact;
}

std::string HostPath(std::string_view path)
{
    std::string exact = HostSpelling(path);
    if (exact.empty() || Exists(exact))
        return exact;

    std::string resolved;
    size_t position = 0;
    if (exact[0] == HOST_SEPARATOR) {
        resolved = "/";
        position = 1;
    }
    // Turns false at the first component that matches nothing. The rest is then appended as given,
    // without listing folders below a missing one.
    bool matching = true;
    while (position <= exact.size()) {
        size_t end = exact.find(HOST_SEPARATOR, position);
        if (end == std::string::npos)
            end = exact.size();
        std::string_view component(exact.data() + position, end - position);
        if (!component.empty()) {
            std::string folder = resolved;
            if (!resolved.empty() && resolved.back() != HOST_SEPARATOR)
                resolved += HOST_SEPARATOR;
            std::string candidate = resolved + std::string(component);
            if (matching && component != "." && component != ".." && !Exists(candidate)) {
                std::string match = MatchComponent(folder, component);
                candidate = resolved + match;
                matching = Exists(candidate);
            }
            resolved = candidate;
        }
        // Keeps a trailing separator, which the component walk would otherwise drop: "Data/" may
        // become "data/".
        if (end < exact.size() && end + 1 == exact.size())
            resolved += HOST_SEPARATOR;
        position = end + 1;
    }
    return resolved;
}

bool MatchWildcard(std::string_view pattern, std::string_view name)
{
    size_t p = 0, n = 0, starP = std::string_view::npos, starN = 0;
    auto same = [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
    };
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || same(pattern[p], name[n]))) {
            ++p;
            ++n;
        } else if (p < pattern.size() && pattern[p] == '*') {
            starP = p++;
            starN = n;
        } else if (starP != std::string_view::npos) {
            // On a mismatch the last '*' takes one more character and matching resumes behind it.
            // With "a*c" and "abcc", the star first takes "b", then "bc", and the final "c"
            // matches.
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    // Stars left over match nothing, so "abc*" accepts "abc".
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

} // namespace platform
