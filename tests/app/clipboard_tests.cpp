/*
 * Tests copying files out of pack files and pasting them as they are, as Targa pictures, as D3D X
 * models and as binary glTF. A copy fills the clipboard with names, and a paste then writes those
 * members below the target folder. The tests call the methods of Commands directly, answer the
 * overwrite question through the askOverwrite callback and look at the modal progress window from
 * single-shot timers that run during the paste. Results are checked on disk, in the status bar and
 * on the info page.
 */
#include "app/commands.h"
#include "app/file_browser.h"
#include "app/info_pane.h"
#include "app/main_window.h"
#include "app/paste_run.h"
#include "app/progress_dialog.h"
#include "app/view_page.h"
#include "app/window_status.h"
#include "platform/message_sink.h"
#include "platform/real_file.h"
#include "tests/app/program_fixture.h"
#include "tools/fixtures/libpng_writer.h"
#include "tools/fixtures/tga_writer.h"
#include "tools/fixtures/vpk_writer.h"
#include "tools/fixtures/x_writer_fixture.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>

namespace {

// One file of the fixture's pack and the place where its copy belongs. The bytes are both what is
// stored and what a plain paste has to write back unchanged.
struct Member {
    const char* name;    // as stored in the pack file
    const char* written; // where Paste puts it below the target; nullptr when it is not listed
    std::vector<uint8_t> bytes;
};

// Makes content that depends on the seed and changes from byte to byte: seed 3 gives 3, 10, 17 and
// so on, wrapping past 255. A file that got another seed's bytes, or lost its first one, therefore
// compares unequal.
std::vector<uint8_t> Counting(size_t size, uint8_t seed)
{
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<uint8_t>(seed + i * 7);
    return bytes;
}

// One triangle in a single frame, enough to load as a model, unlike crate.mdl, whose counting
// bytes are no model.
std::vector<uint8_t> TriangleX()
{
    XFixtureMesh mesh;
    mesh.positions = {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}};
    mesh.faces = {{0, 1, 2}};
    return XFileBytes(XFrameText("Box", {}, XMeshText(mesh)));
}

std::vector<uint8_t> SmallTga()
{
    TgaFixture tga;
    tga.width = 2;
    tga.height = 2;
    // Four pixels of four bytes each, 16 bytes in all, which is the amount the Targa test expects
    // after the header.
    tga.pixels = {0, 0, 255, 255, 0, 255, 0, 255, 255, 0, 0, 255, 255, 255, 255, 255};
    return WriteTga(tga);
}

class ClipboardTest : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        members = {
            {"materials/walls/brick.tga", "materials/walls/brick.tga", SmallTga()},
            {"materials/walls/notes.txt", "materials/walls/notes.txt", Bytes("walls\n")},
            {"models/props/crate.mdl", "models/props/crate.mdl", Counting(70000, 3)},
            {"models/props/box.x", "models/props/box.x", TriangleX()},
            {"readme.txt", "readme.txt", Bytes("top\n")},
            {"empty.bin", "empty.bin", {}},
            // A name that would leave the target is listed and written inside it.
            {"../escape.txt", "escape.txt", Bytes("outside\n")},
        };
        VpkWriter vpk;
        for (const Member& member : members)
            vpk.Add(member.name, member.bytes);
        data.Write("game/data.vpk", vpk.Bytes());
        // Writing a file creates the folder out, which has to exist before a test can select it as
        // the target.
        data.Write("out/.keep", {});
        ASSERT_TRUE(Start(data / "game"));
        commands = Window().ClipboardCommands();
    }

    // Selects the path and gives back the tree item that is then current. The browser moves there
    // too, so a call for the target also changes the folder that the list shows. A path that
    // cannot be selected is reported, but the test goes on with whatever item is current.
    QTreeWidgetItem* Item(const std::string& path)
    {
        EXPECT_TRUE(Browser().SelectPath(path)) << path;
        return Browser().Tree()->currentItem();
    }

    std::vector<Member> members;
    Commands* commands = nullptr;
};

} // namespace

TEST_F(ClipboardTest, CopyOnAPackFileAndPasteRecreatesEveryMember)
{
    commands->CopyFolderTree(Item(data / "game/data.vpk"));
    // All seven members are on the clipboard, the empty file and ../escape.txt included.
    EXPECT_EQ(commands->clipboard.clipboard.size(), members.size());
    EXPECT_EQ(commands->clipboard.clipboardImages, 1u);
    // The models are crate.mdl and box.x. The count does not depend on whether they load:
    // crate.mdl is counted here and fails only when it is converted.
    EXPECT_EQ(commands->clipboard.clipboardModels, 2u);
    QTreeWidgetItem* out = Item(data / "out");
    commands->Paste(out);
    for (const Member& member : members) {
        if (member.written == nullptr)
            continue;
        std::string written = data / (std::string("out/") + member.written);
        EXPECT_TRUE(platform::IsFile(written)) << written;
        EXPECT_EQ(ReadBytes(written), member.bytes) << member.name;
    }
    // This is where ../escape.txt would land if its stored name were joined to out as it stands.
    EXPECT_FALSE(platform::IsFile(data / "escape.txt"));
    // The target is listed again: its new folders are in the tree and its files in the list.
    EXPECT_EQ(Browser().currentFolder, data / "out");
    // The two branches are materials and models; files pasted into out itself appear only in the
    // list.
    EXPECT_EQ(out->childCount(), 2);
    // The clipboard stays for another paste.
    EXPECT_EQ(commands->clipboard.clipboard.size(), members.size());
}

TEST_F(ClipboardTest, PasteIsGreyedWithoutAClipboardAndInsidePackFiles)
{
    // The actions are set for the path given and for what the clipboard holds at that moment, so
    // the menu is prepared again after each copy and for each new target.
    commands->PrepareTreeMenu(data / "out");
    EXPECT_TRUE(commands->copyAction->isEnabled());
    EXPECT_FALSE(commands->pasteAction->isEnabled());
    EXPECT_FALSE(commands->pasteAsTargaAction->isEnabled());
    EXPECT_FALSE(commands->pasteAsModelAction->isEnabled());
    EXPECT_FALSE(commands->pasteAsGltfAction->isEnabled());

    commands->CopyFolderTree(Item(data / "game/data.vpk/materials"));
    // A folder is copied under its own name.
    EXPECT_EQ(commands->clipboard.clipboard,
              (std::vector<std::string>{"materials/walls/brick.tga", "materials/walls/notes.txt"}));
    commands->PrepareTreeMenu(data / "out");
    EXPECT_TRUE(commands->pasteAction->isEnabled());
    // brick.tga makes the Targa paste available; with no model on the clipboard both model pastes
    // stay off.
    EXPECT_TRUE(commands->pasteAsTargaAction->isEnabled());
    EXPECT_FALSE(commands->pasteAsModelAction->isEnabled());
    EXPECT_FALSE(commands->pasteAsGltfAction->isEnabled());
    commands->PrepareTreeMenu(data / "game/data.vpk/models");
    // The clipboard is the same as for out just above, so it is the target inside the pack file
    // that turns the first two actions off.
    EXPECT_FALSE(commands->pasteAction->isEnabled());
    EXPECT_FALSE(commands->pasteAsTargaAction->isEnabled());
    EXPECT_FALSE(commands->pasteAsModelAction->isEnabled());
    EXPECT_FALSE(commands->pasteAsGltfAction->isEnabled());

    commands->CopyFolderTree(Item(data / "game/data.vpk/models"));
    commands->PrepareTreeMenu(data / "out");
    EXPECT_TRUE(commands->pasteAction->isEnabled());
    // Now the clipboard holds models and no picture, and the choice is the other way round.
    EXPECT_FALSE(commands->pasteAsTargaAction->isEnabled());
    EXPECT_TRUE(commands->pasteAsModelAction->isEnabled());
    EXPECT_TRUE(commands->pasteAsGltfAction->isEnabled());
    commands->PrepareTreeMenu(data / "game/data.vpk/models");
    // The glTF paste was on for out with this same clipboard, so this shows the effect of the
    // target alone; in the earlier check inside the pack file it was off for want of models as
    // well.
    EXPECT_FALSE(commands->pasteAsGltfAction->isEnabled());
}

TEST_F(ClipboardTest, ListCopyTakesTheSelectedFile)
{
    Item(data / "game/data.vpk/materials/walls");
    commands->PrepareListMenu();
    // Only a folder is selected so far, and the list's copy needs a file.
    EXPECT_FALSE(commands->listCopyAction->isEnabled());
    ASSERT_TRUE(Browser().SelectFile("notes.txt"));
    commands->PrepareListMenu();
    EXPECT_TRUE(commands->listCopyAction->isEnabled());
    commands->CopySelected();
    EXPECT_EQ(commands->clipboard.clipboardFolder, data / "game/data.vpk/materials/walls");
    // A single file is kept under its bare name relative to its own folder, so the paste puts it
    // straight into out and not below materials/walls.
    EXPECT_EQ(commands->clipboard.clipboard, (std::vector<std::string>{"notes.txt"}));
    commands->Paste(Item(data / "out"));
    EXPECT_EQ(ReadBytes(data / "out/notes.txt"), Bytes("walls\n"));
}

TEST_F(ClipboardTest, PasteAsTargaWritesTheTexturesBelowTheTarget)
{
    commands->CopyFolderTree(Item(data / "game/data.vpk/materials"));
    commands->PasteAsTarga(Item(data / "out"));
    std::vector<uint8_t> written = ReadBytes(data / "out/materials/walls/brick.tga");
    // A Targa header takes 18 bytes and the 2 x 2 pixels of 4 bytes take 16. The test stops here
    // on a shorter file, which also keeps the two indexed reads below in range.
    ASSERT_GE(written.size(), 18u + 16u);
    EXPECT_EQ(written[2], 2);  // uncompressed true colour
    // Byte 16 of the header is the pixel depth in bits.
    EXPECT_EQ(written[16], 32);
    // notes.txt was copied along with the picture but is no texture, so it gets no Targa file.
    EXPECT_FALSE(platform::IsFile(data / "out/materials/walls/notes.tga"));
}

TEST_F(ClipboardTest, PasteAsD3dXWritesTheModelsThatLoad)
{
    // The conversion loads into the view's stores: the model shown there is let go.
    ASSERT_TRUE(Browser().SelectPath(data / "game/data.vpk/models/props"));
    ASSERT_TRUE(Browser().SelectFile("box.x"));
    // -1 means that no model is shown. Without this check the same test after the paste would also
    // hold if box.x had never been loaded.
    EXPECT_NE(Window().View()->View().currentModel, -1);
    commands->CopyFolderTree(Item(data / "game/data.vpk/models"));
    commands->PasteAsModel(Item(data / "out"));
    EXPECT_EQ(Window().View()->View().currentModel, -1);
    EXPECT_TRUE(Window().View()->StatusLine()->text().isEmpty());
    std::vector<uint8_t> written = ReadBytes(data / "out/models/props/box.x");
    // The string below takes the first 16 bytes, so a shorter file has to stop the test here.
    ASSERT_GE(written.size(), 16u);
    EXPECT_EQ(std::string(written.begin(), written.begin() + 16), "xof 0303txt 0032");
    // A file that does not load as a model is passed over.
    EXPECT_FALSE(platform::IsFile(data / "out/models/props/crate.x"));
    // Texture conversion still has its cache afterwards.
    commands->CopyFolderTree(Item(data / "game/data.vpk/materials"));
    commands->PasteAsTarga(Item(data / "out"));
    EXPECT_TRUE(platform::IsFile(data / "out/materials/walls/brick.tga"));
}

TEST_F(ClipboardTest, PasteAsGltfWritesBinaryGltfAndAsksBeforeReplacing)
{
    ASSERT_TRUE(Browser().SelectPath(data / "game/data.vpk/models/props"));
    ASSERT_TRUE(Browser().SelectFile("box.x"));
    commands->CopyFolderTree(Item(data / "game/data.vpk/models"));
    data.Write("out/models/props/box.glb", Bytes("old"));
    std::vector<std::pair<uint32_t, std::string>> asked;
    OverwriteAnswer answer = OverwriteAnswer::Cancel;
    // The callback refers to answer itself and not to a copy, so changing the variable between the
    // two pastes changes what the second one is told. The calls of both pastes gather in asked.
    commands->askOverwrite = [&asked, &answer](uint32_t existing, const std::string& where) {
        asked.emplace_back(existing, where);
        return answer;
    };
    commands->PasteAsGltf(Item(data / "out"));
    // The old file is checked after the cancelled paste, before the second one replaces it.
    EXPECT_EQ(ReadBytes(data / "out/models/props/box.glb"), Bytes("old"));
    EXPECT_EQ(Window().Status()->Message()->text().toStdString(), "Paste cancelled: nothing was written");

    answer = OverwriteAnswer::ReplaceAll;
    std::string title;
    // The timer fires with the first events dispatched after this point. The title is set only if
    // the paste's modal window is open by then.
    QTimer::singleShot(0, [&title] {
        if (QWidget* window = QApplication::activeModalWidget())
            title = window->windowTitle().toStdString();
    });
    commands->PasteAsGltf(Item(data / "out"));
    // Two equal entries, one for each paste. The count is 1 because box.glb is in the way, while
    // no crate.glb exists in the target.
    EXPECT_EQ(asked, (std::vector<std::pair<uint32_t, std::string>>(2, {1, data / "out"})));
    EXPECT_EQ(title, "Save glTF Model");
    // The conversion loads into the view's stores: the model shown there is let go.
    EXPECT_EQ(Window().View()->View().currentModel, -1);
    std::vector<uint8_t> written = ReadBytes(data / "out/models/props/box.glb");
    // The header of a binary glTF file is 12 bytes: the magic, the version and the length.
    ASSERT_GE(written.size(), 12u);
    EXPECT_EQ(std::string(written.begin(), written.begin() + 4), "glTF");
    EXPECT_EQ(written[4], 2); // version 2
    // A file that does not load as a model is passed over and counted as failed.
    EXPECT_FALSE(platform::IsFile(data / "out/models/props/crate.glb"));
    // box.x is the file written and crate.mdl the one that failed.
    EXPECT_EQ(Window().Status()->Message()->text().toStdString(), "1 file written, 1 failed");
}

TEST_F(ClipboardTest, ALongPasteShowsItsProgressAndKeepsTheWindowResponsive)
{
    VpkWriter many;
    for (int i = 0; i < 200; ++i)
        many.Add("files/f" + std::to_string(i) + ".bin", Counting(64, static_cast<uint8_t>(i)));
    data.Write("game/many.vpk", many.Bytes());
    // many.vpk was added while the program was running, so the browser lists its folder again
    // before the path is selected.
    Browser().Refresh();
    commands->CopyFolderTree(Item(data / "game/many.vpk"));

    // What the timer sees during the paste is kept here and checked afterwards, when the dialog is
    // gone. The starting values are ones that the checks refuse, so a timer that never ran or
    // found no dialog fails the test.
    struct Seen {
        bool ran = false;
        bool visible = false;
        std::string title;
        int maximum = 0;
        int value = -1;
        bool mainWindowBlocked = false;
    } seen;
    QTimer::singleShot(0, [&seen, this] {
        seen.ran = true;
        // Every top-level window is looked at, and hidden ones and those that are no dialogs are
        // passed over.
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<QDialog*>(widget);
            if (dialog == nullptr || !dialog->isVisible())
                continue;
            seen.visible = true;
            seen.title = dialog->windowTitle().toStdString();
            if (auto* bar = dialog->findChild<QProgressBar*>()) {
                seen.maximum = bar->maximum();
                seen.value = bar->value();
            }
        }
        seen.mainWindowBlocked = QApplication::activeModalWidget() != nullptr;
    });
    commands->Paste(Item(data / "out"));
    EXPECT_TRUE(seen.ran);
    EXPECT_TRUE(seen.visible);
    EXPECT_EQ(seen.title, "Copy Files");
    // The bar's range is the number of files on the clipboard.
    EXPECT_EQ(seen.maximum, 200);
    // The value starts at -1 in the struct, so 0 or more shows that a bar was found and had been
    // set.
    EXPECT_GE(seen.value, 0);
    EXPECT_TRUE(seen.mainWindowBlocked);
    EXPECT_EQ(ReadBytes(data / "out/files/f199.bin"), Counting(64, 199));
    // The dialog is gone when the paste is done.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

namespace {

// The two ways of cancelling that the test below tries: a click on the window's button and the
// Escape key.
enum class CancelBy {
    Button,
    Escape,
};

// The modal progress window open now, or null.
QDialog* ProgressWindow()
{
    // The cast also gives null when the modal widget is no dialog.
    return qobject_cast<QDialog*>(QApplication::activeModalWidget());
}

} // namespace

TEST_F(ClipboardTest, CancelStopsAPasteAfterTheFileBeingWrittenAndKeepsTheWrittenOnesWhole)
{
    VpkWriter many;
    for (int i = 0; i < 40; ++i)
        many.Add("files/f" + std::to_string(i) + ".bin", Counting(70000, static_cast<uint8_t>(i)));
    data.Write("game/many.vpk", many.Bytes());
    Browser().Refresh();
    commands->CopyFolderTree(Item(data / "game/many.vpk"));
    // A copy of the names in clipboard order. The paste works through them in this order, so the
    // position of a name tells below whether its file must exist.
    const std::vector<std::string> names = commands->clipboard.clipboard;
    ASSERT_EQ(names.size(), 40u);

    struct Case {
        CancelBy by;
        int after; // files written when Cancel comes
        const char* folder;
    };
    // Each case pastes into a folder of its own, so the files written by the first cannot pass for
    // files of the second.
    const Case cases[] = {{CancelBy::Button, 3, "out/button"}, {CancelBy::Escape, 5, "out/escape"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        data.Write(std::string(c.folder) + "/.keep", {});
        QTreeWidgetItem* target = Item(data / c.folder);
        // The window is watched from the first events it dispatches; Cancel comes as the bar
        // shows the file written.
        QTimer::singleShot(0, [c] {
            // This runs while Paste is still at work, from the events that it dispatches. A failed
            // ASSERT leaves only this lambda; the paste then runs on without a cancel, and the
            // checks after it fail too.
            QDialog* window = ProgressWindow();
            ASSERT_NE(window, nullptr);
            QProgressBar* bar = window->findChild<QProgressBar*>();
            // The window is also the context of the connection, so the connection ends with it and
            // the captured pointer is not used afterwards.
            QObject::connect(bar, &QProgressBar::valueChanged, window, [window, c](int value) {
                // The bar counts finished files. In the first case the value 3 comes when the
                // first three are written, and the fourth must not be.
                if (value != c.after)
                    return;
                if (c.by == CancelBy::Button)
                    window->findChild<QPushButton*>()->click();
                else
                    QTest::keyClick(window, Qt::Key_Escape);
            });
        });
        commands->Paste(target);
        EXPECT_EQ(ProgressWindow(), nullptr);
        for (size_t i = 0; i < names.size(); ++i) {
            std::string name = names[i];
            // A name may be kept with backslashes, while the path on disk needs slashes.
            std::replace(name.begin(), name.end(), '\\', '/');
            std::string written = data / (std::string(c.folder) + "/" + name);
            if (static_cast<int>(i) < c.after) {
                // The number in the name is the seed of the file's bytes: files/f12.bin gives 12,
                // since its last f stands right before the digits and stoi stops at the dot.
                // Taking it from the name and not from i keeps the check right when the names are
                // not in numeric order.
                int number = std::stoi(name.substr(name.find_last_of('f') + 1));
                EXPECT_EQ(ReadBytes(written), Counting(70000, static_cast<uint8_t>(number))) << name;
            } else {
                EXPECT_FALSE(platform::IsFile(written)) << name;
            }
        }
        // The first case gives "3 files written, 0 failed; cancelled, 37 files not pasted".
        std::string summary = std::to_string(c.after) + " files written, 0 failed; cancelled, " +
                              std::to_string(40 - c.after) + " files not pasted";
        EXPECT_EQ(Window().Status()->Message()->text().toStdString(), summary);
        EXPECT_EQ(Window().Info()->toPlainText().toStdString(), "Paste into " + data / c.folder + ": " + summary + ".\n");
        // A cancelled paste brings the info page, where its report is, to the front.
        EXPECT_EQ(Window().Tabs()->currentIndex(), PAGE_INFO);
    }
}

TEST_F(ClipboardTest, TheOverwriteQuestionIsAskedOnceAndItsAnswerHolds)
{
    commands->CopyFolderTree(Item(data / "game/data.vpk"));
    struct Case {
        OverwriteAnswer answer;
        const char* folder;
        bool othersWritten;
        const char* kept; // what the existing files hold afterwards
        std::string summary;
    };
    // The counts follow from seven members, two of which already exist in the target: replacing
    // writes all 7, skipping writes 5 and leaves 2, and cancelling writes none.
    const Case cases[] = {
        {OverwriteAnswer::ReplaceAll, "replace", true, nullptr, "7 files written, 0 failed"},
        {OverwriteAnswer::SkipExisting, "skip", true, "old", "5 files written, 0 failed, 2 existing files skipped"},
        {OverwriteAnswer::Cancel, "cancel", false, "old", "Paste cancelled: nothing was written"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        std::string folder = data / (std::string("out/") + c.folder);
        data.Write(std::string("out/") + c.folder + "/readme.txt", Bytes("old"));
        data.Write(std::string("out/") + c.folder + "/materials/walls/notes.txt", Bytes("old"));
        // A name of another case is another file: it is neither counted nor replaced.
        data.Write(std::string("out/") + c.folder + "/README.TXT", Bytes("other"));
        std::vector<std::pair<uint32_t, std::string>> asked;
        commands->askOverwrite = [&asked, &c](uint32_t existing, const std::string& where) {
            asked.emplace_back(existing, where);
            return c.answer;
        };
        commands->Paste(Item(folder));
        // There is one question for the whole paste, and it counts 2 although three files lie
        // there, since README.TXT is no member's name.
        EXPECT_EQ(asked, (std::vector<std::pair<uint32_t, std::string>>{{2, folder}}));
        for (const Member& member : members) {
            std::string written = folder + "/" + member.written;
            bool existed = std::string(member.written) == "readme.txt" ||
                           std::string(member.written) == "materials/walls/notes.txt";
            // The two files that existed are compared by content, with the member's own bytes
            // expected where kept is null. The others did not exist before, so it is enough to ask
            // whether they are there now.
            if (existed)
                EXPECT_EQ(ReadBytes(written), c.kept != nullptr ? Bytes(c.kept) : member.bytes) << member.name;
            else
                EXPECT_EQ(platform::IsFile(written), c.othersWritten) << member.name;
        }
        EXPECT_EQ(Window().Status()->Message()->text().toStdString(), c.summary);
        EXPECT_EQ(ReadBytes(folder + "/README.TXT"), Bytes("other"));
    }
    // Into a folder where nothing exists, nothing is asked.
    bool askedAgain = false;
    commands->askOverwrite = [&askedAgain](uint32_t, const std::string&) {
        askedAgain = true;
        return OverwriteAnswer::Cancel;
    };
    // out itself holds only .keep and the three case folders, so no member is in the way. The
    // callback would answer Cancel, so the file found afterwards also shows that the paste went
    // ahead without it.
    commands->Paste(Item(data / "out"));
    EXPECT_FALSE(askedAgain);
    EXPECT_TRUE(platform::IsFile(data / "out/readme.txt"));
}

TEST_F(ClipboardTest, AfterAPasteTheStatusBarCountsAndTheInfoPageListsTheFailuresWithTheirReasons)
{
    commands->CopyFolderTree(Item(data / "game/data.vpk"));
    // A folder where a file is to be written: that file fails.
    data.Write("out/readme.txt/.keep", {});
    commands->Paste(Item(data / "out"));
    // Of the seven members only readme.txt fails; the files after it are still written.
    EXPECT_EQ(Window().Status()->Message()->text().toStdString(), "6 files written, 1 failed");
    std::string report = Window().Info()->toPlainText().toStdString();
    // The report is compared up to the place where the reason begins, because its wording is not
    // fixed here. The check below asks only that some text stands there before the line ends.
    std::string head = "Paste into " + data / "out" + ": 6 files written, 1 failed.\n\nNot written:\n  readme.txt: ";
    EXPECT_EQ(report.substr(0, head.size()), head) << report;
    ASSERT_GT(report.size(), head.size());
    EXPECT_NE(report[head.size()], '\n') << "the failure has its reason";
    // escape.txt counts as written, so its changed name is listed under the notes and not among
    // the failures.
    EXPECT_NE(report.find("\nNotes:\n  escape.txt: stored as ../escape.txt"), std::string::npos) << report;
    EXPECT_EQ(Window().Tabs()->currentIndex(), PAGE_INFO);
}

TEST_F(ClipboardTest, PicturesOverTheSizeBudgetAreListedWithTheirReasonInsteadOfAMessageBoxEach)
{
    VpkWriter vpk;
    vpk.Add("huge/a.png", WriteFlatGreyPng(30000));
    vpk.Add("huge/b.png", WriteFlatGreyPng(30000));
    data.Write("game/huge.vpk", vpk.Bytes());
    std::vector<std::string> messages;
    // Messages for the user are collected here while the paste runs, so that the test can show
    // there were none.
    platform::SetMessageSink([&messages](const char*, const char* text) { messages.emplace_back(text); });
    Browser().Refresh();
    commands->CopyFolderTree(Item(data / "game/huge.vpk/huge"));
    commands->PasteAsTarga(Item(data / "out"));
    // The sink refers to the local vector, so it is taken away again before the test can end.
    platform::SetMessageSink({});
    // The first message is read only when the check fails, and then there is at least one.
    EXPECT_TRUE(messages.empty()) << messages.front();
    EXPECT_EQ(Window().Status()->Message()->text().toStdString(), "0 files written, 2 failed");
    std::string report = Window().Info()->toPlainText().toStdString();
    // Both pictures need an entry of their own: a report that stopped after the first failure
    // would lack b.png.
    for (const char* name : {"a.png", "b.png"})
        EXPECT_NE(report.find(std::string(name) + ": the picture is 30000 x 30000 pixels"), std::string::npos)
            << report;
}
