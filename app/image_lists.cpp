/*
 * Cuts picture strips into equal cells and hands out icons by cell index. Load() fills the
 * vectors, and every other method only reads them, so before it all icons are empty. The index
 * helpers turn a registration's icon number into a cell index, which the icon methods then look
 * up. Both sides check the range and fall back to the folder or unknown-file picture, so an icon
 * number without a picture does no harm.
 */
#include "app/image_lists.h"

#include <QImage>
#include <QPainter>

namespace {

struct StripFiles {
    const char* builtIn;
    const char* extra; // in the program's folder; nullptr for none
    int width;
    int height;
};

// The sizes are those of one cell, not of the whole strip.
constexpr StripFiles TREE_STRIP = {":/icons/tree.png", "ImageListDirectory.bmp", 16, 15};
constexpr StripFiles LIST_SMALL_STRIP = {":/icons/list_small.png", "ImageListFile16x15.bmp", 16, 15};
constexpr StripFiles LIST_LARGE_STRIP = {":/icons/list_large.png", "ImageListFile64x64.bmp", 64, 64};
constexpr StripFiles TOOLBAR_STRIP = {":/icons/toolbar.png", nullptr, 32, 24};
constexpr StripFiles TOOLBAR_HOT_STRIP = {":/icons/toolbar_hot.png", nullptr, 32, 24};
// The small tree pictures are drawn at four times their size where the list is large.
constexpr int FOLDER_ENLARGEMENT = 4;

// Bitmaps without an alpha channel mark their transparent pixels in magenta.
QImage WithTransparency(QImage image)
{
    if (image.hasAlphaChannel())
        return image;
    // A 32-bit format lets the loop below treat each pixel as one QRgb. An image that failed to
    // load converts to a null one with no rows.
    QImage masked = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < masked.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(masked.scanLine(y));
        for (int x = 0; x < masked.width(); ++x) {
            // The mask leaves out the alpha byte, so only the colour is compared; zero is fully
            // transparent.
            if ((row[x] & 0xFFFFFF) == 0xFF00FF)
                row[x] = 0;
        }
    }
    return masked;
}

// Takes whole cells only: a strip 40 pixels wide gives two cells of 16 and the remaining 8 are
// ignored. A missing or too low strip adds nothing.
void AppendCells(std::vector<QPixmap>& images, const QImage& strip, int width, int height)
{
    if (strip.isNull() || strip.height() < height)
        return;
    for (int x = 0; x + width <= strip.width(); x += width)
        images.push_back(QPixmap::fromImage(strip.copy(x, 0, width, height)));
}

// The extra cells follow the built-in ones, so their indices begin at the number of built-in cells
// and shift if that strip gains or loses a picture.
std::vector<QPixmap> LoadStrip(const StripFiles& files, const QString& programFolder)
{
    std::vector<QPixmap> images;
    AppendCells(images, QImage(QString::fromLatin1(files.builtIn)), files.width, files.height);
    if (files.extra != nullptr) {
        QImage extra(programFolder + QLatin1Char('/') + QString::fromLatin1(files.extra));
        AppendCells(images, WithTransparency(extra), files.width, files.height);
    }
    return images;
}

bool Has(const std::vector<QPixmap>& images, int index)
{
    return index >= 0 && static_cast<size_t>(index) < images.size();
}

} // namespace

// Builds pixmaps, so the application object must exist first. Loading again replaces the earlier
// pictures.
void ImageLists::Load(const QString& programFolder)
{
    tree = LoadStrip(TREE_STRIP, programFolder);
    listSmall = LoadStrip(LIST_SMALL_STRIP, programFolder);
    listLarge = LoadStrip(LIST_LARGE_STRIP, programFolder);
    toolbar = LoadStrip(TOOLBAR_STRIP, programFolder);
    toolbarHot = LoadStrip(TOOLBAR_HOT_STRIP, programFolder);
}

QIcon ImageLists::TreeIcon(int normal) const
{
    if (!Has(tree, normal) || !Has(tree, normal + 1))
        normal = TREE_IMAGE_FOLDER;
    QIcon icon;
    // The check is repeated because the folder pair itself can be missing; the icon is then empty.
    if (Has(tree, normal + 1)) {
        icon.addPixmap(tree[normal], QIcon::Normal);
        icon.addPixmap(tree[normal + 1], QIcon::Selected);
    }
    return icon;
}

QIcon ImageLists::ListIcon(int index) const
{
    // One size is enough to keep the index, and the icon then carries just that size.
    if (!Has(listSmall, index) && !Has(listLarge, index))
        index = LIST_IMAGE_UNKNOWN;
    QIcon icon;
    if (Has(listSmall, index))
        icon.addPixmap(listSmall[index]);
    if (Has(listLarge, index))
        icon.addPixmap(listLarge[index]);
    return icon;
}

QIcon ImageLists::FolderListIcon(int treeImage) const
{
    if (!Has(tree, treeImage))
        treeImage = TREE_IMAGE_FOLDER;
    QIcon icon;
    if (!Has(tree, treeImage))
        return icon;
    const QPixmap& small = tree[treeImage];
    icon.addPixmap(small);
    QPixmap large(LIST_LARGE_STRIP.width, LIST_LARGE_STRIP.height);
    large.fill(Qt::transparent);
    // A 16 x 15 picture becomes 64 x 60 and is centred in the 64 x 64 cell, with 2 rows free above
    // and below. Fast scaling keeps the pixels sharp-edged.
    QSize enlarged = small.size() * FOLDER_ENLARGEMENT;
    QPainter painter(&large);
    painter.drawPixmap((large.width() - enlarged.width()) / 2, (large.height() - enlarged.height()) / 2,
                       small.scaled(enlarged, Qt::IgnoreAspectRatio, Qt::FastTransformation));
    // Painting must be finished before the icon takes its copy of the pixmap.
    painter.end();
    icon.addPixmap(large);
    return icon;
}

int ImageLists::TreeImageOfPackIcon(int32_t icon) const
{
    // Icon 3 gives 12 + 2 * 3 = 18 and needs cell 19 as well for the selected picture. The sum is
    // done in 64 bits so that a huge icon number can't overflow before the range check.
    int64_t normal = TREE_IMAGE_PACK_FILE + 2 * int64_t{icon};
    return icon >= 0 && normal + 1 < static_cast<int64_t>(tree.size()) ? static_cast<int>(normal) : TREE_IMAGE_FOLDER;
}

int ImageLists::ListImageOfFileIcon(int32_t icon) const
{
    int64_t index = LIST_IMAGE_FILE + int64_t{icon};
    // Being in either list is enough, which matches the test in ListIcon().
    bool known = icon >= 0 && (index < static_cast<int64_t>(listSmall.size()) || index < static_cast<int64_t>(listLarge.size()));
    return known ? static_cast<int>(index) : LIST_IMAGE_UNKNOWN;
}

QIcon ImageLists::ToolbarIcon(int index) const
{
    QIcon icon;
    if (Has(toolbar, index))
        icon.addPixmap(toolbar[index], QIcon::Normal);
    if (Has(toolbarHot, index))
        icon.addPixmap(toolbarHot[index], QIcon::Active);
    return icon;
}
