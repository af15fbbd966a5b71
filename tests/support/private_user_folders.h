#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/stat.h>

// A fresh folder of the caller's own (mode 700) below the system's temp folder, named by a
// prefix; empty when it cannot be made.
inline std::string MakePrivateFolder(const std::string& prefix)
{
    std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr)
        return {};
    ::chmod(pattern.c_str(), 0700);
    return pattern;
}

// Gives the desktop program runtime, config and cache folders below a folder, before Qt
// starts, so that nothing of the user's is read or written and no desktop session is reached:
// no session bus, and an audio server that is not there (a test starts one of its own).
inline void UsePrivateUserFolders(const std::string& folder)
{
    for (const char* name : {"runtime", "config", "cache"})
        std::filesystem::create_directory(folder + "/" + name);
    ::chmod((folder + "/runtime").c_str(), 0700);
    ::setenv("XDG_RUNTIME_DIR", (folder + "/runtime").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (folder + "/config").c_str(), 1);
    ::setenv("XDG_CACHE_HOME", (folder + "/cache").c_str(), 1);
    ::setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
    ::setenv("PULSE_SERVER", ("unix:" + folder + "/runtime/no-audio-server").c_str(), 1);
}
