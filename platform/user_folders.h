#pragma once

#include <string>

namespace platform {

// $XDG_CACHE_HOME/Vaultpeek (default ~/.cache/Vaultpeek), with a trailing separator.
std::string CacheFolder();
// Where copies of pack files found inside other pack files are kept.
std::string TempFolder();
// Where the thumbnail caches of browsed folders are kept.
std::string ThumbnailFolder();
// $XDG_CONFIG_HOME (default ~/.config), with a trailing separator.
std::string ConfigHome();

} // namespace platform
