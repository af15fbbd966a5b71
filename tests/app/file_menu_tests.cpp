// File > Open, File > Recent, folders and pack files dropped on the window, and the status bar.
#include "app/file_browser.h"
#include "app/main_window.h"
#include "app/open_dialog.h"
#include "app/window_status.h"
#include "config/file_type_table.h"
#include "config/file_type_table_location.h"
#include "tests/app/program_fixture.h"
#include "tools/fixtures/vpk_writer.h"

#include <QAction>
#include <QDropEvent>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QTest>
#include <QUrl>

#include <algorithm>
#include <filesystem>

namespace {

// Exercises File > Open, the Recent menu, drops and the status bar against a started program, and
// checks the result in the browser's current folder, the recent list and the label texts. Set-up
// writes one pack file and twelve folders, then starts the program on the data folder, so that
// path is already in the recent list before a test opens anything. Twelve is two more than the
// list keeps, which lets a test push old entries out.
class FileMenuTest : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        VpkWriter vpk;
        vpk.Add("scripts/notes.txt", Bytes("notes\n"));
        pack = data.Write("game/pack000.vpk", vpk.Bytes());
        for (int i = 0; i < 12; ++i)
            folders.push_back(data.Write("visits/f" + std::to_string(i) + "/file.txt", Bytes("x")));
        // Cuts the file name off in place, so ".../visits/f3/file.txt" becomes ".../visits/f3".
        // The loop variable must stay a reference, or the list would keep file paths.
        for (std::string& folder : folders)
            folder = folder.substr(0, folder.rfind('/'));
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs against a
        // program that did not start.
        ASSERT_TRUE(Start(data.Path()));
    }

    // Texts come in menu order, top entry first, so comparing them checks the order as well as the
    // contents.
    std::vector<std::string> RecentMenuTexts() const
    {
        std::vector<std::string> texts;
        for (QAction* action : Window().RecentMenu()->actions())
            texts.push_back(action->text().toStdString());
        return texts;
    }

    std::string pack;
    std::vector<std::string> folders;
};

} // namespace

TEST_F(FileMenuTest, CtrlOOpensThePackFileOrFolderChosen)
{
    ShowActive(QSize(900, 700));
    std::string chosen = pack;
    // Answers in place of the dialog. The capture is by reference, so each later change to chosen
    // changes the next answer; the hook must not be called once this test body has ended.
    Window().askOpenPath = [&chosen] { return chosen; };
    QTest::keyClick(&Window(), Qt::Key_O, Qt::ControlModifier);
    EXPECT_EQ(Browser().currentFolder, pack);
    chosen = folders[0];
    QTest::keyClick(&Window(), Qt::Key_O, Qt::ControlModifier);
    EXPECT_EQ(Browser().currentFolder, folders[0]);
    // A dialog cancelled opens nothing.
    chosen.clear();
    QTest::keyClick(&Window(), Qt::Key_O, Qt::ControlModifier);
    EXPECT_EQ(Browser().currentFolder, folders[0]);
    // The path the program started with comes after them.
    EXPECT_EQ(RecentMenuTexts(), (std::vector<std::string>{folders[0], pack, data.Path()}));
}

TEST_F(FileMenuTest, TheOpenDialogTakesAPackFileOrAFolder)
{
    FileTypeTable fileTypes;
    ASSERT_TRUE(fileTypes.Load(LocateFileTypeTable()));
    for (const std::string& wanted : {pack, folders[3]}) {
        SCOPED_TRACE(wanted);
        OpenDialog dialog(nullptr, data.Path(), fileTypes);
        // Both spellings are needed where name matching is case-sensitive, as "*.vpk" alone would
        // then pass over "A.VPK".
        EXPECT_TRUE(dialog.nameFilters().first().contains(QStringLiteral("*.vpk *.VPK")));
        dialog.selectFile(QString::fromStdString(wanted));
        dialog.accept();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(dialog.Chosen(), wanted);
    }
}

TEST_F(FileMenuTest, RecentKeepsTheLastTenNewestFirstAcrossStarts)
{
    for (const std::string& folder : folders)
        ASSERT_TRUE(Window().OpenPath(folder));
    // The folders were opened from f0 to f11, so the list runs from f11 down to f2; f0, f1 and the
    // start path have been pushed out.
    std::vector<std::string> expected(folders.rbegin(), folders.rbegin() + 10);
    EXPECT_EQ(RecentMenuTexts(), expected);
    // Opened again, a path moves to the front and is not listed twice.
    ASSERT_TRUE(Window().OpenPath(folders[5]));
    // f5 is among the ten, so taking it out and putting it in front keeps the length: f5, f11,
    // f10, f9, f8 and so on.
    std::erase(expected, folders[5]);
    expected.insert(expected.begin(), folders[5]);
    EXPECT_EQ(RecentMenuTexts(), expected);

    // Clicking an entry opens it.
    Window().RecentMenu()->actions()[3]->trigger();
    EXPECT_EQ(Browser().currentFolder, expected[3]);
    // Moves the entry at index 3 to the front and shifts the three before it down by one: f5, f11,
    // f10, f9 becomes f9, f5, f11, f10.
    std::rotate(expected.begin(), expected.begin() + 3, expected.begin() + 4);

    // The path given at start goes first.
    Stop();
    ASSERT_TRUE(Start(data.Path()));
    expected.insert(expected.begin(), data.Path());
    // The start path made eleven entries, so the oldest, f2, is cut off.
    expected.resize(RecentPaths::CAPACITY);
    EXPECT_EQ(RecentMenuTexts(), expected);
    EXPECT_EQ(Window().Recent().Paths(), expected);

    // A path that is gone says so and leaves the list.
    std::string gone = expected[1];
    // Deleted behind the program's back: the entry stays in the menu until it is clicked.
    std::filesystem::remove_all(gone);
    Window().RecentMenu()->actions()[1]->trigger();
    EXPECT_EQ(Window().Status()->Message()->text().toStdString(), gone + " cannot be opened: no such file or folder");
    // gone is a copy; a reference into expected would change its value while the erase shifts the
    // elements.
    std::erase(expected, gone);
    EXPECT_EQ(RecentMenuTexts(), expected);
}

TEST_F(FileMenuTest, AFolderOrPackFileDroppedOnTheWindowIsOpened)
{
    for (const std::string& dropped : {pack, folders[2]}) {
        SCOPED_TRACE(dropped);
        QMimeData mime;
        mime.setUrls({QUrl::fromLocalFile(QString::fromStdString(dropped))});
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&Window(), &enter);
        EXPECT_TRUE(enter.isAccepted());
        QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&Window(), &drop);
        EXPECT_EQ(Browser().currentFolder, dropped);
        EXPECT_EQ(Window().Recent().Paths().front(), dropped);
    }
    // Text without a file is not taken.
    QMimeData text;
    text.setText(QStringLiteral("hello"));
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    // Clears the flag first, so an accepted event could only be the window's doing.
    enter.ignore();
    QApplication::sendEvent(&Window(), &enter);
    EXPECT_FALSE(enter.isAccepted());
}

TEST_F(FileMenuTest, TheStatusBarShowsTheFolderAndTheSelectedFile)
{
    data.Write("shown/a.txt", Bytes("123456"));
    data.Write("shown/b.tga", std::vector<uint8_t>(3000, 7));
    data.Write("shown/c.unknown", std::vector<uint8_t>(1, 1));
    ASSERT_TRUE(Browser().SelectPath(data / "shown"));
    // 6 + 3000 + 1 = 3007 bytes, and 3007 / 1024 is about 2.94, shown as 2.9 KB.
    EXPECT_EQ(Window().Status()->Folder()->text().toStdString(), "3 items, 2.9 KB");
    EXPECT_TRUE(Window().Status()->Selection()->text().isEmpty());
    struct Case {
        const char* name;
        const char* shown;
    };
    const Case cases[] = {
        {"a.txt", "a.txt: 6 bytes, Text Document"},
        {"b.tga", "b.tga: 2.9 KB, Targa Image"},
        {"c.unknown", "c.unknown: 1 byte"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(Browser().SelectFile(c.name));
        EXPECT_EQ(Window().Status()->Selection()->text().toStdString(), c.shown);
    }
    ASSERT_TRUE(Browser().SelectPath(pack + "/scripts"));
    EXPECT_EQ(Window().Status()->Folder()->text().toStdString(), "1 item, 6 bytes");
    // c.unknown was still selected in the folder before, so changing folder has to clear the
    // label.
    EXPECT_TRUE(Window().Status()->Selection()->text().isEmpty());
}
