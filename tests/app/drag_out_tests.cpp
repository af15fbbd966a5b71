// Files and folders dragged out of the tree and the list.
#include "app/drag_out.h"
#include "app/file_browser.h"
#include "app/main_window.h"
#include "platform/real_file.h"
#include "platform/user_folders.h"
#include "tests/app/program_fixture.h"
#include "tools/fixtures/vpk_writer.h"

#include <QMimeData>
#include <QUrl>

#include <sys/stat.h>

namespace {

// Starts the program on a folder with one pack file and one loose file. The tests call Prepare()
// directly and look at the data it would offer, so no mouse drag takes place.
class DragOutTest : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        VpkWriter vpk;
        vpk.Add("materials/walls/brick.tga", brick);
        vpk.Add("materials/walls/notes.txt", notes);
        vpk.Add("materials/sky.vtf", sky);
        // A member whose stored name climbs out of its folder. The program shows it as escape.txt
        // at the top of the pack file, and that is the path a test asks for.
        vpk.Add("../escape.txt", Bytes("outside\n"));
        pack = data.Write("game/pack000.vpk", vpk.Bytes());
        loose = data.Write("game/loose.txt", Bytes("loose\n"));
        ASSERT_TRUE(Start(data / "game"));
        // Borrowed from the main window, so it must not be used after Stop().
        dragOut = Window().Dragging();
    }

    // The local files a drag offers.
    static std::vector<std::string> Offered(const QMimeData* mime)
    {
        // toLocalFile() gives an empty string for a URL that is not a local file, so such a URL
        // would show up as an empty path and fail the comparison.
        std::vector<std::string> paths;
        for (const QUrl& url : mime->urls())
            paths.push_back(url.toLocalFile().toStdString());
        return paths;
    }

    // The three contents differ in length and value, so members written under each other's names
    // would be noticed.
    const std::vector<uint8_t> brick = std::vector<uint8_t>(70000, 3);
    const std::vector<uint8_t> notes = Bytes("walls\n");
    const std::vector<uint8_t> sky = std::vector<uint8_t>(100, 9);
    std::string pack;
    std::string loose;
    DragOut* dragOut = nullptr;
};

} // namespace

TEST_F(DragOutTest, AFileInsideAPackFileIsWrittenToAPrivateFolderAndOffered)
{
    std::unique_ptr<QMimeData> mime = dragOut->Prepare({pack + "/materials/walls/brick.tga"});
    ASSERT_NE(mime, nullptr);
    std::string folder = dragOut->Folder();
    ASSERT_FALSE(folder.empty());
    // rfind() with position 0 can match at the very start alone, so a result of 0 means that the
    // path begins with the temporary folder.
    EXPECT_EQ(folder.rfind(platform::TempFolder(), 0), 0u) << folder;
    struct stat info;
    ASSERT_EQ(::stat(folder.c_str(), &info), 0);
    // The mask drops the file type bits. What remains is 0700: the owner has full access, group
    // and others have none.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    // The file lands directly in the drag folder under its own name, without the materials/walls
    // it had in the pack file.
    EXPECT_EQ(Offered(mime.get()), std::vector<std::string>{folder + "/brick.tga"});
    EXPECT_EQ(ReadBytes(folder + "/brick.tga"), brick);
}

TEST_F(DragOutTest, AFolderInsideAPackFileIsWrittenWithItsFolders)
{
    std::unique_ptr<QMimeData> mime = dragOut->Prepare({pack + "/materials"});
    ASSERT_NE(mime, nullptr);
    std::string written = dragOut->Folder() + "/materials";
    // One URL is offered, that of the folder itself. Its files and subfolders go along with it and
    // are not listed separately.
    EXPECT_EQ(Offered(mime.get()), std::vector<std::string>{written});
    EXPECT_EQ(ReadBytes(written + "/walls/brick.tga"), brick);
    EXPECT_EQ(ReadBytes(written + "/walls/notes.txt"), notes);
    EXPECT_EQ(ReadBytes(written + "/sky.vtf"), sky);
}

TEST_F(DragOutTest, EachDragWritesIntoAFreshFolderAndNeverOutsideIt)
{
    std::unique_ptr<QMimeData> walls = dragOut->Prepare({pack + "/materials/walls"});
    ASSERT_NE(walls, nullptr);
    std::string first = dragOut->Folder();
    EXPECT_TRUE(platform::IsFile(first + "/walls/notes.txt"));
    std::unique_ptr<QMimeData> escape = dragOut->Prepare({pack + "/escape.txt"});
    ASSERT_NE(escape, nullptr);
    // A member whose stored name would leave the folder is written inside it.
    std::string second = dragOut->Folder();
    EXPECT_EQ(ReadBytes(second + "/escape.txt"), Bytes("outside\n"));
    EXPECT_FALSE(platform::IsFile(data / "game/escape.txt"));
    // The folder of the drag before is gone.
    EXPECT_NE(first, second);
    // Preparing a second drag removes the first folder although the first QMimeData still exists.
    // The paths in older drag data are dead from then on.
    EXPECT_FALSE(platform::IsFolder(first));
}

TEST_F(DragOutTest, RealFilesAndFoldersAreOfferedWhereTheyAre)
{
    // The pack file is in this list too: dragged as a whole it is a real file and is not unpacked.
    // An empty Folder() shows that nothing was copied.
    for (const std::string& path : {loose, pack, data / "game"}) {
        SCOPED_TRACE(path);
        std::unique_ptr<QMimeData> mime = dragOut->Prepare({path});
        ASSERT_NE(mime, nullptr);
        EXPECT_EQ(Offered(mime.get()), std::vector<std::string>{path});
        EXPECT_TRUE(dragOut->Folder().empty());
    }
    EXPECT_EQ(dragOut->Prepare({data / "game/missing.txt"}), nullptr);
}

TEST_F(DragOutTest, TheDragFolderGoesWhenTheProgramEnds)
{
    // The returned data is destroyed at the end of this statement, yet the folder is still there
    // below. Its life is tied to the program and not to the drag data.
    ASSERT_NE(dragOut->Prepare({pack + "/materials/sky.vtf"}), nullptr);
    std::string folder = dragOut->Folder();
    ASSERT_TRUE(platform::IsFolder(folder));
    Stop();
    EXPECT_FALSE(platform::IsFolder(folder));
}
