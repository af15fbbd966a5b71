// The preview half of the browser: what selecting a file in the list shows.
#include "app/file_browser.h"

#include "app/info_pane.h"
#include "app/preview_status.h"
#include "app/progress_dialog.h"
#include "app/ready_waits.h"
#include "app/view_page.h"
#include "app/wait_cursor.h"
#include "config/file_type_table.h"
#include "foundation/load_error.h"
#include "model/bsp_map.h"
#include "model/display_fit.h"
#include "model/load_model_file.h"
#include "model/model_stores.h"
#include "model/model_summary.h"
#include "model/quake3_map.h"
#include "render/preview_material.h"
#include "sound/sound_dispatch.h"
#include "vfs/file_system.h"

#include <QCoreApplication>
#include <QDialog>
#include <QStandardItemModel>
#include <QWindow>

#include <utility>

namespace {

// Maps this large take long enough to load that the progress window is shown meanwhile.
constexpr uint32_t SLOW_MAP_FACES = 20000;
// Either limit alone is enough: a map of 5000 faces and 200 props gets the window, one of 19999
// faces and 199 props does not.
constexpr uint32_t SLOW_MAP_PROPS = 200;
// How long the progress window may take to appear before the load begins without it.
constexpr int PROGRESS_APPEAR_MILLISECONDS = 250;

// Opens the progress window of a map and lets it paint before the load holds the program.
void OpenMapProgress(ProgressDialog& progress, QWidget* owner, const std::string& name, const BspMapSummary& map)
{
    progress.Open(owner, "Loading Map", false);
    progress.SetRange(0, 0);
    progress.SetItemText(name);
    progress.SetStatusText(std::to_string(map.faces) + " faces, " + std::to_string(map.props) + " props");
    // Qt gives a widget no window handle until its native window exists; without one there is
    // nothing to wait for.
    if (QWindow* window = progress.Window()->windowHandle())
        WaitForExposure(*window, PROGRESS_APPEAR_MILLISECONDS);
    progress.Window()->repaint();
    // User input stays queued here, so a click on another file cannot start a second preview
    // inside this one.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

// A preview's load: the busy cursor meanwhile, and the model shown before released first, as
// every load requires.
class PreviewLoad {
public:
    PreviewLoad(RenderView& view, RendererStores& stores)
    {
        // The view lets go of its model and animation first, so that it never holds an index into
        // tables that are cleared below.
        view.currentModel = -1;
        view.currentAnimation = -1;
        // Slot 0 stands for the whole table: when it is not in use, nothing is cleared.
        const Model* first = stores.models.Get(0);
        if (first != nullptr && first->InUse())
            ClearModelTables(stores);
    }

private:
    // As a member it lasts as long as the PreviewLoad, so the busy cursor covers the rest of the
    // preview function, early returns included.
    WaitCursor wait;
};

// The part after the last separator of either kind: "maps\e1/a.bsp" gives "a.bsp", and a path
// without a separator comes back whole.
std::string NameOf(const std::string& path)
{
    size_t separator = path.find_last_of("\\/");
    return separator == std::string::npos ? path : path.substr(separator + 1);
}

} // namespace

int FileBrowser::PreviewKind(const std::string& name) const
{
    return fileTypes.FileKind(name);
}

// The kind found by name wins. Only when that is negative is the file itself asked whether it is a
// Doom sound, so names of a known kind skip that check.
int FileBrowser::KindOfFile(const std::string& name)
{
    int kind = PreviewKind(name);
    return kind < 0 && IsDoomSoundLump(fileSystem, PathOfFile(name)) ? FILE_KIND_SOUND : kind;
}

// Picks the preview by the kind of the row's file. A file of no kind handled here leaves the view
// and the Info page as they were.
void FileBrowser::OnItemChanged(int row)
{
    std::string name = model->index(row, LIST_COLUMN_NAME).data().toString().toStdString();
    std::string path = PathOfFile(name);
    switch (KindOfFile(name)) {
    case FILE_KIND_TEXT: {
        uint32_t size = 0;
        // The text is passed with its size, as the buffer need not end in a zero byte. The buffer
        // is freed at the end of this case.
        std::unique_ptr<uint8_t[]> content = fileSystem.ReadWholeFile(path, &size);
        if (content)
            info.SetText(std::string_view(reinterpret_cast<const char*>(content.get()), size));
        break;
    }
    case FILE_KIND_IMAGE:
        PreviewTexture(path, name);
        break;
    case FILE_KIND_MODEL:
        PreviewModel(path, VIEW_MODE_MODEL);
        break;
    case FILE_KIND_MAP:
        PreviewModel(path, VIEW_MODE_MAP);
        break;
    case FILE_KIND_SOUND:
        PreviewSound(path, name);
        break;
    default:
        break;
    }
}

// Loads the file into stage 0 of the preview material, then reads that stage back to learn whether
// it worked; the loader's own result is not used.
void FileBrowser::PreviewTexture(const std::string& path, const std::string& name)
{
    RendererStores* stores = view.Stores();
    if (stores == nullptr)
        return;
    PreviewLoad load(view.View(), *stores);
    const PreviewMaterial& preview = view.Preview();
    // A file that gives no picture leaves the view empty, not showing the picture before it.
    stores->materials.SetStageTexture(preview.materialIndex, 0, -1);
    LoadContext images;
    images.fileSystem = &fileSystem;
    images.textures = &stores->textures;
    LoadError error;
    LoadPreviewTexture(images, preview, path.c_str(), true, error);
    // The mode is switched before the outcome is known, so a failed picture also replaces a model
    // with the empty texture view.
    view.SetMode(VIEW_MODE_TEXTURE, 0);
    // Only a handle above 0 counts as a picture; the -1 set before the load is still here when the
    // load stored nothing.
    int32_t handle = stores->materials.StageTexture(preview.materialIndex, 0);
    // On failure the file's size chooses the message: a file with bytes could not be decoded, one
    // of size 0 could not be read.
    if (const Image* image = handle > 0 ? stores->textures.Find(handle) : nullptr)
        view.SetPictureStatus(fileSystem, path, ImageStatusText(name, *image));
    else
        ShowFailure(name, fileSystem.FileSize(path) > 0 ? PREVIEW_UNDECODABLE : PREVIEW_UNREADABLE, error);
    view.Redraw();
}

// Needs no renderer stores, so unlike the other previews it makes no PreviewLoad and leaves the
// loaded model alone.
void FileBrowser::PreviewSound(const std::string& path, const std::string& name)
{
    WaitCursor wait;
    Sound sound;
    LoadError error;
    if (!LoadSound(fileSystem, path, sound, error)) {
        std::string text = FailureStatusText(name, error.code == LOAD_MISSING ? PREVIEW_UNREADABLE : PREVIEW_SOUND_FAILED,
                                             error.text);
        view.SetStatus(text);
        info.SetPlainText(InfoPageText(text, error));
        return;
    }
    // The status is made first because the next line moves the sound away.
    std::string status = SoundStatusText(sound.format);
    view.ShowSound(std::move(sound), status);
}

// Loads a model or a map, as kind says, and shows it. For a map, a summary is read before the
// load, to decide on the progress window and to word the status afterwards.
void FileBrowser::PreviewModel(const std::string& path, int32_t kind)
{
    RendererStores* stores = view.Stores();
    if (stores == nullptr)
        return;
    PreviewLoad load(view.View(), *stores);
    // The picture shown before is not left behind the model.
    ShowPreviewBackdrop(view.Preview());
    std::string name = NameOf(path);
    const LoadContext context = StoresContext(fileSystem, *stores, mapRoots);
    BspMapSummary map;
    LoadError summaryError;
    // A summary that cannot be read is no failure: its error is not shown and the load below still
    // goes ahead. The Quake 3 reader is tried only after this one declines.
    bool isMap = kind == VIEW_MODE_MAP && ReadBspMapSummary(context, path, map, summaryError);
    Quake3MapSummary quake3;
    LoadError quake3Error;
    bool isQuake3 = kind == VIEW_MODE_MAP && !isMap && ReadQuake3MapSummary(context, path, quake3, quake3Error);
    ProgressDialog progress;
    if (isMap && (map.faces >= SLOW_MAP_FACES || map.props >= SLOW_MAP_PROPS))
        OpenMapProgress(progress, listParent->window(), name, map);
    LoadError loaded;
    int32_t index = LoadModelFile(context, path.c_str(), loaded);
    progress.Close();
    // The mode has not been changed yet and currentModel is still -1 from PreviewLoad, so the
    // redraw has no model to show.
    if (index < 0) {
        ShowFailure(name, kind == VIEW_MODE_MAP ? PREVIEW_MAP_FAILED : PREVIEW_MODEL_FAILED, loaded);
        view.Redraw();
        return;
    }
    view.SetMode(kind, index);
    RenderView& renderView = view.View();
    renderView.FrameSphere(FitModelForDisplay(*stores, index));
    renderView.currentModel = index;
    int32_t skeleton = stores->models.Get(index)->skeleton;
    const Skeleton* record = stores->skeletons.Get(skeleton);
    // The first animation of the model's skeleton plays.
    renderView.PlayAnimation(record != nullptr && record->animationCount > 0
                                 ? static_cast<int32_t>(static_cast<uint32_t>(skeleton) << 16)
                                 : -1);
    // A map that neither summary reader accepted, yet loaded, is described like a model.
    std::string counts = isMap      ? MapStatusText(map, static_cast<uint32_t>(stores->instances.Dynamics().size()))
                         : isQuake3 ? Quake3MapStatusText(quake3)
                                    : ModelStatusText(name, DetectModelKindOfFile(fileSystem, path),
                                                      SummarizeModel(*stores, index));
    view.SetModelStatus(WithWarnings(counts, loaded));
    // The load succeeded here, so the Info page is replaced only when there are warnings to list.
    if (loaded.Warned())
        info.SetPlainText(InfoPageText(counts, loaded));
    view.Redraw();
}

// Writes the same failure text to the status and the Info page, which is also given the error. The
// error's text is used only if it really failed, since a picture can be missing without one.
void FileBrowser::ShowFailure(const std::string& name, const char* state, const LoadError& error)
{
    std::string text = FailureStatusText(name, state, error.Failed() ? error.text : std::string());
    view.SetStatus(text);
    info.SetPlainText(InfoPageText(text, error));
}
