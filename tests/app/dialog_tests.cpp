/*
 * Drives the program's small dialogs and its file search through their real widgets and compares
 * the texts shown. Modal boxes block the caller, so their labels are read by a timer callback that
 * runs inside the box's own event loop. The folder search is tested first without a window,
 * stepped by hand until it reports no more work. The later tests run it from the find dialog
 * inside a started program, where the results reach the dialog's list, the Info page and the tree.
 * Long searches continue from the event loop there, so those tests let events run before they look
 * at the outcome.
 */
#include "app/about_box.h"
#include "app/file_browser.h"
#include "app/find_dialog.h"
#include "app/find_in_folder.h"
#include "app/info_pane.h"
#include "app/main_window.h"
#include "app/progress_dialog.h"
#include "app/shortcuts_box.h"
#include "config/file_type_table.h"
#include "tests/app/program_fixture.h"
#include "tools/fixtures/vpk_writer.h"
#include "tools/fixtures/zip_writer.h"
#include "vfs/file_system.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <cstdio>
#include <filesystem>
#include <regex>

namespace {

// The texts of the labels of the modal dialog that a call opens, which is then closed.
std::vector<std::string> LabelsOfModalDialog(const std::function<void()>& open, std::string* title)
{
    std::vector<std::string> labels;
    // Queued before open() is called, because open() does not return until the dialog is closed.
    // The zero timer fires in the dialog's own event loop, when the dialog is the active modal
    // widget. The callback writes to a local by reference, so open has to run that loop before it
    // returns.
    QTimer::singleShot(0, [&labels, title] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        // With no modal dialog up, the title stays as the caller set it and the labels stay empty,
        // so the caller's comparisons fail instead of the test crashing.
        if (dialog == nullptr)
            return;
        *title = dialog->windowTitle().toStdString();
        for (QLabel* label : dialog->findChildren<QLabel*>())
            labels.push_back(label->text().toStdString());
        // Ends the dialog's event loop. Without it open() would block and the test would hang.
        dialog->accept();
    });
    open();
    return labels;
}

using FindDialogTest = ProgramTest;

} // namespace

TEST(AboutBoxTest, ShowsTheVersionTheSourceSizeAndTheBuildDate)
{
    std::array<std::string, 4> lines = AboutLines();
    EXPECT_EQ(lines[0], "Vaultpeek Version 3.2");
    EXPECT_FALSE(lines[1].empty());
    EXPECT_EQ(lines[2], "Source 44,622 Lines.");
    // The day takes two characters, with a blank in front of a single digit, so both " 5" and "15"
    // match. The text depends on when the program was built, so its form is checked and not its
    // value.
    EXPECT_TRUE(std::regex_match(lines[3], std::regex(R"(Compiled On [A-Z][a-z]{2} [ 0-9]\d \d{4} At \d\d:\d\d:\d\d)")))
        << lines[3];

    std::string title;
    std::vector<std::string> shown = LabelsOfModalDialog([] { ShowAboutBox(nullptr); }, &title);
    EXPECT_EQ(title, "About Vaultpeek");
    // Compares the whole list, so an additional label in the box, or the same four in another
    // order, fails too.
    EXPECT_EQ(shown, std::vector<std::string>(lines.begin(), lines.end()));
}

TEST(ShortcutsBoxTest, ListsTheKeyCommands)
{
    const std::string expected = "'Ctrl D' Delete thumbnail cache for current directory.\n\n"
                                 "'Ctrl F' Find files by name in and below the current directory.\n\n"
                                 "'Ctrl G' Toggle file cloak on / off.\n\n"
                                 "'Ctrl O' Open a pack file or directory.\n\n"
                                 "'Ctrl R' Generate thumbnail images recursive.\n\n"
                                 "'Ctrl S' Toggle skeleton view on / off.\n\n"
                                 "'Ctrl T' Generate thumbnail images for current directory.\n\n"
                                 "'Ctrl W' Toggle wireframe mode on / off.\n\n"
                                 "'F1' Show the Info page.\n\n"
                                 "'F5' Read the current directory and its tree branch again.\n\n"
                                 "'Alt Left' Back to the previous directory.\n\n"
                                 "'Alt Right' Forward to the next directory.\n\n"
                                 "'Backspace' Up to the parent directory.\n\n"
                                 "'Ctrl C' Copy the selected files and directories of the list.\n\n"
                                 "'Ctrl Q' Exit.";
    EXPECT_EQ(ShortcutsText(), expected);
    std::string title;
    // The expected list has one element: all the shortcuts stand in a single label, separated by
    // blank lines, and the box has no other label.
    EXPECT_EQ(LabelsOfModalDialog([] { ShowShortcutsBox(nullptr); }, &title), std::vector<std::string>{expected});
    EXPECT_EQ(title, "Keyboard Shortcuts");
}

TEST(ProgressDialogTest, CancelIsOfferedOnlyWhenAsked)
{
    // Both passes do the same work, so the Cancel button is the one thing expected to differ.
    for (bool allowCancel : {false, true}) {
        ProgressDialog progress;
        progress.Open(nullptr, "Build Thumbnails", allowCancel);
        progress.SetRange(0, 3);
        progress.SetPosition(0);
        progress.SetStep(1);
        progress.SetStatusText("Textures");
        progress.SetItemText("a.vtf");
        // Two steps of 1 from position 0 put the bar at 2 of 3. The bar is left short of its end,
        // so the value checked cannot come from clamping at the maximum.
        progress.Step();
        progress.Step();
        EXPECT_EQ(progress.Window()->windowTitle().toStdString(), "Build Thumbnails");
        EXPECT_EQ(progress.Bar()->value(), 2);
        std::vector<std::string> labels;
        for (QLabel* label : progress.Window()->findChildren<QLabel*>())
            labels.push_back(label->text().toStdString());
        // The third label, "File :-", is a fixed caption that the test never sets. The order is
        // that of the window's child labels, which need not be their order on screen.
        EXPECT_EQ(labels, (std::vector<std::string>{"Textures", "a.vtf", "File :-"}));
        QPushButton* cancel = progress.Window()->findChild<QPushButton*>();
        ASSERT_NE(cancel, nullptr);
        // The button exists in both cases and is merely hidden when cancelling is not allowed.
        // Code that looks it up must therefore test its visibility, not whether it is there.
        EXPECT_EQ(cancel->isVisible(), allowCancel);
        if (allowCancel) {
            cancel->click();
            // A click sets the flag and hides the window at once, but the window object lives on
            // until Close(). Work in progress can still call the dialog after a cancel and find
            // out from the flag that it should stop.
            EXPECT_TRUE(progress.cancelled);
            EXPECT_FALSE(progress.Window()->isVisible());
        }
        progress.Close();
        EXPECT_EQ(progress.Window(), nullptr);
    }
}

TEST(FolderSearchTest, FindsFilesInSubfoldersAndPackFilesOnceEach)
{
    TempFolder folder;
    folder.Write("a_texture.vtf", Bytes("x"));
    folder.Write("other.bin", Bytes("x"));
    folder.Write("TEXT.txt", Bytes("x"));
    folder.Write("textures/inside.vtf", Bytes("x"));
    // tex_deep.vtf lies two pack files deep. It would match "TEX", "*.vtf" and "deep", so its
    // absence from those three results shows that the search does not open the inner ZIP.
    ZipWriter nested;
    nested.AddFile("tex_deep.vtf", Bytes("x"));
    ZipWriter zip;
    zip.AddFile("materials/tex_wall.vtf", Bytes("x"));
    zip.AddFile("nested.zip", nested.Bytes());
    zip.AddFile("readme.txt", Bytes("x"));
    folder.Write("pack.zip", zip.Bytes());
    // A link back to the folder itself: its files are found once.
    std::filesystem::create_directory_symlink(folder.Path(), folder / "loop");
    FileSystem fileSystem;
    fileSystem.Init(16, folder / "temp");
    FileTypeTable fileTypes;
    // The search is given the program's own type table, loaded from the source tree, so the test
    // needs VAULTPEEK_SOURCE_DIR to point there.
    ASSERT_TRUE(fileTypes.Load(std::string(VAULTPEEK_SOURCE_DIR) + "/data/Vaultpeek.xml"));
    auto find = [&](const std::string& where, const char* text) {
        FolderSearch search(fileSystem, fileTypes, where, text);
        // Step() does a part of the search and returns true while more is left, so the empty loop
        // runs it to its end. Full() is asked afterwards to make sure that the result was not cut
        // short by a limit.
        while (search.Step()) {
        }
        EXPECT_FALSE(search.Full());
        return search.ResultText();
    };
    struct Case {
        const char* text;
        std::vector<std::string> found;
    };
    // Text without wildcards matches anywhere in a name, and case is ignored: "TEX" finds
    // a_texture.vtf. With * or ? the pattern has to cover the whole name: "?ack.*" takes pack.zip,
    // with one letter before "ack". The pack file counts both as a file that can match and as a
    // folder that is searched, and its contents come before those of textures.
    const Case cases[] = {
        // A folder's files come before its subfolders; a folder's own name is not a match.
        {"TEX", {"a_texture.vtf", "TEXT.txt", "pack.zip/materials/tex_wall.vtf"}},
        {"*.vtf", {"a_texture.vtf", "pack.zip/materials/tex_wall.vtf", "textures/inside.vtf"}},
        {"?ack.*", {"pack.zip"}},
        {"readme", {"pack.zip/readme.txt"}},
        // A pack file inside a pack file is found, not entered.
        {"*.zip", {"pack.zip", "pack.zip/nested.zip"}},
        {"deep", {}},
        {"zzz", {}},
    };
    for (const Case& c : cases) {
        std::string expected;
        for (const std::string& name : c.found)
            expected += folder / name + "\n";
        // Results are full paths with a newline after each, the last one included. A search
        // without hits therefore gives an empty string and not a lone newline.
        EXPECT_EQ(find(folder.Path(), c.text), expected) << c.text;
    }
    // A folder that does not exist gives no results and no error. The line after it starts the
    // search at the pack file itself, which works as a folder does.
    EXPECT_EQ(find(folder / "missing", "tex"), "");
    EXPECT_EQ(find(folder / "pack.zip", "tex"), folder / "pack.zip/materials/tex_wall.vtf\n");
}

TEST_F(FindDialogTest, FindNextPutsTheResultsIntoTheInfoPage)
{
    data.Write("folder/a_texture.vtf", Bytes("x"));
    data.Write("folder/other.bin", Bytes("x"));
    ASSERT_TRUE(Start(data / "folder"));
    // The find dialog is not modal: trigger() returns with it open, so the test can go on working
    // with both windows.
    Window().FindAction()->trigger();
    FindDialog* find = Window().FindWindow();
    ASSERT_NE(find, nullptr);
    // A second Ctrl+F while it is open does nothing.
    Window().FindAction()->trigger();
    EXPECT_EQ(Window().FindWindow(), find);
    // The search text is still empty here, and an empty text cannot be searched for. Setting a
    // text is what enables the button, so it has to come before the click.
    EXPECT_FALSE(find->FindNextButton()->isEnabled());
    find->TextEdit()->setText(QStringLiteral("TEX"));
    find->FindNextButton()->click();
    // With two small files the search is over within the click, so the result can be read without
    // running the event loop.
    EXPECT_EQ(Window().Info()->toPlainText().toStdString(), data / "folder/a_texture.vtf\n");
    find->close();
    QApplication::processEvents();
    EXPECT_EQ(Window().FindWindow(), nullptr);
}

TEST_F(FindDialogTest, ResultsInsidePackFilesAndSubfoldersAreClickableAndSelectTheirFile)
{
    VpkWriter vpk;
    vpk.Add("materials/walls/brick.vtf", Bytes("x"));
    vpk.Add("materials/walls/stone.vtf", Bytes("x"));
    data.Write("game/pack000.vpk", vpk.Bytes());
    data.Write("game/docs/brick_notes.txt", Bytes("Bricks.\n"));
    ASSERT_TRUE(Start(data / "game"));
    Window().FindAction()->trigger();
    FindDialog* find = Window().FindWindow();
    ASSERT_NE(find, nullptr);
    // The mouse clicks below need a window that is really on screen, since the rows' rectangles
    // come from the laid-out list.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(find));
    find->TextEdit()->setText(QStringLiteral("BRICK"));
    find->FindNextButton()->click();
    QListWidget* results = find->ResultList();
    ASSERT_EQ(results->count(), 2);
    const std::string notes = data / "game/docs/brick_notes.txt";
    const std::string brick = data / "game/pack000.vpk/materials/walls/brick.vtf";
    // The docs folder is searched before pack000.vpk, so the notes are row 0 and the packed
    // texture is row 1. Later checks rely on this order.
    EXPECT_EQ(results->item(0)->text().toStdString(), notes);
    EXPECT_EQ(results->item(1)->text().toStdString(), brick);
    EXPECT_EQ(find->StatusLabel()->text().toStdString(), "2 files found");
    EXPECT_EQ(Window().Info()->toPlainText().toStdString(), notes + "\n" + brick + "\n");

    // Item views take mouse events on their viewport, and visualItemRect() gives its rectangle in
    // viewport coordinates, so the click goes to the viewport and not to the list widget.
    auto click = [results](int row) {
        QTest::mouseClick(results->viewport(), Qt::LeftButton, Qt::NoModifier,
                          results->visualItemRect(results->item(row)).center());
    };
    // Row 1 is clicked before row 0 so that both clicks have to change the folder: from game into
    // the pack file, then out of it to docs.
    click(1);
    EXPECT_EQ(Browser().currentFolder, data / "game/pack000.vpk/materials/walls");
    EXPECT_EQ(Browser().SelectedFileName(), "brick.vtf");
    click(0);
    EXPECT_EQ(Browser().currentFolder, data / "game/docs");
    EXPECT_EQ(Browser().SelectedFileName(), "brick_notes.txt");
    // Selecting the text file previews it, which replaces the list of results on the Info page.
    // The dialog's list and the tree still hold them.
    EXPECT_EQ(Window().Info()->toPlainText().toStdString(), "Bricks.\n");

    // The tree's "Search Results" holds the files found, which select their file too.
    QTreeWidgetItem* root = Browser().SearchRoot();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->text(0).toStdString(), "Search Results");
    EXPECT_EQ(root->parent(), nullptr);
    // Reads the children anew at each call through the same root pointer. The root item must
    // therefore survive both the refresh and the next search, which may exchange its children but
    // not the item itself.
    auto hits = [root] {
        std::vector<std::string> texts;
        for (int i = 0; i < root->childCount(); ++i)
            texts.push_back(root->child(i)->text(0).toStdString());
        return texts;
    };
    EXPECT_EQ(hits(), (std::vector<std::string>{notes, brick}));
    // The current folder is docs after the last click, so arriving in the pack file can only come
    // from choosing this tree item.
    Browser().Tree()->setCurrentItem(root->child(1));
    EXPECT_EQ(Browser().currentFolder, data / "game/pack000.vpk/materials/walls");
    EXPECT_EQ(Browser().SelectedFileName(), "brick.vtf");
    // F5 on the root keeps it as it is.
    Browser().Tree()->setCurrentItem(root);
    Browser().RefreshBranch();
    EXPECT_EQ(hits(), (std::vector<std::string>{notes, brick}));
    // Only the last search is held.
    find->TextEdit()->setText(QStringLiteral("stone"));
    find->FindNextButton()->click();
    EXPECT_EQ(hits(), (std::vector<std::string>{data / "game/pack000.vpk/materials/walls/stone.vtf"}));
}

TEST_F(FindDialogTest, ALongSearchGoesOnWhileTheWindowWorksAndStopsWithTheDialog)
{
    VpkWriter vpk;
    char name[64];
    // The names run from file0000.wav to file4999.wav and none contains "match". The one hit lies
    // in "more", which comes after "many", so the search has to get through the large folder
    // before it can find anything.
    for (int i = 0; i < 5000; ++i) {
        std::snprintf(name, sizeof name, "many/file%04d.wav", i);
        vpk.Add(name, Bytes("x"));
    }
    vpk.Add("more/last_match.txt", Bytes("x"));
    data.Write("game/pack000.vpk", vpk.Bytes());
    ASSERT_TRUE(Start(data / "game"));
    // The first pass lets the search finish, the second closes the dialog in the middle of it.
    // Both start with the marker "before" on the Info page, which shows whether the search has
    // written there.
    for (bool waitForTheEnd : {true, false}) {
        Window().Info()->SetPlainText("before");
        Window().FindAction()->trigger();
        // A QPointer turns null when its object is deleted, which is how the second pass can tell
        // that the dialog is really gone and not just hidden.
        QPointer<FindDialog> find = Window().FindWindow();
        ASSERT_NE(find, nullptr);
        find->TextEdit()->setText(QStringLiteral("match"));
        find->FindNextButton()->click();
        // The first step ends after the folder of many files: the rest comes with the events.
        EXPECT_TRUE(find->Searching());
        EXPECT_EQ(find->ResultList()->count(), 0);
        EXPECT_EQ(Window().Info()->toPlainText().toStdString(), "before");
        if (!waitForTheEnd) {
            find->close();
            QApplication::processEvents();
            // processEvents() does not carry out a deleteLater() posted at this level, so deferred
            // deletions are sent explicitly. Without this the dialog would still exist at the next
            // check.
            QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            EXPECT_EQ(find, nullptr);
            EXPECT_EQ(Window().Info()->toPlainText().toStdString(), "before");
            continue;
        }
        // Waits up to 500 times 10 ms, about five seconds, and leaves as soon as the search ends.
        // The waiting also runs the events that move the search on.
        for (int i = 0; i < 500 && find->Searching(); ++i)
            QTest::qWait(10);
        EXPECT_FALSE(find->Searching());
        ASSERT_EQ(find->ResultList()->count(), 1);
        EXPECT_EQ(find->ResultList()->item(0)->text().toStdString(), data / "game/pack000.vpk/more/last_match.txt");
        // Has to be closed before the next pass, because the Find action does nothing while a
        // dialog is open.
        find->close();
        QApplication::processEvents();
    }
}
