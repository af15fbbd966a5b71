#pragma once

#include <cstddef>
#include <string>
#include <vector>

class RegistrySettings;

// The paths opened last, newest first, each once; kept in the settings as "Recent0" to
// "Recent9".
class RecentPaths {
public:
    static constexpr size_t CAPACITY = 10;

    void Load(const RegistrySettings& settings);
    void Save(RegistrySettings& settings) const;
    // Puts a path first, dropping its older place and what falls past the tenth.
    void Add(const std::string& path);
    void Remove(const std::string& path);

    const std::vector<std::string>& Paths() const { return paths; }

private:
    std::vector<std::string> paths;
};
