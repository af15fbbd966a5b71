#include "cli/command.h"
#include "cli/info_report.h"
#include "cli/load_reason_lines.h"
#include "cli/map_description.h"
#include "cli/model_description.h"
#include "config/file_type_table.h"
#include "config/pack_file_state.h"
#include "image/image_description.h"
#include "sound/sound_dispatch.h"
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
    void PrintRefusal(InfoReport& report) const
    {
        if (refusedAs.empty())
            return;
        report.Field("state", refusedAs);
        PrintLoadReason(report, refusal);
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

void PrintImageLines(InfoReport& report, const ImageDescription& description)
{
    report.Field("type", std::string(ImageTypeName(description.type)) + " image");
    if (description.decoded)
        report.Field("pixel format", PixelFormatName(description.format));
    if (description.sized) {
        report.Field("width", description.width);
        report.Field("height", description.height);
    }
    if (description.hasMipLevels) {
        report.Field("mip levels", description.mipCount);
        report.Field("frames", description.frames);
    }
    if (!description.decoded)
        report.Field("state", "the picture cannot be decoded");
}

// Pictures are described from their headers where their readers can, otherwise decoded into
// an Image of their own: no texture cache and no device take part.
Described DescribeImageFile(CommandContext& context, InfoReport& report, const std::string& path, PathKind kind,
                            FileBytes& file)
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
    PrintImageLines(report, description);
    PrintLoadReason(report, error);
    return description.decoded ? Described::Described : Described::Unreadable;
}

void PrintSoundLines(InfoReport& report, const SoundFormat& format)
{
    report.Field("type", std::string(SoundTypeName(format.type)) + " sound");
    report.Field("codec", format.codec);
    report.Field("channels", format.channels);
    report.Field("sample rate", format.sampleRate);
    std::string length = SoundLengthText(format.frames, format.sampleRate);
    report.Line("length: " + length + " s", "length", Json(std::stod(length)));
    report.Field("frames", format.frames);
}

// Sounds are described from their headers; of a file without an extension only the header
// is read first, and one that is no Doom sound lump is a plain file.
Described DescribeSoundFile(CommandContext& context, InfoReport& report, const std::string& path, PathKind kind,
                            FileBytes& file)
{
    if (kind != PathKind::File || !(HasSoundExtension(path) || IsDoomSoundLump(context.fileSystem, path)) ||
        !file.Load())
        return Described::NotMine;
    LoadError error;
    SoundType type = DetectSoundType(path, file.Data(), file.Size(), error);
    if (type == SOUND_NONE) {
        file.NoteRefusal(std::string("not read as a ") + SoundTypeName(SoundTypeOfExtension(SoundExtensionOf(path))) +
                             " sound",
                         error);
        return Described::NotMine;
    }
    SoundFormat format;
    if (!ReadSoundFormat(path, file.Data(), file.Size(), format, error)) {
        report.Field("type", std::string(SoundTypeName(type)) + " sound");
        report.Field("state", "the sound cannot be decoded");
        PrintLoadReason(report, error);
        return Described::Unreadable;
    }
    PrintSoundLines(report, format);
    return Described::Described;
}

Described DescribePackFile(CommandContext& context, InfoReport& report, const std::string& path, PathKind kind,
                           FileBytes& file)
{
    if (kind != PathKind::PackFile)
        return Described::NotMine;
    // The drivers' icon names are "Dir" and the format ("DirVPK").
    std::string_view icon = DRIVER_TABLE[static_cast<size_t>(context.fileSystem.ProbeDriver(path))].iconName;
    if (icon.starts_with("Dir"))
        icon.remove_prefix(3);
    report.Field("type", "pack file");
    report.Field("format", icon);
    PackFileState state = StateOfPackFile(context.fileSystem, LoadedFileTypes(), path);
    if (!state.damage.empty())
        report.Warning(state.damage);
    file.PrintRefusal(report);
    return Described::Described;
}

// A .bsp whose header is no accepted map's is still a pack file; a .blm of such a map is unreadable.
Described DescribeMapFile(CommandContext& context, InfoReport& report, const std::string& path, PathKind kind,
                          FileBytes& file)
{
    // A map inside a pack file (a pk3's maps/NAME.bsp) is a member that opens as a pack file.
    if (kind == PathKind::File && IsMapDescription(path, PathKind::PackFile) && context.fileSystem.IsPackFolder(path))
        kind = PathKind::PackFile;
    if (!IsMapDescription(path, kind))
        return Described::NotMine;
    LoadError error;
    if (PrintMapDescription(context, report, path, error))
        return Described::Described;
    if (kind == PathKind::PackFile) {
        file.NoteRefusal("not read as a map", error);
        return Described::NotMine;
    }
    report.Field("type", "map");
    report.Field("state", "the map cannot be read");
    PrintLoadReason(report, error);
    return Described::Unreadable;
}

Described DescribeModelFile(CommandContext& context, InfoReport& report, const std::string& path, PathKind kind,
                            FileBytes&)
{
    if (kind != PathKind::File || !IsModelDescription(path))
        return Described::NotMine;
    return PrintModelDescription(context, report, path) ? Described::Described : Described::Unreadable;
}

Described DescribeFolder(CommandContext&, InfoReport& report, const std::string&, PathKind kind, FileBytes&)
{
    if (kind != PathKind::RealFolder && kind != PathKind::PackFolder)
        return Described::NotMine;
    report.Field("type", "folder");
    return Described::Described;
}

Described DescribePlainFile(CommandContext& context, InfoReport& report, const std::string& path, PathKind kind,
                            FileBytes& file)
{
    report.Field("type", "file");
    report.Field("size", context.fileSystem.FileSize(path));
    // A file named as a pack file that did not open as one says why.
    PackFileState state = kind == PathKind::File ? StateOfPackFile(context.fileSystem, LoadedFileTypes(), path)
                                                 : PackFileState{};
    if (!state.failure.empty()) {
        report.Field("state", "not opened as " + state.type);
        report.Field("reason", state.failure);
    }
    file.PrintRefusal(report);
    return Described::Described;
}

// One describer a kind of file, asked in order until one recognises the path; the last
// takes whatever is left.
using Describer = Described (*)(CommandContext& context, InfoReport& report, const std::string& path, PathKind kind,
                                FileBytes& file);

const Describer DESCRIBERS[] = {
    DescribeFolder,
    DescribeImageFile,
    DescribeMapFile,
    DescribeModelFile,
    DescribeSoundFile,
    DescribePackFile,
    DescribePlainFile,
};

// The description that Vaultpeek.xml gives the path's type: a pack file's folder
// registration (of the format that opens it, where its extension is of several), otherwise
// its file registration. Folders have none, and a chunk of a Valve set is described as one.
void PrintTypeDescription(CommandContext& context, InfoReport& report, const std::string& path, PathKind kind)
{
    if (kind == PathKind::RealFolder || kind == PathKind::PackFolder)
        return;
    if (kind == PathKind::File && IsValveVpkChunk(path)) {
        report.Field("description", VALVE_VPK_CHUNK_DESCRIPTION);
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
        report.Field("description", type->registrations[registration].description);
}

} // namespace

int RunInfo(CommandContext& context, const std::vector<std::string>& arguments)
{
    std::vector<std::string> rest = arguments;
    bool json = std::erase(rest, JSON_FLAG) > 0;
    if (rest.size() != 1 || (rest[0].size() > 1 && rest[0][0] == '-')) {
        ReportUsage(context, CommandNamed("info"));
        return EXIT_USAGE;
    }
    std::string path = TrimTrailingSeparators(rest[0]);
    PathKind kind = ClassifyPath(context.fileSystem, path, false);
    if (kind == PathKind::Missing) {
        ReportMissing(context, rest[0]);
        return EXIT_USAGE;
    }
    InfoReport report(context.out, json);
    report.Name("path", path);
    PrintTypeDescription(context, report, path, kind);
    FileBytes file(context.fileSystem, path);
    Described described = Described::Described;
    for (Describer describe : DESCRIBERS) {
        described = describe(context, report, path, kind, file);
        if (described != Described::NotMine)
            break;
    }
    // A member is described from its bytes as they read; damaged ones say so.
    std::string damage = kind == PathKind::File && context.fileSystem.ResolveEntry(path) != nullptr
                             ? DamageOf(context.fileSystem.StreamFile(path, [](const uint8_t*, size_t) { return true; }))
                             : std::string();
    if (!damage.empty())
        report.Warning(damage);
    report.Finish();
    return described == Described::Unreadable || !damage.empty() ? EXIT_FAILED : EXIT_OK;
}
