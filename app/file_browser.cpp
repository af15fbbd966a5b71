#include "app/file_browser.h"

#include "app/image_lists.h"
#include "app/info_pane.h"
#include "app/pack_failure.h"
#include "app/registry_settings.h"
#include "app/size_text.h"
#include "app/tree_roots.h"
#include "app/wait_cursor.h"
#include "config/file_type_table.h"
#include "platform/real_path.h"
#include "vfs/file_system.h"
#include "vfs/folder_listing.h"

#include <QAction>
#include <QHeaderView>
#include <QListView>
#include <QSet>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QTreeView>
#include <QTreeWidget>

#include <algorithm>

namespace {

constexpr int ROOT_PATH_ROLE = Qt::UserRole + 1;
// A pack file's branch keeps its tree image, to get it back when it opens after failing.
constexpr int PACK_IMAGE_ROLE = Qt::UserRole + 2;
constexpr const char* LIST_COLUMN_TITLES[LIST_COLUMN_COUNT] = {"Name", "Size", "Type"};
const QColor LIST_BACKGROUND(206, 206, 206);
constexpr int LIST_NAME_WIDTH = 100;
constexpr int LIST_MODE_COLUMN_WIDTH = 200;
constexpr int DETAILS_OTHER_COLUMNS_WIDTH = 228;
constexpr int DETAILS_COLUMN_WIDTH = 100;
constexpr QSize THUMBNAIL_ICON_SIZE(64, 64);
constexpr QSize THUMBNAIL_GRID_SIZE(112, 100);
constexpr QSize SMALL_ICON_SIZE(16, 15);

// An item of the list; sorting compares the texts of its column as the list does.
class ListItem : public QStandardItem {
public:
    using QStandardItem::QStandardItem;

    bool operator<(const QStandardItem& other) const override
    {
        return CompareItems(column(), text().toStdString(), other.text().toStdString()) < 0;
    }
};

struct ListRow {
    std::string name;
    std::string size;
    std::string type;
    int image;
    uint64_t bytes;
};

std::string JoinPath(const std::string& folder, const std::string& name)
{
    if (!folder.empty() && platform::IsSeparator(folder.back()))
        return folder + name;
    return folder + platform::HOST_SEPARATOR + name;
}

// The folder above a path: "/" above "/usr", empty above "/" and above a bare name.
std::string ParentFolder(const std::string& path)
{
    size_t separator = path.find_last_of("\\/");
    if (separator == std::string::npos || path.size() == 1)
        return {};
    return separator == 0 ? std::string(1, platform::HOST_SEPARATOR) : path.substr(0, separator);
}

// Whether a root folder holds a path: the path is the folder or lies below it.
bool RootHolds(const std::string& root, const std::string& path)
{
    if (root.size() > path.size() || !platform::EqualsIgnoreCase(std::string_view(path).substr(0, root.size()), root))
        return false;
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
        if (end > position)
            components.emplace_back(path.substr(position, end - position));
        position = end + 1;
    }
    return components;
}

// The stem of a file name for its companions: everything before its first '.'.
std::string CompanionStem(const std::string& name)
{
    return name.substr(0, name.find('.'));
}

bool TakeCloakedName(std::vector<std::string>& cloakList, const std::string& name)
{
    for (size_t i = 0; i < cloakList.size(); ++i) {
        if (platform::EqualsIgnoreCase(cloakList[i], name)) {
            std::swap(cloakList[i], cloakList.back());
            cloakList.pop_back();
            return true;
        }
    }
    return false;
}

} // namespace

int CompareItems(int column, const std::string& a, const std::string& b)
{
    if (column == LIST_COLUMN_SIZE) {
        uint64_t left = SizeTextBytes(a);
        uint64_t right = SizeTextBytes(b);
        return left < right ? -1 : (left > right ? 1 : 0);
    }
    if (platform::LessIgnoreCase(a, b))
        return -1;
    return platform::LessIgnoreCase(b, a) ? 1 : 0;
}

FileBrowser::FileBrowser(FileSystem& fileSystem, const FileTypeTable& fileTypes, const ImageLists& images,
                         RegistrySettings& settings, InfoPane& info, ViewPage& view, Buttons buttons,
                         QWidget* treeParent, QWidget* listParent)
    : QObject(treeParent), fileSystem(fileSystem), fileTypes(fileTypes), images(images), settings(settings),
      info(info), view(view), buttons(buttons), listParent(listParent)
{
    tree = new QTreeWidget(treeParent);
    tree->setHeaderHidden(true);
    tree->setColumnCount(1);
    tree->setIconSize(SMALL_ICON_SIZE);
    tree->setContextMenuPolicy(Qt::CustomContextMenu);

    model = new QStandardItemModel(0, LIST_COLUMN_COUNT, this);
    for (int column = 0; column < LIST_COLUMN_COUNT; ++column) {
        auto* header = new QStandardItem(QString::fromLatin1(LIST_COLUMN_TITLES[column]));
        if (column == LIST_COLUMN_SIZE)
            header->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        model->setHorizontalHeaderItem(column, header);
    }

    listStack = new QStackedWidget(listParent);
    QPalette palette = listStack->palette();
    palette.setColor(QPalette::Base, LIST_BACKGROUND);
    iconList = new QListView(listStack);
    iconList->setModel(model);
    iconList->setPalette(palette);
    iconList->setSelectionMode(QAbstractItemView::SingleSelection);
    iconList->setMovement(QListView::Static);
    iconList->setResizeMode(QListView::Adjust);
    iconList->setTextElideMode(Qt::ElideMiddle);
    iconList->setContextMenuPolicy(Qt::CustomContextMenu);
    detailsList = new QTreeView(listStack);
    detailsList->setModel(model);
    detailsList->setSelectionModel(iconList->selectionModel());
    detailsList->setPalette(palette);
    detailsList->setRootIsDecorated(false);
    detailsList->setItemsExpandable(false);
    detailsList->setUniformRowHeights(true);
    detailsList->setSelectionMode(QAbstractItemView::SingleSelection);
    detailsList->setSelectionBehavior(QAbstractItemView::SelectRows);
    detailsList->setIconSize(SMALL_ICON_SIZE);
    detailsList->setContextMenuPolicy(Qt::CustomContextMenu);
    detailsList->header()->setSectionsMovable(true);
    detailsList->header()->setSectionsClickable(true);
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
            OnItemChanged(current.row());
    });
    connect(selection, &QItemSelectionModel::selectionChanged, this,
            [this, selection](const QItemSelection& selected) {
                QModelIndex current = selection->currentIndex();
                if (current.isValid() && selected.contains(current))
                    OnItemChanged(current.row());
            });
    connect(detailsList->header(), &QHeaderView::sectionClicked, this, &FileBrowser::OnColumnClick);
}

QWidget* FileBrowser::ListWidget() const
{
    return listStack;
}

void FileBrowser::FillRoots()
{
    model->horizontalHeaderItem(LIST_COLUMN_NAME)->setIcon(images.ListIcon(LIST_IMAGE_ASCENDING));
    firstFixedDrive = nullptr;
    QTreeWidgetItem* fileSystemRoot = nullptr;
    for (const TreeRoot& root : TreeRoots()) {
        auto* item = new QTreeWidgetItem(tree, QStringList(QString::fromStdString(TreeRootText(root))));
        item->setData(0, ROOT_PATH_ROLE, QString::fromStdString(root.path));
        item->setIcon(0, images.TreeIcon(root.image));
        item->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
        if (root.isHome)
            firstFixedDrive = item;
        if (fileSystemRoot == nullptr)
            fileSystemRoot = item;
    }
    if (firstFixedDrive == nullptr)
        firstFixedDrive = fileSystemRoot;
}

std::string FileBrowser::PathOfItem(const QTreeWidgetItem* item) const
{
    std::vector<std::string> names;
    std::string path;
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

void FileBrowser::ShowFolder(QTreeWidgetItem* item, bool fillTree, bool fillList, bool dropVanished)
{
    if (item == nullptr)
        return;
    WaitCursor wait;
    std::string path = PathOfItem(item);
    if (fillList) {
        if (!platform::EqualsIgnoreCase(path, currentFolder))
            currentFolder = path;
        uint32_t visited = history.Size();
        if (!platform::EqualsIgnoreCase(path, history.Get(historyPosition))) {
            history.Push(path);
            if (visited != 0)
                buttons.back->setEnabled(true);
        }
        buttons.up->setEnabled(!ParentFolder(path).empty());
        model->removeRows(0, model->rowCount());
    }

    bool hasFolder = false;
    std::vector<Branch> branches;
    std::vector<ListRow> rows;
    cloakList.clear();
    std::vector<ListedItem> listing = TakeListing(fileSystem, path);
    for (const ListedItem& listed : listing) {
        const FileType* type = fileTypes.Find(listed.name);
        int folderRegistration = type != nullptr ? type->FolderRegistration() : -1;
        if (listed.isFolder || folderRegistration >= 0) {
            hasFolder = true;
            if (fillTree) {
                int image = folderRegistration >= 0
                                ? images.TreeImageOfPackIcon(type->registrations[folderRegistration].icon)
                                : -1;
                branches.push_back({listed.name, image});
            }
            continue;
        }
        if (!fillList)
            continue;
        if (cloakOn && !cloakList.empty() && TakeCloakedName(cloakList, listed.name))
            continue;
        if (type != nullptr) {
            for (const std::string& companion : type->companions)
                cloakList.push_back(CompanionStem(listed.name) + companion);
        }
        int fileRegistration = type != nullptr ? type->FileRegistration() : -1;
        ListRow row{listed.name, SizeText(listed.size), "?", LIST_IMAGE_UNKNOWN, listed.size};
        if (fileRegistration >= 0) {
            const Registration& registration = type->registrations[fileRegistration];
            row.type = registration.description;
            row.image = images.ListImageOfFileIcon(registration.icon);
        }
        rows.push_back(std::move(row));
    }

    if (fillList) {
        // Companions listed before the file that hides them are still named in the cloak list.
        if (cloakOn) {
            std::erase_if(rows, [this](const ListRow& row) {
                return std::any_of(cloakList.begin(), cloakList.end(), [&row](const std::string& name) {
                    return platform::EqualsIgnoreCase(name, row.name);
                });
            });
        }
        listStack->setUpdatesEnabled(false);
        // Each file goes in at the top of the list, as it is listed.
        for (auto row = rows.rbegin(); row != rows.rend(); ++row) {
            auto* name = new ListItem(images.ListIcon(row->image), QString::fromStdString(row->name));
            auto* size = new ListItem(QString::fromStdString(row->size));
            size->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            auto* type = new ListItem(QString::fromStdString(row->type));
            for (QStandardItem* cell : {static_cast<QStandardItem*>(name), static_cast<QStandardItem*>(size),
                                        static_cast<QStandardItem*>(type)})
                cell->setEditable(false);
            model->appendRow({name, size, type});
        }
        SortList();
        listStack->setUpdatesEnabled(true);
        uint64_t bytes = 0;
        for (const ListRow& row : rows)
            bytes += row.bytes;
        Q_EMIT FolderListed(static_cast<uint32_t>(rows.size()), bytes);
    }
    if (fillTree)
        UpdateBranches(item, branches, dropVanished);
    if (!hasFolder && item->childCount() == 0)
        item->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicatorWhenChildless);
    if (item->data(0, PACK_IMAGE_ROLE).isValid()) {
        std::string failure = listing.empty() ? PackFileFailure(fileSystem, path) : std::string();
        std::string message;
        if (!failure.empty()) {
            std::string name = item->text(0).toStdString();
            const FileType* type = fileTypes.Find(name);
            message = PackFailureText(name, type->registrations[type->FolderRegistration()].description, failure);
        }
        MarkPackFile(item, message);
        if (!message.empty())
            Q_EMIT PackFileFailed(QString::fromStdString(message), fillList);
    }
}

void FileBrowser::UpdateBranches(QTreeWidgetItem* item, const std::vector<Branch>& branches, bool dropVanished)
{
    if (dropVanished) {
        QSet<QString> listed;
        for (const Branch& branch : branches)
            listed.insert(QString::fromStdString(branch.name).toLower());
        for (int i = item->childCount(); i-- > 0;) {
            if (!listed.contains(item->child(i)->text(0).toLower()))
                delete item->takeChild(i);
        }
    }
    for (const Branch& branch : branches) {
        // Children stay in order of their names, so the place of a new one is found by halving.
        int low = 0;
        int high = item->childCount();
        while (low < high) {
            int middle = (low + high) / 2;
            if (platform::LessIgnoreCase(item->child(middle)->text(0).toStdString(), branch.name))
                low = middle + 1;
            else
                high = middle;
        }
        if (low < item->childCount() && platform::EqualsIgnoreCase(item->child(low)->text(0).toStdString(), branch.name))
            continue;
        auto* child = new QTreeWidgetItem(QStringList(QString::fromStdString(branch.name)));
        child->setIcon(0, images.TreeIcon(branch.image >= 0 ? branch.image : TREE_IMAGE_FOLDER));
        if (branch.image >= 0)
            child->setData(0, PACK_IMAGE_ROLE, branch.image);
        child->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
        item->insertChild(low, child);
    }
}

void FileBrowser::MarkPackFile(QTreeWidgetItem* item, const std::string& message)
{
    if (message.empty()) {
        item->setIcon(0, images.TreeIcon(item->data(0, PACK_IMAGE_ROLE).toInt()));
        item->setData(0, Qt::ForegroundRole, QVariant());
        item->setToolTip(0, QString());
        return;
    }
    item->setIcon(0, images.ListIcon(LIST_IMAGE_UNKNOWN));
    item->setForeground(0, tree->palette().brush(QPalette::Disabled, QPalette::Text));
    item->setToolTip(0, QString::fromStdString(message));
    item->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicatorWhenChildless);
}

void FileBrowser::Expand(QTreeWidgetItem* item)
{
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
        if (!rootPath.empty() && RootHolds(rootPath, path) && (item == nullptr || rootPath.size() > rootLength)) {
            item = root;
            rootLength = rootPath.size();
        }
    }
    if (item == nullptr)
        return false;
    Expand(item);
    for (const std::string& component : PathComponents(std::string_view(path).substr(rootLength))) {
        QTreeWidgetItem* match = nullptr;
        for (int i = 0; i < item->childCount() && match == nullptr; ++i) {
            if (platform::EqualsIgnoreCase(item->child(i)->text(0).toStdString(), component))
                match = item->child(i);
        }
        if (match == nullptr)
            return false;
        item = match;
        Expand(item);
    }
    selectingPath = true;
    tree->setCurrentItem(item);
    selectingPath = false;
    tree->scrollToItem(item);
    return true;
}

bool FileBrowser::SelectFile(const std::string& name)
{
    for (int row = 0; row < model->rowCount(); ++row) {
        QModelIndex index = model->index(row, LIST_COLUMN_NAME);
        if (platform::EqualsIgnoreCase(index.data().toString().toStdString(), name)) {
            iconList->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect |
                                                                   QItemSelectionModel::Rows);
            iconList->scrollTo(index);
            detailsList->scrollTo(index);
            return true;
        }
    }
    return false;
}

std::string FileBrowser::PathOfFile(const std::string& name) const
{
    return JoinPath(currentFolder, name);
}

std::string FileBrowser::SelectedFileName() const
{
    QModelIndexList selected = iconList->selectionModel()->selectedIndexes();
    for (const QModelIndex& index : selected) {
        if (index.column() == LIST_COLUMN_NAME)
            return index.data().toString().toStdString();
    }
    return {};
}

void FileBrowser::OnItemExpanded(QTreeWidgetItem* item)
{
    ShowFolder(item, true, false);
}

void FileBrowser::DropForwardHistory()
{
    buttons.forward->setEnabled(false);
    history.Drop(historyPosition);
    historyPosition = 0;
}

void FileBrowser::OnSelectionChanged(QTreeWidgetItem* current)
{
    if (!selectingPath && historyPosition != 0)
        DropForwardHistory();
    ShowFolder(current, false, true);
}

void FileBrowser::Back()
{
    buttons.forward->setEnabled(true);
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
    SelectPath(history.Get(historyPosition));
}

void FileBrowser::Up()
{
    if (historyPosition != 0)
        DropForwardHistory();
    std::string parent = ParentFolder(currentFolder);
    if (!parent.empty())
        SelectPath(parent);
}

void FileBrowser::SetListViewMode(int mode)
{
    listViewMode = mode;
    if (mode == LIST_MODE_DETAILS) {
        listStack->setCurrentWidget(detailsList);
    } else {
        bool thumbnails = mode == LIST_MODE_THUMBNAILS;
        iconList->setViewMode(thumbnails ? QListView::IconMode : QListView::ListMode);
        iconList->setFlow(thumbnails ? QListView::LeftToRight : QListView::TopToBottom);
        iconList->setWrapping(true);
        iconList->setIconSize(thumbnails ? THUMBNAIL_ICON_SIZE : SMALL_ICON_SIZE);
        iconList->setWordWrap(thumbnails);
        iconList->setUniformItemSizes(!thumbnails);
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
        detailsList->setColumnWidth(LIST_COLUMN_NAME, std::max(listParent->width() - DETAILS_OTHER_COLUMNS_WIDTH, 0));
        detailsList->setColumnWidth(LIST_COLUMN_SIZE, DETAILS_COLUMN_WIDTH);
        detailsList->setColumnWidth(LIST_COLUMN_TYPE, DETAILS_COLUMN_WIDTH);
    }
}

void FileBrowser::OnViewsChoice(int mode)
{
    if (mode == listViewMode)
        return;
    SetListViewMode(mode);
    settings.WriteDword("ListViewMode", static_cast<uint32_t>(mode));
    ShowFolder(tree->currentItem(), false, true);
}

void FileBrowser::Refresh()
{
    ShowFolder(tree->currentItem(), false, true);
}

void FileBrowser::RefreshBranch()
{
    QTreeWidgetItem* item = tree->currentItem();
    if (item == nullptr)
        return;
    ShowFolder(item, true, true, true);
    for (int i = 0; i < item->childCount(); ++i)
        RefreshOpenBranches(item->child(i));
}

void FileBrowser::RefreshOpenBranches(QTreeWidgetItem* item)
{
    if (!item->isExpanded())
        return;
    ShowFolder(item, true, false, true);
    for (int i = 0; i < item->childCount(); ++i)
        RefreshOpenBranches(item->child(i));
}

void FileBrowser::OnColumnClick(int column)
{
    if (column < 0 || column >= LIST_COLUMN_COUNT)
        return;
    int image = columnImages[column] >= 0 ? columnImages[column] ^ 1 : LIST_IMAGE_ASCENDING;
    sortKey = (image & 1) + 2 * column;
    for (int other = 0; other < LIST_COLUMN_COUNT; ++other) {
        columnImages[other] = other == column ? image : -1;
        QStandardItem* header = model->horizontalHeaderItem(other);
        header->setIcon(other == column ? images.ListIcon(image) : QIcon());
        header->setTextAlignment((other == LIST_COLUMN_SIZE ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    }
    SortList();
}

void FileBrowser::SortList()
{
    int key = listViewMode == LIST_MODE_DETAILS ? sortKey : 0;
    model->sort(key / 2, (key & 1) != 0 ? Qt::DescendingOrder : Qt::AscendingOrder);
}
