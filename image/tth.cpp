#include "image/tth.h"

#include "foundation/little_endian.h"
#include "image/four_cc_format.h"
#include "image/vtf.h"
#include "vfs/file_system.h"

#include <cstring>
#include <memory>
#include <new>

namespace {

constexpr uint32_t TTH_SMALLEST_FILE = 5;
constexpr char TTZ_EXTENSION[] = ".ttz";

} // namespace

void TthCompanionName(const char* name, char (&companion)[PATH_CAPACITY])
{
    CopyBounded(companion, PATH_CAPACITY - 1, name);
    if (char* dot = std::strrchr(companion, '.'))
        *dot = '\0';
    AppendBounded(companion, PATH_CAPACITY - 1, TTZ_EXTENSION);
}

int32_t LoadTth(const char* name, const uint8_t* bytes, uint32_t size)
{
    if (bytes == nullptr || size < TTH_SMALLEST_FILE)
        return 0;
    // A "tth" file may be a plain VTF file.
    if (!IsFourCc(bytes, "TTH"))
        return LoadVtf(name, bytes, size);
    FileSystem* fileSystem = FileSystem::Instance();
    if (fileSystem == nullptr)
        return 0;
    char companionName[PATH_CAPACITY];
    TthCompanionName(name, companionName);
    uint32_t companionSize = fileSystem->FileSize(companionName);
    if (companionSize == 0)
        return 0;
    std::unique_ptr<uint8_t[]> companion(new (std::nothrow) uint8_t[companionSize]);
    if (!companion || !fileSystem->ReadIntoBuffer(companionName, companion.get(), companionSize))
        return 0;
    return LoadVtfWithCompanion(name, bytes, size, {companion.get(), companionSize});
}
