#include "cli/command.h"
#include "cli/map_description.h"
#include "cli/model_description.h"
#include "config/file_type_table.h"
#include "config/file_type_table_location.h"
#include "image/image_description.h"
#include "image/texture_cache.h"
#include "vfs/driver_table.h"
#include "vfs/file_system.h"
#include "vfs/path_kind.h"

#include <ostream>

namespace {

enum class Described {
    NotMine,    // the next row looks at the file
    Described,
    Unreadable, // recognised, but its reader cannot make sense of it
};

// The file's bytes, read when a row first asks: pack files are described without reading them.
class FileBytes {
public:
    FileBytes(FileSystem& fileSystem, const std::string& path) : fileSystem(fileSystem), path(path) {}

    bool Load()
    {
        if (!tried)
            bytes = fileSystem.ReadWholeFile(path, &size);
        tried = true;
        return bytes != nullptr;
    }
    const uint8_t* Data() const { return bytes.get(); }
    uint32_t Size() const { return size; }

private:
    FileSystem& fileSystem;
    std::string path;
    bool tried = false;
    std::unique_ptr<uint8_t[]> bytes;
    uint32_t size = 0;
};

void PrintImageLines(CommandContext& context, const ImageDescription& description)
{
    context.out << "type: " << ImageTypeName(description.type) << " image\n";
    if (description.decoded)
        context.out << "pixel format: " << PixelFormatName(description.format) << "\n";
    if (description.decoded || description.hasMipLevels)
        context.out << "width: " << description.width << "\nheight: " << description.height << "\n";
    if (description.hasMipLevels)
        context.out << "mip levels: " << description.mipCount << "\nframes: " << description.frames << "\n";
    if (!description.decoded)
        context.out << "state: the picture cannot be decoded\n";
}

Described DescribeImageFile(CommandContext& context, const std::string& path, PathKind kind, FileBytes& file)
{
    if (kind != PathKind::File || !HasImageExtension(path) || !file.Load())
        return Described::NotMine;
    TextureCache cache;
    ImageDescription description;
    if (!cache.Init(TextureCache::TEXTURE_UNNAMED_COUNT, TextureCache::TEXTURE_NAMED_CAPACITY) ||
        !DescribeImage(path.c_str(), file.Data(), file.Size(), description))
        return Described::NotMine;
    PrintImageLines(context, description);
    return description.decoded ? Described::Described : Described::Unreadable;
}

Described DescribePackFile(CommandContext& context, const std::string& path, PathKind kind, FileBytes&)
{
    if (kind != PathKind::PackFile)
        return Described::NotMine;
    // The drivers' icon names are "Dir" and the format ("DirVPK").
    std::string_view icon = DRIVER_TABLE[static_cast<size_t>(context.fileSystem.ProbeDriver(path))].iconName;
    if (icon.starts_with("Dir"))
        icon.remove_prefix(3);
    context.out << "type: pack file\nformat: " << icon << "\n";
    return Described::Described;
}

// A .bsp whose header is no accepted map's is still a pack file; a .blm of such a map is unreadable.
Described DescribeMapFile(CommandContext& context, const std::string& path, PathKind kind, FileBytes&)
{
    if ((kind != PathKind::PackFile && kind != PathKind::File) || !IsMapDescription(path))
        return Described::NotMine;
    if (PrintMapDescription(context, path))
        return Described::Described;
    return kind == PathKind::PackFile ? Described::NotMine : Described::Unreadable;
}

Described DescribeModelFile(CommandContext& context, const std::string& path, PathKind kind, FileBytes&)
{
    if (kind != PathKind::File || !IsModelDescription(path))
        return Described::NotMine;
    return PrintModelDescription(context, path) ? Described::Described : Described::Unreadable;
}

Described DescribeFolder(CommandContext& context, const std::string&, PathKind kind, FileBytes&)
{
    if (kind != PathKind::RealFolder && kind != PathKind::PackFolder)
        return Described::NotMine;
    context.out << "type: folder\n";
    return Described::Described;
}

Described DescribePlainFile(CommandContext& context, const std::string& path, PathKind, FileBytes&)
{
    context.out << "type: file\nsize: " << context.fileSystem.FileSize(path) << "\n";
    return Described::Described;
}

// One describer a kind of file, asked in order until one recognises the path; the last
// takes whatever is left.
using Describer = Described (*)(CommandContext& context, const std::string& path, PathKind kind, FileBytes& file);

const Describer DESCRIBERS[] = {
    DescribeFolder,
    DescribeImageFile,
    DescribeMapFile,
    DescribeModelFile,
    DescribePackFile,
    DescribePlainFile,
};

// The description that Vaultpeek.xml gives the path's type: a pack file's folder
// registration, otherwise its file registration. Folders have none.
void PrintTypeDescription(CommandContext& context, const std::string& path, PathKind kind)
{
    if (kind == PathKind::RealFolder || kind == PathKind::PackFolder)
        return;
    FileTypeTable fileTypes;
    fileTypes.Load(LocateFileTypeTable());
    const FileType* type = fileTypes.Find(path);
    if (type == nullptr)
        return;
    int preferred = kind == PathKind::PackFile ? type->FolderRegistration() : type->FileRegistration();
    int other = kind == PathKind::PackFile ? type->FileRegistration() : type->FolderRegistration();
    int registration = preferred >= 0 ? preferred : other;
    if (registration >= 0)
        context.out << "description: " << type->registrations[registration].description << "\n";
}

} // namespace

int RunInfo(CommandContext& context, const std::vector<std::string>& arguments)
{
    if (arguments.size() != 1 || (arguments[0].size() > 1 && arguments[0][0] == '-')) {
        ReportUsage(context, CommandNamed("info"));
        return EXIT_USAGE;
    }
    std::string path = TrimTrailingSeparators(arguments[0]);
    PathKind kind = ClassifyPath(context.fileSystem, path, false);
    if (kind == PathKind::Missing) {
        ReportMissing(context, arguments[0]);
        return EXIT_USAGE;
    }
    context.out << "path: " << path << "\n";
    PrintTypeDescription(context, path, kind);
    FileBytes file(context.fileSystem, path);
    for (Describer describe : DESCRIBERS) {
        Described described = describe(context, path, kind, file);
        if (described != Described::NotMine)
            return described == Described::Described ? EXIT_OK : EXIT_FAILED;
    }
    return EXIT_OK;
}
