/*
 * Watches the mouse in the tree and both list views and starts a drag of the pressed item once the
 * mouse has moved far enough. Prepare turns the path into URLs: real files, real folders and pack
 * files are offered in place, and what lies inside a pack file goes through WriteOut into a
 * temporary folder first. That folder is shared by the paths of one drag and is deleted when the
 * next one is prepared. The pressed item is remembered between press, move and release events.
 */
#include "app/drag_out.h"

#include "app/file_browser.h"
#include "app/paste_run.h"
#include "app/progress_dialog.h"
#include "platform/real_file.h"
#include "platform/user_folders.h"
#include "vfs/path_kind.h"
#include "vfs/safe_path.h"

#include <QApplication>
#include <QDrag>
#include <QListView>
#include <QMimeData>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTreeView>
#include <QTreeWidget>
#include <QUrl>

namespace {

// QTemporaryDir replaces the six X's with random characters, so two running programs get different
// folders.
constexpr const char* DRAG_FOLDER_PATTERN = "drag-XXXXXX";

// Both separators count: "maps.pk3/maps\one.bsp" gives "maps.pk3/maps" and "one.bsp". A bare name
// gets an empty parent.
std::pair<std::string, std::string> SplitLast(const std::string& path)
{
    size_t separator = path.find_last_of("\\/");
    if (separator == std::string::npos)
        return {std::string(), path};
    return {path.substr(0, separator), path.substr(separator + 1)};
}

// A drag writes into a fresh folder, so nothing there exists before.
OverwriteAnswer NothingExists(uint32_t, const std::string&)
{
    return OverwriteAnswer::ReplaceAll;
}

} // namespace

DragOut::DragOut(FileSystem& fileSystem, FileBrowser& browser, QWidget* owner)
    : QObject(owner), fileSystem(fileSystem), browser(browser), owner(owner)
{
    // Mouse events of an item view go to its viewport, so a filter on the view itself would not
    // see them.
    for (QAbstractItemView* view : {static_cast<QAbstractItemView*>(browser.Tree()),
                                    static_cast<QAbstractItemView*>(browser.IconList()),
                                    static_cast<QAbstractItemView*>(browser.DetailsList())})
        view->viewport()->installEventFilter(this);
}

// Defined here, where QTemporaryDir is a complete type, as the unique_ptr in the class needs for
// its deletion.
DragOut::~DragOut() = default;

std::string DragOut::Folder() const
{
    return folder ? folder->path().toStdString() : std::string();
}

std::unique_ptr<QMimeData> DragOut::Prepare(const std::vector<std::string>& paths)
{
    // This deletes the folder of the previous drag with its files, so paths offered earlier stop
    // working from here on.
    folder.reset();
    QList<QUrl> urls;
    for (const std::string& path : paths) {
        PathKind kind = ClassifyPath(fileSystem, path, false);
        std::string offered;
        // A PackFolder is not offered by its path, because other programs cannot see inside a pack
        // file.
        if (kind == PathKind::RealFolder || kind == PathKind::PackFile || (kind == PathKind::File && platform::IsFile(path)))
            offered = path;
        else if (kind != PathKind::Missing)
            offered = WriteOut(path, kind == PathKind::PackFolder);
        // A path that could not be written is left out and the others are still offered.
        if (!offered.empty())
            urls << QUrl::fromLocalFile(QString::fromStdString(offered));
    }
    if (urls.isEmpty())
        return nullptr;
    auto mime = std::make_unique<QMimeData>();
    mime->setUrls(urls);
    return mime;
}

std::string DragOut::WriteOut(const std::string& path, bool isFolder)
{
    // The folder is made when the first path needs it, so a drag of real files leaves the disk
    // untouched.
    if (!folder) {
        std::string temp = platform::TempFolder();
        platform::CreateFolderTree(temp);
        folder = std::make_unique<QTemporaryDir>(QString::fromStdString(temp + DRAG_FOLDER_PATTERN));
        if (!folder->isValid()) {
            // Reset so that Folder() stays empty and a later path tries again.
            folder.reset();
            return {};
        }
    }
    auto [parent, given] = SplitLast(path);
    std::string name = isFolder ? given : fileSystem.SpelledName(path);
    std::string written = JoinOutputPath(Folder(), name);
    Clipboard clipboard(fileSystem);
    // The two cases aim at different places. A file is written straight into the private folder.
    // The contents of a folder carry no folder name of their own, so the target becomes a
    // subfolder with that name, created first so that even an empty folder can be offered.
    std::string target = Folder();
    if (isFolder) {
        clipboard.CopyFolderTree(path);
        target = written;
        platform::CreateFolder(target);
    } else {
        clipboard.CopyFile(parent, name);
    }
    // One file is written at once; a folder shows its progress.
    ProgressDialog progress;
    PasteRun run = RunPaste(fileSystem, clipboard, target, PlainPasteWay(), NothingExists,
                            clipboard.clipboard.size() > 1 ? &progress : nullptr, owner);
    // Failures are reported, but what was written is still offered: a folder counts as written
    // when it exists, a single file when it was copied.
    if (run.result.failed != 0)
        Q_EMIT Reported(QString::fromStdString(PasteSummary(run)), QString::fromStdString(PasteReport(run, target)));
    if (isFolder)
        return platform::IsFolder(written) ? written : std::string();
    return run.result.copied != 0 ? written : std::string();
}

std::string DragOut::PathAt(QObject* viewport, const QPoint& position) const
{
    QTreeWidget* tree = browser.Tree();
    if (viewport == tree->viewport()) {
        QTreeWidgetItem* item = tree->itemAt(position);
        // A root is the whole file system or a whole volume.
        return item != nullptr && item->parent() != nullptr ? browser.PathOfItem(item) : std::string();
    }
    // The watched object is the viewport, whose parent is the list view that can answer indexAt.
    auto* view = qobject_cast<QAbstractItemView*>(static_cast<QWidget*>(viewport)->parentWidget());
    QModelIndex index = view != nullptr ? view->indexAt(position) : QModelIndex();
    if (!index.isValid())
        return {};
    // In the details list the press may hit another column, so the name is read from the name
    // column of the same row.
    return browser.PathOfFile(index.siblingAtColumn(LIST_COLUMN_NAME).data().toString().toStdString());
}

bool DragOut::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton) {
            pressedIn = watched;
            pressedAt = mouse->position().toPoint();
            // The path is taken at the press, since the mouse may be over a neighbouring item by
            // the time it has moved far enough. The event is not consumed, so the view still
            // selects the item.
            pressedPath = PathAt(watched, pressedAt);
        }
        break;
    }
    case QEvent::MouseMove: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (watched != pressedIn || pressedPath.empty() || !mouse->buttons().testFlag(Qt::LeftButton))
            break;
        // Held on an item the mouse drags it; it selects nothing on the way.
        if ((mouse->position().toPoint() - pressedAt).manhattanLength() < QApplication::startDragDistance())
            return true;
        // The state is cleared before Drag, because exec runs its own event loop and the release
        // that ends the drag may not arrive here. The clear() is needed as a moved-from string has
        // no specified value.
        std::string path = std::move(pressedPath);
        pressedPath.clear();
        pressedIn = nullptr;
        Drag(static_cast<QWidget*>(watched), path);
        return true;
    }
    case QEvent::MouseButtonRelease:
        pressedIn = nullptr;
        pressedPath.clear();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void DragOut::Drag(QWidget* source, const std::string& path)
{
    // Files inside pack files are written here, before the drag starts, so a large folder delays
    // its beginning.
    std::unique_ptr<QMimeData> mime = Prepare({path});
    if (!mime)
        return;
    auto* drag = new QDrag(source);
    // The drag takes ownership of the data, hence the release().
    drag->setMimeData(mime.release());
    // Offering a copy alone keeps the receiver from moving the source files away.
    drag->exec(Qt::CopyAction);
}
