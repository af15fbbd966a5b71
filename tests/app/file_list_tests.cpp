/*
 * Tests the file list of a started program: its order, texts, pictures, filter, tooltips and the
 * ways into a folder. A fixture writes a small game folder, and each of its tests then starts the
 * program where it needs to, some after adding files or settings that have to exist by then. Most
 * checks read the list's model, which all view modes share, while keys and clicks go to whichever
 * view is shown. The hex preview is read back from the Info page, and thumbnails come from a cache
 * file that the test writes itself. One group calls the name wrapping directly, without a program.
 */
#include "app/file_browser.h"
#include "app/image_lists.h"
#include "app/info_pane.h"
#include "app/main_window.h"
#include "app/size_text.h"
#include "app/thumbnail_names.h"
#include "app/view_page.h"
#include "app/window_status.h"
#include "image/thumbnail_cache_file.h"
#include "image/thumbnail_cache_name.h"
#include "platform/real_file.h"
#include "tests/app/program_fixture.h"
#include "tools/fixtures/vpk_writer.h"
#include "tools/fixtures/zip_writer.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QHelpEvent>
#include <QLabel>
#include <QHeaderView>
#include <QLineEdit>
#include <QListView>
#include <QTest>
#include <QToolBar>
#include <QTreeView>
#include <QTreeWidget>

#include <algorithm>
#include <cstdio>
#include <set>

namespace {

// More than the 65536 bytes that the hex preview shows, so the preview has to be cut and has to
// say so.
constexpr uint32_t BLOB_BYTES = 70000;

std::vector<uint8_t> Counting(size_t size)
{
    std::vector<uint8_t> bytes(size);
    // The values wrap after 255, so the byte at offset n is n modulo 256. In a hex dump each byte
    // then repeats the last two digits of its offset: 40 stands at 00000040.
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<uint8_t>(i);
    return bytes;
}

// A game folder with a real folder named like a pack-file extension, a folder, a VPK pack
// file, two files whose sizes read alike, and a text file.
class FileListTest : public ProgramTest {
protected:
    // Writes the files but does not start the program. A test has to call Start() itself, after
    // adding whatever the first listing should contain.
    void SetUp() override
    {
        ProgramTest::SetUp();
        VpkWriter vpk;
        vpk.Add("data/blob.bin", Counting(BLOB_BYTES));
        vpk.Add("models/a.mdl", Bytes("m"));
        // The escape \x01 ends at the '!', which is no hex digit, so these are four bytes: 68 69
        // 01 21. The third is not printable.
        vpk.Add("odd.qqq", Bytes("hi\x01!"));
        vpk.Add("readme.txt", Bytes("Read me first.\n"));
        vpkBytes = static_cast<uint32_t>(vpk.Bytes().size());
        data.Write("game/pack000.vpk", vpk.Bytes());
        data.Write("game/zip/inner.txt", Bytes("inner"));
        data.Write("game/maps/readme.txt", Bytes("maps"));
        // Both sizes round up to 17 KB, as 16522 / 1024 is 16.13 and 16438 / 1024 is 16.05.
        // Sorting by the text would leave them tied, sorting by bytes puts b.bin first.
        data.Write("game/a.bin", std::vector<uint8_t>(16522, 1));
        data.Write("game/b.bin", std::vector<uint8_t>(16438, 2));
        data.Write("game/notes.txt", Bytes("Notes.\n"));
        game = data / "game";
    }

    QAbstractItemView* ShownList() const
    {
        // Thumbnails and list mode share the icon view, and details mode has a view of its own.
        // Key presses and clicks have to go to the one in use.
        if (Browser().listViewMode == LIST_MODE_DETAILS)
            return Browser().DetailsList();
        return Browser().IconList();
    }

    QImage ListPicture(const std::string& name, const QSize& size) const
    {
        FileListModel* model = Browser().ListModel();
        QModelIndex index = model->index(model->RowOfName(name), LIST_COLUMN_NAME);
        // The picture is taken from the model, so it does not depend on the view being visible. A
        // QIcon may return less than the size asked for, which is why some tests check the size
        // before looking at pixels.
        return qvariant_cast<QIcon>(index.data(Qt::DecorationRole)).pixmap(size).toImage();
    }

    // The lines of the Info page.
    std::vector<std::string> InfoLines() const
    {
        std::string text = Window().Info()->toPlainText().toStdString();
        std::vector<std::string> lines;
        // Blank lines are kept, and a newline at the very end adds no line: "a\n\nb\n" gives "a",
        // "" and "b".
        for (size_t start = 0; start < text.size();) {
            size_t end = text.find('\n', start);
            if (end == std::string::npos)
                end = text.size();
            lines.push_back(text.substr(start, end - start));
            start = end + 1;
        }
        return lines;
    }

    // Selects a list item and presses Enter on the list shown.
    void PressEnterOn(const std::string& name)
    {
        // A failed ASSERT leaves just this helper and the test itself goes on. Its folder check
        // after the call then fails as well.
        ASSERT_TRUE(Browser().SelectFile(name)) << name;
        QAbstractItemView* list = ShownList();
        list->setFocus();
        QTest::keyClick(list, Qt::Key_Return);
    }

    std::string game;
    uint32_t vpkBytes = 0;
};

} // namespace

TEST_F(FileListTest, FoldersAndPackFilesComeFirstWithTheirPicturesWhicheverWayTheListIsSorted)
{
    ASSERT_TRUE(Start(game));
    EXPECT_EQ(ListColumn(LIST_COLUMN_NAME),
              (std::vector<std::string>{"maps", "pack000.vpk", "zip", "a.bin", "b.bin", "notes.txt"}));
    // Folders show no size, while pack files do although they are listed among the folders. Sizes
    // round up, so the 7 bytes of notes.txt read as 1 KB.
    EXPECT_EQ(ListColumn(LIST_COLUMN_SIZE),
              (std::vector<std::string>{"", SizeText(vpkBytes), "", "17 KB", "17 KB", "1 KB"}));
    EXPECT_EQ(ListColumn(LIST_COLUMN_TYPE), (std::vector<std::string>{"Folder", "Bloodlines Pack File", "Folder",
                                                                      "Map Lump", "Map Lump", "Text Document"}));

    // A folder named like the ZIP extension is a folder, in the list and in the tree.
    const ImageLists& images = Window().Images();
    QImage folder = images.tree[TREE_IMAGE_FOLDER].toImage();
    EXPECT_EQ(ListPicture("zip", QSize(16, 15)), folder);
    EXPECT_EQ(ListPicture("maps", QSize(16, 15)), folder);
    EXPECT_EQ(ListPicture("pack000.vpk", QSize(16, 15)), images.tree[TREE_IMAGE_PACK_FILE].toImage());
    QImage large = ListPicture("zip", QSize(64, 64));
    EXPECT_EQ(large.size(), QSize(64, 64));
    // The 16 by 15 picture is enlarged four times to 64 by 60 and centred, leaving 2 rows above
    // it. Source pixel (8, 7) then covers x 32 to 35 and y 30 to 33, and (33, 31) lies inside that
    // block.
    EXPECT_EQ(large.pixel(4 * 8 + 1, 2 + 4 * 7 + 1), folder.pixel(8, 7));
    QTreeWidgetItem* item = Browser().Tree()->currentItem();
    ASSERT_NE(item, nullptr);
    QTreeWidgetItem* zipBranch = nullptr;
    // The tree's current item is the folder the program was started on, so the branch for zip is
    // one of its direct children.
    for (int i = 0; i < item->childCount(); ++i) {
        if (item->child(i)->text(0) == QStringLiteral("zip"))
            zipBranch = item->child(i);
    }
    ASSERT_NE(zipBranch, nullptr);
    EXPECT_EQ(zipBranch->icon(0).pixmap(QSize(16, 15)).toImage(), folder);

    // Sizes that read alike sort by their bytes; folders stay first in both directions.
    Browser().OnViewsChoice(LIST_MODE_DETAILS);
    QHeaderView* header = Browser().DetailsList()->header();
    // Emits the header's signal directly, which does the same as a click on the column. The first
    // click sorts ascending and the second on the same column descending.
    header->sectionClicked(LIST_COLUMN_SIZE);
    EXPECT_EQ(ListColumn(LIST_COLUMN_NAME),
              (std::vector<std::string>{"maps", "zip", "pack000.vpk", "notes.txt", "b.bin", "a.bin"}));
    header->sectionClicked(LIST_COLUMN_SIZE);
    // Folders and pack files are reversed among themselves and so are the files, but the two
    // groups do not change places. maps and zip have no size and fall back on their names, and
    // that order turns round too.
    EXPECT_EQ(ListColumn(LIST_COLUMN_NAME),
              (std::vector<std::string>{"pack000.vpk", "zip", "maps", "a.bin", "b.bin", "notes.txt"}));
    header->sectionClicked(LIST_COLUMN_NAME);
    header->sectionClicked(LIST_COLUMN_NAME);
    EXPECT_EQ(ListColumn(LIST_COLUMN_NAME),
              (std::vector<std::string>{"zip", "pack000.vpk", "maps", "notes.txt", "b.bin", "a.bin"}));

    // Selecting a folder previews nothing and names no file to copy.
    Window().Info()->SetPlainText("before");
    // The marker on the Info page must survive: a preview of the folder, even an empty one, would
    // replace it.
    ASSERT_TRUE(Browser().SelectFile("zip"));
    EXPECT_EQ(Window().Info()->toPlainText().toStdString(), "before");
    EXPECT_EQ(Browser().SelectedFileName(), "");
}

TEST_F(FileListTest, EnterOnAFolderOrPackFileEntersItInEveryMode)
{
    ASSERT_TRUE(Start(game));
    // Enter reaches the list through the keyboard focus, which needs a shown and active window.
    ShowActive(QSize(900, 700));
    for (int mode : {LIST_MODE_THUMBNAILS, LIST_MODE_LIST, LIST_MODE_DETAILS}) {
        SCOPED_TRACE(mode);
        Browser().OnViewsChoice(mode);
        // The pass before ended inside models, so every pass goes back to the game folder first.
        ASSERT_TRUE(Browser().SelectPath(game));
        PressEnterOn("pack000.vpk");
        EXPECT_EQ(Browser().currentFolder, game + "/pack000.vpk");
        EXPECT_EQ(ListColumn(LIST_COLUMN_NAME),
                  (std::vector<std::string>{"data", "models", "odd.qqq", "readme.txt"}));
        PressEnterOn("models");
        EXPECT_EQ(Browser().currentFolder, game + "/pack000.vpk/models");
        // Enter on a file stays in the folder.
        PressEnterOn("a.mdl");
        EXPECT_EQ(Browser().currentFolder, game + "/pack000.vpk/models");
    }

    // Entering is a step of its own in the history: it drops the folders ahead.
    Browser().Back();
    EXPECT_EQ(Browser().currentFolder, game + "/pack000.vpk");
    // The Forward action is found by its place, third on the toolbar. Adding or moving an action
    // before it breaks this test.
    QAction* forward = Window().Toolbar()->actions()[2];
    EXPECT_TRUE(forward->isEnabled());
    // Back from models left that folder ahead in the history. Entering data starts a new way
    // forward, so models is dropped and Forward is disabled again.
    PressEnterOn("data");
    EXPECT_EQ(Browser().currentFolder, game + "/pack000.vpk/data");
    EXPECT_FALSE(forward->isEnabled());

    // A double click enters as Enter does.
    ASSERT_TRUE(Browser().SelectPath(game));
    QAbstractItemView* list = ShownList();
    QModelIndex zip = Browser().ListModel()->index(Browser().ListModel()->RowOfName("zip"), LIST_COLUMN_NAME);
    QPoint centre = list->visualRect(zip).center();
    // A real double click begins with a complete single click, so that is sent first and makes
    // this row the one pressed before.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, centre);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, centre);
    EXPECT_EQ(Browser().currentFolder, game + "/zip");
    EXPECT_EQ(ListColumn(LIST_COLUMN_NAME), std::vector<std::string>{"inner.txt"});
}

TEST_F(FileListTest, TheFilterBoxNarrowsTheListAsOneTypes)
{
    ASSERT_TRUE(Start(game));
    ShowActive(QSize(900, 700));
    QLineEdit* filter = Browser().FilterBox();
    QWidget* pane = Window().Pane(PANE_LIST);
    // Both positions are converted to the coordinates of the same pane, as the two widgets may
    // have different parents. The filter box has to stand above the list.
    EXPECT_LT(filter->mapTo(pane, QPoint(0, 0)).y(), Browser().IconList()->mapTo(pane, QPoint(0, 0)).y());

    // Letter by letter, without regard to case.
    QTest::keyClick(filter, Qt::Key_N);
    EXPECT_EQ(ListColumn(LIST_COLUMN_NAME), (std::vector<std::string>{"a.bin", "b.bin", "notes.txt"}));
    QTest::keyClick(filter, Qt::Key_O);
    EXPECT_EQ(ListColumn(LIST_COLUMN_NAME), std::vector<std::string>{"notes.txt"});

    struct Case {
        const char* text;
        std::vector<std::string> names;
    };
    // Plain text matches anywhere in a name, while a pattern with * or ? has to fit the whole
    // name: "P*" takes pack000.vpk but not maps, which has its p further on. Folders and pack
    // files are filtered like files, and an empty text shows everything again.
    const Case cases[] = {
        {"BIN", {"a.bin", "b.bin"}},
        {"*.t?t", {"notes.txt"}},
        {"?.*", {"a.bin", "b.bin"}},
        {"P*", {"pack000.vpk"}},
        {"zip", {"zip"}},
        {"*a*", {"maps", "pack000.vpk", "a.bin"}},
        {"missing", {}},
        {"", {"maps", "pack000.vpk", "zip", "a.bin", "b.bin", "notes.txt"}},
    };
    for (const Case& c : cases) {
        filter->setText(QString::fromLatin1(c.text));
        EXPECT_EQ(ListColumn(LIST_COLUMN_NAME), c.names) << c.text;
    }

    // Listing the folder again keeps the filter; another folder is shown whole.
    filter->setText(QStringLiteral("*.bin"));
    Browser().Refresh();
    EXPECT_EQ(ListColumn(LIST_COLUMN_NAME), (std::vector<std::string>{"a.bin", "b.bin"}));
    // A file asked for by name is shown, whatever the filter hid.
    ASSERT_TRUE(Browser().SelectFile("notes.txt"));
    EXPECT_EQ(filter->text().toStdString(), "");
    EXPECT_EQ(Window().Info()->toPlainText().toStdString(), "Notes.\n");
    filter->setText(QStringLiteral("*.bin"));
    ASSERT_TRUE(Browser().SelectPath(game + "/pack000.vpk"));
    // Nothing in the pack file's top folder ends in .bin, so a filter carried over would have
    // shown an empty list there.
    EXPECT_EQ(filter->text().toStdString(), "");
    EXPECT_EQ(ListColumn(LIST_COLUMN_NAME), (std::vector<std::string>{"data", "models", "odd.qqq", "readme.txt"}));
}

TEST_F(FileListTest, AFileThatIsNoPictureModelMapOrTextShowsItsFirstBytesInHex)
{
    ASSERT_TRUE(Start(game + "/pack000.vpk/data"));
    ASSERT_TRUE(Browser().SelectFile("blob.bin"));
    std::vector<std::string> lines = InfoLines();
    // A heading and a blank line come before the rows, and 65536 bytes at 16 to a row make 4096
    // rows.
    ASSERT_EQ(lines.size(), 2u + 4096u);
    EXPECT_EQ(lines[0], "blob.bin: 70000 bytes, the first 65536 shown");
    EXPECT_EQ(lines[1], "");
    EXPECT_EQ(lines[2], "00000000  00 01 02 03 04 05 06 07  08 09 0A 0B 0C 0D 0E 0F  ................");
    // Row 4 starts at offset 4 * 16 = 64, which is 40 in hex. The bytes from there on are
    // printable, so the right-hand column shows them as characters, while row 0 has dots.
    EXPECT_EQ(lines[2 + 4], "00000040  40 41 42 43 44 45 46 47  48 49 4A 4B 4C 4D 4E 4F  @ABCDEFGHIJKLMNO");
    // The last row begins at 4095 * 16 = 65520, or FFF0 in hex, and so ends exactly at the 65536th
    // byte.
    EXPECT_EQ(lines.back().substr(0, 10), "0000FFF0  ");

    // A file of no known type, shorter than a row.
    ASSERT_TRUE(Browser().SelectPath(game + "/pack000.vpk"));
    ASSERT_TRUE(Browser().SelectFile("odd.qqq"));
    std::vector<std::string> shortFile = InfoLines();
    ASSERT_EQ(shortFile.size(), 3u);
    EXPECT_EQ(shortFile[0], "odd.qqq: 4 bytes");
    // The 21 characters are 8 digits of offset, 2 blanks and 4 pairs of digits with a blank
    // between them. Padding for the missing bytes follows after that.
    EXPECT_EQ(shortFile[2].substr(0, 21), "00000000  68 69 01 21");
    // The ASCII of a short row stands where it stands in a full row.
    EXPECT_EQ(shortFile[2].find("hi.!"), lines[2].find("................"));
    // The row ends with its last character and is not padded on the right. The byte 01 is shown as
    // a dot.
    EXPECT_EQ(shortFile[2].substr(shortFile[2].size() - 4), "hi.!");
    // A text file is still shown as text.
    ASSERT_TRUE(Browser().SelectFile("readme.txt"));
    EXPECT_EQ(Window().Info()->toPlainText().toStdString(), "Read me first.\n");
}

TEST_F(FileListTest, ThumbnailsModeShowsTheCachedPicturesAndTypePicturesForTheRest)
{
    data.Write("game/textures/red.tga", SolidTga(8, 8, {0x20, 0x40, 0xC0, 0xFF}));
    data.Write("game/textures/blue.tga", SolidTga(8, 8, {0xC0, 0x20, 0x20, 0xFF}));
    std::string folder = game + "/textures";
    // Has to be stored before Start(), so that the program already finds it when it comes up.
    StoreSetting("ListViewMode", LIST_MODE_THUMBNAILS);
    ASSERT_TRUE(Start(folder));
    const ImageLists& images = Window().Images();
    QImage typePicture = images.listLarge[images.ListImageOfFileIcon(1)].toImage();
    // No cache file exists yet. The program does not make a thumbnail by itself on listing the
    // folder, it falls back on the picture of the file's type.
    EXPECT_EQ(ListPicture("red.tga", QSize(64, 64)), typePicture);

    // One record of one colour, named in another case than the file.
    ThumbnailCache cache;
    cache.records.resize(1);
    // The palette entry is in the order blue, green, red: 20 40 C0 here becomes qRgb(0xC0, 0x40,
    // 0x20) in the checks below.
    cache.records[0].palette[0] = 0x20;
    cache.records[0].palette[1] = 0x40;
    cache.records[0].palette[2] = 0xC0;
    // Names and records go together by position, so there has to be one name for each record. The
    // upper case shows that a file finds its record without regard to case.
    cache.names = {"RED.TGA"};
    std::string cacheFile = ThumbnailCacheName(folder);
    std::vector<uint8_t> bytes = WriteThumbnailCache(cache);
    ASSERT_TRUE(platform::WriteRealFile(cacheFile, bytes.data(), bytes.size()));
    // The cache was written behind the program's back, and the list shows it once it is told to
    // read it again.
    Browser().ReloadThumbnails();
    QImage red = ListPicture("red.tga", QSize(64, 64));
    ASSERT_EQ(red.size(), QSize(64, 64));
    // Two opposite corners and a point between them show that the thumbnail fills the whole 64 by
    // 64 picture, with no border.
    for (QPoint point : {QPoint(0, 0), QPoint(31, 40), QPoint(63, 63)})
        EXPECT_EQ(red.pixel(point), qRgb(0xC0, 0x40, 0x20));
    EXPECT_EQ(ListPicture("blue.tga", QSize(64, 64)), typePicture);

    // The other modes show the type pictures; thumbnails come back with their mode, and with
    // the folder when it is listed again.
    Browser().OnViewsChoice(LIST_MODE_LIST);
    EXPECT_EQ(ListPicture("red.tga", QSize(64, 64)), typePicture);
    Browser().OnViewsChoice(LIST_MODE_THUMBNAILS);
    EXPECT_EQ(ListPicture("red.tga", QSize(64, 64)).pixel(5, 5), qRgb(0xC0, 0x40, 0x20));
    ASSERT_TRUE(Browser().SelectPath(game));
    ASSERT_TRUE(Browser().SelectPath(folder));
    EXPECT_EQ(ListPicture("red.tga", QSize(64, 64)).pixel(5, 5), qRgb(0xC0, 0x40, 0x20));

    // A damaged cache and a deleted one show no thumbnails.
    bytes[0] = 'X';
    ASSERT_TRUE(platform::WriteRealFile(cacheFile, bytes.data(), bytes.size()));
    Browser().ReloadThumbnails();
    EXPECT_EQ(ListPicture("red.tga", QSize(64, 64)), typePicture);
    // Putting the one byte back makes the same file readable again, so the refusal came from that
    // byte alone and a failed load leaves nothing behind that blocks a later one.
    bytes[0] = 'Q';
    ASSERT_TRUE(platform::WriteRealFile(cacheFile, bytes.data(), bytes.size()));
    Browser().ReloadThumbnails();
    EXPECT_EQ(ListPicture("red.tga", QSize(64, 64)).pixel(5, 5), qRgb(0xC0, 0x40, 0x20));
    ASSERT_EQ(std::remove(cacheFile.c_str()), 0);
    Browser().ReloadThumbnails();
    EXPECT_EQ(ListPicture("red.tga", QSize(64, 64)), typePicture);
}

TEST_F(FileListTest, DetailsShowWhenRealFilesAndZipMembersChangedAndBlankWithoutATime)
{
    ZipWriter zip;
    zip.AddFile("docs/b.txt", Bytes("b\n"));
    zip.AddFile("c.txt", Bytes("c\n"));
    std::vector<MemberExtent> extents;
    std::vector<uint8_t> zipBytes = zip.Bytes(&extents);
    data.Write("game/docs.zip", zipBytes);
    // The first member's directory record with no date, and with a thirteenth month.
    constexpr size_t CENTRAL_DATE = 14;
    const size_t FIRST_DATE = extents[0].recordBegin + CENTRAL_DATE;
    // A DOS date holds the years since 1980 from bit 9 up, the month in bits 5 to 8 and the day in
    // bits 0 to 4. Here 44 stands for 2024, and 13 fits the four bits of the month although no
    // such month exists. The value 0, with neither month nor day, is no valid date either.
    for (auto [name, date] : {std::pair{"nodate.zip", 0}, std::pair{"month13.zip", (44 << 9) | (13 << 5) | 1}}) {
        std::vector<uint8_t> bytes = zipBytes;
        // ZIP stores numbers with the low byte first: the date with month 13 is 0x59A1 and is
        // written as A1 59. Both files start from an unchanged copy of the bytes.
        bytes[FIRST_DATE] = static_cast<uint8_t>(date);
        bytes[FIRST_DATE + 1] = static_cast<uint8_t>(date >> 8);
        data.Write(std::string("game/") + name, bytes);
    }
    QFile notes(QString::fromStdString(game + "/notes.txt"));
    ASSERT_TRUE(notes.open(QIODevice::ReadWrite));
    // Qt changes the time of an open file only, hence the open() before. The 30 seconds show that
    // the column cuts the time to minutes: it reads 07:08 and not 07:09.
    ASSERT_TRUE(notes.setFileTime(QDateTime(QDate(2021, 5, 6), QTime(7, 8, 30)), QFileDevice::FileModificationTime));
    notes.close();
    ASSERT_TRUE(Start(game));
    Browser().OnViewsChoice(LIST_MODE_DETAILS);
    FileListModel* model = Browser().ListModel();
    EXPECT_EQ(model->headerData(LIST_COLUMN_MODIFIED, Qt::Horizontal).toString().toStdString(), "Modified");
    auto modified = [model](const std::string& name) {
        return model->index(model->RowOfName(name), LIST_COLUMN_MODIFIED).data().toString().toStdString();
    };
    EXPECT_EQ(modified("notes.txt"), "2021-05-06 07:08");
    // This file was written a moment ago, so its time is unknown to the test. Just the length is
    // checked: 10 characters of date, a blank and 5 of time.
    EXPECT_EQ(modified("docs.zip").size(), 16u);
    // The writer stores 2024-01-01 12:00:00 as each member's DOS date and time; VPK stores none.
    ASSERT_TRUE(Browser().SelectPath(game + "/docs.zip"));
    EXPECT_EQ(modified("c.txt"), "2024-01-01 12:00");
    // The folder docs exists only as a part of its member's path, so there is no time to show for
    // it.
    EXPECT_EQ(modified("docs"), "");
    for (const char* name : {"nodate.zip", "month13.zip"}) {
        ASSERT_TRUE(Browser().SelectPath(game + "/" + name + "/docs"));
        EXPECT_EQ(modified("b.txt"), "") << name;
    }
    ASSERT_TRUE(Browser().SelectPath(game + "/pack000.vpk"));
    EXPECT_EQ(modified("readme.txt"), "");

    // Sorted by the column, the oldest file comes first after the folders and pack files.
    ASSERT_TRUE(Browser().SelectPath(game));
    Browser().DetailsList()->header()->sectionClicked(LIST_COLUMN_MODIFIED);
    std::vector<std::string> names = ListColumn(LIST_COLUMN_NAME);
    // Six entries come first: docs.zip, maps, month13.zip, nodate.zip, pack000.vpk and zip. Index
    // 6 is thus the first plain file, and notes.txt is older than a.bin and b.bin, which were
    // written by this run.
    EXPECT_EQ(std::find(names.begin(), names.end(), "notes.txt") - names.begin(), 6);
}

TEST_F(FileListTest, TheTypeColumnIsWideEnoughForItsTextsWhenThereIsRoom)
{
    ASSERT_TRUE(Start(game));
    ShowActive(QSize(1400, 700));
    Browser().OnViewsChoice(LIST_MODE_DETAILS);
    QTreeView* details = Browser().DetailsList();
    // Measured in the view's own font, so the test holds with whatever font the system has. The
    // column has to be wider than the bare text, as a cell also needs margins.
    int widest = details->fontMetrics().horizontalAdvance(QStringLiteral("Bloodlines Pack File"));
    EXPECT_GT(details->columnWidth(LIST_COLUMN_TYPE), widest);
    int columns = 0;
    for (int column = 0; column < LIST_COLUMN_COUNT; ++column)
        columns += details->columnWidth(column);
    // Widening the type column must not push the columns past the visible width, which would bring
    // up a horizontal scroll bar.
    EXPECT_LE(columns, details->viewport()->width());
}

TEST_F(FileListTest, EveryItemHasATooltipWithItsNameSizeAndType)
{
    ASSERT_TRUE(Start(game));
    FileListModel* model = Browser().ListModel();
    auto tip = [model](const std::string& name) {
        return model->index(model->RowOfName(name), LIST_COLUMN_NAME).data(Qt::ToolTipRole).toString().toStdString();
    };
    // The tooltip is finer than the size column: 16522 bytes read as 16.1 KB here and as 17 KB
    // there. A folder has no size, and its tooltip leaves that line out instead of showing a blank
    // one.
    EXPECT_EQ(tip("a.bin"), "a.bin\n16.1 KB\nMap Lump");
    EXPECT_EQ(tip("maps"), "maps\nFolder");
    EXPECT_EQ(tip("pack000.vpk"), "pack000.vpk\n" + ByteText(vpkBytes) + "\nBloodlines Pack File");
}

TEST(ThumbnailNameTest, NamesWrapOnTwoLinesAndAreCutAtTheirEnd)
{
    QFont font;
    QFontMetrics metrics(font);
    // The width is taken from a piece of the name, so pack000.vpk is too long for one line in any
    // font. Cut to a single line, the three names could look alike, as they differ in one digit.
    int width = metrics.horizontalAdvance(QStringLiteral("pack00"));
    std::set<QString> shown;
    for (const char* name : {"pack000.vpk", "pack001.vpk", "pack002.vpk"}) {
        QStringList lines = WrappedName(QString::fromLatin1(name), metrics, width, 2);
        EXPECT_EQ(lines.size(), 2) << name;
        // Joined without a separator the lines have to give the name back, so wrapping neither
        // loses nor adds a character.
        EXPECT_EQ(lines.join(QString()).toStdString(), name);
        shown.insert(lines.join(QLatin1Char('|')));
    }
    EXPECT_EQ(shown.size(), 3u);
    // A break after '_' is taken before one inside a word.
    int shorter = metrics.horizontalAdvance(QStringLiteral("ab_cd"));
    QStringList broken = WrappedName(QStringLiteral("ab_cdefghij"), metrics, shorter, 2);
    // The width has room for "ab_cd", but the line ends earlier, after the underscore, and "cd"
    // moves to the next line.
    EXPECT_EQ(broken.value(0).toStdString(), "ab_");
    // A name longer than two lines ends with "..." on the second.
    QStringList cut = WrappedName(QStringLiteral("materials_of_the_second_level.vtf"), metrics, width, 2);
    ASSERT_EQ(cut.size(), 2);
    // The ending is the single ellipsis character U+2026 and not three full stops. It counts
    // towards the width, as the check of both lines shows.
    EXPECT_TRUE(cut[1].endsWith(QChar(0x2026))) << cut[1].toStdString();
    for (const QString& line : cut)
        EXPECT_LE(metrics.horizontalAdvance(line), width) << line.toStdString();
    // A name that fits keeps one line.
    EXPECT_EQ(WrappedName(QStringLiteral("a.vpk"), metrics, width, 2), QStringList{QStringLiteral("a.vpk")});
}

TEST_F(FileListTest, ThumbnailsModeGivesEveryItemRoomForTwoLinesOfItsName)
{
    ASSERT_TRUE(Start(game));
    ShowActive(QSize(900, 700));
    Browser().OnViewsChoice(LIST_MODE_THUMBNAILS);
    QListView* list = Browser().IconList();
    // The first item is maps, whose short name needs one line. Its cell is still as high as that
    // of a name on two lines.
    QModelIndex first = Browser().ListModel()->index(0, LIST_COLUMN_NAME);
    QRect cell = list->visualRect(first);
    // 64 pixels for the picture and two lines of text below it, measured in the list's font.
    EXPECT_GE(cell.height(), 64 + 2 * list->fontMetrics().lineSpacing());
    EXPECT_GE(cell.width(), list->fontMetrics().horizontalAdvance(QStringLiteral("pack000.")));
}

TEST_F(FileListTest, AStatusLineCutShortShowsWholeInItsTooltip)
{
    ASSERT_TRUE(Start(game));
    ShowActive(QSize(700, 500));
    QLabel* message = Window().Status()->Message();
    // Sends the event that a resting mouse pointer would cause and reads the tooltip afterwards,
    // since the label may settle it when asked. sendEvent() returns after the event has been
    // handled, so no waiting is needed.
    auto askTip = [](QLabel* label) {
        QHelpEvent help(QEvent::ToolTip, QPoint(2, 2), label->mapToGlobal(QPoint(2, 2)));
        QApplication::sendEvent(label, &help);
        return label->toolTip().toStdString();
    };
    std::string longLine(400, 'x');
    Window().Status()->ShowMessage(longLine);
    EXPECT_EQ(askTip(message), longLine);
    Window().Status()->ShowMessage("short");
    // The tooltip of the long line has to be cleared again when the new text fits, or it would
    // show a message that is gone.
    EXPECT_EQ(askTip(message), "");
    // The line under the view too.
    QLabel* viewLine = Window().View()->StatusLine();
    // This label gets its text through plain setText(), so the tooltip has to follow from the
    // label itself and not from ShowMessage().
    viewLine->setText(QString::fromStdString(longLine));
    EXPECT_EQ(askTip(viewLine), longLine);
}
