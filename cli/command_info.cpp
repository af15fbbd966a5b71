#include "cli/command.h"
#include "cli/load_reason_lines.h"
#include "cli/map_description.h"
#include "cli/model_description.h"
#include "config/file_type_table.h"
#include "config/pack_file_state.h"
#include "image/image_description.h"
#include "vfs/driver_table.h"
#include "vfs/file_system.h"
#include "vfs/path_kind.h"
#include "vfs/valve_vpk_names.h"

#include <ostream>
#include <string>
#include <utility>

namespace {

enum class Described {
    NotMine,    // the next row looks at the file
    Described,
    Unreadable, // recognised, but its reader cannot make sense of it
};

// The file's bytes, read when a row first asks: pack files are described without reading them.
// A row that recognises the file's type by its name but not by its content leaves why, for the
// row that describes the file after all.
class FileBytes {
public:
    FileBytes(FileSystem& fileSystem, const std::string& path) : fileSystem(fileSystem), path(path) {}

    void NoteRefusal(std::string state, const LoadError& error)
    {
        refusedAs = std::move(state);
        refusal = error;
    }
    // "state: ..." and "reason: ..." of a refusal noted; nothing without one.
    void PrintRefusal(CommandContext& context) const
    {
        if (refusedAs.empty())
            return;
        context.out << "state: " << refusedAs << "\n";
        PrintLoadReason(context, refusal);
    }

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
    std::string refusedAs;
    LoadError refusal;
};

void PrintImageLines(CommandContext& context, const ImageDescription& description)
{
    context.out << "type: " << ImageTypeName(description.type) << " image\n";
    if (description.decoded)
        context.out << "pixel format: " << PixelFormatName(description.format) << "\n";
    if (description.sized)
        context.out << "width: " << description.width << "\nheight: " << description.height << "\n";
    if (description.hasMipLevels)
        context.out << "mip levels: " << description.mipCount << "\nframes: " << description.frames << "\n";
    if (!description.decoded)
        context.out << "state: the picture cannot be decoded\n";
}

// Pictures are described from their headers where their readers can, otherwise decoded into
// an Image of their own: no texture cache and no device take part.
Described DescribeImageFile(CommandContext& context, const std::string& path, PathKind kind, FileBytes& file)
{
    if (kind != PathKind::File || !HasImageExtension(path) || !file.Load())
        return Described::NotMine;
    LoadContext loads;
    loads.fileSystem = &context.fileSystem;
    ImageDescription description;
    LoadError error;
    if (!DescribeImage(loads, path.c_str(), file.Data(), file.Size(), description, error)) {
        ImageType named = ImageTypeOfExtension(ImageExtensionOf(path));
        file.NoteRefusal(std::string("not read as a ") + ImageTypeName(named) + " image", error);
        return Described::NotMine;
    }
    PrintImageLines(context, description);
    PrintLoadReason(context, error);
    return description.decoded ? Described::Described : Described::Unreadable;
}

Described DescribePackFile(CommandContext& context, const std::string& path, PathKind kind, FileBytes& file)
{
    if (kind != PathKind::PackFile)
        return Described::NotMine;
    // The drivers' icon names are "Dir" and the format ("DirVPK").
    std::string_view icon = DRIVER_TABLE[static_cast<size_t>(context.fileSystem.ProbeDriver(path))].iconName;
    if (icon.starts_with("Dir"))
        icon.remove_prefix(3);
    context.out << "type: pack file\nformat: " << icon << "\n";
    PackFileState state = StateOfPackFile(context.fileSystem, LoadedFileTypes(), path);
    if (!state.damage.empty())
        context.out << "warning: " << state.damage << "\n";
    file.PrintRefusal(context);
    return Described::Described;
}

// A .bsp whose header is no accepted map's is still a pack file; a .blm of such a map is unreadable.
Described DescribeMapFile(CommandContext& context, const std::string& path, PathKind kind, FileBytes& file)
{
    if (!IsMapDescription(path, kind))
        return Described::NotMine;
    LoadError error;
    if (PrintMapDescription(context, path, error))
        return Described::Described;
    if (kind == PathKind::PackFile) {
        file.NoteRefusal("not read as a map", error);
        return Described::NotMine;
    }
    context.out << "type: map\nstate: the map cannot be read\n";
    PrintLoadReason(context, error);
    return Described::Unreadable;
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

Described DescribePlainFile(CommandContext& context, const std::string& path, PathKind kind, FileBytes& file)
{
    context.out << "type: file\nsize: " << context.fileSystem.FileSize(path) << "\n";
    // A file named as a pack file that did not open as one says why.
    PackFileState state = kind == PathKind::File ? StateOfPackFile(context.fileSystem, LoadedFileTypes(), path)
                                                 : PackFileState{};
    if (!state.failure.empty())
        context.out << "state: not opened as " << state.type << "\nreason: " << state.failure << "\n";
    file.PrintRefusal(context);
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
// registration (of the format that opens it, where its extension is of several), otherwise
// its file registration. Folders have none, and a chunk of a Valve set is described as one.
void PrintTypeDescription(CommandContext& context, const std::string& path, PathKind kind)
{
    if (kind == PathKind::RealFolder || kind == PathKind::PackFolder)
        return;
    if (kind == PathKind::File && IsValveVpkChunk(path)) {
        context.out << "description: " << VALVE_VPK_CHUNK_DESCRIPTION << "\n";
        return;
    }
    const FileType* type = LoadedFileTypes().Find(path);
    if (type == nullptr)
        return;
    int preferred = kind == PathKind::PackFile ? type->FolderRegistrationOf(context.fileSystem.ProbeDriver(path))
                                               : type->FileRegistration();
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
    Described described = Described::Described;
    for (Describer describe : DESCRIBERS) {
        described = describe(context, path, kind, file);
        if (described != Described::NotMine)
            break;
    }
    // A member is described from its bytes as they read; damaged ones say so.
    std::string damage = kind == PathKind::File && context.fileSystem.ResolveEntry(path) != nullptr
                             ? DamageOf(context.fileSystem.StreamFile(path, [](const uint8_t*, size_t) { return true; }))
                             : std::string();
    if (!damage.empty())
        context.out << "warning: " << damage << "\n";
    return described == Described::Unreadable || !damage.empty() ? EXIT_FAILED : EXIT_OK;
}
