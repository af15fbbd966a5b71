// The list with several items selected: Copy and Paste of files and folders, the list's
// context menu, and the status bar under the filter.
#include "app/commands.h"
#include "app/file_browser.h"
#include "app/info_pane.h"
#include "app/main_window.h"
#include "app/paste_run.h"
#include "app/window_status.h"
#include "platform/real_file.h"
#include "tests/app/program_fixture.h"
#include "tools/fixtures/vpk_writer.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QTest>
#include <QTreeWidget>

namespace {

// A folder of two files, a subfolder and a pack file, with a folder to paste into.
class ListMenuTest : public ProgramTest {
protected:
    // Lays out game with four entries (maps, pack000.vpk, a.txt, b.txt) and starts the program
    // there. The commands and list pointers are borrowed from the window and browser, so they are
    // fetched only once Start has succeeded.
    void SetUp() override
    {
        ProgramTest::SetUp();
        VpkWriter vpk;
        vpk.Add("materials/walls/brick.txt", Bytes("brick\n"));
        vpk.Add("materials/stone.txt", Bytes("stone\n"));
        vpk.Add("readme.txt", Bytes("inside\n"));
        packBytes = vpk.Bytes();
        data.Write("game/pack000.vpk", packBytes);
        data.Write("game/maps/room.txt", Bytes("room\n"));
        data.Write("game/maps/old/hall.txt", Bytes("hall\n"));
        data.Write("game/a.txt", Bytes("a\n"));
        data.Write("game/b.txt", Bytes("b\n"));
        // An empty file is enough to create the out folder. It lies beside game, not in it, so it
        // does not add to the four items listed.
        data.Write("out/.keep", {});
        ASSERT_TRUE(Start(data / "game"));
        commands = Window().ClipboardCommands();
        list = Browser().IconList();
    }

    // Clicks a list item with the modifiers held.
    void Click(const std::string& name, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QModelIndex index = Browser().ListModel()->index(Browser().ListModel()->RowOfName(name), 0);
        // A failed assertion leaves only this helper; the calling test goes on and fails at its
        // next check of the selection.
        ASSERT_TRUE(index.isValid()) << name;
        // The click is aimed at viewport coordinates, and an item scrolled out of view has its
        // rectangle outside the viewport.
        list->scrollTo(index);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, modifiers, list->visualRect(index).center());
    }

    // Names follow the order of SelectedRows, which the tests expect to be the list's order and
    // not that of the clicks: a.txt clicked before maps still gives maps, a.txt.
    std::vector<std::string> SelectedNames() const
    {
        std::vector<std::string> names;
        for (int row : Browser().SelectedRows())
            names.push_back(Browser().ListModel()->Item(row).name);
        return names;
    }

    std::string StatusMessage() const { return Window().Status()->Message()->text().toStdString(); }

    std::vector<uint8_t> packBytes;
    Commands* commands = nullptr;
    QListView* list = nullptr;
};

} // namespace

TEST_F(ListMenuTest, CtrlAndShiftClicksAndCtrlASelectSeveralItems)
{
    ShowActive(QSize(900, 700));
    Browser().OnViewsChoice(LIST_MODE_LIST);
    Click("a.txt");
    Click("maps", Qt::ControlModifier);
    EXPECT_EQ(SelectedNames(), (std::vector<std::string>{"maps", "a.txt"}));
    EXPECT_EQ(Window().Status()->Selection()->text().toStdString(), "2 items selected");
    // Shift extends from the item clicked last.
    Click("b.txt", Qt::ShiftModifier);
    // The range runs from maps in the first row to b.txt in the last, so it takes in all four. Had
    // it started at a.txt, only a.txt and b.txt would be selected.
    EXPECT_EQ(SelectedNames(), (std::vector<std::string>{"maps", "pack000.vpk", "a.txt", "b.txt"}));
    // Ctrl on an item already selected takes it out and leaves the others alone.
    Click("pack000.vpk", Qt::ControlModifier);
    EXPECT_EQ(SelectedNames(), (std::vector<std::string>{"maps", "a.txt", "b.txt"}));
    Click("b.txt");
    EXPECT_EQ(SelectedNames(), (std::vector<std::string>{"b.txt"}));
    list->setFocus();
    QTest::keyClick(list, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(SelectedNames().size(), 4u);
}

TEST_F(ListMenuTest, CopyTakesEverySelectedItemAndPasteWritesFoldersUnderTheirNames)
{
    ShowActive(QSize(900, 700));
    Click("maps");
    Click("pack000.vpk", Qt::ControlModifier);
    Click("a.txt", Qt::ControlModifier);
    list->setFocus();
    QTest::keyClick(list, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(StatusMessage(), "3 items copied");
    // The pack file is copied as the file it is; the folder with every file below it.
    EXPECT_EQ(commands->clipboard.clipboardFolder, data / "game");
    // Paths are relative to clipboardFolder, and Paste puts them below the target:
    // maps/old/hall.txt from game ends up as out/maps/old/hall.txt. The folder is expanded at copy
    // time, so three items become four entries.
    EXPECT_EQ(commands->clipboard.clipboard,
              (std::vector<std::string>{"maps/room.txt", "maps/old/hall.txt", "pack000.vpk", "a.txt"}));
    ASSERT_TRUE(Browser().SelectPath(data / "out"));
    commands->Paste(Browser().Tree()->currentItem());
    EXPECT_EQ(ReadBytes(data / "out/maps/room.txt"), Bytes("room\n"));
    EXPECT_EQ(ReadBytes(data / "out/maps/old/hall.txt"), Bytes("hall\n"));
    EXPECT_EQ(ReadBytes(data / "out/pack000.vpk"), packBytes);
    EXPECT_EQ(ReadBytes(data / "out/a.txt"), Bytes("a\n"));
    // Counts files, not the three items selected: maps alone accounts for two.
    EXPECT_EQ(StatusMessage(), "4 files written, 0 failed");

    // A folder inside a pack file, copied from the list or from the tree, keeps its name too.
    ASSERT_TRUE(Browser().SelectPath(data / "game/pack000.vpk"));
    ASSERT_TRUE(Browser().SelectFile("materials"));
    commands->CopySelected();
    EXPECT_EQ(StatusMessage(), "1 item copied");
    // The expected order puts the files of a folder before those of its subfolders, although
    // brick.txt was added to the pack first.
    std::vector<std::string> materials = {"materials/stone.txt", "materials/walls/brick.txt"};
    EXPECT_EQ(commands->clipboard.clipboard, materials);
    ASSERT_TRUE(Browser().SelectPath(data / "game/pack000.vpk/materials"));
    commands->CopyFolderTree(Browser().Tree()->currentItem());
    // The base is the folder that holds materials, not materials itself. With the latter the
    // entries would lose their "materials/" prefix and Paste would write out/stone.txt.
    EXPECT_EQ(commands->clipboard.clipboardFolder, data / "game/pack000.vpk");
    EXPECT_EQ(commands->clipboard.clipboard, materials);
    ASSERT_TRUE(Browser().SelectPath(data / "out"));
    commands->Paste(Browser().Tree()->currentItem());
    EXPECT_EQ(ReadBytes(data / "out/materials/walls/brick.txt"), Bytes("brick\n"));
}

TEST_F(ListMenuTest, TheMenuFollowsTheSelection)
{
    struct Case {
        std::vector<std::string> selected;
        bool open;
        bool others;
    };
    // Open needs exactly one item; Extract, Copy Path and Copy need at least one. With maps and
    // a.txt selected, Open is therefore off and the other three are on.
    const Case cases[] = {{{}, false, false}, {{"a.txt"}, true, true}, {{"maps", "a.txt"}, false, true}};
    for (const Case& c : cases) {
        // The Select flag below adds to what is selected already, so without clearing, a case
        // would inherit the items of the one before it.
        Browser().IconList()->clearSelection();
        for (const std::string& name : c.selected) {
            QModelIndex index = Browser().ListModel()->index(Browser().ListModel()->RowOfName(name), 0);
            list->selectionModel()->select(index, QItemSelectionModel::Select);
        }
        EXPECT_EQ(commands->listOpenAction->isEnabled(), c.open) << c.selected.size();
        for (QAction* action : {commands->listExtractAction, commands->listCopyPathAction, commands->listCopyAction})
            EXPECT_EQ(action->isEnabled(), c.others) << action->text().toStdString() << " " << c.selected.size();
    }
    std::vector<std::string> texts;
    for (QAction* action : commands->listMenu->actions())
        texts.push_back(action->text().toStdString());
    // QAction::text keeps the ampersands that mark the mnemonic letters, so they are part of the
    // expected strings.
    EXPECT_EQ(texts, (std::vector<std::string>{"&Open", "&Extract To...", "Copy &Path", "&Copy"}));
}

TEST_F(ListMenuTest, OpenEntersAFolderOrPackFileAndPreviewsAFile)
{
    ASSERT_TRUE(Browser().SelectFile("a.txt"));
    // Empties the pane, so that the text found afterwards comes from Open and not from selecting
    // the file.
    Window().Info()->SetPlainText("");
    commands->listOpenAction->trigger();
    EXPECT_EQ(Window().Info()->toPlainText().toStdString(), "a\n");
    for (const char* folder : {"maps", "pack000.vpk"}) {
        // Open has moved the browser into maps by the second pass, so each pass goes back to game,
        // where both names are listed.
        ASSERT_TRUE(Browser().SelectPath(data / "game"));
        ASSERT_TRUE(Browser().SelectFile(folder));
        commands->listOpenAction->trigger();
        EXPECT_EQ(Browser().currentFolder, data / "game/" + folder);
    }
}

TEST_F(ListMenuTest, ExtractToWritesTheSelectionIntoTheFolderChosenAndKeepsTheClipboard)
{
    ASSERT_TRUE(Browser().SelectFile("b.txt"));
    // Fills the clipboard with b.txt first, to show at the end that extracting does not replace
    // it.
    commands->CopySelected();
    ASSERT_TRUE(Browser().SelectPath(data / "game/pack000.vpk"));
    Browser().IconList()->selectAll();
    std::string chosen;
    int asked = 0;
    // Takes the place of the folder chooser. Both captures are references: chosen can change
    // between calls, and asked proves that the action got as far as asking, which a cancelled run
    // could not show otherwise.
    commands->askExtractFolder = [&chosen, &asked] {
        ++asked;
        return chosen;
    };
    // A chooser cancelled writes nothing.
    commands->listExtractAction->trigger();
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(platform::IsFile(data / "out/readme.txt"));
    chosen = data / "out";
    commands->listExtractAction->trigger();
    EXPECT_EQ(ReadBytes(data / "out/readme.txt"), Bytes("inside\n"));
    EXPECT_EQ(ReadBytes(data / "out/materials/walls/brick.txt"), Bytes("brick\n"));
    // The two items at the top of the pack hold three files: readme.txt, materials/stone.txt and
    // materials/walls/brick.txt.
    EXPECT_EQ(StatusMessage(), "3 files written, 0 failed");
    EXPECT_EQ(commands->clipboard.clipboard, (std::vector<std::string>{"b.txt"}));
    EXPECT_EQ(Browser().currentFolder, data / "game/pack000.vpk");
}

TEST_F(ListMenuTest, CopyPathPutsTheFullPathsOnTheClipboard)
{
    ASSERT_TRUE(Browser().SelectFile("a.txt"));
    commands->listCopyPathAction->trigger();
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), data / "game/a.txt");
    QModelIndex maps = Browser().ListModel()->index(Browser().ListModel()->RowOfName("maps"), 0);
    list->selectionModel()->select(maps, QItemSelectionModel::Select);
    commands->listCopyPathAction->trigger();
    // One path per line with no newline at the end, in list order: maps comes first although it
    // was selected second.
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), data / "game/maps" + "\n" + data / "game/a.txt");
}

TEST_F(ListMenuTest, CtrlQExits)
{
    ShowActive(QSize(900, 700));
    // Without this check the last one would also pass for a window that was never shown.
    ASSERT_TRUE(Window().isVisible());
    QTest::keyClick(&Window(), Qt::Key_Q, Qt::ControlModifier);
    EXPECT_FALSE(Window().isVisible());
}

TEST_F(ListMenuTest, TheStatusBarCountsWhatTheFilterShowsAndNamesNoHiddenFile)
{
    QLabel* folder = Window().Status()->Folder();
    QLabel* selection = Window().Status()->Selection();
    // Only the nine characters of "4 items, " are compared, because the size after them depends on
    // how many bytes the pack writer produced.
    EXPECT_EQ(folder->text().toStdString().substr(0, 9), "4 items, ");
    ASSERT_TRUE(Browser().SelectFile("a.txt"));
    EXPECT_EQ(selection->text().toStdString(), "a.txt: 2 bytes, Text Document");
    struct Case {
        const char* filter;
        const char* count;
        const char* selected; // what the status bar names as selected
    };
    // Plain text matches anywhere in a name, so "a" finds three items, while "*.txt" works as a
    // wildcard. "b" and "zzz" hide a.txt, so nothing may be named as selected.
    const Case cases[] = {
        {"a", "3 of 4 items", "a.txt: 2 bytes, Text Document"}, // maps, pack000.vpk, a.txt
        {"*.txt", "2 of 4 items", "a.txt: 2 bytes, Text Document"},
        {"b", "1 of 4 items", ""},
        {"zzz", "No matches", ""},
    };
    for (const Case& c : cases) {
        // The filter of the pass before is still in the box here. In the last pass that is "b",
        // which hides a.txt, and selecting the file must succeed all the same.
        ASSERT_TRUE(Browser().SelectFile("a.txt"));
        Browser().FilterBox()->setText(QString::fromLatin1(c.filter));
        EXPECT_EQ(folder->text().toStdString(), c.count) << c.filter;
        EXPECT_EQ(selection->text().toStdString(), c.selected) << c.filter;
        // The browser has to agree with the label: a file hidden by the filter is no longer
        // selected, not merely left out of the text.
        EXPECT_EQ(Browser().SelectedFileName().empty(), *c.selected == '\0') << c.filter;
    }
    Browser().FilterBox()->clear();
    // Clearing the filter brings back the plain count in place of the "n of 4" form.
    EXPECT_EQ(folder->text().toStdString().substr(0, 9), "4 items, ");
}

TEST(OverwriteQuestionTest, TheVerbAgreesWithTheCount)
{
    // Both the noun and the verb change with the count: "1 file ... exists" against "2 files ...
    // exist".
    EXPECT_EQ(OverwriteQuestionText(1, "/out"), "1 file to be pasted exists in /out already.");
    EXPECT_EQ(OverwriteQuestionText(2, "/out"), "2 files to be pasted exist in /out already.");
}
