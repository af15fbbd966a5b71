#include "app/commands.h"
#include "app/file_browser.h"
#include "app/main_window.h"
#include "app/progress_dialog.h"
#include "app/view_page.h"
#include "platform/real_file.h"
#include "tests/app/program_fixture.h"
#include "tools/fixtures/tga_writer.h"
#include "tools/fixtures/vpk_writer.h"
#include "tools/fixtures/x_writer_fixture.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QProgressBar>
#include <QTimer>
#include <QTreeWidget>

namespace {

struct Member {
    const char* name;    // as stored in the pack file
    const char* written; // where Paste puts it below the target; nullptr when it is not listed
    std::vector<uint8_t> bytes;
};

std::vector<uint8_t> Counting(size_t size, uint8_t seed)
{
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<uint8_t>(seed + i * 7);
    return bytes;
}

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
    tga.pixels = {0, 0, 255, 255, 0, 255, 0, 255, 255, 0, 0, 255, 255, 255, 255, 255};
    return WriteTga(tga);
}

class ClipboardTest : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        members = {
            {"materials/walls/brick.tga", "Materials/Walls/Brick.tga", SmallTga()},
            {"materials/walls/notes.txt", "Materials/Walls/Notes.txt", Bytes("walls\n")},
            {"models/props/crate.mdl", "Models/Props/Crate.mdl", Counting(70000, 3)},
            {"models/props/box.x", "Models/Props/Box.x", TriangleX()},
            {"readme.txt", "Readme.txt", Bytes("top\n")},
            {"empty.bin", "Empty.bin", {}},
            // A name that would leave the target is listed and written inside it.
            {"../escape.txt", "Escape.txt", Bytes("outside\n")},
        };
        VpkWriter vpk;
        for (const Member& member : members)
            vpk.Add(member.name, member.bytes);
        data.Write("game/data.vpk", vpk.Bytes());
        data.Write("out/.keep", {});
        ASSERT_TRUE(Start(data / "game"));
        commands = Window().ClipboardCommands();
    }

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
    EXPECT_EQ(commands->clipboard.clipboard.size(), members.size());
    EXPECT_EQ(commands->clipboard.clipboardImages, 1u);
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
    EXPECT_FALSE(platform::IsFile(data / "Escape.txt"));
    EXPECT_FALSE(platform::IsFile(data / "escape.txt"));
    // The target is listed again: its new folders are in the tree and its files in the list.
    EXPECT_EQ(Browser().currentFolder, data / "out");
    EXPECT_EQ(out->childCount(), 2);
    // The clipboard stays for another paste.
    EXPECT_EQ(commands->clipboard.clipboard.size(), members.size());
}

TEST_F(ClipboardTest, PasteIsGreyedWithoutAClipboardAndInsidePackFiles)
{
    commands->PrepareTreeMenu(data / "out");
    EXPECT_TRUE(commands->copyAction->isEnabled());
    EXPECT_FALSE(commands->pasteAction->isEnabled());
    EXPECT_FALSE(commands->pasteAsTargaAction->isEnabled());
    EXPECT_FALSE(commands->pasteAsModelAction->isEnabled());

    commands->CopyFolderTree(Item(data / "game/data.vpk/Materials"));
    EXPECT_EQ(commands->clipboard.clipboard, (std::vector<std::string>{"Walls\\Brick.tga", "Walls\\Notes.txt"}));
    commands->PrepareTreeMenu(data / "out");
    EXPECT_TRUE(commands->pasteAction->isEnabled());
    EXPECT_TRUE(commands->pasteAsTargaAction->isEnabled());
    EXPECT_FALSE(commands->pasteAsModelAction->isEnabled());
    commands->PrepareTreeMenu(data / "game/data.vpk/Models");
    EXPECT_FALSE(commands->pasteAction->isEnabled());
    EXPECT_FALSE(commands->pasteAsTargaAction->isEnabled());
    EXPECT_FALSE(commands->pasteAsModelAction->isEnabled());

    commands->CopyFolderTree(Item(data / "game/data.vpk/Models"));
    commands->PrepareTreeMenu(data / "out");
    EXPECT_TRUE(commands->pasteAction->isEnabled());
    EXPECT_FALSE(commands->pasteAsTargaAction->isEnabled());
    EXPECT_TRUE(commands->pasteAsModelAction->isEnabled());
}

TEST_F(ClipboardTest, ListCopyTakesTheSelectedFile)
{
    Item(data / "game/data.vpk/Materials/Walls");
    commands->PrepareListMenu();
    EXPECT_FALSE(commands->listCopyAction->isEnabled());
    ASSERT_TRUE(Browser().SelectFile("Notes.txt"));
    commands->PrepareListMenu();
    EXPECT_TRUE(commands->listCopyAction->isEnabled());
    commands->CopySelectedFile();
    EXPECT_EQ(commands->clipboard.clipboardFolder, data / "game/data.vpk/Materials/Walls");
    EXPECT_EQ(commands->clipboard.clipboard, (std::vector<std::string>{"Notes.txt"}));
    commands->Paste(Item(data / "out"));
    EXPECT_EQ(ReadBytes(data / "out/Notes.txt"), Bytes("walls\n"));
}

TEST_F(ClipboardTest, PasteAsTargaWritesTheTexturesBelowTheTarget)
{
    commands->CopyFolderTree(Item(data / "game/data.vpk/Materials"));
    commands->PasteAsTarga(Item(data / "out"));
    std::vector<uint8_t> written = ReadBytes(data / "out/Walls/Brick.tga");
    ASSERT_GE(written.size(), 18u + 16u);
    EXPECT_EQ(written[2], 2);  // uncompressed true colour
    EXPECT_EQ(written[16], 32);
    EXPECT_FALSE(platform::IsFile(data / "out/Walls/Notes.tga"));
}

TEST_F(ClipboardTest, PasteAsD3dXWritesTheModelsThatLoad)
{
    // The conversion loads into the view's stores: the model shown there is let go.
    ASSERT_TRUE(Browser().SelectPath(data / "game/data.vpk/Models/Props"));
    ASSERT_TRUE(Browser().SelectFile("Box.x"));
    EXPECT_NE(Window().View()->View().currentModel, -1);
    commands->CopyFolderTree(Item(data / "game/data.vpk/Models"));
    commands->PasteAsModel(Item(data / "out"));
    EXPECT_EQ(Window().View()->View().currentModel, -1);
    EXPECT_TRUE(Window().View()->StatusLine()->text().isEmpty());
    std::vector<uint8_t> written = ReadBytes(data / "out/Props/Box.x");
    ASSERT_GE(written.size(), 16u);
    EXPECT_EQ(std::string(written.begin(), written.begin() + 16), "xof 0303txt 0032");
    // A file that does not load as a model is passed over.
    EXPECT_FALSE(platform::IsFile(data / "out/Props/Crate.x"));
    // Texture conversion still has its cache afterwards.
    commands->CopyFolderTree(Item(data / "game/data.vpk/Materials"));
    commands->PasteAsTarga(Item(data / "out"));
    EXPECT_TRUE(platform::IsFile(data / "out/Walls/Brick.tga"));
}

TEST_F(ClipboardTest, ALongPasteShowsItsProgressAndKeepsTheWindowResponsive)
{
    VpkWriter many;
    for (int i = 0; i < 200; ++i)
        many.Add("files/f" + std::to_string(i) + ".bin", Counting(64, static_cast<uint8_t>(i)));
    data.Write("game/many.vpk", many.Bytes());
    Browser().Refresh();
    commands->CopyFolderTree(Item(data / "game/many.vpk"));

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
    EXPECT_EQ(seen.maximum, 200);
    EXPECT_GE(seen.value, 0);
    EXPECT_TRUE(seen.mainWindowBlocked);
    EXPECT_EQ(ReadBytes(data / "out/Files/F199.bin"), Counting(64, 199));
    // The dialog is gone when the paste is done.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}
