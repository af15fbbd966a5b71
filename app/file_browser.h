#pragma once

#include "app/history_ring.h"

#include <QObject>

#include <array>
#include <string>
#include <vector>

class FileSystem;
class FileTypeTable;
class ImageLists;
class InfoPane;
class QAction;
class QListView;
class QModelIndex;
class QStackedWidget;
class QStandardItemModel;
class QTreeView;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;
class RegistrySettings;
class ViewPage;

enum : int {
    LIST_MODE_THUMBNAILS = 0,
    LIST_MODE_LIST = 1,
    LIST_MODE_DETAILS = 2,
};

enum : int {
    LIST_COLUMN_NAME = 0,
    LIST_COLUMN_SIZE = 1,
    LIST_COLUMN_TYPE = 2,
    LIST_COLUMN_COUNT = 3,
};

// The order of two list texts of one column: sizes by the bytes they stand for, other
// columns by their text without regard to case. Negative, 0 or positive.
int CompareItems(int column, const std::string& a, const std::string& b);

// The folder tree and the file list: roots, folders and pack files as branches listed
// when expanded, the files of the selected folder in three modes, sorting, the companion
// cloak, and Back, Forward and Up through the visited folders.
class FileBrowser : public QObject {
    Q_OBJECT

public:
    struct Buttons {
        QAction* back;
        QAction* forward;
        QAction* up;
    };

    FileBrowser(FileSystem& fileSystem, const FileTypeTable& fileTypes, const ImageLists& images,
                RegistrySettings& settings, InfoPane& info, ViewPage& view, Buttons buttons, QWidget* treeParent,
                QWidget* listParent);

    void FillRoots();
    // Lists an item's folder: folders and pack files become its children, in order of their
    // names, when fillTree holds (and those no longer listed go when dropVanished holds too);
    // files fill the list when fillList holds. A pack file that does not open is marked so.
    void ShowFolder(QTreeWidgetItem* item, bool fillTree, bool fillList, bool dropVanished = false);
    std::string PathOfItem(const QTreeWidgetItem* item) const;
    // Expands the tree along a path and selects its last component.
    bool SelectPath(const std::string& path);
    // Selects a file of the list by its name.
    bool SelectFile(const std::string& name);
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
    // Shows a model (kind VIEW_MODE_MODEL) or map (VIEW_MODE_MAP) in the view, fitted into its
    // box; the model shown before is released first.
    void PreviewModel(const std::string& path, int32_t kind);
    // The kind of preview a file's name stands for: a FILE_KIND_ value, -1 without one.
    int PreviewKind(const std::string& name) const;

    QTreeWidget* Tree() const { return tree; }
    QStandardItemModel* ListModel() const { return model; }
    QListView* IconList() const { return iconList; }
    QTreeView* DetailsList() const { return detailsList; }
    QWidget* ListWidget() const;
    // The item selected at start when the stored folder cannot be selected.
    QTreeWidgetItem* FirstFixedDrive() const { return firstFixedDrive; }
    // The path of a file of the list.
    std::string PathOfFile(const std::string& name) const;
    // The selected list file's name, or empty.
    std::string SelectedFileName() const;

    std::string currentFolder;
    HistoryRing history;
    uint32_t historyPosition = 0;
    int listViewMode = LIST_MODE_THUMBNAILS;
    int sortKey = 0;
    bool cloakOn = true;

Q_SIGNALS:
    // The list was filled: how many items it shows and their bytes.
    void FolderListed(uint32_t items, uint64_t bytes);
    // A pack file's branch did not open, said as "NAME could not be opened as TYPE: REASON.";
    // listed tells whether it was being listed in the list.
    void PackFileFailed(const QString& message, bool listed);

private:
    struct Branch {
        std::string name;
        int image; // a pack file's tree image; -1 for a folder
    };

    // Adds the listed folders and pack files that the item lacks, each in its place by name.
    void UpdateBranches(QTreeWidgetItem* item, const std::vector<Branch>& branches, bool dropVanished);
    // Marks a pack file's branch as one that did not open, with the message as its tooltip, or,
    // without a message, as a pack file again.
    void MarkPackFile(QTreeWidgetItem* item, const std::string& message);
    void RefreshOpenBranches(QTreeWidgetItem* item);
    void OnItemExpanded(QTreeWidgetItem* item);
    void OnSelectionChanged(QTreeWidgetItem* current);
    // The list item in that row became selected and current: its file is previewed.
    void OnItemChanged(int row);
    void PreviewTexture(const std::string& path, const std::string& name);
    void Expand(QTreeWidgetItem* item);
    void SortList();
    void DropForwardHistory();

    FileSystem& fileSystem;
    const FileTypeTable& fileTypes;
    const ImageLists& images;
    RegistrySettings& settings;
    InfoPane& info;
    ViewPage& view;
    Buttons buttons;
    QWidget* listParent;
    QTreeWidget* tree;
    QStandardItemModel* model;
    QStackedWidget* listStack;
    QListView* iconList;
    QTreeView* detailsList;
    QTreeWidgetItem* firstFixedDrive = nullptr;
    std::vector<std::string> cloakList;
    // The sort image each column shows, -1 for none.
    std::array<int, LIST_COLUMN_COUNT> columnImages = {0, -1, -1};
    bool selectingPath = false;
};
