/*
 * Keeps a list of paths without repeats and moves it to and from numbered settings. Slot 0 holds
 * the newest, so the order survives a Save and Load.
 */
#include "app/recent_paths.h"

#include "app/registry_settings.h"

#include <algorithm>

namespace {

std::string SettingName(size_t index)
{
    return "Recent" + std::to_string(index);
}

} // namespace

void RecentPaths::Load(const RegistrySettings& settings)
{
    paths.clear();
    for (size_t i = 0; i < CAPACITY; ++i) {
        std::string path = settings.ReadString(SettingName(i), "");
        // Empty slots and repeats are skipped and the list closes up: "a", "", "a", "b" loads as
        // "a", "b".
        if (!path.empty() && std::find(paths.begin(), paths.end(), path) == paths.end())
            paths.push_back(std::move(path));
    }
}

void RecentPaths::Save(RegistrySettings& settings) const
{
    // Unused slots are written empty, so that paths removed since the last Save do not come back.
    for (size_t i = 0; i < CAPACITY; ++i)
        settings.WriteString(SettingName(i), i < paths.size() ? paths[i] : std::string());
}

void RecentPaths::Add(const std::string& path)
{
    Remove(path);
    paths.insert(paths.begin(), path);
    if (paths.size() > CAPACITY)
        paths.resize(CAPACITY);
}

void RecentPaths::Remove(const std::string& path)
{
    std::erase(paths, path);
}
