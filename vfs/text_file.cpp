#include "vfs/text_file.h"

#include "vfs/file_system.h"

#include <memory>

bool LoadTextFile(FileSystem& fileSystem, TextReader& reader, const char* path, uint32_t commentFlags)
{
    uint32_t size = 0;
    std::unique_ptr<uint8_t[]> bytes = fileSystem.ReadWholeFile(path, &size);
    return bytes && size > 0 && reader.LoadMemory(reinterpret_cast<const char*>(bytes.get()), size, commentFlags);
}
