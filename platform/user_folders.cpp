/*
 * Builds per-user cache and configuration paths from environment variables at each call, without
 * creating any folder.
 */
#include "platform/user_folders.h"

#include <cstdlib>

namespace platform {
namespace {

std::string XdgFolder(const char* variable, const char* fallbackBelowHome)
{
    const char* value = std::getenv(variable);
    std::string folder;
    // An unset, empty or relative value falls back to HOME, so /home/u gives /home/u/.cache/;
    // without HOME the base is /tmp.
    if (value != nullptr && value[0] == '/') {
        folder = value;
    } else {
        const char* home = std::getenv("HOME");
        folder = std::string(home != nullptr ? home : "/tmp") + "/" + fallbackBelowHome;
    }
    if (folder.back() != '/')
        folder += '/';
    return folder;
}

} // namespace

std::string CacheFolder()
{
    return XdgFolder("XDG_CACHE_HOME", ".cache") + "Vaultpeek/";
}

std::string TempFolder()
{
    return CacheFolder() + "temp/";
}

std::string ThumbnailFolder()
{
    return CacheFolder() + "thumbnails/";
}

std::string ConfigHome()
{
    return XdgFolder("XDG_CONFIG_HOME", ".config");
}

} // namespace platform
