/*
 * Turns a block of bytes into a write callback, and hands writes at real paths on to the real file
 * functions.
 */
#include "platform/file_writer.h"

namespace platform {

bool FileWriter::WriteWhole(std::string_view path, const void* data, size_t size)
{
    // Dropped on return: callers of this form learn only success or failure.
    std::string reason;
    return WriteWhole(path, [data, size](WritableFile& file) { return file.Write(data, size); }, reason);
}

bool RealFileWriter::WriteWhole(std::string_view path, const FileWrite& write, std::string& reason)
{
    return WriteRealFile(path, write, reason);
}

bool RealFileWriter::MakeFolders(std::string_view path)
{
    return CreateFolderTree(path);
}

} // namespace platform
