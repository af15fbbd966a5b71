#include "cli/absolute_path.h"
#include "cli/command.h"
#include "cli/interrupt.h"
#include "cli/json_output.h"
#include "cli/png_output.h"
#include "cli/progress_bar.h"
#include "cli/shared_context.h"
#include "config/file_type_table.h"
#include "config/file_type_table_location.h"
#include "foundation/bounded_string.h"
#include "image/thumbnail_build.h"
#include "image/thumbnail_cache_file.h"
#include "model/display_fit.h"
#include "model/model_stores.h"
#include "model/x_export.h"
#include "render/preview_material.h"
#include "render/render_view.h"
#include "render/thumbnail_render.h"
#include "render/thumbnail_sheet.h"
#include "vfs/file_system.h"
#include "vfs/folder_listing.h"
#include "vfs/path_kind.h"

#include <malloc.h>

#include <optional>
#include <ostream>
#include <thread>

namespace {

constexpr char THUMBS_RECURSIVE_OPTION[] = "-R";
constexpr char THUMBS_SHEET_OPTION[] = "--sheet";
// A file or picture buffer this large goes back to the system when it is freed instead of
// staying in the heap of the thread that decoded it, one heap a thread.
constexpr int THUMBS_MAPPED_BUFFER = 1 << 20;

struct ThumbsRequest {
    std::string folder;
    bool recursive = false;
    std::string sheet;
    bool json = false;
};

bool ParseRequest(CommandContext& context, const std::vector<std::string>& arguments, ThumbsRequest& request)
{
    std::vector<std::string> folders;
    bool fits = true;
    for (size_t i = 0; i < arguments.size() && fits; ++i) {
        if (arguments[i] == THUMBS_RECURSIVE_OPTION)
            request.recursive = true;
        else if (arguments[i] == JSON_FLAG)
            request.json = true;
        else if (arguments[i] == THUMBS_SHEET_OPTION && i + 1 < arguments.size())
            request.sheet = arguments[++i];
        else if (arguments[i].size() > 1 && arguments[i][0] == '-')
            fits = false;
        else
            folders.push_back(arguments[i]);
    }
    // A sheet shows one folder.
    fits = fits && folders.size() == 1 && !(request.recursive && !request.sheet.empty());
    if (!fits) {
        ReportUsage(context, CommandNamed("thumbs"));
        return false;
    }
    request.folder = folders.front();
    return true;
}

// The folder, then with -R every folder below it, breadth first: folders inside pack files,
// but no pack file of a real folder. A path too long for a path buffer is not entered, which
// also ends a loop of linked folders.
std::vector<std::string> FoldersToBuild(FileSystem& fileSystem, const ThumbsRequest& request, const std::string& folder)
{
    std::vector<std::string> folders{folder};
    // The list is also the queue: folders found are appended and visited later by the same loop.
    // It is walked by index because push_back may move the elements, which would leave an iterator
    // dangling. Without -R the loop does not run.
    for (size_t i = 0; request.recursive && i < folders.size(); ++i) {
        for (const ListedItem& item : TakeListing(fileSystem, folders[i])) {
            std::string below = folders[i] + "/" + item.name;
            if (item.isFolder && below.size() < PATH_CAPACITY)
                folders.push_back(below);
        }
    }
    return folders;
}

// The build's progress as one bar on a terminal, titled with the folder's number.
class ThumbnailBar : public ThumbnailProgress {
public:
    ThumbnailBar(std::ostream& err, bool enabled) : bar(err, enabled) {}
    void Open(const char* openedTitle) override { title = openedTitle; }
    void BeginFolder(const std::string& status, uint32_t total) override
    {
        bar.Begin(status.empty() ? title : status, total);
    }
    bool Cancelled() override { return Interrupted(); }
    void ShowName(const std::string& name) override { shown = name; }
    void Step() override { bar.Step(shown); }
    void Close() override { bar.End(); }

private:
    ProgressBar bar;
    std::string title;
    std::string shown;
};

ThumbnailSource SourceOfName(const FileTypeTable& fileTypes, const std::string& name)
{
    int kind = fileTypes.FileKind(name);
    if (kind == FILE_KIND_IMAGE)
        return ThumbnailSource::Image;
    // A map (the NAME.blm of a .bsp) is drawn as a model is.
    return kind == FILE_KIND_MODEL || kind == FILE_KIND_MAP ? ThumbnailSource::Model : ThumbnailSource::None;
}

// Draws the caches on the shared GL context; the build's result, or none when nothing can draw.
std::optional<ThumbnailBuild> DrawCaches(CommandContext& context, const std::vector<std::string>& folders)
{
    FileTypeTable fileTypes;
    if (!fileTypes.Load(LocateFileTypeTable())) {
        context.err << "vaultpeek-cli: cannot read " << FILE_TYPE_TABLE_NAME << "\n";
        return std::nullopt;
    }
    if (SharedContext() == nullptr) {
        context.err << "vaultpeek-cli: no OpenGL context to draw in\n";
        return std::nullopt;
    }
    RenderView view;
    if (!view.Start()) {
        context.err << "vaultpeek-cli: the renderer cannot start\n";
        return std::nullopt;
    }
    RendererStores& stores = *view.Renderer();
    mallopt(M_MMAP_THRESHOLD, THUMBS_MAPPED_BUFFER);
    std::optional<ThumbnailBuild> build;
    {
        LoadContext loads = StoresContext(context.fileSystem, stores, context.mapRoots);
        auto loadModel = [&stores, &loads](const std::string& path, LoadError& error) {
            int32_t model = LoadModelSource(loads, path, error);
            FitModelForDisplay(stores, model);
            return model;
        };
        ViewThumbnailPainter painter(view, loads, CreatePreviewMaterial(stores), loadModel);
        ThumbnailBar progress(context.err, context.errIsTerminal);
        InterruptAsCancel interrupt;
        build = BuildThumbnailCaches(
            context.fileSystem, folders,
            [&fileTypes](const std::string& name) { return SourceOfName(fileTypes, name); }, painter, progress,
            std::thread::hardware_concurrency());
    }
    view.Shutdown();
    for (size_t i = 0; i < build->failedFiles.size(); ++i)
        context.err << "vaultpeek-cli: cannot draw " << build->failedFiles[i] << ": " << build->failedReasons[i] << "\n";
    for (const ThumbnailFolderFailure& failure : build->failedFolders)
        context.err << "vaultpeek-cli: " << failure.folder << ": cannot write the thumbnail cache: " << failure.reason
                    << "\n";
    return build;
}

int BuildCaches(CommandContext& context, const ThumbsRequest& request, const std::string& folder)
{
    std::optional<ThumbnailBuild> build = DrawCaches(context, FoldersToBuild(context.fileSystem, request, folder));
    if (!build)
        return EXIT_FAILED;
    if (request.json)
        WriteJson(context.out, Json{{"thumbnails", build->thumbnails},
                                    {"failed", build->failedFiles.size()},
                                    {"cancelled", build->cancelled}});
    else
        context.out << build->thumbnails << " thumbnails, " << build->failedFiles.size() << " failed\n";
    if (build->cancelled) {
        context.err << "vaultpeek-cli: cancelled; the cache being written was deleted\n";
        return EXIT_INTERRUPTED;
    }
    if (!build->progressShown && build->failedFolders.empty())
        context.err << "vaultpeek-cli: no images or models in " << request.folder << "\n";
    return build->failedFiles.empty() && build->failedFolders.empty() ? EXIT_OK : EXIT_FAILED;
}

// The sheet shows the folder as it is: a cache that does not hold exactly its images and
// models is built again first.
int WriteSheet(CommandContext& context, const ThumbsRequest& request, const std::string& folder)
{
    const FileTypeTable& fileTypes = LoadedFileTypes();
    auto sourceOf = [&fileTypes](const std::string& name) { return SourceOfName(fileTypes, name); };
    std::optional<ThumbnailCache> cache = LoadThumbnailCache(folder);
    bool complete = true;
    if (!cache || !ThumbnailCacheIsCurrent(context.fileSystem, folder, sourceOf, *cache)) {
        std::optional<ThumbnailBuild> build = DrawCaches(context, {folder});
        if (!build)
            return EXIT_FAILED;
        if (build->cancelled)
            return EXIT_INTERRUPTED;
        if (!build->failedFolders.empty())
            return EXIT_FAILED;
        // A folder without images and models keeps its old cache, which shows nothing of it.
        cache = build->progressShown ? LoadThumbnailCache(folder) : std::nullopt;
        complete = build->failedFiles.empty();
    }
    ThumbnailSheet sheet;
    if (!cache || !ComposeThumbnailSheet(*cache, sheet)) {
        context.err << "vaultpeek-cli: no thumbnails of " << request.folder << "\n";
        return EXIT_FAILED;
    }
    // The sheet goes where the user names it, as any file would.
    platform::RealFileWriter files;
    if (!WritePngFile(files, request.sheet, sheet.pixels.data(), sheet.width, sheet.height)) {
        context.err << "vaultpeek-cli: cannot write " << request.sheet << "\n";
        return EXIT_FAILED;
    }
    if (request.json) {
        Json summary{{"thumbnails", cache->records.size()}};
        SetName(summary, "sheet", request.sheet);
        WriteJson(context.out, summary);
    } else {
        context.out << cache->records.size() << " thumbnails on " << request.sheet << "\n";
    }
    return complete ? EXIT_OK : EXIT_FAILED;
}

} // namespace

int RunThumbs(CommandContext& context, const std::vector<std::string>& arguments)
{
    ThumbsRequest request;
    if (!ParseRequest(context, arguments, request))
        return EXIT_USAGE;
    // The folder as the desktop program names it, so that both find the same cache file.
    const std::string folder = AbsolutePath(request.folder);
    PathKind kind = ClassifyPath(context.fileSystem, folder, true);
    if (kind == PathKind::Missing) {
        ReportMissing(context, request.folder);
        return EXIT_USAGE;
    }
    if (!IsListable(kind)) {
        context.err << "vaultpeek-cli: not a folder: " << request.folder << "\n";
        return EXIT_USAGE;
    }
    return request.sheet.empty() ? BuildCaches(context, request, folder) : WriteSheet(context, request, folder);
}
