#pragma once

#include "app/image_lists.h"
#include "app/list_filter.h"
#include "image/thumbnail_cache_file.h"
#include "vfs/file_system.h"

#include <QAbstractTableModel>
#include <QDateTime>
#include <QIcon>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

enum : int {
    LIST_COLUMN_NAME = 0,
    LIST_COLUMN_SIZE = 1,
    LIST_COLUMN_TYPE = 2,
    LIST_COLUMN_MODIFIED = 3,
    LIST_COLUMN_COUNT = 4,
};

// How the "Modified" column writes a time.
constexpr const char* LIST_TIME_FORMAT = "yyyy-MM-dd HH:mm";

// One item of the list: a file, or a folder or pack file of the listed folder.
struct FileListItem {
    std::string name;
    std::string type;      // the "Type" column
    uint32_t size = 0;
    bool isFolder = false; // a folder or pack file: entered, not previewed
    bool hasSize = true;   // false for a real folder
    int image = LIST_IMAGE_UNKNOWN; // a file's list picture, a folder's tree pair
    int thumbnail = -1;    // its record in the folder's thumbnail cache, -1 for none
    MemberRef member;      // for a file inside a pack file: its entry, to ask its time by
};

// When an item last changed; an invalid time for one that has none.
using TimeOfItem = std::function<QDateTime(const FileListItem& item)>;

// The order of two items by a column: sizes by their bytes, names and types without regard
// to case, items equal there by their names. Negative, 0 or positive.
int CompareListItems(int column, const FileListItem& a, const FileListItem& b);

// The list's items over one listing: the folders and pack files first, then the files, in
// the order of a sort key (column × 2, plus 1 for descending), narrowed by a filter. Texts,
// pictures and times are made when a view asks for them; every item's tooltip gives its
// name, size and type.
class FileListModel : public QAbstractTableModel {
    Q_OBJECT

public:
    FileListModel(const ImageLists& images, TimeOfItem timeOf, QObject* parent);

    // A new listing in listing order, with the folder's thumbnails (none for the type
    // pictures), shown sorted by a key through the filter.
    void SetItems(std::vector<FileListItem> listed, std::optional<ThumbnailCache> cache, int key);
    // The thumbnails of the listed folder, read anew.
    void SetThumbnails(std::optional<ThumbnailCache> cache);
    // Narrows the items to those the text passes; the selected items still shown stay selected.
    void SetFilter(std::string_view text);
    bool Filtering() const { return !filter.PassesAll(); }
    // Every item of the listing, those the filter hides too.
    size_t ItemCount() const { return items.size(); }
    // The width of the widest text of the Type column.
    int TypeTextWidth(const QFontMetrics& metrics) const;
    // Sorts the items again; the selected items stay selected.
    void Sort(int key);
    // The sort picture of a column's header, -1 for none.
    void SetHeaderImage(int column, int image);

    const FileListItem& Item(int row) const { return items[rows[static_cast<size_t>(row)]]; }
    // The row of a name shown, compared without regard to case; -1 when it is not shown.
    int RowOfName(std::string_view name) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    void MatchThumbnails(std::optional<ThumbnailCache> cache);
    // Changes the shown rows as change does, keeping each selected and current item on its row.
    void Relayout(const std::function<void()>& change);
    void SortItems();
    void FilterRows();
    const QIcon& IconOf(const FileListItem& item) const;
    const QDateTime& TimeOf(uint32_t item) const;
    QString ToolTipOf(const FileListItem& item) const;

    const ImageLists& images;
    std::vector<FileListItem> items; // in listing order
    std::vector<uint32_t> order;     // every item, sorted
    std::vector<uint32_t> rows;      // the sorted items that pass the filter
    ListFilter filter;
    int sortKey = 0;
    std::vector<ThumbnailRecord> thumbnails;
    std::array<int, LIST_COLUMN_COUNT> headerImages = {LIST_IMAGE_ASCENDING, -1, -1, -1};
    TimeOfItem timeOf;
    // The items' times as they are first asked for, by item.
    mutable std::vector<std::optional<QDateTime>> times;
    // Pictures as they are first asked for: by thumbnail record, file picture and tree pair.
    mutable std::vector<QIcon> thumbnailIcons;
    mutable std::vector<QIcon> fileIcons;
    mutable std::vector<QIcon> folderIcons;
};
