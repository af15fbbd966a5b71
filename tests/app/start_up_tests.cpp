#include "app/file_browser.h"
#include "app/info_pane.h"
#include "app/main_window.h"
#include "tests/app/program_fixture.h"

#include <QFontMetrics>
#include <QSettings>
#include <QTabWidget>
#include <QToolBar>
#include <QTreeWidget>

namespace {

using StartUpTest = ProgramTest;

const char* const SAVED_AT_EXIT[] = {
    "LastPath",          "WindowLayout",           "ShowBoundingSphere",      "ShowBoundingBox",
    "RenderWireFrame",   "Skeleton_ShowBones",     "Skeleton_ShowTransforms", "Skeleton_ShowUnusedBones",
};

} // namespace

TEST_F(StartUpTest, WithoutSettingsStartsWithTheDefaultsAndSavesThemAtExit)
{
    ASSERT_TRUE(Start());
    MainWindow& window = Window();
    EXPECT_EQ(window.size(), QSize(640, 480));
    EXPECT_EQ(window.minimumSize(), QSize(640, 480));
    EXPECT_EQ(window.layout, 0);
    EXPECT_EQ(Browser().listViewMode, LIST_MODE_THUMBNAILS);
    EXPECT_EQ(window.Switches(), (ViewSwitches{true, true, false, true, false, false}));
    EXPECT_EQ(window.Tabs()->currentIndex(), PAGE_INFO);
    EXPECT_EQ(window.Tabs()->tabText(PAGE_VIEW).toStdString(), "View");
    EXPECT_EQ(window.Tabs()->tabText(PAGE_INFO).toStdString(), "Info");
    EXPECT_NE(window.Info()->toPlainText().toStdString().find("without warranty"), std::string::npos);
    EXPECT_TRUE(window.Info()->isReadOnly());
    QFontMetrics metrics(window.Info()->font());
    EXPECT_EQ(metrics.horizontalAdvance(QStringLiteral("iiii")), metrics.horizontalAdvance(QStringLiteral("WWWW")));
    // The home folder stands for the first fixed drive.
    ASSERT_NE(Browser().Tree()->currentItem(), nullptr);
    EXPECT_EQ(Browser().Tree()->currentItem(), Browser().FirstFixedDrive());
    std::string home = Browser().currentFolder;
    EXPECT_FALSE(home.empty());
    EXPECT_EQ(window.windowTitle().toStdString(), home.substr(home.find_last_of('/') + 1) + " - Vaultpeek");

    Stop();
    auto stored = StoredSettings();
    for (const char* name : SAVED_AT_EXIT)
        EXPECT_TRUE(stored->contains(QString::fromLatin1(name))) << name;
    EXPECT_FALSE(stored->contains(QStringLiteral("ListViewMode")));
    EXPECT_EQ(stored->value(QStringLiteral("LastPath")).toString().toStdString(), home);
    EXPECT_EQ(stored->value(QStringLiteral("WindowLayout")).toInt(), 0);
    EXPECT_EQ(stored->value(QStringLiteral("ShowBoundingSphere")).toInt(), 1);
    EXPECT_EQ(stored->value(QStringLiteral("RenderWireFrame")).toInt(), 0);
    EXPECT_EQ(stored->value(QStringLiteral("Skeleton_ShowBones")).toInt(), 1);
    EXPECT_EQ(stored->value(QStringLiteral("Skeleton_ShowUnusedBones")).toInt(), 0);
}

TEST_F(StartUpTest, StoredValuesOutOfRangeOrOfTheWrongTypeGiveTheirDefaults)
{
    struct Case {
        const char* name;
        QVariant stored;
        int layout;
        int mode;
    };
    const Case cases[] = {
        {"WindowLayout", 5, 0, LIST_MODE_THUMBNAILS},
        {"WindowLayout", 1, 1, LIST_MODE_THUMBNAILS},
        {"ListViewMode", 7, 0, LIST_MODE_THUMBNAILS},
        {"ListViewMode", QStringLiteral("details"), 0, LIST_MODE_THUMBNAILS},
        {"ListViewMode", 2, 0, LIST_MODE_DETAILS},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " = " + c.stored.toString().toStdString());
        StoredSettings()->clear();
        StoreSetting(c.name, c.stored);
        ASSERT_TRUE(Start());
        EXPECT_EQ(Window().layout, c.layout);
        EXPECT_EQ(Browser().listViewMode, c.mode);
        Stop();
        EXPECT_EQ(StoredSettings()->value(QStringLiteral("WindowLayout")).toInt(), c.layout);
    }
}

TEST_F(StartUpTest, ReturnsToTheStoredFolderAndSavesTheSwitches)
{
    data.Write("game/maps/readme.txt", Bytes("x"));
    StoreSetting("LastPath", QString::fromStdString(data / "game/maps"));
    StoreSetting("RenderWireFrame", 1);
    StoreSetting("ShowBoundingBox", 0);
    ASSERT_TRUE(Start());
    EXPECT_EQ(Browser().currentFolder, data / "game/maps");
    EXPECT_EQ(Browser().Tree()->currentItem()->text(0).toStdString(), "maps");
    EXPECT_TRUE(Window().Switches()[VIEW_SWITCH_WIREFRAME]);
    EXPECT_FALSE(Window().Switches()[VIEW_SWITCH_BOUNDING_BOX]);
    Stop();
    EXPECT_EQ(StoredSettings()->value(QStringLiteral("RenderWireFrame")).toInt(), 1);
    EXPECT_EQ(StoredSettings()->value(QStringLiteral("ShowBoundingBox")).toInt(), 0);
}

TEST_F(StartUpTest, AStoredFolderThatIsGoneSelectsTheHomeFolder)
{
    StoreSetting("LastPath", QString::fromStdString(data / "no/such/folder"));
    ASSERT_TRUE(Start());
    EXPECT_EQ(Browser().Tree()->currentItem(), Browser().FirstFixedDrive());
}

TEST_F(StartUpTest, APathGivenAtStartIsSelectedFolderOrFile)
{
    data.Write("game/scripts/notes.txt", Bytes("first line\nsecond line\n"));
    data.Write("game/scripts/other.txt", Bytes("other"));
    ASSERT_TRUE(Start(data / "game/scripts"));
    EXPECT_EQ(Browser().currentFolder, data / "game/scripts");
    Stop();

    ASSERT_TRUE(Start(data / "game/scripts/notes.txt"));
    EXPECT_EQ(Browser().currentFolder, data / "game/scripts");
    EXPECT_EQ(Browser().SelectedFileName(), "notes.txt");
    EXPECT_EQ(Window().Info()->toPlainText().toStdString(), "first line\nsecond line\n");
}
