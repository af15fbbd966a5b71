/*
 * Collects the folders to work on, runs the thumbnail build with the View page's own renderer and
 * puts its outcome into words. BuildThumbnailsInView hands the build two adapters: a painter that
 * makes the drawing area's context current before it draws, and a progress window that dispatches
 * events when asked about Cancel. Drawing goes through the same stores the view shows from, so the
 * view is emptied before the result is returned. The two text functions work from the returned
 * ThumbnailBuild and need no view.
 */
#include "app/thumbnail_building.h"

#include "app/program_context.h"
#include "app/progress_dialog.h"
#include "app/view_area.h"
#include "app/view_menus.h"
#include "app/view_page.h"
#include "config/file_type_table.h"
#include "foundation/bounded_string.h"
#include "model/display_fit.h"
#include "model/model_stores.h"
#include "model/x_export.h"
#include "platform/message_sink.h"
#include "platform/real_path.h"
#include "render/thumbnail_render.h"
#include "vfs/folder_listing.h"

#include <QCoreApplication>

#include <thread>

namespace {

// The build's progress in the progress window; pending events are dispatched before each file.
class ThumbnailProgressDialog : public ThumbnailProgress {
public:
    explicit ThumbnailProgressDialog(QWidget* owner) : owner(owner) {}

    void Open(const char* title) override { dialog.Open(owner, title, true); }
    void BeginFolder(const std::string& status, uint32_t total) override
    {
        dialog.SetStatusText(status);
        dialog.SetRange(0, static_cast<int>(total));
        dialog.SetPosition(0);
        dialog.SetStep(1);
    }
    bool Cancelled() override
    {
        // Events are dispatched before the flag is read, so that a click on Cancel still waiting
        // in the queue counts at this check and not one file later.
        QCoreApplication::processEvents();
        return dialog.cancelled;
    }
    void ShowName(const std::string& name) override { dialog.SetItemText(name); }
    void Step() override { dialog.Step(); }
    void Close() override { dialog.Close(); }

private:
    QWidget* owner;
    ProgressDialog dialog;
};

// Draws each file with the drawing area's context current, made so again for every file since
// the events dispatched between files may draw the view in it.
class AreaThumbnailPainter : public ThumbnailPainter {
public:
    AreaThumbnailPainter(ViewArea& area, ThumbnailPainter& painter) : area(area), painter(painter) {}

    bool PaintModel(const std::string& path, ThumbnailRecord& record, LoadError& error) override
    {
        area.makeCurrent();
        return painter.PaintModel(path, record, error);
    }
    bool PaintPicture(const std::string& path, ThumbnailPicture& picture, ThumbnailRecord& record,
                      LoadError& error) override
    {
        area.makeCurrent();
        return painter.PaintPicture(path, picture, record, error);
    }

private:
    ViewArea& area;
    ThumbnailPainter& painter;
};

ThumbnailSource SourceOfName(const FileTypeTable& fileTypes, const std::string& name)
{
    // The kind comes from the registered file types by name alone; the file is not opened here.
    int kind = fileTypes.FileKind(name);
    if (kind == FILE_KIND_IMAGE)
        return ThumbnailSource::Image;
    // A map (the NAME.blm of a .bsp) is drawn as a model is.
    return kind == FILE_KIND_MODEL || kind == FILE_KIND_MAP ? ThumbnailSource::Model : ThumbnailSource::None;
}

std::string JoinFolder(const std::string& folder, const std::string& name)
{
    // The folder must not be empty, since back() is read. The check keeps the root from doubling
    // its separator: "/" and "a" give "/a", "/x" and "a" give "/x/a".
    return platform::IsSeparator(folder.back()) ? folder + name : folder + platform::HOST_SEPARATOR + name;
}

// Empties what the build left in the view: the last model and picture drawn.
void ClearView(ViewPage& view, RendererStores& stores)
{
    ClearModelTables(stores);
    RenderView& renderView = view.View();
    // The indices are reset together with the tables they point into, or the next redraw would
    // look up a model that is gone.
    renderView.currentModel = -1;
    renderView.currentAnimation = -1;
    view.Menus()->RebuildAnimations(-1);
    // Takes the last picture off the preview material, so that texture mode has nothing left to
    // show.
    stores.materials.SetStageTexture(view.Preview().materialIndex, 0, -1);
    view.SetMode(VIEW_MODE_TEXTURE, 0);
    view.SetStatus({});
    view.Redraw();
}

std::string Count(size_t count, const std::string& thing)
{
    // One is the singular and zero a plural: "1 thumbnail", "0 thumbnails".
    return std::to_string(count) + " " + thing + (count == 1 ? "" : "s");
}

} // namespace

std::vector<std::string> ThumbnailFolders(FileSystem& fileSystem, const std::string& folder, bool below)
{
    std::vector<std::string> folders{folder};
    // The vector is list and work queue in one: folders found are appended and reached later by
    // the same loop. With B and C in A, and D in B, the order is A, B, C, D. The loop goes by
    // index because push_back may move the elements, which would break an iterator or a held
    // reference. Without below it does not run, and the folder itself is the whole result.
    for (size_t i = 0; below && i < folders.size(); ++i) {
        for (const ListedItem& item : TakeListing(fileSystem, folders[i])) {
            std::string path = JoinFolder(folders[i], item.name);
            if (item.isFolder && path.size() < PATH_CAPACITY)
                folders.push_back(std::move(path));
        }
    }
    return folders;
}

std::optional<ThumbnailBuild> BuildThumbnailsInView(ProgramContext& program, const FileTypeTable& fileTypes,
                                                    ViewPage& view, const std::vector<std::string>& folders,
                                                    QWidget* owner)
{
    FileSystem& fileSystem = program.fileSystem;
    ViewArea* area = view.Area();
    RendererStores* stores = view.Stores();
    // Checked before anything is drawn or changed, so a page that cannot draw gives no result and
    // keeps what it shows.
    if (area == nullptr || stores == nullptr || !area->isValid() || !area->CanDraw())
        return std::nullopt;
    ThumbnailBuild build;
    {
        // The inner block sets how long this object lives: it is made before the loaders and the
        // progress window, and goes after them, once ClearView has run.
        platform::MessagesHeldBack listedInstead;
        LoadContext images;
        images.fileSystem = &fileSystem;
        images.textures = &stores->textures;
        // Captures by reference, which holds because the painter that is given it ends with this
        // block. The model is fitted for display straight after loading, so the painter gets it
        // ready to draw.
        auto loadModel = [stores, &fileSystem, &program](const std::string& path, LoadError& error) {
            int32_t model = LoadModelSource(StoresContext(fileSystem, *stores, program.mapRoots), path, error);
            FitModelForDisplay(*stores, model);
            return model;
        };
        // The inner painter does the drawing and inArea only puts makeCurrent in front of it, so
        // the build must be given inArea.
        ViewThumbnailPainter painter(view.View(), images, view.Preview(), loadModel);
        AreaThumbnailPainter inArea(*area, painter);
        ThumbnailProgressDialog progress(owner);
        build = BuildThumbnailCaches(
            fileSystem, folders, [&fileTypes](const std::string& name) { return SourceOfName(fileTypes, name); },
            inArea, progress, std::thread::hardware_concurrency());
        area->doneCurrent();
        ClearView(view, *stores);
    }
    return build;
}

std::string ThumbnailSummary(const ThumbnailBuild& build, const std::string& folder)
{
    // A folder that failed still leads to the counts below, so that the failure is not passed off
    // as an empty folder.
    if (!build.progressShown && build.failedFolders.empty())
        return "No pictures or models in " + folder + ": no thumbnails made";
    // Reads for example "3 thumbnails in 1 cache file, 0 failed".
    std::string summary = Count(build.thumbnails, "thumbnail") + " in " + Count(build.caches, "cache file") + ", " +
                          std::to_string(build.failedFiles.size()) + " failed";
    if (build.cancelled)
        summary += "; cancelled, the cache being written was deleted";
    return summary;
}

std::string ThumbnailFailures(const ThumbnailBuild& build)
{
    std::string text;
    if (!build.failedFiles.empty()) {
        text += "Not drawn:\n";
        // The two vectors run in parallel: a reason belongs to the file at the same index, so they
        // must be equally long.
        for (size_t i = 0; i < build.failedFiles.size(); ++i)
            text += "  " + build.failedFiles[i] + ": " + build.failedReasons[i] + "\n";
    }
    if (!build.failedFolders.empty()) {
        text += "Thumbnail cache not written:\n";
        for (const ThumbnailFolderFailure& failure : build.failedFolders)
            text += "  " + failure.folder + ": " + failure.reason + "\n";
    }
    return text;
}
