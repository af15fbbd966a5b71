/*
 * Drives the running program's main window with triggered actions, key presses and mouse drags,
 * then checks the window, its panes and the stored settings. Files a test needs are written before
 * Start. ShowActive follows where pane geometry or key presses matter, as these need a shown
 * window. Settings are read back either while the program runs or after Stop, and a second Start
 * on the same folders shows what is kept between runs. The layout test works out the expected pane
 * rectangles from the program's own fraction table, with LAYOUT_PANES telling which pane stands
 * where.
 */
#include "app/commands.h"
#include "app/file_browser.h"
#include "app/info_pane.h"
#include "app/main_window.h"
#include "app/shortcuts_box.h"
#include "app/window_status.h"
#include "image/thumbnail_cache_name.h"
#include "platform/real_file.h"
#include "tests/app/program_fixture.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QSettings>
#include <QSplitter>
#include <QTabWidget>
#include <QTest>
#include <QToolBar>
#include <QTreeWidget>

#include <regex>
#include <set>


namespace {

// The pane across the whole height and the two beside it, upper first, of each layout.
struct PanesOfLayout {
    // The three values are pane numbers, used both for Window().Pane and as the second index of
    // LAYOUT_TABLE.
    int side;
    int upper;
    int lower;
};

// Indexed by the layout number: layout 0 has the list at the left with the tree over the tabs,
// layout 1 the tree at the left with the list over the tabs.
constexpr PanesOfLayout LAYOUT_PANES[LAYOUT_COUNT] = {{PANE_LIST, PANE_TREE, PANE_TABS},
                                                      {PANE_TREE, PANE_LIST, PANE_TABS}};

class MainWindowTest : public ProgramTest {
protected:
    // A pane's rectangle in the window's client area.
    QRect PaneRect(int pane) const
    {
        // The panes sit inside nested splitters, so their own positions are relative to different
        // parents. Mapping to the central widget puts them all in one coordinate system that
        // leaves out the menu bar.
        QWidget* widget = Window().Pane(pane);
        return QRect(widget->mapTo(Window().centralWidget(), QPoint(0, 0)), widget->size());
    }
};

} // namespace

TEST_F(MainWindowTest, ToolbarHasItsTenEntriesWithTooltipsAndStates)
{
    ASSERT_TRUE(Start(data.Path()));
    QList<QAction*> actions = Window().Toolbar()->actions();
    // The count is asserted, not just expected, because the lines below index the list by fixed
    // positions.
    ASSERT_EQ(actions.size(), 10);
    const char* const tooltips[] = {"",
                                    "Back",
                                    "Forward",
                                    "Up",
                                    "",
                                    "Search Not Yet Implemented!",
                                    "Layout 1",
                                    "Layout 2",
                                    "",
                                    "Views"};
    for (int i = 0; i < 10; ++i) {
        // An empty expected text stands for a separator, so the position of the separators is
        // checked along with the tooltips.
        EXPECT_EQ(actions[i]->isSeparator(), tooltips[i][0] == '\0') << i;
        if (!actions[i]->isSeparator()) {
            EXPECT_EQ(actions[i]->toolTip().toStdString(), tooltips[i]);
        }
    }
    EXPECT_FALSE(actions[1]->isEnabled());
    EXPECT_FALSE(actions[2]->isEnabled());
    EXPECT_TRUE(actions[3]->isEnabled());
    EXPECT_FALSE(actions[5]->isEnabled());
    // The buttons count from one and the layouts from zero: action 6, "Layout 1", is layout 0, and
    // action 7 sets layout 1.
    EXPECT_TRUE(actions[6]->isChecked());
    EXPECT_FALSE(actions[7]->isChecked());
    QMenu* views = actions[9]->menu();
    ASSERT_NE(views, nullptr);
    QList<QAction*> modes = views->actions();
    ASSERT_EQ(modes.size(), 3);
    EXPECT_EQ(modes[0]->text().toStdString(), "T&humbnails");
    EXPECT_EQ(modes[1]->text().toStdString(), "&List");
    EXPECT_EQ(modes[2]->text().toStdString(), "&Details");
    EXPECT_TRUE(modes[0]->isChecked());

    // One trigger has to reach three places: the browser's mode, the menu's check mark and the
    // settings, which are read here while the program still runs.
    modes[2]->trigger();
    EXPECT_EQ(Browser().listViewMode, LIST_MODE_DETAILS);
    EXPECT_TRUE(modes[2]->isChecked());
    EXPECT_EQ(StoredSettings()->value(QStringLiteral("ListViewMode")).toInt(), LIST_MODE_DETAILS);

    QList<QAction*> menus = Window().menuBar()->actions();
    ASSERT_EQ(menus.size(), 2);
    EXPECT_EQ(menus[0]->text().toStdString(), "&File");
    QMenu* file = menus[0]->menu();
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(file->actions().size(), 4);
    EXPECT_EQ(file->actions()[0]->text().toStdString(), "&Open...");
    EXPECT_EQ(file->actions()[1]->text().toStdString(), "&Recent");
    EXPECT_TRUE(file->actions()[2]->isSeparator());
    EXPECT_EQ(file->actions()[3]->text().toStdString(), "E&xit");
    EXPECT_EQ(menus[1]->text().toStdString(), "&Help");
    QMenu* help = menus[1]->menu();
    ASSERT_NE(help, nullptr);
    ASSERT_EQ(help->actions().size(), 2);
    EXPECT_EQ(help->actions()[0]->text().toStdString(), "&Key Commands");
    EXPECT_EQ(help->actions()[1]->text().toStdString(), "&About ...");
}

TEST_F(MainWindowTest, LayoutsPlaceThePanesAtTheirFractions)
{
    ASSERT_TRUE(Start(data.Path()));
    ShowActive(QSize(1000, 700));
    // 7 is no valid layout number; it has to end up as layout 0 both in the window and in the
    // settings.
    for (int layout : {1, 0, 7}) {
        SCOPED_TRACE(layout);
        Window().Layout(layout);
        int stored = layout == 7 ? 0 : layout;
        EXPECT_EQ(Window().layout, stored);
        EXPECT_EQ(StoredSettings()->value(QStringLiteral("WindowLayout")).toInt(), stored);
        // The splitters' handles take their width from the space the fractions share.
        QSize client = Window().centralWidget()->size();
        // This one width is used for both splitters, across and down.
        int handle = Window().AcrossSplitter()->handleWidth();
        PanesOfLayout panes = LAYOUT_PANES[stored];
        // The product is cut to a whole pixel. With a client 1000 wide, a handle of 5 and layout
        // 0's fraction of 0.5, the side pane gets 497 of 995.
        int sideWidth = static_cast<int>(LAYOUT_TABLE[stored][panes.side].right() * (client.width() - handle));
        int upperHeight = static_cast<int>(LAYOUT_TABLE[stored][panes.upper].bottom() * (client.height() - handle));
        // The pane beside takes what is left, so the lost fraction of a pixel lands here: 1000 -
        // 497 - 5 gives 498. The lower pane's height is found the same way.
        int besideWidth = client.width() - sideWidth - handle;
        EXPECT_EQ(PaneRect(panes.side), QRect(0, 0, sideWidth, client.height()));
        EXPECT_EQ(PaneRect(panes.upper), QRect(sideWidth + handle, 0, besideWidth, upperHeight));
        EXPECT_EQ(PaneRect(panes.lower), QRect(sideWidth + handle, upperHeight + handle, besideWidth,
                                               client.height() - upperHeight - handle));
        // The list sits under the 40 pixels of its toolbar.
        EXPECT_EQ(Browser().ListWidget()->geometry(),
                  QRect(0, 40, Window().Pane(PANE_LIST)->width(), Window().Pane(PANE_LIST)->height() - 40));
    }
    // Clicking a layout button lays the window out anew and keeps the choice.
    Window().Toolbar()->actions()[7]->trigger();
    EXPECT_EQ(Window().layout, 1);
    // A resize must keep the fraction, not the pixels: at a client width of 1100 and a handle of
    // 5, the tree gets 0.3043 * 1095, cut to 333. The events are processed first so that the new
    // size has reached the splitters.
    Window().resize(1100, 800);
    QApplication::processEvents();
    int handle = Window().AcrossSplitter()->handleWidth();
    EXPECT_EQ(Window().Pane(PANE_TREE)->width(),
              static_cast<int>(0.3043 * (Window().centralWidget()->width() - handle)));
}

TEST_F(MainWindowTest, SplittersResizeThePanesAndEachLayoutKeepsItsSizes)
{
    ASSERT_TRUE(Start(data.Path()));
    ShowActive(QSize(1000, 700));
    Window().Layout(1);
    int before = Window().Pane(PANE_TREE)->width();
    // Qt numbers a splitter's handles by the widget that follows them, and handle 0 is always
    // hidden, so 1 is the one between the two panes.
    QSplitterHandle* handle = Window().AcrossSplitter()->handle(1);
    // QTest positions are relative to the handle, so the drag is its middle plus the distance
    // wanted.
    QPoint middle(handle->width() / 2, handle->height() / 2);
    QTest::mousePress(handle, Qt::LeftButton, Qt::NoModifier, middle);
    QTest::mouseMove(handle, middle + QPoint(150, 0));
    QTest::mouseRelease(handle, Qt::LeftButton, Qt::NoModifier, middle + QPoint(150, 0));
    int dragged = Window().Pane(PANE_TREE)->width();
    // Two pixels of play allow for rounding in the drag.
    EXPECT_NEAR(dragged, before + 150, 2);
    QSplitterHandle* downHandle = Window().DownSplitter()->handle(1);
    QPoint downMiddle(downHandle->width() / 2, downHandle->height() / 2);
    int listHeight = Window().Pane(PANE_LIST)->height();
    QTest::mousePress(downHandle, Qt::LeftButton, Qt::NoModifier, downMiddle);
    QTest::mouseMove(downHandle, downMiddle + QPoint(0, 100));
    QTest::mouseRelease(downHandle, Qt::LeftButton, Qt::NoModifier, downMiddle + QPoint(0, 100));
    EXPECT_NEAR(Window().Pane(PANE_LIST)->height(), listHeight + 100, 2);
    // Measured again because the drag may land a pixel or two off; this real height is what the
    // second start is compared with.
    listHeight = Window().Pane(PANE_LIST)->height();

    // The other layout keeps its own sizes; coming back brings the dragged ones again.
    Window().Layout(0);
    // Layout 0 was not dragged, so its list must still have exactly half of the width without the
    // handle.
    EXPECT_EQ(PaneRect(PANE_LIST).width(),
              static_cast<int>(0.5 * (Window().centralWidget()->width() - Window().AcrossSplitter()->handleWidth())));
    Window().Layout(1);
    EXPECT_EQ(Window().Pane(PANE_TREE)->width(), dragged);
    // The sizes are looked up after Stop, so whatever is written at closing is included.
    Stop();
    EXPECT_FALSE(StoredSettings()->value(QStringLiteral("WindowLayout1Panes")).toString().isEmpty());

    // The second start uses the same settings folder and calls no Layout: the layout number and
    // the dragged sizes must both come from the settings.
    ASSERT_TRUE(Start(data.Path()));
    ShowActive(QSize(1000, 700));
    EXPECT_EQ(Window().layout, 1);
    EXPECT_NEAR(Window().Pane(PANE_TREE)->width(), dragged, 1);
    EXPECT_NEAR(Window().Pane(PANE_LIST)->height(), listHeight, 1);
}

TEST_F(MainWindowTest, KeyCommands)
{
    // Two files of one model: with the cloak on, only one row is listed for them. Ctrl+G turns it
    // off and shows both, and a second press hides one again.
    data.Write("game/a.mdl", Bytes("m"));
    data.Write("game/a.vvd", Bytes("v"));
    ASSERT_TRUE(Start(data / "game"));
    ShowActive(QSize(900, 700));
    EXPECT_EQ(Browser().ListModel()->rowCount(), 1);

    QTest::keyClick(&Window(), Qt::Key_G, Qt::ControlModifier);
    EXPECT_FALSE(Browser().cloakOn);
    EXPECT_EQ(Browser().ListModel()->rowCount(), 2);
    QTest::keyClick(&Window(), Qt::Key_G, Qt::ControlModifier);
    EXPECT_EQ(Browser().ListModel()->rowCount(), 1);

    // Leaves the view page in front, so that F1 has a change of page to make.
    Window().ShowPage(PAGE_VIEW);
    QTest::keyClick(&Window(), Qt::Key_F1);
    EXPECT_EQ(Window().Tabs()->currentIndex(), PAGE_INFO);

    // One press each leaves the wireframe on and the bones off; after Stop the same two states are
    // read back from the settings as 1 and 0.
    QTest::keyClick(&Window(), Qt::Key_W, Qt::ControlModifier);
    QTest::keyClick(&Window(), Qt::Key_S, Qt::ControlModifier);
    EXPECT_TRUE(Window().Switches()[VIEW_SWITCH_WIREFRAME]);
    EXPECT_FALSE(Window().Switches()[VIEW_SWITCH_BONES]);

    QTest::keyClick(&Window(), Qt::Key_F, Qt::ControlModifier);
    EXPECT_NE(Window().FindWindow(), nullptr);

    Stop();
    EXPECT_EQ(StoredSettings()->value(QStringLiteral("RenderWireFrame")).toInt(), 1);
    EXPECT_EQ(StoredSettings()->value(QStringLiteral("Skeleton_ShowBones")).toInt(), 0);
}

TEST_F(MainWindowTest, TheShortcutListNamesExactlyTheInstalledShortcuts)
{
    ASSERT_TRUE(Start(data.Path()));
    // A multiset, not a set, so that a shortcut installed twice or listed twice shows up as a
    // difference.
    std::multiset<std::string> installed;
    // findChildren searches the whole tree below the window, so actions owned by its menus and
    // panes count too.
    for (QAction* action : Window().findChildren<QAction*>()) {
        for (const QKeySequence& keys : action->shortcuts())
            installed.insert(keys.toString(QKeySequence::PortableText).replace(QLatin1Char('+'), QLatin1Char(' ')).toStdString());
    }
    std::multiset<std::string> listed;
    std::string text = ShortcutsText();
    // A listed shortcut is a quoted text at the start of a line with a space after it, such as
    // 'Ctrl F'. Group 2 is the text between the quotes, which is why the plus signs of the
    // installed ones were turned into spaces.
    std::regex entry("(^|\n)'([^']+)' ");
    for (auto match = std::sregex_iterator(text.begin(), text.end(), entry); match != std::sregex_iterator(); ++match)
        listed.insert((*match)[2].str());
    EXPECT_EQ(listed, installed);
    // Two lists that lack the same key would still be equal, so these keys are also asked for by
    // name, once each.
    for (const char* keys : {"F1", "Ctrl F", "Ctrl T", "Ctrl R", "Ctrl D", "F5", "Alt Left", "Backspace", "Ctrl C",
                             "Ctrl Q"})
        EXPECT_EQ(listed.count(keys), 1u) << keys;
}

TEST_F(MainWindowTest, WithoutOpenGLTheThumbnailCommandsSaySoAndWriteNothing)
{
    // Gives the folder a picture, so the commands have something they could make a thumbnail of.
    data.Write("pictures/a.tga", SolidTga(4, 4, {0, 0, 255, 255}));
    ASSERT_TRUE(Start(data / "pictures"));
    ShowActive(QSize(900, 700));
    for (Qt::Key key : {Qt::Key_T, Qt::Key_R}) {
        QTest::keyClick(&Window(), key, Qt::ControlModifier);
        EXPECT_EQ(Window().Status()->Message()->text().toStdString(),
                  "Thumbnails are drawn by the view, which needs OpenGL 3.3: none were made");
        // The cache file's name is worked out by the same function for the same folder, and no
        // file of that name may be there after either key.
        EXPECT_FALSE(platform::IsFile(ThumbnailCacheName(data / "pictures")));
    }
}

// Writes main_window.png into the build folder, for a person to look at.
TEST_F(MainWindowTest, ScreenshotOfTheSampleFolder)
{
    // The start path leads into an archive, whose contents are addressed like those of a folder.
    std::string sample = WriteSample();
    ASSERT_TRUE(Start(sample + "/pack000.vpk/readme.txt"));
    ShowActive(QSize(1100, 720));
    Window().Layout(1);
    for (const char* branch : {"/maps/room.bsp", "/data.zip", "/materials"})
        ASSERT_TRUE(Browser().SelectPath(sample + branch)) << branch;
    Browser().OnViewsChoice(LIST_MODE_DETAILS);
    ASSERT_TRUE(Browser().SelectPath(sample + "/materials/walls"));
    ASSERT_TRUE(Browser().SelectFile("stone.vtf"));
    EXPECT_EQ(Browser().ListModel()->rowCount(), 4);
    QApplication::processEvents();
    // The folder macro must be a string literal, since it is joined to the file name at compile
    // time.
    QString path = QStringLiteral(VAULTPEEK_SCREENSHOT_FOLDER "/main_window.png");
    ASSERT_TRUE(Window().grab().save(path));
    EXPECT_TRUE(platform::IsFile(path.toStdString()));
}

// There is no expectation after Stop: the test passes if closing returns, and a crash there is the
// failure.
TEST_F(MainWindowTest, AWindowClosedInDetailsModeRightAfterAListingEndsCleanly)
{
    std::string game = WriteSample();
    ASSERT_TRUE(Start(game));
    ShowActive(QSize(900, 700));
    Browser().OnViewsChoice(LIST_MODE_DETAILS);
    ASSERT_TRUE(Browser().SelectPath(game + "/pack000.vpk"));
    // No events run before the window goes: its panes must not outlive what they draw with.
    Stop();
}
