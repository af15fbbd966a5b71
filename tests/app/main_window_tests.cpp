#include "app/commands.h"
#include "app/file_browser.h"
#include "app/info_pane.h"
#include "app/main_window.h"
#include "platform/real_file.h"
#include "tests/app/program_fixture.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QSettings>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTest>
#include <QToolBar>
#include <QTreeWidget>


namespace {

using MainWindowTest = ProgramTest;

} // namespace

TEST_F(MainWindowTest, ToolbarHasItsTenEntriesWithTooltipsAndStates)
{
    ASSERT_TRUE(Start(data.Path()));
    QList<QAction*> actions = Window().Toolbar()->actions();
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
        EXPECT_EQ(actions[i]->isSeparator(), tooltips[i][0] == '\0') << i;
        if (!actions[i]->isSeparator()) {
            EXPECT_EQ(actions[i]->toolTip().toStdString(), tooltips[i]);
        }
    }
    EXPECT_FALSE(actions[1]->isEnabled());
    EXPECT_FALSE(actions[2]->isEnabled());
    EXPECT_TRUE(actions[3]->isEnabled());
    EXPECT_FALSE(actions[5]->isEnabled());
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

    modes[2]->trigger();
    EXPECT_EQ(Browser().listViewMode, LIST_MODE_DETAILS);
    EXPECT_TRUE(modes[2]->isChecked());
    EXPECT_EQ(StoredSettings()->value(QStringLiteral("ListViewMode")).toInt(), LIST_MODE_DETAILS);

    QMenu* help = Window().menuBar()->findChild<QMenu*>();
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(help->title().toStdString(), "&Help");
    ASSERT_EQ(help->actions().size(), 2);
    EXPECT_EQ(help->actions()[0]->text().toStdString(), "&Key Commands");
    EXPECT_EQ(help->actions()[1]->text().toStdString(), "&About ...");
}

TEST_F(MainWindowTest, LayoutsPlaceThePanesAtTheirFractions)
{
    ASSERT_TRUE(Start(data.Path()));
    ShowActive(QSize(1000, 700));
    for (int layout : {1, 0, 7}) {
        SCOPED_TRACE(layout);
        Window().Layout(layout);
        int stored = layout == 7 ? 0 : layout;
        EXPECT_EQ(Window().layout, stored);
        EXPECT_EQ(StoredSettings()->value(QStringLiteral("WindowLayout")).toInt(), stored);
        QSize client = Window().centralWidget()->size();
        for (int pane = 0; pane < PANE_COUNT; ++pane) {
            const QRectF& fraction = LAYOUT_TABLE[stored][pane];
            int left = static_cast<int>(fraction.left() * client.width());
            int top = static_cast<int>(fraction.top() * client.height());
            EXPECT_EQ(Window().Pane(pane)->geometry(),
                      QRect(left, top, static_cast<int>(fraction.right() * client.width()) - left,
                            static_cast<int>(fraction.bottom() * client.height()) - top))
                << pane;
        }
    }
    // Clicking a layout button lays the window out anew and keeps the choice.
    Window().Toolbar()->actions()[7]->trigger();
    EXPECT_EQ(Window().layout, 1);
    Window().resize(1100, 800);
    QApplication::processEvents();
    EXPECT_EQ(Window().Pane(PANE_TREE)->width(), static_cast<int>(0.3043 * Window().centralWidget()->width()));
}

TEST_F(MainWindowTest, KeyCommands)
{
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

    Window().ShowPage(PAGE_VIEW);
    QTest::keyClick(&Window(), Qt::Key_F1);
    EXPECT_EQ(Window().Tabs()->currentIndex(), PAGE_INFO);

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

// Writes main_window.png into the build folder, for a person to look at.
TEST_F(MainWindowTest, ScreenshotOfTheSampleFolder)
{
    std::string sample = WriteSample();
    ASSERT_TRUE(Start(sample + "/pack000.vpk/Readme.txt"));
    ShowActive(QSize(1100, 720));
    Window().Layout(1);
    for (const char* branch : {"/maps/room.bsp", "/data.zip", "/materials"})
        ASSERT_TRUE(Browser().SelectPath(sample + branch)) << branch;
    Browser().OnViewsChoice(LIST_MODE_DETAILS);
    ASSERT_TRUE(Browser().SelectPath(sample + "/materials/walls"));
    ASSERT_TRUE(Browser().SelectFile("stone.vtf"));
    EXPECT_EQ(Browser().ListModel()->rowCount(), 4);
    QApplication::processEvents();
    QString path = QStringLiteral(VAULTPEEK_SCREENSHOT_FOLDER "/main_window.png");
    ASSERT_TRUE(Window().grab().save(path));
    EXPECT_TRUE(platform::IsFile(path.toStdString()));
}
