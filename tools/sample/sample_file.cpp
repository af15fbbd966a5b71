/*
 * Creates the folder part of a path, then writes the bytes as one file.
 */
#include "platform/real_file.h"
#include "tools/sample/sample_parts.h"

bool WriteSampleFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    return platform::CreateFolderTree(path.substr(0, path.find_last_of('/'))) &&
           platform::WriteRealFile(path, bytes.data(), bytes.size());
}
