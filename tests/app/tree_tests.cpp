// The folder tree: pack files that do not open, and reading a branch again.
#include "app/file_browser.h"
#include "app/file_list_model.h"
#include "app/image_lists.h"
#include "app/info_pane.h"
#include "app/main_window.h"
#include "app/size_text.h"
#include "app/window_status.h"
#include "tests/app/program_fixture.h"
#include "tools/fixtures/vpk_writer.h"
#include "tools/fixtures/zip_writer.h"

#include <QLabel>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>

namespace {

// The size must not exceed the number of bytes; the iterators are not checked. The cast is there
// because iterator offsets are signed.
std::vector<uint8_t> Prefix(const std::vector<uint8_t>& bytes, size_t size)
{
    return std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(size));
}

// Bytes that look random but are the same in each run. The state wraps at 32 bits and its top byte
// is taken: 12345 leads to 3554416254 and a first byte of 211. Expected messages quote numbers
// read from this noise, so another seed, formula or length changes them.
std::vector<uint8_t> Noise(size_t size)
{
    std::vector<uint8_t> bytes(size);
    uint32_t state = 12345;
    for (uint8_t& byte : bytes) {
        state = state * 1103515245u + 12345u;
        byte = static_cast<uint8_t>(state >> 24);
    }
    return bytes;
}

// Starts each test in a folder that holds good, cut, random and empty pack files. The bytes of the
// two good ones are kept, for repairing a damaged file and for adding up sizes later.
class TreeTest : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        VpkWriter vpk;
        vpk.Add("scripts/a.txt", Bytes("a\n"));
        vpk.Add("readme.txt", Bytes("read me\n"));
        goodVpk = vpk.Bytes();
        ZipWriter zip;
        zip.AddFile("docs/b.txt", Bytes("b\n"));
        // Noise under a pack-file name gives a damaged pack file inside a good one. Stored at full
        // length, it also makes up most of the archive, so the first half in half.zip ends within
        // it, before the ZIP directory.
        zip.AddFile("inner.vpk", Noise(3000), ZipMethod::Stored);
        goodZip = zip.Bytes();
        data.Write("game/good.vpk", goodVpk);
        data.Write("game/good.zip", goodZip);
        data.Write("game/half.vpk", Prefix(goodVpk, goodVpk.size() / 2));
        data.Write("game/half.zip", Prefix(goodZip, goodZip.size() / 2));
        data.Write("game/random.vpk", Noise(5000));
        data.Write("game/empty.zip", {});
        // The files must exist before the start, which lists the folder. If this assertion fails
        // in SetUp, the test body does not run.
        ASSERT_TRUE(Start(data / "game"));
    }

    // Looks only at direct children and compares the text exactly, including case. Gives null if
    // there is none.
    QTreeWidgetItem* Child(QTreeWidgetItem* item, const char* text) const
    {
        for (int i = 0; i < item->childCount(); ++i) {
            if (item->child(i)->text(0) == QLatin1String(text))
                return item->child(i);
        }
        return nullptr;
    }

    // Keeps the order of the tree, so comparing the result checks the sorting as well as the
    // names.
    std::vector<std::string> ChildTexts(QTreeWidgetItem* item) const
    {
        std::vector<std::string> texts;
        for (int i = 0; i < item->childCount(); ++i)
            texts.push_back(item->child(i)->text(0).toStdString());
        return texts;
    }

    // Icons have no comparison of their own, so they are drawn at one size and compared by their
    // pixels.
    static QImage Picture(const QIcon& icon) { return icon.pixmap(QSize(16, 15)).toImage(); }

    std::vector<uint8_t> goodVpk;
    std::vector<uint8_t> goodZip;
};

} // namespace

TEST_F(TreeTest, APackFileThatDoesNotOpenSaysWhyInTheInfoPageTheStatusBarAndItsBranch)
{
    struct Case {
        const char* path;
        std::string message;
    };
    // Both formats of .vpk say why they refuse the file.
    auto vpkRefusal = [](const std::string& name, const std::string& bloodlinesReason) {
        // One file is tried as both formats, and the message joins both refusals. It names the
        // file without its folder, even for a pack file inside another.
        return name + " could not be opened as Bloodlines Pack File or Valve Pack File: Bloodlines Pack File: " +
               bloodlinesReason + "; Valve Pack File: no Valve VPK signature (0x55AA1234) at the start.";
    };
    // The offsets and footer types are whatever bytes lie where the reader expects those fields,
    // so they depend on what SetUp writes. 1608 is the whole length of half.zip. The shorter noise
    // equals the beginning of the longer, yet 188 and 198 differ, because the footer is looked for
    // from the file's end.
    const Case cases[] = {
        {"half.vpk", vpkRefusal("half.vpk", "the directory offset 33554432 is not before the footer at offset 24")},
        {"half.zip", "half.zip could not be opened as ZIP Archive: no ZIP end record in the last 1608 bytes."},
        {"random.vpk", vpkRefusal("random.vpk", "the VPK footer type is 188, not 0")},
        {"empty.zip", "empty.zip could not be opened as ZIP Archive: the file is empty."},
        // A pack file inside another one is read from its member.
        {"good.zip/inner.vpk", vpkRefusal("inner.vpk", "the VPK footer type is 198, not 0")},
    };
    const QImage unopened = Picture(Window().Images().ListIcon(LIST_IMAGE_UNKNOWN));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // Each round begins on the View page, so that finding the Info page afterwards proves the
        // failure brought it forward.
        Window().ShowPage(PAGE_VIEW);
        ASSERT_TRUE(Browser().SelectPath(data / "game/" + c.path));
        QTreeWidgetItem* item = Browser().Tree()->currentItem();
        EXPECT_EQ(Window().Info()->toPlainText().toStdString(), c.message);
        EXPECT_EQ(Window().Tabs()->currentIndex(), PAGE_INFO);
        EXPECT_EQ(Window().Status()->Message()->text().toStdString(), c.message);
        EXPECT_EQ(item->toolTip(0).toStdString(), c.message);
        EXPECT_EQ(Picture(item->icon(0)), unopened);
        // A pack file that did not open has no children, and with this policy its branch offers
        // nothing to expand.
        EXPECT_EQ(item->childIndicatorPolicy(), QTreeWidgetItem::DontShowIndicatorWhenChildless);
    }
    // Runs straight after a failure, so the empty status bar also shows that opening a good pack
    // file clears the old message.
    for (const char* good : {"good.vpk", "good.zip"}) {
        SCOPED_TRACE(good);
        ASSERT_TRUE(Browser().SelectPath(data / "game/" + good));
        QTreeWidgetItem* item = Browser().Tree()->currentItem();
        EXPECT_TRUE(item->toolTip(0).isEmpty());
        EXPECT_NE(Picture(item->icon(0)), unopened);
        EXPECT_TRUE(Window().Status()->Message()->text().isEmpty());
    }
}

TEST_F(TreeTest, ExpandingADamagedPackFileMarksItsBranchWithoutLeavingThePageShown)
{
    QTreeWidgetItem* game = Browser().Tree()->currentItem();
    Window().ShowPage(PAGE_VIEW);
    QTreeWidgetItem* half = Child(game, "half.vpk");
    ASSERT_NE(half, nullptr);
    // Expanding tries to open the pack file without selecting it. The branch gets its tool tip,
    // but the page and the current folder belong to the selection and stay.
    half->setExpanded(true);
    EXPECT_FALSE(half->toolTip(0).isEmpty());
    EXPECT_EQ(Window().Tabs()->currentIndex(), PAGE_VIEW);
    EXPECT_EQ(Browser().currentFolder, data / "game");
}

TEST_F(TreeTest, F5ReadsTheFolderAndItsOpenBranchesAgainInOrder)
{
    ShowActive(QSize(900, 700));
    QTreeWidgetItem* game = Browser().Tree()->currentItem();
    EXPECT_EQ(ChildTexts(game), (std::vector<std::string>{"empty.zip", "good.vpk", "good.zip", "half.vpk", "half.zip",
                                                           "random.vpk"}));
    // Prepares two states for the reading again: an expanded branch that must keep its children,
    // and a branch already marked as damaged. The selection then goes back to the folder, since
    // that is what F5 reads.
    Child(game, "good.zip")->setExpanded(true);
    ASSERT_TRUE(Browser().SelectPath(data / "game/half.vpk"));
    ASSERT_FALSE(Child(game, "half.vpk")->toolTip(0).isEmpty());
    ASSERT_TRUE(Browser().SelectPath(data / "game"));
    EXPECT_EQ(ListColumn(LIST_COLUMN_NAME), ChildTexts(game));

    // Made after the listing: new folders, a file, a damaged pack file repaired; one removed.
    data.Write("game/Apples/x.txt", Bytes("x"));
    data.Write("game/maps/m.txt", Bytes("m"));
    data.Write("game/notes.txt", Bytes("notes"));
    data.Write("game/half.vpk", goodVpk);
    ASSERT_EQ(std::remove((data / "game/random.vpk").c_str()), 0);
    QTest::keyClick(&Window(), Qt::Key_F5);

    // The item found before F5 is used again here, so the refresh must keep the folder's own item
    // and change only what is below it. The plain file notes.txt is no branch and appears only in
    // the list.
    EXPECT_EQ(ChildTexts(game), (std::vector<std::string>{"Apples", "empty.zip", "good.vpk", "good.zip", "half.vpk",
                                                           "half.zip", "maps"}));
    std::vector<std::string> shown = ChildTexts(game);
    shown.push_back("notes.txt");
    EXPECT_EQ(ListColumn(LIST_COLUMN_NAME), shown);
    // The real folders have no size; the pack files and the file have theirs.
    uint64_t bytes = 2 * goodVpk.size() + goodZip.size() + goodZip.size() / 2 + 5;
    // Eight items are the seven branches and notes.txt. The sum counts goodVpk twice, for good.vpk
    // and the repaired half.vpk, then the whole and the half archive and the 5 bytes of notes.txt;
    // empty.zip adds 0.
    EXPECT_EQ(Window().Status()->Folder()->text().toStdString(), "8 items, " + ByteText(bytes));
    // The open branch below was read again too, and kept its children.
    EXPECT_EQ(ChildTexts(Child(game, "good.zip")), (std::vector<std::string>{"docs", "inner.vpk"}));
    // The repaired pack file opens when it is listed again.
    QTreeWidgetItem* repaired = Child(game, "half.vpk");
    ASSERT_TRUE(Browser().SelectPath(data / "game/half.vpk"));
    EXPECT_TRUE(repaired->toolTip(0).isEmpty());
    EXPECT_EQ(ChildTexts(repaired), std::vector<std::string>{"scripts"});
    // Folders come before files: by name alone, readme.txt would stand before scripts.
    EXPECT_EQ(ListColumn(LIST_COLUMN_NAME), (std::vector<std::string>{"scripts", "readme.txt"}));
}

TEST_F(TreeTest, APackFileWhoseDirectoryIsCutShowsWhatItReadAndSaysWhereItStopped)
{
    ZipWriter zip;
    zip.AddFile("first.txt", Bytes("1\n"));
    zip.AddFile("second.txt", Bytes("2\n"));
    std::vector<MemberExtent> extents;
    std::vector<uint8_t> bytes = zip.Bytes(&extents);
    // Spoils the first byte of the second member's record, so reading stops there with the first
    // member already listed. That is the single row expected below.
    bytes[extents[1].recordBegin] = 'X';
    data.Write("game/cut.zip", bytes);
    // The archive was written after the start, so the folder has to be read again before it can be
    // selected.
    Browser().Refresh();
    ASSERT_TRUE(Browser().SelectPath(data / "game/cut.zip"));
    QTreeWidgetItem* item = Browser().Tree()->currentItem();
    EXPECT_EQ(Browser().ListModel()->rowCount(), 1);
    const std::string said = "cut.zip was read only in part: ";
    std::string tip = item->toolTip(0).toStdString();
    // The reason itself is not spelled out; the test only asks for more than ten characters after
    // the fixed beginning.
    EXPECT_TRUE(tip.starts_with(said) && tip.size() > said.size() + 10) << tip;
    EXPECT_EQ(Window().Status()->Message()->text().toStdString(), tip);
    EXPECT_NE(Picture(item->icon(0)), Picture(Window().Images().ListIcon(LIST_IMAGE_UNKNOWN)));
}

TEST_F(TreeTest, OpeningAPathThroughAPackFileThatDoesNotOpenSaysWhy)
{
    const std::string inside = data / "game/half.zip/docs/b.txt";
    EXPECT_FALSE(Window().OpenPath(inside));
    // The message names the path asked for and then the pack file that stopped it, here with its
    // full path, while the branch's own message gives only the file name.
    EXPECT_EQ(Window().Status()->Message()->text().toStdString(),
              inside + " cannot be opened: " + data / "game/half.zip" +
                  " could not be opened as ZIP Archive: no ZIP end record in the last 1608 bytes.");
}
