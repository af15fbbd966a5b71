#pragma once

#include "app/file_list_model.h"
#include "app/history_ring.h"
#include "foundation/load_error.h"
#include "app/program_context.h"

#include <QObject>

#include <array>
#include <optional>
#include <string>
#include <vector>

class FileSystem;
class FileTypeTable;
struct FileType;
class ImageLists;
class InfoPane;
class QAction;
class QLineEdit;
class QListView;
class QModelIndex;
class QStackedWidget;
class QTreeView;
class QTreeWidget;
class QTreeWidgetItem;
class QStyledItemDelegate;
class QWidget;
class RegistrySettings;
class ThumbnailNameDelegate;
class ViewPage;
struct FoundFile;

enum : int {
    LIST_MODE_THUMBNAILS = 0,
    LIST_MODE_LIST = 1,
    LIST_MODE_DETAILS = 2,
};

// The folder tree and the file list: roots, folders and pack files as branches listed
// when expanded, the "Search Results" root with the files of the last search, the folders,
// pack files and files of the selected folder in three modes under a filter box, several of
// them selected at once, sorting, the companion cloak, and Back, Forward and Up through the
// visited folders.
class FileBrowser : public QObject {
    Q_OBJECT

public:
    struct Buttons {
        QAction* back;
        QAction* forward;
        QAction* up;
    };

    FileBrowser(ProgramContext& program, const FileTypeTable& fileTypes, const ImageLists& images,
                RegistrySettings& settings, InfoPane& info, ViewPage& view, Buttons buttons, QWidget* treeParent,
                QWidget* listParent);

    void FillRoots();
    // Lists an item's folder: folders and pack files become its children, in order of their
    // names, when fillTree holds (and those no longer listed go when dropVanished holds too);
    // they and the files fill the list when fillList holds. A pack file that does not open
    // is marked so.
    void ShowFolder(QTreeWidgetItem* item, bool fillTree, bool fillList, bool dropVanished = false);
    std::string PathOfItem(const QTreeWidgetItem* item) const;
    // Expands the tree along a path and selects its last component.
    bool SelectPath(const std::string& path);
    // Selects an item of the list by its name, clearing the filter when it hides the item.
    bool SelectFile(const std::string& name);
    // Enters a folder or pack file of the list, or previews a file.
    void OpenItem(int row);
    // The files a search found, under the "Search Results" root in place of the last ones;
    // selecting one selects it in its folder.
    void ShowSearchResults(const std::vector<FoundFile>& found);
    void Back();
    void Forward();
    void Up();
    // A mode picked from the Views menu: applied, stored and listed again.
    void OnViewsChoice(int mode);
    void OnColumnClick(int column);
    void SetListViewMode(int mode);
    void ApplyColumnWidths();
    // Lists the selected folder again.
    void Refresh();
    // Reads the selected folder again, into the list and into its tree branch with every open
    // branch below it.
    void RefreshBranch();
    // Reads the current folder's thumbnail cache again, after it was built or deleted.
    void ReloadThumbnails();
    // Shows a model (kind VIEW_MODE_MODEL) or map (VIEW_MODE_MAP) in the view, fitted into its
    // box; the model shown before is released first.
    void PreviewModel(const std::string& path, int32_t kind);
    // The kind of preview a file's name stands for: a FILE_KIND_ value, -1 without one.
    int PreviewKind(const std::string& name) const;

    QTreeWidget* Tree() const { return tree; }
    FileListModel* ListModel() const { return model; }
    QListView* IconList() const { return iconList; }
    QTreeView* DetailsList() const { return detailsList; }
    QLineEdit* FilterBox() const { return filterBox; }
    // The filter box above the list in its modes.
    QWidget* ListWidget() const { return listPane; }
    // The item selected at start when the stored folder cannot be selected.
    QTreeWidgetItem* FirstFixedDrive() const { return firstFixedDrive; }
    QTreeWidgetItem* SearchRoot() const { return searchRoot; }
    // Whether a tree item is the "Search Results" root or a file under it: no folder.
    bool IsSearchItem(const QTreeWidgetItem* item) const;
    // Whether a tree item is a folder below a root, real or inside a pack file, and no pack file.
    bool IsPlainFolder(const QTreeWidgetItem* item) const;
    // The path of a file of the list.
    std::string PathOfFile(const std::string& name) const;
    // The selected list file's name; empty when none or a folder is selected.
    std::string SelectedFileName() const;
    // The rows of the list's selected items, top to bottom.
    std::vector<int> SelectedRows() const;

    std::string currentFolder;
    HistoryRing history;
    uint32_t historyPosition = 0;
    int listViewMode = LIST_MODE_THUMBNAILS;
    int sortKey = 0;
    bool cloakOn = true;

Q_SIGNALS:
    // The list was filled: the bytes of its items with a size.
    void FolderListed(uint64_t bytes);
    // A pack file's branch did not open, said as "NAME could not be opened as TYPE: REASON.";
    // listed tells whether it was being listed in the list.
    void PackFileFailed(const QString& message, bool listed);
    // A pack file opened, but its directory could be read only up to a fault: "NAME was read
    // only in part: WARNING."
    void PackFileDamaged(const QString& message);

private:
    struct Branch {
        std::string name;
        int image; // a pack file's tree image; -1 for a folder
    };

    // Adds the listed folders and pack files that the item lacks, each in its place by name.
    void UpdateBranches(QTreeWidgetItem* item, const std::vector<Branch>& branches, bool dropVanished);
    // Marks a pack file's branch as one that did not open, with the message as its tooltip, or,
    // without a message, as a pack file again.
    void MarkPackFile(QTreeWidgetItem* item, const QString& message);
    void RefreshOpenBranches(QTreeWidgetItem* item);
    void OnItemExpanded(QTreeWidgetItem* item);
    void OnSelectionChanged(QTreeWidgetItem* current);
    // The list item in that row became selected and current: a file is previewed, by its
    // kind or else in hex; a folder is not.
    void OnListItemChanged(int row);
    void OnItemChanged(int row);
    // The first bytes of a file in hex in the Info page.
    void ShowHexView(const std::string& name);
    // Enter or a double click: a folder or pack file of the list is entered.
    void OnItemActivated(const QModelIndex& index);
    // When a list item last changed: a real file's time, or what its pack file stores.
    QDateTime TimeOfItem(const FileListItem& item) const;
    // The folder registration a pack file of the type at the path is shown with.
    int FolderRegistrationShown(const FileType& type, const std::string& path) const;
    void PreviewTexture(const std::string& path, const std::string& name);
    // A sound in the View page's sound panel, or why it cannot be shown.
    void PreviewSound(const std::string& path, const std::string& name);
    // The preview kind of a list file: its name's, or a sound for a Doom sound lump without
    // an extension.
    int KindOfFile(const std::string& name);
    // A preview that failed: the view's status line and the Info page say why, in the loader's
    // words when it gave them.
    void ShowFailure(const std::string& name, const char* state, const LoadError& error);
    void Expand(QTreeWidgetItem* item);
    // The sort key of the list's mode: the chosen one in details mode, by name otherwise.
    int ListSortKey() const;
    void SortList();
    // The thumbnails of a folder in thumbnails mode, none otherwise.
    std::optional<ThumbnailCache> ThumbnailsOfMode(const std::string& folder) const;
    void DropForwardHistory();

    FileSystem& fileSystem;
    MapRoots& mapRoots;
    const FileTypeTable& fileTypes;
    const ImageLists& images;
    RegistrySettings& settings;
    InfoPane& info;
    ViewPage& view;
    Buttons buttons;
    QWidget* listParent;
    QTreeWidget* tree;
    FileListModel* model;
    QWidget* listPane;
    QLineEdit* filterBox;
    QStackedWidget* listStack;
    QListView* iconList;
    QTreeView* detailsList;
    QStyledItemDelegate* listDelegate;
    ThumbnailNameDelegate* thumbnailDelegate;
    QTreeWidgetItem* firstFixedDrive = nullptr;
    QTreeWidgetItem* searchRoot = nullptr;
    // The sort image each column shows, -1 for none.
    std::array<int, LIST_COLUMN_COUNT> columnImages = {LIST_IMAGE_ASCENDING, -1, -1, -1};
    bool selectingPath = false;
};
