// The window's title names what is shown.
#include "app/file_browser.h"
#include "app/main_window.h"
#include "tests/app/program_fixture.h"

namespace {

using WindowTitleTest = ProgramTest;

// A std::string lets a failed comparison print both titles as text.
std::string Title(const MainWindow& window)
{
    return window.windowTitle().toStdString();
}

} // namespace

TEST_F(WindowTitleTest, TheTitleNamesTheSelectedFileOrElseTheFolderShown)
{
    std::string sample = WriteSample();
    ASSERT_TRUE(Start(sample + "/pack001.vpk/models/sample/crate.mdl"));
    EXPECT_EQ(Title(Window()), "crate.mdl - Vaultpeek");
    ASSERT_TRUE(Browser().SelectPath(sample + "/pack001.vpk"));
    EXPECT_EQ(Title(Window()), "pack001.vpk - Vaultpeek");
    ASSERT_TRUE(Browser().SelectPath(sample + "/maps"));
    EXPECT_EQ(Title(Window()), "maps - Vaultpeek");
    // Selecting the map leaves the folder's name in the title, unlike the model above and the PNG
    // below. The title before this step is the same, so the check is that nothing changes.
    ASSERT_TRUE(Browser().SelectFile("room.bsp"));
    EXPECT_EQ(Title(Window()), "maps - Vaultpeek");
    ASSERT_TRUE(Browser().SelectPath(sample + "/images/png"));
    ASSERT_TRUE(Browser().SelectFile("landscape_rgb.png"));
    EXPECT_EQ(Title(Window()), "landscape_rgb.png - Vaultpeek");
    // The root has no last path component to show, so the slash itself is the name.
    ASSERT_TRUE(Browser().SelectPath("/"));
    EXPECT_EQ(Title(Window()), "/ - Vaultpeek");
}
