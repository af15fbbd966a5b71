#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A fresh folder below the system's temp folder, removed with everything in it at the end.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& Path() const { return path; }
    // Path of a name inside the folder.
    std::string operator/(const std::string& name) const { return path + "/" + name; }
    // Writes bytes to a name inside the folder, creating its folders.
    std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) const;

private:
    std::string path;
};

std::vector<uint8_t> ReadBytes(const std::string& path);
std::vector<uint8_t> Bytes(const std::string& text);
