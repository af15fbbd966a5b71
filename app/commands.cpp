/*
 * Carries out the commands of the tree's and the list's context menus, together with the thumbnail
 * and cloak commands. The copy commands fill one shared clipboard; the paste commands take it
 * through PasteWith and PasteInto to RunPaste, relist the target folder and emit Reported with the
 * outcome. Extraction joins that path at PasteInto with a clipboard of its own. Pastes that
 * convert load into the view's stores, so they need a view that has them. Menu items are enabled
 * from the clipboard just before the tree menu opens, and from the selection whenever the list
 * changes.
 */
#include "app/commands.h"

#include "app/file_browser.h"
#include "app/progress_dialog.h"
#include "app/thumbnail_building.h"
#include "app/view_page.h"
#include "app/wait_cursor.h"
#include "config/file_type_table.h"
#include "image/targa_export.h"
#include "image/thumbnail_cache_name.h"
#include "model/gltf_export.h"
#include "model/model_stores.h"
#include "model/x_export.h"
#include "platform/real_file.h"
#include "platform/real_path.h"

#include <QAbstractItemView>
#include <QClipboard>
#include <QFileDialog>
#include <QGuiApplication>
#include <QItemSelectionModel>
#include <QListView>
#include <QMenu>
#include <QTreeView>
#include <QTreeWidget>

// The clipboard and the two question functions are initialised before the reference members, so
// their lambdas capture the constructor's parameters and not the members of the same names. The
// clipboard keeps a reference to the file type table, which must therefore outlive this object.
Commands::Commands(ProgramContext& program, const FileTypeTable& fileTypes, FileBrowser& browser, ViewPage& view,
                   QWidget* owner)
    : QObject(owner),
      clipboard(program.fileSystem, [&fileTypes](const std::string& name) { return fileTypes.FileKind(name); }),
      askOverwrite([owner](uint32_t existing, const std::string& folder) {
          return AskOverwrite(owner, existing, folder);
      }),
      askExtractFolder([owner, &browser] {
          // The browser is captured by reference, so the dialog starts in the folder shown when
          // the question is asked. Cancel gives an empty string, on which ExtractSelected stops.
          return QFileDialog::getExistingDirectory(owner, QStringLiteral("Extract To"),
                                                   QString::fromStdString(browser.currentFolder))
              .toStdString();
      }),
      program(program), fileSystem(program.fileSystem), fileTypes(fileTypes), browser(browser), view(view),
      owner(owner)
{
    // The tree's actions are not connected to slots: their commands need the item that was
    // clicked, so OnTreeRightClick compares the action that exec returns.
    treeMenu = new QMenu(QStringLiteral("TreeView"), owner);
    copyAction = treeMenu->addAction(QStringLiteral("&Copy"));
    pasteAction = treeMenu->addAction(QStringLiteral("&Paste"));
    pasteAsTargaAction = treeMenu->addAction(QStringLiteral("Paste As &Targa"));
    pasteAsModelAction = treeMenu->addAction(QStringLiteral("Paste As &D3d .x"));
    pasteAsGltfAction = treeMenu->addAction(QStringLiteral("Paste As &glTF"));
    listMenu = new QMenu(QStringLiteral("Popup Fileview"), owner);
    listOpenAction = listMenu->addAction(QStringLiteral("&Open"));
    listExtractAction = listMenu->addAction(QStringLiteral("&Extract To..."));
    listCopyPathAction = listMenu->addAction(QStringLiteral("Copy &Path"));
    listCopyAction = listMenu->addAction(QStringLiteral("&Copy"));
    // The list's actions work on the selection and need no clicked item, so they can be connected
    // directly.
    connect(listOpenAction, &QAction::triggered, this, &Commands::OpenSelected);
    connect(listExtractAction, &QAction::triggered, this, &Commands::ExtractSelected);
    connect(listCopyPathAction, &QAction::triggered, this, &Commands::CopySelectedPaths);
    connect(listCopyAction, &QAction::triggered, this, &Commands::CopySelected);
    // The items follow the selection, so that Ctrl+C is greyed with Copy.
    connect(browser.IconList()->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &Commands::PrepareListMenu);
    // A model reset clears the selection without emitting selectionChanged, so the items would
    // stay enabled for rows that are gone if the reset were not watched too.
    connect(browser.ListModel(), &QAbstractItemModel::modelReset, this, &Commands::PrepareListMenu);
    connect(browser.ListModel(), &QAbstractItemModel::layoutChanged, this, &Commands::PrepareListMenu);
    PrepareListMenu();

    connect(browser.Tree(), &QWidget::customContextMenuRequested, this, &Commands::OnTreeRightClick);
    for (QAbstractItemView* view : {static_cast<QAbstractItemView*>(browser.IconList()),
                                    static_cast<QAbstractItemView*>(browser.DetailsList())}) {
        // The view is captured because the position is relative to the viewport of the view that
        // was clicked, and there are two of them.
        connect(view, &QWidget::customContextMenuRequested, this,
                [this, view](const QPoint& position) { OnListRightClick(position, view); });
    }
}

void Commands::PrepareTreeMenu(const std::string& target)
{
    copyAction->setEnabled(true);
    // The target must be a folder on the real file system, so a pack file or a folder inside one
    // can be copied but not pasted into.
    bool canPaste = !clipboard.clipboard.empty() && platform::IsFolder(target);
    pasteAction->setEnabled(canPaste);
    // The counts decide about the conversions. With two texts and one image on the clipboard,
    // Paste and Paste As Targa are enabled and the two model items stay grey.
    pasteAsTargaAction->setEnabled(canPaste && clipboard.clipboardImages != 0);
    pasteAsModelAction->setEnabled(canPaste && clipboard.clipboardModels != 0);
    pasteAsGltfAction->setEnabled(canPaste && clipboard.clipboardModels != 0);
}

void Commands::PrepareListMenu()
{
    // Rows are counted, not cells: one item selected across the columns of the details list counts
    // as one, so Open stays enabled.
    size_t selected = browser.SelectedRows().size();
    listOpenAction->setEnabled(selected == 1);
    for (QAction* action : {listExtractAction, listCopyPathAction, listCopyAction})
        action->setEnabled(selected != 0);
}

void Commands::OnTreeRightClick(const QPoint& position)
{
    QTreeWidget* tree = browser.Tree();
    QTreeWidgetItem* target = tree->itemAt(position);
    // A click on the empty space beside the items acts on the current folder.
    if (target == nullptr)
        target = tree->currentItem();
    // Search results name files, not tree folders, so they get no menu.
    if (target == nullptr || browser.IsSearchItem(target))
        return;
    PrepareTreeMenu(browser.PathOfItem(target));
    // The call returns when the menu closes, with null if nothing was chosen; null matches none of
    // the actions below, so a dismissed menu does nothing.
    QAction* chosen = treeMenu->exec(tree->viewport()->mapToGlobal(position) + QPoint(4, 0));
    if (chosen == copyAction)
        CopyFolderTree(target);
    else if (chosen == pasteAction)
        Paste(target);
    else if (chosen == pasteAsTargaAction)
        PasteAsTarga(target);
    else if (chosen == pasteAsModelAction)
        PasteAsModel(target);
    else if (chosen == pasteAsGltfAction)
        PasteAsGltf(target);
}

void Commands::OnListRightClick(const QPoint& position, QWidget* view)
{
    // The cast holds because the constructor connects this handler to the two item views alone.
    auto* itemView = static_cast<QAbstractItemView*>(view);
    listMenu->exec(itemView->viewport()->mapToGlobal(position));
}

void Commands::CopyFolderTree(QTreeWidgetItem* item)
{
    if (item == nullptr)
        return;
    // A plain folder is copied as an item of its parent, which keeps its name: "maps" below
    // "/games" becomes the folder "/games" with the item "maps". IsPlainFolder is false for a
    // root, so parent() is not null here.
    if (browser.IsPlainFolder(item))
        clipboard.CopyItems(browser.PathOfItem(item->parent()), {{item->text(0).toStdString(), true}});
    else
        clipboard.CopyFolderTree(browser.PathOfItem(item));
}

std::vector<CopiedItem> Commands::SelectedItems() const
{
    std::vector<CopiedItem> items;
    // SelectedRows is sorted, so the items are taken in list order, whatever order they were
    // selected in.
    for (int row : browser.SelectedRows()) {
        const FileListItem& item = browser.ListModel()->Item(row);
        // A pack file is a folder of the list, but a file to copy.
        items.push_back({item.name, item.isFolder && !item.hasSize});
    }
    return items;
}

void Commands::CopySelected()
{
    std::vector<CopiedItem> items = SelectedItems();
    // With nothing selected the earlier contents of the clipboard stay.
    if (items.empty())
        return;
    clipboard.CopyItems(browser.currentFolder, items);
    Q_EMIT Reported(QString::number(items.size()) + (items.size() == 1 ? QStringLiteral(" item copied")
                                                                       : QStringLiteral(" items copied")),
                    QString());
}

void Commands::OpenSelected()
{
    std::vector<int> rows = browser.SelectedRows();
    if (rows.size() == 1)
        browser.OpenItem(rows.front());
}

void Commands::ExtractSelected()
{
    // The items are gathered before the dialog opens, so a selection change while it is up does
    // not alter what is written.
    std::vector<CopiedItem> items = SelectedItems();
    if (items.empty())
        return;
    std::string folder = askExtractFolder();
    if (folder.empty())
        return;
    // A local clipboard keeps the user's last copy in place for a later Paste.
    Clipboard selected(fileSystem);
    selected.CopyItems(browser.currentFolder, items);
    PasteRun run = PasteInto(selected, folder, PlainPasteWay());
    // The list needs a new listing only when the files landed in the folder it shows; the
    // comparison ignores case.
    if (platform::EqualsIgnoreCase(folder, browser.currentFolder))
        browser.RefreshBranch();
    ReportPaste(run, folder);
}

void Commands::CopySelectedPaths()
{
    QStringList paths;
    for (int row : browser.SelectedRows())
        paths.push_back(QString::fromStdString(browser.PathOfFile(browser.ListModel()->Item(row).name)));
    // With no selection the system clipboard keeps what it holds.
    if (!paths.isEmpty())
        QGuiApplication::clipboard()->setText(paths.join(QLatin1Char('\n')));
}

void Commands::Paste(QTreeWidgetItem* target)
{
    PasteWith(target, PlainPasteWay());
}

void Commands::PasteAsTarga(QTreeWidgetItem* target)
{
    // The count is tested here as well as in PrepareTreeMenu, since this method is public and can
    // be called without the menu.
    if (clipboard.clipboardImages != 0)
        PasteWith(target, ConvertedPasteWay(TargaConversion(ViewContext())));
}

void Commands::PasteAsModel(QTreeWidgetItem* target)
{
    PasteModelsWith(target, ModelConversion(ViewContext()));
}

void Commands::PasteAsGltf(QTreeWidgetItem* target)
{
    PasteModelsWith(target, GltfConversion(ViewContext()));
}

void Commands::PasteModelsWith(QTreeWidgetItem* target, const PasteConversion& conversion)
{
    if (clipboard.clipboardModels == 0)
        return;
    PasteWith(target, ConvertedPasteWay(conversion));
    // The view lets its model go after the run, because the conversions have loaded into the
    // stores that the view draws from.
    view.ForgetModel();
}

void Commands::PasteWith(QTreeWidgetItem* target, const PasteWay& way)
{
    // Without a target, clipboard contents or the view's stores the paste ends silently. The
    // stores are required for a plain paste too.
    if (target == nullptr || clipboard.clipboard.empty() || view.Stores() == nullptr)
        return;
    std::string folder = browser.PathOfItem(target);
    PasteRun run = PasteInto(clipboard, folder, way);
    // Listing after the paste brings in the new files and branches. It also makes the target the
    // browser's current folder, even when the menu was opened on another item than the selected
    // one.
    browser.ShowFolder(target, true, true);
    ReportPaste(run, folder);
}

LoadContext Commands::ViewContext()
{
    // The context holds pointers to objects owned elsewhere, so it is built afresh for a
    // conversion and not kept. If the view has no stores, the two store pointers keep their
    // defaults.
    LoadContext context;
    context.fileSystem = &fileSystem;
    context.mapRoots = &program.mapRoots;
    if (RendererStores* stores = view.Stores()) {
        context.stores = stores;
        context.textures = &stores->textures;
    }
    return context;
}

PasteRun Commands::PasteInto(const Clipboard& from, const std::string& folder, const PasteWay& way)
{
    ProgressDialog progress;
    return RunPaste(fileSystem, from, folder, way, askOverwrite, &progress, owner);
}

void Commands::ReportPaste(const PasteRun& run, const std::string& folder)
{
    // The Info page lists what failed and what was said about the files, when there is any.
    bool moreToSay = run.result.failed != 0 || run.notPasted != 0 || !run.result.notes.empty();
    // An empty second string tells the receiver that there is nothing for the Info page.
    Q_EMIT Reported(QString::fromStdString(PasteSummary(run)),
                    moreToSay ? QString::fromStdString(PasteReport(run, folder)) : QString());
}

void Commands::BuildThumbnails(bool below)
{
    // The name is copied, so the summary names the folder the build began with even if the browser
    // moves on meanwhile.
    const std::string folder = browser.currentFolder;
    if (folder.empty())
        return;
    std::vector<std::string> folders;
    {
        // The inner block restores the cursor before the build starts, so the wait cursor covers
        // just the search for folders.
        WaitCursor wait;
        folders = ThumbnailFolders(fileSystem, folder, below);
    }
    std::optional<ThumbnailBuild> build = BuildThumbnailsInView(program, fileTypes, view, folders, owner);
    if (!build) {
        Q_EMIT Reported(QStringLiteral("Thumbnails are drawn by the view, which needs OpenGL 3.3: none were made"),
                        QString());
        return;
    }
    if (build->progressShown)
        browser.ReloadThumbnails();
    Q_EMIT Reported(QString::fromStdString(ThumbnailSummary(*build, folder)),
                    QString::fromStdString(ThumbnailFailures(*build)));
}

void Commands::DeleteThumbnails()
{
    const std::string folder = browser.currentFolder;
    std::string cache = folder.empty() ? std::string() : ThumbnailCacheName(folder);
    // The tests run from left to right, so an empty name never reaches the file calls. A missing
    // cache and a failed deletion give the same message.
    if (cache.empty() || !platform::IsFile(cache) || !platform::DeleteRealFile(cache)) {
        Q_EMIT Reported(QString::fromStdString(folder + " has no thumbnail cache"), QString());
        return;
    }
    browser.ReloadThumbnails();
    Q_EMIT Reported(QString::fromStdString("The thumbnail cache of " + folder + " is deleted"), QString());
}

void Commands::ToggleCloak()
{
    // The switch is flipped before the refresh, because ShowFolder reads it while it builds the
    // rows; hidden files are left out of the model, so showing them takes a new listing.
    browser.cloakOn = !browser.cloakOn;
    browser.Refresh();
}
