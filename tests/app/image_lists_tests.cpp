#include "app/image_lists.h"
#include "tests/support/temp_folder.h"
#include "tools/fixtures/bmp_writer.h"

#include <gtest/gtest.h>

namespace {

// A 24-bit strip of cells of one colour each (bytes blue, green, red).
std::vector<uint8_t> Strip(int cellWidth, int height, const std::vector<std::array<uint8_t, 3>>& colours)
{
    BmpFixture bmp;
    bmp.width = cellWidth * static_cast<int>(colours.size());
    bmp.height = height;
    for (int y = 0; y < height; ++y) {
        std::vector<uint8_t> row;
        for (const auto& colour : colours) {
            for (int x = 0; x < cellWidth; ++x)
                row.insert(row.end(), colour.begin(), colour.end());
        }
        bmp.rows.push_back(row);
    }
    return WriteBmp(bmp);
}

constexpr std::array<uint8_t, 3> MAGENTA = {255, 0, 255};
constexpr std::array<uint8_t, 3> RED = {0, 0, 255};

} // namespace

TEST(ImageListsTest, BuiltInStripsHoldEveryIndexedPicture)
{
    TempFolder empty;
    ImageLists images;
    images.Load(QString::fromStdString(empty.Path()));
    EXPECT_EQ(images.tree.size(), 28u); // drives, folder, eight pack-file pairs
    EXPECT_EQ(images.listSmall.size(), 13u); // arrows, unknown, ten file icons
    EXPECT_EQ(images.listLarge.size(), 13u);
    EXPECT_EQ(images.toolbar.size(), 7u);
    EXPECT_EQ(images.toolbarHot.size(), 7u);
    EXPECT_EQ(images.tree[0].size(), QSize(16, 15));
    EXPECT_EQ(images.listLarge[0].size(), QSize(64, 64));
    EXPECT_EQ(images.toolbar[0].size(), QSize(32, 24));
    // Indices past the pictures fall back to the folder pair and the unknown file.
    EXPECT_EQ(images.TreeIcon(40).pixmap(QSize(16, 15)).toImage(), images.tree[TREE_IMAGE_FOLDER].toImage());
    EXPECT_EQ(images.ListIcon(-5).pixmap(QSize(16, 15)).toImage(), images.listSmall[LIST_IMAGE_UNKNOWN].toImage());
    // Icon numbers of the file-type table map to pictures that exist, whatever their value.
    struct Case {
        int32_t icon;
        int tree;
        int list;
    };
    const Case cases[] = {
        {0, TREE_IMAGE_PACK_FILE, LIST_IMAGE_FILE},
        {7, TREE_IMAGE_PACK_FILE + 14, LIST_IMAGE_FILE + 7},
        {8, TREE_IMAGE_FOLDER, LIST_IMAGE_FILE + 8},
        {9, TREE_IMAGE_FOLDER, LIST_IMAGE_FILE + 9},
        {10, TREE_IMAGE_FOLDER, LIST_IMAGE_UNKNOWN},
        {-1, TREE_IMAGE_FOLDER, LIST_IMAGE_UNKNOWN},
        {INT32_MAX, TREE_IMAGE_FOLDER, LIST_IMAGE_UNKNOWN},
        {INT32_MIN, TREE_IMAGE_FOLDER, LIST_IMAGE_UNKNOWN},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(images.TreeImageOfPackIcon(c.icon), c.tree) << c.icon;
        EXPECT_EQ(images.ListImageOfFileIcon(c.icon), c.list) << c.icon;
    }
}

TEST(ImageListsTest, OptionalFilesInTheProgramsFolderExtendTheStrips)
{
    TempFolder folder;
    folder.Write("ImageListDirectory.bmp", Strip(16, 15, {MAGENTA, RED}));
    folder.Write("ImageListFile16x15.bmp", Strip(16, 15, {RED, RED, RED}));
    folder.Write("ImageListFile64x64.bmp", Strip(64, 64, {RED}));
    ImageLists images;
    images.Load(QString::fromStdString(folder.Path()));
    ASSERT_EQ(images.tree.size(), 30u);
    EXPECT_EQ(images.listSmall.size(), 16u);
    EXPECT_EQ(images.listLarge.size(), 14u);
    // Magenta is the transparent colour of the bitmaps.
    EXPECT_EQ(qAlpha(images.tree[28].toImage().pixel(3, 3)), 0);
    EXPECT_EQ(images.tree[29].toImage().pixel(3, 3), qRgb(255, 0, 0));
    // The ninth pack-file icon now has its own pair.
    EXPECT_EQ(images.TreeIcon(TREE_IMAGE_PACK_FILE + 2 * 8).pixmap(QSize(16, 15), QIcon::Selected).toImage(),
              images.tree[29].toImage());
}
