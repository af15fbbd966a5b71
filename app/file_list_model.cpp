/*
 * Presents a folder listing to Qt's item views as a table that can be sorted and filtered, with
 * icons. The items stay in the order they were given; order holds their indices after sorting, and
 * rows holds the part of order that passes the filter, so a view's row leads through rows to an
 * item. A new listing resets the model, while a new sort key or filter goes through Relayout,
 * which keeps selections on the same items. Times and icons are fetched when first needed and then
 * kept.
 */
#include "app/file_list_model.h"

#include "app/name_keys.h"
#include "app/size_text.h"

#include <QFontMetrics>
#include <QImage>
#include <QPixmap>

#include <algorithm>
#include <cstring>
#include <unordered_map>

namespace {

constexpr const char* LIST_COLUMN_TITLES[LIST_COLUMN_COUNT] = {"Name", "Size", "Type", "Modified"};

// Three-way, in the order of the listings' own comparison without regard to case.
int CompareIgnoringCase(std::string_view a, std::string_view b)
{
    size_t common = std::min(a.size(), b.size());
    for (size_t i = 0; i < common; ++i) {
        // Compared as unsigned, so bytes of 128 and above sort after ASCII even where char is
        // signed.
        auto left = static_cast<unsigned char>(UpperAscii(a[i]));
        auto right = static_cast<unsigned char>(UpperAscii(b[i]));
        if (left != right)
            return left < right ? -1 : 1;
    }
    // When one text begins the other, the shorter comes first: "ab" before "abc".
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

QIcon ThumbnailIcon(const ThumbnailRecord& record)
{
    std::array<uint32_t, THUMBNAIL_PIXELS> pixels = ThumbnailPixels(record);
    QImage picture(THUMBNAIL_SIDE, THUMBNAIL_SIDE, QImage::Format_RGB32);
    for (uint32_t y = 0; y < THUMBNAIL_SIDE; ++y)
        std::memcpy(picture.scanLine(static_cast<int>(y)), &pixels[y * THUMBNAIL_SIDE], THUMBNAIL_SIDE * 4);
    return QIcon(QPixmap::fromImage(picture));
}

} // namespace

int CompareListItems(int column, const FileListItem& a, const FileListItem& b)
{
    int order = 0;
    if (column == LIST_COLUMN_SIZE)
        order = a.size < b.size ? -1 : (a.size > b.size ? 1 : 0);
    else if (column == LIST_COLUMN_TYPE)
        order = CompareIgnoringCase(a.type, b.type);
    // Equal sizes or types fall back to the name. The modified column also ends up here, since
    // SortItems compares the times itself and calls this only on a tie.
    return order != 0 ? order : CompareIgnoringCase(a.name, b.name);
}

FileListModel::FileListModel(const ImageLists& images, TimeOfItem timeOf, QObject* parent)
    : QAbstractTableModel(parent), images(images), timeOf(std::move(timeOf))
{
}

void FileListModel::SetItems(std::vector<FileListItem> listed, std::optional<ThumbnailCache> cache, int key)
{
    beginResetModel();
    items = std::move(listed);
    // Times are kept by item index, so those of the last listing must go before SortItems asks for
    // any.
    times.assign(items.size(), std::nullopt);
    sortKey = key;
    // The order matters from here: matching writes into the new items, sorting needs the items and
    // the key, and filtering walks the sorted order. The filter text set earlier still applies.
    MatchThumbnails(std::move(cache));
    SortItems();
    FilterRows();
    endResetModel();
}

void FileListModel::SetThumbnails(std::optional<ThumbnailCache> cache)
{
    // Read before MatchThumbnails clears the old ones: icons must be redrawn when thumbnails
    // vanish as well as when they appear.
    bool hadThumbnails = !thumbnails.empty();
    MatchThumbnails(std::move(cache));
    if ((hadThumbnails || !thumbnails.empty()) && !rows.empty())
        Q_EMIT dataChanged(index(0, LIST_COLUMN_NAME), index(rowCount() - 1, LIST_COLUMN_NAME), {Qt::DecorationRole});
}

void FileListModel::MatchThumbnails(std::optional<ThumbnailCache> cache)
{
    thumbnails.clear();
    thumbnailIcons.clear();
    // A name given twice has the first of its records.
    std::unordered_map<std::string_view, int, NameHash, NameEqual> recordOfName;
    if (cache) {
        // Records and names are paired by position, so a surplus on either side is dropped: 5
        // records with 3 names give 3 thumbnails.
        size_t count = std::min(cache->records.size(), cache->names.size());
        for (size_t i = 0; i < count; ++i)
            recordOfName.emplace(cache->names[i], static_cast<int>(i));
        cache->records.resize(count);
        // Only the records are moved out. The map's keys are views into cache->names, which must
        // stay untouched until the items are matched below.
        thumbnails = std::move(cache->records);
        thumbnailIcons.resize(count);
    }
    for (FileListItem& item : items) {
        auto found = item.isFolder ? recordOfName.end() : recordOfName.find(item.name);
        item.thumbnail = found != recordOfName.end() ? found->second : -1;
    }
}

void FileListModel::SetFilter(std::string_view text)
{
    Relayout([this, text] {
        filter = ListFilter(text);
        FilterRows();
    });
}

void FileListModel::Sort(int key)
{
    Relayout([this, key] {
        sortKey = key;
        SortItems();
        FilterRows();
    });
}

// Runs a change of order or rows and moves the persistent indexes, which carry selection and
// current item, along with their items. The change must leave items itself alone, as item indices
// link the old rows to the new. With rows {2, 0, 1}, an index on row 0 means item 2; if the rows
// become {0, 1, 2}, it moves to row 2.
void FileListModel::Relayout(const std::function<void()>& change)
{
    Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Taken after the signal, since views and selection models may create persistent indexes in
    // answer to it.
    QModelIndexList before = persistentIndexList();
    std::vector<uint32_t> itemOfIndex;
    for (const QModelIndex& index : before)
        itemOfIndex.push_back(rows[static_cast<size_t>(index.row())]);
    change();
    QModelIndexList after;
    if (!before.isEmpty()) {
        std::vector<int> rowOfItem(items.size(), -1);
        for (size_t row = 0; row < rows.size(); ++row)
            rowOfItem[rows[row]] = static_cast<int>(row);
        // An item the change hides leaves the selection.
        for (qsizetype i = 0; i < before.size(); ++i) {
            int row = rowOfItem[itemOfIndex[static_cast<size_t>(i)]];
            after.push_back(row >= 0 ? index(row, before[i].column()) : QModelIndex());
        }
    }
    changePersistentIndexList(before, after);
    Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void FileListModel::SortItems()
{
    // Starts again from the listing's own order, so the result does not depend on earlier sorts.
    order.resize(items.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = static_cast<uint32_t>(i);
    // The key is twice the column, plus 1 for descending: key 3 is column 1, descending.
    int column = sortKey / 2;
    bool descending = (sortKey & 1) != 0;
    // Folders and pack files come first whichever way the list is sorted; items without a
    // time come before the others.
    std::stable_sort(order.begin(), order.end(), [this, column, descending](uint32_t left, uint32_t right) {
        const FileListItem& a = items[left];
        const FileListItem& b = items[right];
        if (a.isFolder != b.isFolder)
            return a.isFolder;
        int compared = 0;
        if (column == LIST_COLUMN_MODIFIED) {
            // Both references stay valid together, because TimeOf fills entries of times without
            // resizing it.
            const QDateTime& first = TimeOf(left);
            const QDateTime& second = TimeOf(right);
            if (first.isValid() != second.isValid())
                compared = first.isValid() ? 1 : -1;
            else if (first != second)
                compared = first < second ? -1 : 1;
        }
        if (compared == 0)
            compared = CompareListItems(column, a, b);
        // Descending turns the whole comparison round, so ties run backwards by name and items
        // without a time come last in their group. Equal items give false either way, as
        // stable_sort requires.
        return descending ? compared > 0 : compared < 0;
    });
}

void FileListModel::FilterRows()
{
    rows.clear();
    for (uint32_t item : order) {
        if (filter.Matches(items[item].name))
            rows.push_back(item);
    }
}

void FileListModel::SetHeaderImage(int column, int image)
{
    if (column < 0 || column >= LIST_COLUMN_COUNT || headerImages[column] == image)
        return;
    headerImages[column] = image;
    Q_EMIT headerDataChanged(Qt::Horizontal, column, column);
}

int FileListModel::TypeTextWidth(const QFontMetrics& metrics) const
{
    // Listings hold few types, each many times.
    std::vector<std::string_view> types;
    // Goes through the items, not the rows, so the width does not change with the filter.
    for (const FileListItem& item : items) {
        if (std::find(types.begin(), types.end(), item.type) == types.end())
            types.push_back(item.type);
    }
    int widest = 0;
    for (std::string_view type : types)
        widest = std::max(widest, metrics.horizontalAdvance(QString::fromUtf8(type)));
    return widest;
}

// Searches the visible rows only: -1 can also mean that the filter hides the item.
int FileListModel::RowOfName(std::string_view name) const
{
    for (size_t row = 0; row < rows.size(); ++row) {
        if (NameEqual()(items[rows[row]].name, name))
            return static_cast<int>(row);
    }
    return -1;
}

int FileListModel::rowCount(const QModelIndex& parent) const
{
    // A table has no rows below a cell, so a valid parent has none.
    return parent.isValid() ? 0 : static_cast<int>(rows.size());
}

int FileListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : LIST_COLUMN_COUNT;
}

QVariant FileListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || static_cast<size_t>(index.row()) >= rows.size())
        return {};
    const FileListItem& item = Item(index.row());
    switch (role) {
    case Qt::DisplayRole:
        if (index.column() == LIST_COLUMN_NAME)
            return QString::fromStdString(item.name);
        if (index.column() == LIST_COLUMN_SIZE)
            return item.hasSize ? QString::fromStdString(SizeText(item.size)) : QString();
        // An invalid time becomes an empty text.
        if (index.column() == LIST_COLUMN_MODIFIED)
            return TimeOf(rows[static_cast<size_t>(index.row())]).toString(QString::fromLatin1(LIST_TIME_FORMAT));
        return QString::fromStdString(item.type);
    case Qt::ToolTipRole:
        return ToolTipOf(item);
    case Qt::DecorationRole:
        return index.column() == LIST_COLUMN_NAME ? QVariant(IconOf(item)) : QVariant();
    case Qt::TextAlignmentRole:
        return index.column() == LIST_COLUMN_SIZE ? QVariant(Qt::AlignRight | Qt::AlignVCenter) : QVariant();
    default:
        return {};
    }
}

QVariant FileListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= LIST_COLUMN_COUNT)
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return QString::fromLatin1(LIST_COLUMN_TITLES[section]);
    case Qt::DecorationRole:
        return headerImages[section] >= 0 ? QVariant(images.ListIcon(headerImages[section])) : QVariant();
    case Qt::TextAlignmentRole:
        return QVariant((section == LIST_COLUMN_SIZE ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    default:
        return {};
    }
}

Qt::ItemFlags FileListModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
}

const QDateTime& FileListModel::TimeOf(uint32_t item) const
{
    // An empty entry means not asked yet, while an invalid time is a kept answer, so timeOf runs
    // at most once per item and listing, however often views repaint or sorting compares.
    std::optional<QDateTime>& time = times[item];
    if (!time)
        time = timeOf ? timeOf(items[item]) : QDateTime();
    return *time;
}

QString FileListModel::ToolTipOf(const FileListItem& item) const
{
    QString tip = QString::fromStdString(item.name);
    if (item.hasSize)
        tip += QStringLiteral("\n") + QString::fromStdString(ByteText(item.size));
    return tip + QStringLiteral("\n") + QString::fromStdString(item.type);
}

const QIcon& FileListModel::IconOf(const FileListItem& item) const
{
    if (item.thumbnail >= 0) {
        // The index is in range because MatchThumbnails sizes thumbnailIcons together with the
        // records it numbers.
        QIcon& icon = thumbnailIcons[static_cast<size_t>(item.thumbnail)];
        if (icon.isNull())
            icon = ThumbnailIcon(thumbnails[static_cast<size_t>(item.thumbnail)]);
        return icon;
    }
    // Folders and files take their icons from different lookups, so the same image number needs a
    // slot in each cache.
    std::vector<QIcon>& icons = item.isFolder ? folderIcons : fileIcons;
    size_t image = static_cast<size_t>(std::max(item.image, 0));
    if (image >= icons.size())
        icons.resize(image + 1);
    if (icons[image].isNull())
        icons[image] = item.isFolder ? images.FolderListIcon(item.image) : images.ListIcon(item.image);
    return icons[image];
}
