/*
 * Works on the path's text alone, so symbolic links stay unresolved and the path need not exist.
 */
#include "cli/absolute_path.h"

#include "vfs/path_kind.h"

#include <filesystem>
#include <system_error>

std::string AbsolutePath(const std::string& given)
{
    std::error_code error;
    std::filesystem::path absolute = std::filesystem::absolute(given, error);
    return TrimTrailingSeparators(error ? given : absolute.lexically_normal().string());
}
