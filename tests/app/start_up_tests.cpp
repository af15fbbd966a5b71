/*
 * Starts and stops the whole program with chosen settings and paths, and checks what the window
 * shows in between and what is stored afterwards. Settings are written before Start, which reads
 * them, and the values saved at exit are read after Stop. A path given at the start takes the
 * place of the stored folder; if it cannot be reached, the stored folder is shown with the reason
 * in the status bar. A test that starts the program again must stop it first, and what the earlier
 * run stored carries over.
 */
#include "app/file_browser.h"
#include "app/info_pane.h"
#include "app/main_window.h"
#include "app/view_page.h"
#include "app/window_status.h"
#include "tests/app/program_fixture.h"
#include "tools/fixtures/zip_writer.h"

#include <QChildEvent>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QSettings>
#include <QTabWidget>
#include <QToolBar>
#include <QTreeWidget>

#include <algorithm>
#include <utility>
#include <vector>

namespace {

using StartUpTest = ProgramTest;

// Names that must be in the settings after a plain start and stop, even if nothing was changed.
// ListViewMode is left out on purpose: the program reads it, but the first settings test expects
// it to stay absent.
const char* const SAVED_AT_EXIT[] = {
    "LastPath",          "WindowLayout",           "ShowBoundingSphere",      "ShowBoundingBox",
    "RenderWireFrame",   "Skeleton_ShowBones",     "Skeleton_ShowTransforms", "Skeleton_ShowUnusedBones",
};

// Every child the program's objects are given, with the object it is given to.
class ChildrenAdded : public QObject {
public:
    // A filter on the application object sees the events of the objects in its thread, but only
    // from now on. It must therefore be made after the application object and before the objects
    // it is to watch.
    ChildrenAdded() { QCoreApplication::instance()->installEventFilter(this); }
    ~ChildrenAdded() override { QCoreApplication::instance()->removeEventFilter(this); }

    // Tells whether the child was ever given to this parent, even if it has moved to another
    // since, because entries are not removed. The pointers are only compared, so the objects may
    // be gone by then.
    bool Added(const QObject* parent, const QObject* child) const
    {
        return std::find(added.begin(), added.end(), std::pair(parent, child)) != added.end();
    }

protected:
    bool eventFilter(QObject* receiver, QEvent* event) override
    {
        // Qt sends ChildAdded while the child may still be under construction, so only its address
        // is kept and nothing is called on it.
        if (event->type() == QEvent::ChildAdded)
            added.emplace_back(receiver, static_cast<QChildEvent*>(event)->child());
        // False lets the event go on to its receiver; true would swallow it and change the program
        // being tested.
        return false;
    }

private:
    std::vector<std::pair<const QObject*, const QObject*>> added;
};

} // namespace

TEST_F(StartUpTest, TheInfoPageIsMadeInTheWindowSoThatAStartThatStopsEarlyDeletesIt)
{
    // Made before Start to catch the creation of the page. Asking the page for its parent
    // afterwards would show only its latest one.
    ChildrenAdded children;
    ASSERT_TRUE(Start());
    EXPECT_TRUE(children.Added(&Window(), Window().Info()));
}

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
    // Four narrow and four wide letters take the same width only in a fixed-pitch font.
    EXPECT_EQ(metrics.horizontalAdvance(QStringLiteral("iiii")), metrics.horizontalAdvance(QStringLiteral("WWWW")));
    // The home folder stands for the first fixed drive.
    ASSERT_NE(Browser().Tree()->currentItem(), nullptr);
    EXPECT_EQ(Browser().Tree()->currentItem(), Browser().FirstFixedDrive());
    std::string home = Browser().currentFolder;
    EXPECT_FALSE(home.empty());
    // The title begins with the last part of the path: /home/sam gives "sam".
    EXPECT_EQ(window.windowTitle().toStdString(), home.substr(home.find_last_of('/') + 1) + " - Vaultpeek");

    Stop();
    // Read only after Stop, since these values are saved when the program ends.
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
        // A QVariant, so that a row can store a number or, for the wrong type, a text.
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
        // Each start must find only its own row's value. Without this, the layout 1 saved at the
        // exit of the second row would still be there in the third, which expects 0.
        StoredSettings()->clear();
        StoreSetting(c.name, c.stored);
        ASSERT_TRUE(Start());
        EXPECT_EQ(Window().layout, c.layout);
        EXPECT_EQ(Browser().listViewMode, c.mode);
        Stop();
        // A value out of range is also replaced in the settings: the stored 5 is 0 after the exit.
        EXPECT_EQ(StoredSettings()->value(QStringLiteral("WindowLayout")).toInt(), c.layout);
    }
}

TEST_F(StartUpTest, ReturnsToTheStoredFolderAndSavesTheSwitches)
{
    data.Write("game/maps/readme.txt", Bytes("x"));
    StoreSetting("LastPath", QString::fromStdString(data / "game/maps"));
    // The default is 0, so a 1 both in the window and after the exit shows that the stored value
    // was read and saved again.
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
    // The same item as in a start without settings: a missing folder counts as no folder, and not
    // as its nearest existing parent.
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
    // Both paths are in File > Recent, the last first; a start without a path adds none.
    std::vector<std::string> recent = {data / "game/scripts/notes.txt", data / "game/scripts"};
    // The list has to survive the exit: the folder comes from the first run, the file from the
    // second.
    EXPECT_EQ(Window().Recent().Paths(), recent);
    Stop();
    ASSERT_TRUE(Start());
    EXPECT_EQ(Window().Recent().Paths(), recent);
}

TEST_F(StartUpTest, AFileInsideTheSampleRedemptionPackFileIsSelectedThroughItsBranch)
{
    std::string redemption = WriteSample() + "/redemption";
    // Spelled otherwise than the pack file stores it, as file names are compared.
    ASSERT_TRUE(Start(redemption + "/Resources.nob/3D/Models/Statue.nod"));
    // The path was given as 3D/Models/Statue.nod, but the browser takes over the spelling stored
    // in the pack file.
    EXPECT_EQ(Browser().currentFolder, redemption + "/Resources.nob/3d/Models");
    EXPECT_EQ(Browser().SelectedFileName(), "statue.nod");
    // The current item is Models, its parent 3d, and the parent of that the pack file's own
    // branch.
    QTreeWidgetItem* pack = Browser().Tree()->currentItem()->parent()->parent();
    ASSERT_NE(pack, nullptr);
    EXPECT_EQ(pack->text(0).toStdString(), "Resources.nob");
    EXPECT_TRUE(Window().Status()->Message()->text().isEmpty());
}

TEST_F(StartUpTest, AStartPathThatCannotBeReachedSaysWhyOverTheStoredFolder)
{
    ZipWriter zip;
    // Stored keeps the 2000 bytes at full length, so the first half of the archive ends inside
    // them and loses the directory and the end record behind them.
    zip.AddFile("docs/a.txt", Bytes(std::string(2000, 'a')), ZipMethod::Stored);
    std::vector<uint8_t> whole = zip.Bytes();
    data.Write("game/mod.bundle", whole);
    data.Write("game/half.zip", std::vector<uint8_t>(whole.begin(), whole.begin() + whole.size() / 2));
    data.Write("game/notes.txt", Bytes("x"));
    data.Write("game/models/a.mdl", Bytes("x"));
    data.Write("game/models/a.vvd", Bytes("x"));
    // Gives every row the same folder to fall back to. It holds for the whole loop, because that
    // folder is also the current one at each exit.
    StoreSetting("LastPath", QString::fromStdString(data / "game"));
    struct Case {
        const char* path;
        std::string reason;
    };
    // Each row fails at another point: a missing name, a file used as a folder, a pack file under
    // an unregistered extension, a damaged pack file, and a file that exists but is hidden. The
    // half archive is searched over its full length, so its size appears in the message.
    const Case cases[] = {
        {"game/absent/a.txt", "no such file or folder"},
        {"game/notes.txt/a.txt", data / "game/notes.txt" + " is a file, not a folder"},
        {"game/mod.bundle/docs/a.txt",
         data / "game/mod.bundle" + " opens as a pack file, but its extension is registered as no pack-file type"},
        {"game/half.zip/docs/a.txt", data / "game/half.zip" + " could not be opened as ZIP Archive: no ZIP end "
                                                                "record in the last " +
                                         std::to_string(whole.size() / 2) + " bytes."},
        {"game/models/a.vvd", "it is a companion file, hidden by the file cloak (Ctrl+G shows it)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        ASSERT_TRUE(Start(data / c.path));
        EXPECT_EQ(Browser().currentFolder, data / "game");
        EXPECT_EQ(Window().Status()->Message()->text().toStdString(), data / c.path + " cannot be opened: " + c.reason);
        Stop();
    }
}

TEST_F(StartUpTest, ALooseRedemptionModelGivenAtStartFindsItsMaterialsBelowItsGameFolder)
{
    std::string redemption = WriteSample() + "/redemption";
    const std::string counts = "Redemption NOD model: 1 mesh, 72 vertices, 36 triangles";
    // The working folder is not the game's, and the pack file viewed before is the front one.
    ASSERT_TRUE(Start(redemption + "/Resources.nob/3d/Models/statue.nod"));
    ASSERT_TRUE(Window().OpenPath(redemption + "/3d/Models/statue.nod"));
    EXPECT_EQ(Browser().SelectedFileName(), "statue.nod");
    // The whole line is compared, so anything added to the counts would fail the test.
    EXPECT_EQ(Window().View()->StatusLine()->text().toStdString(), counts);
}
