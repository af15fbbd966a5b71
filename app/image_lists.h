#pragma once

#include <QIcon>
#include <QPixmap>
#include <QString>

#include <cstdint>
#include <vector>

// Tree images come in pairs: the normal image and the one shown while selected.
enum : int {
    TREE_IMAGE_FIXED_DRIVE = 2,
    TREE_IMAGE_OPTICAL_DRIVE = 4,
    TREE_IMAGE_NETWORK_DRIVE = 6,
    TREE_IMAGE_SEARCH_RESULTS = 8,
    TREE_IMAGE_FOLDER = 10,
    TREE_IMAGE_PACK_FILE = 12, // + 2 x the icon of the pack file's folder registration
};

enum : int {
    LIST_IMAGE_ASCENDING = 0,
    LIST_IMAGE_DESCENDING = 1,
    LIST_IMAGE_UNKNOWN = 2,
    LIST_IMAGE_FILE = 3, // + the icon of the file's file registration
};

enum : int {
    TOOLBAR_IMAGE_VIEWS = 0,
    TOOLBAR_IMAGE_SEARCH = 1,
    TOOLBAR_IMAGE_LAYOUT_1 = 2,
    TOOLBAR_IMAGE_LAYOUT_2 = 3,
    TOOLBAR_IMAGE_BACK = 4,
    TOOLBAR_IMAGE_FORWARD = 5,
    TOOLBAR_IMAGE_UP = 6,
};

// The pictures of the browser and the toolbar: the built-in strips, each followed by the
// pictures of its optional file in the program's folder ("ImageListDirectory.bmp",
// "ImageListFile16x15.bmp", "ImageListFile64x64.bmp").
class ImageLists {
public:
    void Load(const QString& programFolder);

    // The pair starting at normal; the folder pair when there is no such pair.
    QIcon TreeIcon(int normal) const;
    // The small and large pictures of an index; the unknown file's when there are none.
    QIcon ListIcon(int index) const;
    // A folder's or pack file's picture in the list: the normal picture of its tree pair,
    // and that picture enlarged four times as the large one.
    QIcon FolderListIcon(int treeImage) const;
    // The normal picture, and the hot one under the mouse.
    QIcon ToolbarIcon(int index) const;
    // The tree pair of a pack file's folder icon; the folder pair when there is none.
    int TreeImageOfPackIcon(int32_t icon) const;
    // The list picture of a file registration's icon; the unknown file's when there is none.
    int ListImageOfFileIcon(int32_t icon) const;

    std::vector<QPixmap> tree;
    std::vector<QPixmap> listSmall;
    std::vector<QPixmap> listLarge;
    std::vector<QPixmap> toolbar;
    std::vector<QPixmap> toolbarHot;
};
