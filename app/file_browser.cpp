/*
 * Keeps a folder tree, a file list and a history of visited folders in step with each other.
 * Expanding a branch or making it current ends in ShowFolder, which reads the folder once and
 * fills the tree, the list or both from that listing. SelectPath goes from a path to a tree item
 * by opening branches on the way, and Back, Forward, Up and folder activation rely on it. Both
 * list views share one model and one selection, and names in the list are resolved against
 * currentFolder. Selecting a file in the list leads to its preview or to a hex dump.
 */
#include "app/file_browser.h"

#include "app/find_in_folder.h"
#include "app/hex_text.h"
#include "app/image_lists.h"
#include "app/info_pane.h"
#include "app/join_path.h"
#include "app/name_keys.h"
#include "app/registry_settings.h"
#include "app/thumbnail_names.h"
#include "app/tree_roots.h"
#include "app/view_page.h"
#include "app/wait_cursor.h"
#include "config/file_type_table.h"
#include "config/pack_file_state.h"
#include "platform/real_path.h"
#include "vfs/file_system.h"
#include "vfs/folder_listing.h"
#include "vfs/valve_vpk_names.h"

#include <QAction>
#include <QFileInfo>
#include <QHeaderView>
#include <QLineEdit>
#include <QListView>
#include <QSet>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QTreeView>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>
#include <unordered_map>
#include <unordered_set>

namespace {

// Set on the top-level items of real roots, whose text is a label and not a path. The "Search
// Results" item lacks it, which is how SelectPath passes it over.
constexpr int ROOT_PATH_ROLE = Qt::UserRole + 1;
// A pack file's branch keeps its tree image, to get it back when it opens after failing.
constexpr int PACK_IMAGE_ROLE = Qt::UserRole + 2;
// A file under "Search Results" keeps its folder and name.
constexpr int FOUND_FOLDER_ROLE = Qt::UserRole + 3;
constexpr int FOUND_NAME_ROLE = Qt::UserRole + 4;
constexpr const char* SEARCH_RESULTS_TEXT = "Search Results";
constexpr const char* FOLDER_TYPE_TEXT = "Folder";
constexpr const char* UNKNOWN_TYPE_TEXT = "?";
const QColor LIST_BACKGROUND(206, 206, 206);
constexpr int LIST_NAME_WIDTH = 100;
constexpr int LIST_MODE_COLUMN_WIDTH = 200;
constexpr int DETAILS_COLUMN_WIDTH = 100;
// Room beside a column's text for its header picture and margins.
constexpr int DETAILS_TEXT_MARGIN = 24;
// What the details list keeps beside its columns: its frame and a vertical scroll bar.
constexpr int DETAILS_FRAME_WIDTH = 28;
constexpr QSize THUMBNAIL_ICON_SIZE(64, 64);
constexpr QSize THUMBNAIL_GRID_SIZE(112, 100);
constexpr QSize SMALL_ICON_SIZE(16, 15);

// The folder above a path: "/" above "/usr", empty above "/" and above a bare name.
std::string ParentFolder(const std::string& path)
{
    size_t separator = path.find_last_of("\\/");
    if (separator == std::string::npos || path.size() == 1)
        return {};
    // A separator at position 0 means the parent is the root itself; cutting there would give an
    // empty string, which callers read as "no parent".
    return separator == 0 ? std::string(1, platform::HOST_SEPARATOR) : path.substr(0, separator);
}

// Whether a root folder holds a path: the path is the folder or lies below it.
bool RootHolds(const std::string& root, const std::string& path)
{
    // The root must not be empty, since its last character is read below. The length test comes
    // first so that a shorter path cannot match.
    if (root.size() > path.size() || !platform::EqualsIgnoreCase(std::string_view(path).substr(0, root.size()), root))
        return false;
    // After an equal beginning the match must end at a separator: "/data" holds "/data/maps", but
    // not "/database", where the character at index 5 is 'b'. A root such as "/" brings its own
    // separator.
    return path.size() == root.size() || platform::IsSeparator(root.back()) || platform::IsSeparator(path[root.size()]);
}

std::vector<std::string> PathComponents(std::string_view path)
{
    std::vector<std::string> components;
    size_t position = 0;
    while (position < path.size()) {
        size_t end = path.find_first_of("\\/", position);
        if (end == std::string_view::npos)
            end = path.size();
        // Empty pieces are skipped, so "/maps//dm/" gives "maps" and "dm".
        if (end > position)
            components.emplace_back(path.substr(position, end - position));
        position = end + 1;
    }
    return components;
}

QDateTime LocalDateTime(std::chrono::local_seconds time)
{
    using namespace std::chrono;
    // floor rounds down also for times before 1970, so the time of day that remains is not
    // negative. The fields are carried over as they are, with no time zone conversion.
    local_days day = floor<days>(time);
    year_month_day date(day);
    hh_mm_ss clock(time - day);
    return QDateTime(QDate(static_cast<int>(date.year()), static_cast<int>(static_cast<unsigned>(date.month())),
                           static_cast<int>(static_cast<unsigned>(date.day()))),
                     QTime(static_cast<int>(clock.hours().count()), static_cast<int>(clock.minutes().count()),
                           static_cast<int>(clock.seconds().count())));
}

// The stem of a file name for its companions: everything before its first '.'.
std::string CompanionStem(const std::string& name)
{
    // The first '.' counts, not the last: "crate.dx90.vtx" gives "crate". A name without a '.' is
    // returned whole, since find then gives npos.
    return name.substr(0, name.find('.'));
}

// The companion names a listing is still to hide, each as often as it was named; a folder
// of many models names many, so they are looked up by hash.
class CloakList {
public:
    void Add(std::string name) { ++counts[std::move(name)]; }

    // Takes one naming of the name when it is there.
    bool Take(const std::string& name)
    {
        auto found = counts.find(name);
        if (found == counts.end())
            return false;
        // The entry goes with its last naming, so that Holds and Empty speak of names still
        // waiting. A name added twice survives one Take.
        if (--found->second == 0)
            counts.erase(found);
        return true;
    }

    bool Holds(const std::string& name) const { return counts.contains(name); }
    bool Empty() const { return counts.empty(); }

private:
    std::unordered_map<std::string, uint32_t, NameHash, NameEqual> counts;
};

// The chunks of Valve VPK sets among a listing's files: the NAME_NNN.vpk files whose
// NAME_dir.vpk is listed beside them. They hold member data, not pack files of their own.
std::unordered_set<std::string, NameHash, NameEqual> ValveVpkChunks(const std::vector<ListedItem>& listing)
{
    // The file names are collected in a pass of their own, because a chunk can be listed before
    // its directory file. "pak01_000.vpk" is a chunk when "pak01_dir.vpk" is in the set, and an
    // ordinary file otherwise.
    std::unordered_set<std::string, NameHash, NameEqual> files;
    for (const ListedItem& item : listing) {
        if (!item.isFolder)
            files.insert(item.name);
    }
    std::unordered_set<std::string, NameHash, NameEqual> chunks;
    for (const ListedItem& item : listing) {
        std::string directory = item.isFolder ? std::string() : ValveVpkDirectoryOf(item.name);
        if (!directory.empty() && files.contains(directory))
            chunks.insert(item.name);
    }
    return chunks;
}

} // namespace

FileBrowser::FileBrowser(ProgramContext& program, const FileTypeTable& fileTypes, const ImageLists& images,
                         RegistrySettings& settings, InfoPane& info, ViewPage& view, Buttons buttons,
                         QWidget* treeParent, QWidget* listParent)
    : QObject(treeParent), fileSystem(program.fileSystem), mapRoots(program.mapRoots), fileTypes(fileTypes),
      images(images), settings(settings), info(info), view(view), buttons(buttons), listParent(listParent)
{
    tree = new QTreeWidget(treeParent);
    tree->setHeaderHidden(true);
    tree->setColumnCount(1);
    tree->setIconSize(SMALL_ICON_SIZE);
    tree->setContextMenuPolicy(Qt::CustomContextMenu);

    // The model asks for times through this callback, because working one out takes the file
    // system and the current folder, which the browser holds.
    model = new FileListModel(images, [this](const FileListItem& item) { return TimeOfItem(item); }, this);

    listPane = new QWidget(listParent);
    filterBox = new QLineEdit(listPane);
    filterBox->setPlaceholderText(QStringLiteral("Filter (* and ? are wildcards)"));
    filterBox->setClearButtonEnabled(true);
    listStack = new QStackedWidget(listPane);
    auto* paneLayout = new QVBoxLayout(listPane);
    paneLayout->setContentsMargins(0, 0, 0, 0);
    paneLayout->setSpacing(0);
    paneLayout->addWidget(filterBox);
    paneLayout->addWidget(listStack);
    QPalette palette = listStack->palette();
    palette.setColor(QPalette::Base, LIST_BACKGROUND);
    iconList = new QListView(listStack);
    iconList->setModel(model);
    iconList->setPalette(palette);
    iconList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    iconList->setMovement(QListView::Static);
    iconList->setResizeMode(QListView::Adjust);
    iconList->setTextElideMode(Qt::ElideMiddle);
    // Every item takes one grid cell, so the view never measures each item's text.
    iconList->setUniformItemSizes(true);
    // Both delegates belong to the list and live as long as it does; setItemDelegate takes no
    // ownership, so SetListViewMode can swap them freely.
    listDelegate = new QStyledItemDelegate(iconList);
    thumbnailDelegate = new ThumbnailNameDelegate(THUMBNAIL_ICON_SIZE, THUMBNAIL_GRID_SIZE, iconList);
    iconList->setContextMenuPolicy(Qt::CustomContextMenu);
    detailsList = new QTreeView(listStack);
    detailsList->setModel(model);
    // With one selection model, the selection and the current item survive a change of view, and
    // the rest of the class can ask iconList alone. This must come after both setModel calls,
    // since setModel gives a view a new selection model.
    detailsList->setSelectionModel(iconList->selectionModel());
    detailsList->setPalette(palette);
    detailsList->setRootIsDecorated(false);
    detailsList->setItemsExpandable(false);
    detailsList->setUniformRowHeights(true);
    detailsList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    detailsList->setSelectionBehavior(QAbstractItemView::SelectRows);
    detailsList->setIconSize(SMALL_ICON_SIZE);
    detailsList->setContextMenuPolicy(Qt::CustomContextMenu);
    detailsList->header()->setSectionsMovable(true);
    detailsList->header()->setSectionsClickable(true);
    // A stretched last section would override the widths that ApplyColumnWidths works out.
    detailsList->header()->setStretchLastSection(false);
    detailsList->setColumnWidth(LIST_COLUMN_NAME, LIST_NAME_WIDTH);
    listStack->addWidget(iconList);
    listStack->addWidget(detailsList);

    connect(tree, &QTreeWidget::itemExpanded, this, &FileBrowser::OnItemExpanded);
    connect(tree, &QTreeWidget::currentItemChanged, this, &FileBrowser::OnSelectionChanged);
    // An item is previewed when it is both selected and current. The keyboard selects before it
    // moves the current item, a mouse click the other way round, so both changes are watched.
    QItemSelectionModel* selection = iconList->selectionModel();
    connect(selection, &QItemSelectionModel::currentChanged, this, [this, selection](const QModelIndex& current) {
        if (current.isValid() && selection->isSelected(current))
            OnListItemChanged(current.row());
    });
    connect(selection, &QItemSelectionModel::selectionChanged, this,
            [this, selection](const QItemSelection& selected) {
                QModelIndex current = selection->currentIndex();
                // The signal carries just the newly selected items, so adding other rows to a
                // selection does not preview the current one again.
                if (current.isValid() && selected.contains(current))
                    OnListItemChanged(current.row());
            });
    connect(iconList, &QAbstractItemView::activated, this, &FileBrowser::OnItemActivated);
    connect(detailsList, &QAbstractItemView::activated, this, &FileBrowser::OnItemActivated);
    connect(detailsList->header(), &QHeaderView::sectionClicked, this, &FileBrowser::OnColumnClick);
    connect(filterBox, &QLineEdit::textChanged, this,
            [this](const QString& text) { model->SetFilter(text.toStdString()); });
}

void FileBrowser::FillRoots()
{
    firstFixedDrive = nullptr;
    QTreeWidgetItem* fileSystemRoot = nullptr;
    for (const TreeRoot& root : TreeRoots()) {
        auto* item = new QTreeWidgetItem(tree, QStringList(QString::fromStdString(TreeRootText(root))));
        item->setData(0, ROOT_PATH_ROLE, QString::fromStdString(root.path));
        item->setIcon(0, images.TreeIcon(root.image));
        // Children are unknown until a branch is opened, so the arrow is shown on trust; expanding
        // the item then fills it through OnItemExpanded.
        item->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
        if (root.isHome)
            firstFixedDrive = item;
        if (fileSystemRoot == nullptr)
            fileSystemRoot = item;
    }
    // Without a home root the first root in the list takes its place.
    if (firstFixedDrive == nullptr)
        firstFixedDrive = fileSystemRoot;
    searchRoot = new QTreeWidgetItem(tree, QStringList(QString::fromLatin1(SEARCH_RESULTS_TEXT)));
    searchRoot->setIcon(0, images.TreeIcon(TREE_IMAGE_SEARCH_RESULTS));
}

bool FileBrowser::IsSearchItem(const QTreeWidgetItem* item) const
{
    // Two levels are enough, as found files get no children of their own.
    return item != nullptr && searchRoot != nullptr && (item == searchRoot || item->parent() == searchRoot);
}

bool FileBrowser::IsPlainFolder(const QTreeWidgetItem* item) const
{
    // A pack file's branch is told from a folder's by its stored image, which UpdateBranches sets
    // for pack files alone.
    return item != nullptr && item->parent() != nullptr && !IsSearchItem(item) &&
           !item->data(0, PACK_IMAGE_ROLE).isValid();
}

void FileBrowser::ShowSearchResults(const std::vector<FoundFile>& found)
{
    if (searchRoot == nullptr)
        return;
    // The old results are detached before they are deleted, so the tree no longer refers to them.
    qDeleteAll(searchRoot->takeChildren());
    for (const FoundFile& file : found) {
        QString path = QString::fromStdString(JoinPath(file.folder, file.name));
        auto* item = new QTreeWidgetItem(searchRoot, QStringList(path));
        // Folder and name are kept apart, although the text shows them joined, because
        // OnSelectionChanged opens the folder first and then looks for the name in the list.
        item->setData(0, FOUND_FOLDER_ROLE, QString::fromStdString(file.folder));
        item->setData(0, FOUND_NAME_ROLE, QString::fromStdString(file.name));
        const FileType* type = fileTypes.Find(file.name);
        int registration = type != nullptr ? type->FileRegistration() : -1;
        item->setIcon(0, images.ListIcon(registration >= 0
                                             ? images.ListImageOfFileIcon(type->registrations[registration].icon)
                                             : LIST_IMAGE_UNKNOWN));
    }
    // Expanding emits itemExpanded, but ShowFolder returns at once for search items, so the
    // results are not replaced by a listing.
    searchRoot->setExpanded(!found.empty());
}

std::string FileBrowser::PathOfItem(const QTreeWidgetItem* item) const
{
    std::vector<std::string> names;
    std::string path;
    // The walk goes upwards, so the names come in reverse: for "lib" below "usr" they are "lib",
    // "usr", and the loop after it joins them from the back onto the root's stored path. A null
    // item gives an empty path.
    for (; item != nullptr; item = item->parent()) {
        if (item->parent() == nullptr)
            path = item->data(0, ROOT_PATH_ROLE).toString().toStdString();
        else
            names.push_back(item->text(0).toStdString());
    }
    for (auto name = names.rbegin(); name != names.rend(); ++name)
        path = JoinPath(path, *name);
    return path;
}

// A real file of an extension of several pack-file formats is shown as the one that opens it;
// a member of a pack file, which would be copied out to be asked, as the first.
int FileBrowser::FolderRegistrationShown(const FileType& type, const std::string& path) const
{
    // Probing is kept for real files whose extension has several formats, so a listing does not
    // probe the others.
    if (!type.HasSeveralFolderRegistrations() || !platform::IsFile(path))
        return type.FolderRegistration();
    return type.FolderRegistrationOf(fileSystem.ProbeDriver(path));
}

// fillTree adds missing branches below the item, fillList replaces the rows and makes the folder
// the current one, and dropVanished also removes branches that are no longer listed. Search items
// and null are ignored, so callers may pass the tree's current item unchecked.
void FileBrowser::ShowFolder(QTreeWidgetItem* item, bool fillTree, bool fillList, bool dropVanished)
{
    if (item == nullptr || IsSearchItem(item))
        return;
    WaitCursor wait;
    std::string path = PathOfItem(item);
    if (fillList) {
        // The filter narrows one folder: another folder is shown whole.
        if (!platform::EqualsIgnoreCase(path, currentFolder)) {
            // Set before the rows are replaced, because PathOfFile and TimeOfItem resolve row
            // names against it.
            currentFolder = path;
            filterBox->clear();
        }
        // The size is taken before the push: the first folder visited has nothing to go back to,
        // so Back is enabled from the second on.
        uint32_t visited = history.Size();
        // Back and Forward move historyPosition before they select, so the folder they reach
        // equals this entry and is not pushed again. A refresh of the same folder adds nothing
        // either.
        if (!platform::EqualsIgnoreCase(path, history.Get(historyPosition))) {
            history.Push(path);
            if (visited != 0)
                buttons.back->setEnabled(true);
        }
        buttons.up->setEnabled(!ParentFolder(path).empty());
    }

    bool hasFolder = false;
    std::vector<Branch> branches;
    std::vector<FileListItem> listed;
    CloakList cloakList;
    std::vector<ListedItem> listing = TakeListing(fileSystem, path);
    std::unordered_set<std::string, NameHash, NameEqual> chunks = ValveVpkChunks(listing);
    for (const ListedItem& entry : listing) {
        // A folder's name is no extension, whatever it reads like; a chunk's is no pack file's.
        bool chunk = chunks.contains(entry.name);
        const FileType* type = entry.isFolder || chunk ? nullptr : fileTypes.Find(entry.name);
        int folderRegistration = type != nullptr ? FolderRegistrationShown(*type, JoinPath(path, entry.name)) : -1;
        // Pack files are handled like folders from here on: they get a branch in the tree and a
        // folder row in the list.
        if (entry.isFolder || folderRegistration >= 0) {
            hasFolder = true;
            int image = folderRegistration >= 0
                            ? images.TreeImageOfPackIcon(type->registrations[folderRegistration].icon)
                            : TREE_IMAGE_FOLDER;
            if (fillList) {
                // A pack file is the one kind of row with both isFolder and hasSize set.
                // Commands::SelectedItems relies on that pair to copy it as a file.
                listed.push_back({.name = entry.name,
                                  .type = folderRegistration >= 0 ? type->registrations[folderRegistration].description
                                                                  : FOLDER_TYPE_TEXT,
                                  .size = entry.size,
                                  .isFolder = true,
                                  .hasSize = !entry.isFolder,
                                  .image = image,
                                  .member = entry.member});
            }
            // The image -1 marks a plain folder, and UpdateBranches gives such a branch no
            // PACK_IMAGE_ROLE.
            if (fillTree)
                branches.push_back({entry.name, folderRegistration >= 0 ? image : -1});
            continue;
        }
        if (!fillList)
            continue;
        // Say "crate.mdl" names the companion ".vvd". Listed after it, "crate.vvd" is found in the
        // cloak list, taken out and hidden here. A hidden file is skipped before its own
        // companions are added, so hiding does not spread from it.
        if (cloakOn && (chunk || (!cloakList.Empty() && cloakList.Take(entry.name))))
            continue;
        if (type != nullptr) {
            for (const std::string& companion : type->companions)
                cloakList.Add(CompanionStem(entry.name) + companion);
        }
        // A known extension may still have no file registration; the row then keeps the unknown
        // type and the default image.
        int fileRegistration = type != nullptr ? type->FileRegistration() : -1;
        FileListItem file{.name = entry.name,
                          .type = chunk ? VALVE_VPK_CHUNK_DESCRIPTION : UNKNOWN_TYPE_TEXT,
                          .size = entry.size,
                          .member = entry.member};
        if (fileRegistration >= 0) {
            const Registration& registration = type->registrations[fileRegistration];
            file.type = registration.description;
            file.image = images.ListImageOfFileIcon(registration.icon);
        }
        listed.push_back(std::move(file));
    }

    if (fillList) {
        // Companions listed before the file that hides them are still named in the cloak list.
        if (cloakOn && !cloakList.Empty()) {
            // If "crate.vvd" came before "crate.mdl", it is already in the rows and its name is
            // still waiting, so it is removed now. Folders are spared even when their name
            // matches.
            std::erase_if(listed,
                          [&cloakList](const FileListItem& file) { return !file.isFolder && cloakList.Holds(file.name); });
        }
        // Summed before the rows are moved into the model, which leaves the vector unusable. Pack
        // files count with their size, folders with nothing, and the filter has no influence.
        uint64_t bytes = 0;
        for (const FileListItem& shown : listed)
            bytes += shown.hasSize ? shown.size : 0;
        model->SetItems(std::move(listed), ThumbnailsOfMode(path), ListSortKey());
        // The type column is as wide as its texts, so a new listing can change the widths.
        if (listViewMode == LIST_MODE_DETAILS)
            ApplyColumnWidths();
        Q_EMIT FolderListed(bytes);
    }
    if (fillTree)
        UpdateBranches(item, branches, dropVanished);
    // The arrow goes once a listing shows that there is nothing to open. This happens on mere
    // selection too, since hasFolder is set even when the tree is not filled.
    if (!hasFolder && item->childCount() == 0)
        item->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicatorWhenChildless);
    if (item->data(0, PACK_IMAGE_ROLE).isValid()) {
        PackFileState state = StateOfPackFile(fileSystem, fileTypes, path);
        QString message = QString::fromStdString(state.Message(item->text(0).toStdString()));
        // An empty message restores the normal look, so a pack file that opens again after a
        // failure loses its mark.
        MarkPackFile(item, state.failure.empty() ? QString() : message);
        if (!state.failure.empty()) {
            Q_EMIT PackFileFailed(message, fillList);
        } else if (!state.damage.empty()) {
            // The tooltip is set after MarkPackFile, which has just cleared it. A damaged pack
            // file that opens keeps its own icon and colour.
            item->setToolTip(0, message);
            Q_EMIT PackFileDamaged(message);
        }
    }
}

void FileBrowser::UpdateBranches(QTreeWidgetItem* item, const std::vector<Branch>& branches, bool dropVanished)
{
    if (dropVanished) {
        QSet<QString> listed;
        for (const Branch& branch : branches)
            listed.insert(QString::fromStdString(branch.name).toLower());
        // Going backwards keeps the indices still to be visited valid while children are removed.
        // Deleting a branch takes everything below it along.
        for (int i = item->childCount(); i-- > 0;) {
            if (!listed.contains(item->child(i)->text(0).toLower()))
                delete item->takeChild(i);
        }
    }
    for (const Branch& branch : branches) {
        // Children stay in order of their names, so the place of a new one is found by halving.
        int low = 0;
        int high = item->childCount();
        // Children before low sort before the name, and those from high on do not. With "a", "c",
        // "e" and the new name "d", the middle "c" moves low to 2, then "e" moves high to 2, and
        // "d" goes in at index 2.
        while (low < high) {
            int middle = (low + high) / 2;
            if (platform::LessIgnoreCase(item->child(middle)->text(0).toStdString(), branch.name))
                low = middle + 1;
            else
                high = middle;
        }
        // An existing branch is left alone and keeps its children and its open state. Names that
        // differ just in case share one branch.
        if (low < item->childCount() && platform::EqualsIgnoreCase(item->child(low)->text(0).toStdString(), branch.name))
            continue;
        // Created without a parent, since a parent given here would append the item at the end and
        // break the order that the search above depends on.
        auto* child = new QTreeWidgetItem(QStringList(QString::fromStdString(branch.name)));
        child->setIcon(0, images.TreeIcon(branch.image >= 0 ? branch.image : TREE_IMAGE_FOLDER));
        if (branch.image >= 0)
            child->setData(0, PACK_IMAGE_ROLE, branch.image);
        child->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
        item->insertChild(low, child);
    }
}

void FileBrowser::MarkPackFile(QTreeWidgetItem* item, const QString& message)
{
    if (message.isEmpty()) {
        item->setIcon(0, images.TreeIcon(item->data(0, PACK_IMAGE_ROLE).toInt()));
        // An invalid QVariant removes the stored colour, so the text follows the palette again.
        item->setData(0, Qt::ForegroundRole, QVariant());
        item->setToolTip(0, QString());
        return;
    }
    // The branch's own image stays in PACK_IMAGE_ROLE while the unknown-file icon is shown, so it
    // can be restored later.
    item->setIcon(0, images.ListIcon(LIST_IMAGE_UNKNOWN));
    item->setForeground(0, tree->palette().brush(QPalette::Disabled, QPalette::Text));
    item->setToolTip(0, message);
    item->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicatorWhenChildless);
}

std::optional<ThumbnailCache> FileBrowser::ThumbnailsOfMode(const std::string& folder) const
{
    // No value means no thumbnails for this mode; leaving the thumbnail mode thus takes the
    // pictures off the rows.
    if (listViewMode != LIST_MODE_THUMBNAILS || folder.empty())
        return std::nullopt;
    return LoadThumbnailCache(folder);
}

void FileBrowser::ReloadThumbnails()
{
    model->SetThumbnails(ThumbnailsOfMode(currentFolder));
}

void FileBrowser::RefreshBranch()
{
    QTreeWidgetItem* item = tree->currentItem();
    if (item == nullptr)
        return;
    ShowFolder(item, true, true, true);
    // The branches below are relisted for the tree alone. Closed ones are passed over, since
    // opening them later lists them anyway.
    for (int i = 0; i < item->childCount(); ++i)
        RefreshOpenBranches(item->child(i));
}

void FileBrowser::RefreshOpenBranches(QTreeWidgetItem* item)
{
    if (!item->isExpanded())
        return;
    // The list is not filled here, otherwise it would end up showing the last open branch instead
    // of the current folder.
    ShowFolder(item, true, false, true);
    for (int i = 0; i < item->childCount(); ++i)
        RefreshOpenBranches(item->child(i));
}

void FileBrowser::Expand(QTreeWidgetItem* item)
{
    // Expanding an item that is already open emits no signal, so it is listed directly; in the
    // other case OnItemExpanded does the listing.
    if (item->isExpanded())
        ShowFolder(item, true, false);
    else
        item->setExpanded(true);
}

bool FileBrowser::SelectPath(const std::string& path)
{
    QTreeWidgetItem* item = nullptr;
    size_t rootLength = 0;
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem* root = tree->topLevelItem(i);
        std::string rootPath = root->data(0, ROOT_PATH_ROLE).toString().toStdString();
        // The longest matching root wins. With the roots "/" and "/home/user", the path
        // "/home/user/maps" starts at the second and leaves the one component "maps" to walk.
        if (!rootPath.empty() && RootHolds(rootPath, path) && (item == nullptr || rootPath.size() > rootLength)) {
            item = root;
            rootLength = rootPath.size();
        }
    }
    if (item == nullptr)
        return false;
    // Branches are made when their parent is listed, so an item must be expanded before its
    // children can be searched.
    Expand(item);
    for (const std::string& component : PathComponents(std::string_view(path).substr(rootLength))) {
        QTreeWidgetItem* match = nullptr;
        for (int i = 0; i < item->childCount() && match == nullptr; ++i) {
            if (platform::EqualsIgnoreCase(item->child(i)->text(0).toStdString(), component))
                match = item->child(i);
        }
        // The branches opened so far stay open, but the current item and the list are unchanged.
        if (match == nullptr)
            return false;
        item = match;
        Expand(item);
    }
    // Tells OnSelectionChanged that the program moves the selection, so it keeps the forward
    // history; Back would otherwise erase what Forward needs. Callers that start a new step drop
    // that history themselves. If the item is already current, no signal comes and the list is not
    // read again.
    selectingPath = true;
    tree->setCurrentItem(item);
    selectingPath = false;
    tree->scrollToItem(item);
    return true;
}

bool FileBrowser::SelectFile(const std::string& name)
{
    int row = model->RowOfName(name);
    // The row may be missing because the filter hides it. Clearing the box updates the model at
    // once through textChanged, so the second search sees the whole folder.
    if (row < 0 && !filterBox->text().isEmpty()) {
        filterBox->clear();
        row = model->RowOfName(name);
    }
    if (row < 0)
        return false;
    QModelIndex index = model->index(row, LIST_COLUMN_NAME);
    // The item is made both current and selected, as a preview requires. Both views are scrolled,
    // so the row is in sight whichever one is shown.
    iconList->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    iconList->scrollTo(index);
    detailsList->scrollTo(index);
    return true;
}

QDateTime FileBrowser::TimeOfItem(const FileListItem& item) const
{
    if (item.member) {
        std::optional<std::chrono::local_seconds> time = fileSystem.MemberTime(item.member);
        // An invalid QDateTime stands for "no time", here and for a path that does not exist on
        // the disk.
        return time ? LocalDateTime(*time) : QDateTime();
    }
    // A folder inside a pack file is no real file and has no time.
    QFileInfo real(QString::fromStdString(PathOfFile(item.name)));
    return real.exists() ? real.lastModified() : QDateTime();
}

std::string FileBrowser::PathOfFile(const std::string& name) const
{
    return JoinPath(currentFolder, name);
}

std::string FileBrowser::SelectedFileName() const
{
    QModelIndexList selected = iconList->selectionModel()->selectedIndexes();
    for (const QModelIndex& index : selected) {
        // The selection holds an index for each selected column, so other columns are passed over.
        // Folders are too, and with none but folders selected the result is empty.
        if (index.column() == LIST_COLUMN_NAME && !model->Item(index.row()).isFolder)
            return model->Item(index.row()).name;
    }
    return {};
}

std::vector<int> FileBrowser::SelectedRows() const
{
    std::vector<int> rows;
    for (const QModelIndex& index : iconList->selectionModel()->selectedIndexes()) {
        if (index.column() == LIST_COLUMN_NAME)
            rows.push_back(index.row());
    }
    // The selection comes in the order of its ranges, not of the rows, and callers expect list
    // order.
    std::sort(rows.begin(), rows.end());
    return rows;
}

void FileBrowser::OpenItem(int row)
{
    // A row outside the list is ignored, so a stale row number does no harm.
    if (row < 0 || row >= model->rowCount())
        return;
    if (model->Item(row).isFolder)
        OnItemActivated(model->index(row, LIST_COLUMN_NAME));
    else
        OnListItemChanged(row);
}

void FileBrowser::OnListItemChanged(int row)
{
    const FileListItem& item = model->Item(row);
    // Folders are left before the sound is stopped, so moving over a folder does not interrupt it.
    if (item.isFolder)
        return;
    // The sound playing stops when another file is selected.
    view.ForgetSound();
    switch (KindOfFile(item.name)) {
    case FILE_KIND_TEXT:
    case FILE_KIND_IMAGE:
    case FILE_KIND_MODEL:
    case FILE_KIND_MAP:
    case FILE_KIND_SOUND:
        OnItemChanged(row);
        break;
    default:
        ShowHexView(item.name);
        break;
    }
}

void FileBrowser::ShowHexView(const std::string& name)
{
    std::vector<uint8_t> head;
    StreamedFile streamed = fileSystem.StreamFile(PathOfFile(name), [&head](const uint8_t* bytes, size_t count) {
        // No more than the space left is taken: if 10 bytes are missing and a block of 64 arrives,
        // 10 are added. Returning false then ends the reading, so a huge file is not read through
        // for its first bytes.
        head.insert(head.end(), bytes, bytes + std::min(count, HEX_VIEW_BYTES - head.size()));
        return head.size() < HEX_VIEW_BYTES;
    });
    if (!streamed.found)
        return;
    std::string text = name + ": " + std::to_string(streamed.expected) + " bytes";
    // The dump may be shorter than the file, either at the limit or because reading ended early;
    // the text gives both sizes, and damage is added after them.
    if (streamed.expected > head.size())
        text += ", the first " + std::to_string(head.size()) + " shown";
    std::string damage = DamageOf(streamed);
    if (!damage.empty())
        text += " (" + damage + ")";
    info.SetPlainText(text + "\n\n" + HexText(head));
}

void FileBrowser::OnItemActivated(const QModelIndex& index)
{
    if (!index.isValid() || !model->Item(index.row()).isFolder)
        return;
    std::string folder = PathOfFile(model->Item(index.row()).name);
    // Opening a folder is a new step, so the folders ahead are dropped here; SelectPath keeps
    // OnSelectionChanged from doing it.
    if (historyPosition != 0)
        DropForwardHistory();
    SelectPath(folder);
}

void FileBrowser::OnItemExpanded(QTreeWidgetItem* item)
{
    // Expanding touches the tree alone: the list stays with the current folder.
    ShowFolder(item, true, false);
}

void FileBrowser::DropForwardHistory()
{
    buttons.forward->setEnabled(false);
    // Position 0 is the newest entry and higher positions are older. After going back twice the
    // position is 2, so the two newer entries are dropped and the folder shown becomes position 0.
    history.Drop(historyPosition);
    historyPosition = 0;
}

void FileBrowser::OnSelectionChanged(QTreeWidgetItem* current)
{
    if (IsSearchItem(current)) {
        // SelectPath makes the file's folder current, which re-enters this handler and fills the
        // list; the file can be looked up there only afterwards. Choosing the "Search Results"
        // item itself changes nothing.
        if (current != searchRoot && SelectPath(current->data(0, FOUND_FOLDER_ROLE).toString().toStdString()))
            SelectFile(current->data(0, FOUND_NAME_ROLE).toString().toStdString());
        return;
    }
    // A choice by the user in the tree starts a new step in the history.
    if (!selectingPath && historyPosition != 0)
        DropForwardHistory();
    ShowFolder(current, false, true);
}

void FileBrowser::Back()
{
    buttons.forward->setEnabled(true);
    // There must be an older entry, which the button's enabled state stands for; the position
    // itself is not checked. With three entries, reaching position 2 disables Back, as 2 + 1
    // equals the size.
    ++historyPosition;
    if (historyPosition + 1 >= history.Size())
        buttons.back->setEnabled(false);
    SelectPath(history.Get(historyPosition));
}

void FileBrowser::Forward()
{
    buttons.back->setEnabled(true);
    if (historyPosition > 0)
        --historyPosition;
    if (historyPosition == 0)
        buttons.forward->setEnabled(false);
    // The position has already moved, so ShowFolder recognises the folder and records no new
    // visit.
    SelectPath(history.Get(historyPosition));
}

void FileBrowser::Up()
{
    if (historyPosition != 0)
        DropForwardHistory();
    std::string parent = ParentFolder(currentFolder);
    // At the top there is no parent and the folder stays, though the forward history has been
    // dropped by then.
    if (!parent.empty())
        SelectPath(parent);
}

void FileBrowser::SetListViewMode(int mode)
{
    listViewMode = mode;
    if (mode == LIST_MODE_DETAILS) {
        listStack->setCurrentWidget(detailsList);
    } else {
        // List and thumbnail modes share iconList, so each property is set for both; one left out
        // would keep its value from the mode before.
        bool thumbnails = mode == LIST_MODE_THUMBNAILS;
        iconList->setViewMode(thumbnails ? QListView::IconMode : QListView::ListMode);
        iconList->setFlow(thumbnails ? QListView::LeftToRight : QListView::TopToBottom);
        iconList->setWrapping(true);
        iconList->setIconSize(thumbnails ? THUMBNAIL_ICON_SIZE : SMALL_ICON_SIZE);
        iconList->setWordWrap(thumbnails);
        iconList->setItemDelegate(thumbnails ? thumbnailDelegate : listDelegate);
        listStack->setCurrentWidget(iconList);
    }
    ApplyColumnWidths();
}

void FileBrowser::ApplyColumnWidths()
{
    if (listViewMode == LIST_MODE_LIST) {
        iconList->setGridSize(QSize(LIST_MODE_COLUMN_WIDTH, iconList->fontMetrics().height() + 4));
    } else if (listViewMode == LIST_MODE_THUMBNAILS) {
        iconList->setGridSize(THUMBNAIL_GRID_SIZE);
    } else {
        // The name takes the room the other columns leave; those are as wide as their texts.
        QFontMetrics metrics = detailsList->fontMetrics();
        int typeWidth = std::max(DETAILS_COLUMN_WIDTH, model->TypeTextWidth(metrics) + DETAILS_TEXT_MARGIN);
        // A sample with two-digit month, day, hour and minute gives the width, so no file's time
        // has to be read for it.
        QDateTime wideTime(QDate(2000, 12, 28), QTime(20, 58));
        int timeWidth =
            metrics.horizontalAdvance(wideTime.toString(QString::fromLatin1(LIST_TIME_FORMAT))) + DETAILS_TEXT_MARGIN;
        int others = DETAILS_COLUMN_WIDTH + typeWidth + timeWidth + DETAILS_FRAME_WIDTH;
        // With a type width of 100 and a time width of 130, the others take 100 + 100 + 130 + 28 =
        // 358. A pane of 800 leaves 442 for the name; one of 400 would leave 42, so the minimum of
        // 100 applies and the list scrolls sideways.
        detailsList->setColumnWidth(LIST_COLUMN_NAME, std::max(listParent->width() - others, LIST_NAME_WIDTH));
        detailsList->setColumnWidth(LIST_COLUMN_SIZE, DETAILS_COLUMN_WIDTH);
        detailsList->setColumnWidth(LIST_COLUMN_TYPE, typeWidth);
        detailsList->setColumnWidth(LIST_COLUMN_MODIFIED, timeWidth);
    }
}

void FileBrowser::OnViewsChoice(int mode)
{
    if (mode == listViewMode)
        return;
    SetListViewMode(mode);
    settings.WriteDword("ListViewMode", static_cast<uint32_t>(mode));
    // The listing stays: only its pictures and its order follow the mode.
    ReloadThumbnails();
    // The sort key depends on the mode, so the rows are sorted again after the mode has changed.
    SortList();
}

void FileBrowser::Refresh()
{
    ShowFolder(tree->currentItem(), false, true);
}

void FileBrowser::OnColumnClick(int column)
{
    if (column < 0 || column >= LIST_COLUMN_COUNT)
        return;
    // The two arrow pictures differ in their lowest bit, so the XOR turns one into the other on a
    // repeated click. A column without a picture starts ascending.
    int image = columnImages[column] >= 0 ? columnImages[column] ^ 1 : LIST_IMAGE_ASCENDING;
    // The key packs column and direction into one number: column 2 gives 4 or 5, depending on the
    // lowest bit of its picture.
    sortKey = (image & 1) + 2 * column;
    for (int other = 0; other < LIST_COLUMN_COUNT; ++other) {
        // The other columns lose their picture, so returning to one of them later starts ascending
        // again.
        columnImages[other] = other == column ? image : -1;
        model->SetHeaderImage(other, columnImages[other]);
    }
    SortList();
}

int FileBrowser::ListSortKey() const
{
    // Outside the details list there are no headers to click, so key 0 is used: column 0 with the
    // low bit clear. The chosen key is kept for the return to the details list.
    return listViewMode == LIST_MODE_DETAILS ? sortKey : 0;
}

void FileBrowser::SortList()
{
    model->Sort(ListSortKey());
}
