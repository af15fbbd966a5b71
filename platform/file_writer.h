#pragma once

#include "platform/real_file.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

// Where a writer puts the files it makes, each named by its real path and written whole or
// not at all. A writer takes one from its caller, so that the caller says where files may go.
class FileWriter {
public:
    virtual ~FileWriter() = default;

    // A whole file at a real path; false and the reason when it cannot be written.
    virtual bool WriteWhole(std::string_view path, const FileWrite& write, std::string& reason) = 0;
    // The folder at a real path and any missing above it; false when it cannot be made.
    virtual bool MakeFolders(std::string_view path) = 0;

    bool WriteWhole(std::string_view path, const void* data, size_t size);
};

// Writes at any real path: for files that go to no output folder, such as a picture the user
// names or the thumbnail cache.
class RealFileWriter final : public FileWriter {
public:
    bool WriteWhole(std::string_view path, const FileWrite& write, std::string& reason) override;
    bool MakeFolders(std::string_view path) override;
    using FileWriter::WriteWhole;
};

} // namespace platform
