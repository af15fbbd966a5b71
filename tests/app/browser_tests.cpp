/*
 * Tests what the file browser shows for a small game folder: the tree's branches and icons, the
 * list's names, sizes and types, sorting, hidden companion files and the preview of a selected
 * file. SetUp builds the folder from one pack file and one map and starts the program on it, so
 * many of the expected lists and sizes follow from the members added there. Some tests write more
 * files while the program runs and then reach them by selecting their path.
 */
#include "app/file_browser.h"
#include "app/image_lists.h"
#include "app/info_pane.h"
#include "app/main_window.h"
#include "app/view_page.h"
#include "tests/app/program_fixture.h"
#include "tools/fixtures/bsp_writer.h"
#include "tools/fixtures/valve_vpk_writer.h"
#include "tools/fixtures/vpk_writer.h"

#include <QHeaderView>
#include <QLabel>
#include <QListView>
#include <QTest>
#include <QTreeView>
#include <QTreeWidget>

namespace {

constexpr uint32_t KIB = 1024;
constexpr uint32_t MIB = 1024 * 1024;

std::vector<uint8_t> Filled(size_t size, uint8_t value)
{
    return std::vector<uint8_t>(size, value);
}

// A game folder with a VPK pack file (a model with its companions in both listing orders,
// textures, text) and a map.
class BrowserTest : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        VpkWriter vpk;
        vpk.Add("models/a.dx80.vtx", Filled(1, 1));
        vpk.Add("models/a.mdl", Filled(900 * KIB, 2));
        vpk.Add("models/a.vvd", Filled(3000, 3));
        // No b.mdl goes with this one, so the list keeps it, while a.vvd is hidden behind a.mdl.
        vpk.Add("models/b.vvd", Filled(10, 4));
        vpk.Add("models/big.vtf", Filled(2 * MIB + 5, 5));
        // The extension has no registered type, so the list shows "?" as its type and the icon for
        // unknown files.
        vpk.Add("models/odd.qqq", Filled(0, 0));
        vpk.Add("materials/walls/brick.tth", Filled(100, 6));
        vpk.Add("readme.txt", Bytes("Read me first.\n"));
        game = data.Write("game/pack000.vpk", vpk.Bytes());
        // Write gives back the path of the pack file; cutting it at the last slash leaves the game
        // folder that the tests build their paths on.
        game = game.substr(0, game.rfind('/'));
        BspWriter map;
        map.SetLump(BSP_LUMP_ENTITIES, Bytes("{\n\"classname\" \"worldspawn\"\n}\n"));
        map.SetLump(BSP_LUMP_VERTICES, Filled(120, 7));
        data.Write("game/maps/m.bsp", map.Bytes());
        // The program starts last, so that it finds the pack file and the map when it first lists
        // the folder.
        ASSERT_TRUE(Start(game));
    }

    // Looks only among the direct children and compares the first column exactly. It gives null
    // when no child has the text, which a test below also uses to show that a branch is not listed
    // yet.
    QTreeWidgetItem* Child(QTreeWidgetItem* item, const std::string& text) const
    {
        for (int i = 0; i < item->childCount(); ++i) {
            if (item->child(i)->text(0).toStdString() == text)
                return item->child(i);
        }
        return nullptr;
    }

    // Renders the icon at one fixed size and mode, so that the result can be compared as an image
    // with a picture of the image lists.
    static QImage Picture(const QIcon& icon, QIcon::Mode mode = QIcon::Normal)
    {
        return icon.pixmap(QSize(16, 15), mode).toImage();
    }

    std::string game;
};

} // namespace

TEST_F(BrowserTest, PackFilesAreBranchesWithTheIconsOfTheirRegistrations)
{
    const ImageLists& images = Window().Images();
    // After Start the current item is the game folder, with its own branches already listed, so
    // they can be looked up without expanding it.
    QTreeWidgetItem* folder = Browser().Tree()->currentItem();
    ASSERT_NE(folder, nullptr);
    QTreeWidgetItem* vpk = Child(folder, "pack000.vpk");
    QTreeWidgetItem* maps = Child(folder, "maps");
    ASSERT_NE(vpk, nullptr);
    ASSERT_NE(maps, nullptr);
    // The VPK's plain and selected pictures are at offsets 0 and 1 from TREE_IMAGE_PACK_FILE; the
    // map's plain one, checked further down, is at offset 2.
    EXPECT_EQ(Picture(vpk->icon(0)), images.tree[TREE_IMAGE_PACK_FILE + 0].toImage());
    EXPECT_EQ(Picture(vpk->icon(0), QIcon::Selected), images.tree[TREE_IMAGE_PACK_FILE + 1].toImage());
    EXPECT_EQ(Picture(maps->icon(0)), images.tree[TREE_IMAGE_FOLDER].toImage());
    // The folder and the pack file are listed too, as folders.
    EXPECT_EQ(ListColumn(LIST_COLUMN_NAME), (std::vector<std::string>{"maps", "pack000.vpk"}));

    maps->setExpanded(true);
    QTreeWidgetItem* map = Child(maps, "m.bsp");
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(Picture(map->icon(0)), images.tree[TREE_IMAGE_PACK_FILE + 2].toImage());

    // Branches are listed when they are expanded, with the pack file's own folders.
    EXPECT_EQ(vpk->childCount(), 0);
    vpk->setExpanded(true);
    // The pack file also has readme.txt at its root, but a plain file gets no branch, so only the
    // two folders are expected.
    ASSERT_EQ(vpk->childCount(), 2);
    EXPECT_EQ(vpk->child(0)->text(0).toStdString(), "materials");
    EXPECT_EQ(vpk->child(1)->text(0).toStdString(), "models");
    // Listing again adds nothing twice.
    Browser().ShowFolder(vpk, true, false);
    EXPECT_EQ(vpk->childCount(), 2);
    QTreeWidgetItem* walls = Child(Child(vpk, "materials"), "walls");
    // materials is in the tree but has not been expanded, so its own folder is not there yet.
    EXPECT_EQ(walls, nullptr);
    Child(vpk, "materials")->setExpanded(true);
    walls = Child(Child(vpk, "materials"), "walls");
    ASSERT_NE(walls, nullptr);
    walls->setExpanded(true);
    // walls holds a file and no folder, so once it is listed it has no branches and must not offer
    // to expand.
    EXPECT_EQ(walls->childIndicatorPolicy(), QTreeWidgetItem::DontShowIndicatorWhenChildless);
}

TEST_F(BrowserTest, TheListShowsSizesTypesAndIconsAndCloaksCompanions)
{
    // A folder asked for in another case is shown as the pack file spells it.
    ASSERT_TRUE(Browser().SelectPath(game + "/pack000.vpk/MODELS"));
    EXPECT_EQ(Browser().currentFolder, game + "/pack000.vpk/models");
    // a.dx80.vtx is listed before a.mdl and a.vvd after it: both are hidden.
    EXPECT_EQ(ListColumn(LIST_COLUMN_NAME), (std::vector<std::string>{"a.mdl", "b.vvd", "big.vtf", "odd.qqq"}));
    // In the order of the names: 900 * 1024 bytes show as 900 KB, 10 bytes as 1 KB, 2 MB and 5
    // bytes as 2 MB, and the empty file as 0 KB.
    EXPECT_EQ(ListColumn(LIST_COLUMN_SIZE), (std::vector<std::string>{"900 KB", "1 KB", "2 MB", "0 KB"}));
    EXPECT_EQ(ListColumn(LIST_COLUMN_TYPE),
              (std::vector<std::string>{"Bloodlines Model", "Model Vertex Data", "Valve Texture", "?"}));
    const ImageLists& images = Window().Images();
    FileListModel* model = Browser().ListModel();
    auto iconOf = [model](int row) {
        return qvariant_cast<QIcon>(model->index(row, LIST_COLUMN_NAME).data(Qt::DecorationRole))
            .pixmap(QSize(16, 15))
            .toImage();
    };
    // Row 0 is a.mdl, which has a picture of its own type; row 3 is odd.qqq, which has none.
    EXPECT_EQ(iconOf(0), images.listSmall[LIST_IMAGE_FILE + 2].toImage());
    EXPECT_EQ(iconOf(3), images.listSmall[LIST_IMAGE_UNKNOWN].toImage());

    // The flag is set directly, so Refresh has to list the folder again before the two companions
    // of a.mdl appear.
    Browser().cloakOn = false;
    Browser().Refresh();
    EXPECT_EQ(ListColumn(LIST_COLUMN_NAME),
              (std::vector<std::string>{"a.dx80.vtx", "a.mdl", "a.vvd", "b.vvd", "big.vtf", "odd.qqq"}));
}

TEST_F(BrowserTest, TheChunksOfAValveSetAreFilesThatTheCloakHides)
{
    ValveVpkWriter valve(1);
    // The last argument is the chunk that holds the file's bytes: a.txt goes into chunk 0 and
    // b.txt into chunk 1, which are written below as pak01_000.vpk and pak01_001.vpk.
    valve.Add("scripts/a.txt", Bytes("a"), 0);
    valve.Add("scripts/b.txt", Bytes("b"), 1);
    ValveVpkSet set = valve.Bytes();
    data.Write("game/hl2/pak01_dir.vpk", set.directory);
    data.Write("game/hl2/pak01_000.vpk", set.chunks[0]);
    data.Write("game/hl2/pak01_001.vpk", set.chunks[1]);
    // A numbered file without a directory file beside it is whatever its own content is.
    VpkWriter bloodlines;
    bloodlines.Add("a.txt", Bytes("a"));
    data.Write("game/hl2/other_000.vpk", bloodlines.Bytes());
    // The hl2 folder was written after the program started, so selecting the path also has to find
    // a folder that was not there at the first listing.
    ASSERT_TRUE(Browser().SelectPath(game + "/hl2"));
    EXPECT_EQ(ListColumn(LIST_COLUMN_NAME), (std::vector<std::string>{"other_000.vpk", "pak01_dir.vpk"}));
    QTreeWidgetItem* folder = Browser().Tree()->currentItem();
    ASSERT_NE(folder, nullptr);
    // The tree is checked as well as the list, since a chunk hidden in one of them could still
    // show in the other.
    std::vector<std::string> branches;
    for (int i = 0; i < folder->childCount(); ++i)
        branches.push_back(folder->child(i)->text(0).toStdString());
    EXPECT_EQ(branches, (std::vector<std::string>{"other_000.vpk", "pak01_dir.vpk"}));

    Browser().cloakOn = false;
    Browser().Refresh();
    // Pack files come first, as folders, each of the format that opens it.
    EXPECT_EQ(ListColumn(LIST_COLUMN_NAME),
              (std::vector<std::string>{"other_000.vpk", "pak01_dir.vpk", "pak01_000.vpk", "pak01_001.vpk"}));
    // other_000.vpk opens as a pack file in spite of its number because no other_dir.vpk lies
    // beside it; the two pak01 chunks are listed as mere data of their set.
    EXPECT_EQ(ListColumn(LIST_COLUMN_TYPE), (std::vector<std::string>{"Bloodlines Pack File", "Valve Pack File",
                                                                      "Valve Pack File Data", "Valve Pack File Data"}));
}

TEST_F(BrowserTest, SortingBySizeInDetailsModeGoesBothWays)
{
    ASSERT_TRUE(Browser().SelectPath(game + "/pack000.vpk/models"));
    Browser().OnViewsChoice(LIST_MODE_DETAILS);
    // The chosen mode is in the stored settings right after the choice, while the window is still
    // open.
    EXPECT_EQ(StoredSettings()->value(QStringLiteral("ListViewMode")).toInt(), LIST_MODE_DETAILS);
    QTreeView* details = Browser().DetailsList();
    details->header()->sectionClicked(LIST_COLUMN_SIZE);
    // Sizes sort by their value and not by their text, which would put 2 MB between 1 KB and 900
    // KB.
    EXPECT_EQ(ListColumn(LIST_COLUMN_SIZE), (std::vector<std::string>{"0 KB", "1 KB", "900 KB", "2 MB"}));
    // The key holds column and direction together: 2 is by size ascending, and 3, after the second
    // click, by size descending.
    EXPECT_EQ(Browser().sortKey, 2);
    FileListModel* model = Browser().ListModel();
    const ImageLists& images = Window().Images();
    // For a column without a decoration the cast gives an empty icon and so a null image, which is
    // what the name column is checked for.
    auto headerPicture = [model](int column) {
        return qvariant_cast<QIcon>(model->headerData(column, Qt::Horizontal, Qt::DecorationRole))
            .pixmap(QSize(16, 15))
            .toImage();
    };
    EXPECT_EQ(headerPicture(LIST_COLUMN_SIZE), images.listSmall[LIST_IMAGE_ASCENDING].toImage());
    EXPECT_TRUE(headerPicture(LIST_COLUMN_NAME).isNull());

    details->header()->sectionClicked(LIST_COLUMN_SIZE);
    EXPECT_EQ(ListColumn(LIST_COLUMN_SIZE), (std::vector<std::string>{"2 MB", "900 KB", "1 KB", "0 KB"}));
    EXPECT_EQ(Browser().sortKey, 3);
    EXPECT_EQ(headerPicture(LIST_COLUMN_SIZE), images.listSmall[LIST_IMAGE_DESCENDING].toImage());

    // The sort stays for the next folder; the other modes sort by name.
    details->header()->sectionClicked(LIST_COLUMN_TYPE);
    // A click on another column begins with ascending order, although the size column was
    // descending just before.
    EXPECT_EQ(ListColumn(LIST_COLUMN_TYPE),
              (std::vector<std::string>{"?", "Bloodlines Model", "Model Vertex Data", "Valve Texture"}));
    Browser().OnViewsChoice(LIST_MODE_LIST);
    // Sorted by type, odd.qqq came first; its place at the end shows that the list is back in name
    // order.
    EXPECT_EQ(ListColumn(LIST_COLUMN_NAME), (std::vector<std::string>{"a.mdl", "b.vvd", "big.vtf", "odd.qqq"}));
    EXPECT_EQ(Browser().IconList()->viewMode(), QListView::ListMode);
}

TEST_F(BrowserTest, AMapListsItsHeaderAndLumps)
{
    // The map is given as if it were a folder, and its parts are then listed like files.
    ASSERT_TRUE(Browser().SelectPath(game + "/maps/m.bsp"));
    // The order ignores case: by plain character codes m.blm would come after Vertices.bin. SetUp
    // filled two lumps, and only these are listed beside the map's own entry.
    EXPECT_EQ(ListColumn(LIST_COLUMN_NAME), (std::vector<std::string>{"Entities.txt", "m.blm", "Vertices.bin"}));
    EXPECT_EQ(ListColumn(LIST_COLUMN_SIZE), (std::vector<std::string>{"1 KB", "2 KB", "1 KB"}));
    EXPECT_EQ(ListColumn(LIST_COLUMN_TYPE),
              (std::vector<std::string>{"Text Document", "Map (select to view)", "Map Lump"}));
}

TEST_F(BrowserTest, SelectingATextFileShowsItInTheInfoPage)
{
    ASSERT_TRUE(Browser().SelectPath(game + "/pack000.vpk"));
    // The view page is brought to the front first; otherwise the later check could not tell
    // whether selecting a file switches the page.
    Window().ShowPage(PAGE_VIEW);
    ASSERT_TRUE(Browser().SelectFile("readme.txt"));
    EXPECT_EQ(Window().Info()->toPlainText().toStdString(), "Read me first.\n");
    // The page shown stays as it was.
    EXPECT_EQ(Window().Tabs()->currentIndex(), PAGE_VIEW);
    // A picture shown leaves the text alone.
    data.Write("game/docs/red.tga", SolidTga(8, 4, {0, 0, 255, 255}));
    ASSERT_TRUE(Browser().SelectPath(game + "/docs"));
    ASSERT_TRUE(Browser().SelectFile("red.tga"));
    EXPECT_EQ(Window().Info()->toPlainText().toStdString(), "Read me first.\n");
    // A model that cannot be shown puts the reason there.
    ASSERT_TRUE(Browser().SelectPath(game + "/pack000.vpk/models"));
    ASSERT_TRUE(Browser().SelectFile("a.mdl"));
    // The info page gets the same text as the view's status line, with a newline added. a.mdl is
    // 900 KB of one repeated byte, so it cannot load as a model.
    EXPECT_EQ(Window().Info()->toPlainText().toStdString(), Window().View()->StatusLine()->text().toStdString() + "\n");
    EXPECT_EQ(Window().Tabs()->currentIndex(), PAGE_VIEW);
}

TEST_F(BrowserTest, AMouseClickPreviewsAFileAsTheKeyboardDoesInEveryMode)
{
    data.Write("game/docs/notes.txt", Bytes("Notes.\n"));
    data.Write("game/docs/red.tga", SolidTga(8, 4, {0, 0, 255, 255}));
    // The window has to be shown, because the clicks go to the places where the items are laid
    // out.
    ShowActive(QSize(900, 700));
    // Finds the row by its name in the model, then clicks the middle of that row's name in the
    // view that the current mode uses. A name that is not listed is reported as a failure, so that
    // a click that never happened is not mistaken for one without effect.
    auto click = [this](const std::string& name) {
        QAbstractItemView* list = Browser().listViewMode == LIST_MODE_DETAILS
                                      ? static_cast<QAbstractItemView*>(Browser().DetailsList())
                                      : static_cast<QAbstractItemView*>(Browser().IconList());
        FileListModel* model = Browser().ListModel();
        for (int row = 0; row < model->rowCount(); ++row) {
            QModelIndex index = model->index(row, LIST_COLUMN_NAME);
            if (index.data().toString().toStdString() == name) {
                QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, list->visualRect(index).center());
                return;
            }
        }
        ADD_FAILURE() << "no " << name << " in the list";
    };
    for (int mode : {LIST_MODE_THUMBNAILS, LIST_MODE_LIST, LIST_MODE_DETAILS}) {
        SCOPED_TRACE(mode);
        Browser().OnViewsChoice(mode);
        // The page is emptied for each mode, so that text left by the mode before cannot pass for
        // a preview.
        Window().Info()->SetPlainText("");
        ASSERT_TRUE(Browser().SelectPath(game + "/docs"));
        click("notes.txt");
        EXPECT_EQ(Window().Info()->toPlainText().toStdString(), "Notes.\n");
        click("red.tga");
        // The picture goes to the view, whose status line describes it, so this is checked there
        // and not on the info page.
        EXPECT_EQ(Window().View()->StatusLine()->text().toStdString(), "Targa image, PF_ARGB8888, 8 x 4");
        ASSERT_TRUE(Browser().SelectPath(game + "/pack000.vpk"));
        click("readme.txt");
        EXPECT_EQ(Window().Info()->toPlainText().toStdString(), "Read me first.\n");
        // Clicking the file shown again reads nothing anew.
        Window().Info()->SetPlainText("");
        // readme.txt is still the file shown, so the emptied page stays empty; reading the file
        // again would bring its text back.
        click("readme.txt");
        EXPECT_EQ(Window().Info()->toPlainText().toStdString(), "");
    }
}
