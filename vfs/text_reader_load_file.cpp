// TextReader::LoadFile reads through the FileSystem; it lives here so that the rest of
// the foundation stands alone.
#include "foundation/text_reader.h"
#include "vfs/file_system.h"

bool TextReader::LoadFile(const char* path, uint32_t commentFlags)
{
    FileSystem* fileSystem = FileSystem::Instance();
    if (fileSystem == nullptr)
        return false;
    uint32_t length = fileSystem->FileSize(path);
    if (length == 0)
        return false;
    std::vector<char> content(length);
    if (!fileSystem->ReadIntoBuffer(path, reinterpret_cast<uint8_t*>(content.data()), length))
        return false;
    return LoadText(std::move(content), commentFlags);
}
