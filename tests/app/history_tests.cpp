/*
 * Checks the history of visited folders, first as a bare ring and then through the toolbar
 * buttons, the tree and the keyboard. The fixture starts the program on a folder with four
 * subfolders, and selecting a tree item stands in for a click. Back and Forward move through the
 * history without changing it; going to another folder by a click or by Up drops what lay ahead.
 * The tests watch the buttons' enabled state as well, since it tells whether a step is possible.
 */
#include "app/file_browser.h"
#include "app/history_ring.h"
#include "app/main_window.h"
#include "tests/app/program_fixture.h"

#include <QAction>
#include <QTest>
#include <QToolBar>
#include <QTreeWidget>

namespace {

// The toolbar's buttons by their tooltips.
QAction* Button(MainWindow& window, const char* tooltip)
{
    for (QAction* action : window.Toolbar()->actions()) {
        if (action->toolTip() == QLatin1String(tooltip))
            return action;
    }
    // A null result is caught by the assertion at the end of SetUp.
    return nullptr;
}

// Each subfolder holds a file, and the program opens on their parent, so the history begins with
// one entry, "/visits".
class HistoryTest : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        for (const char* name : {"a", "b", "c", "d"})
            data.Write(std::string("visits/") + name + "/file.txt", Bytes(name));
        ASSERT_TRUE(Start(data / "visits"));
        back = Button(Window(), "Back");
        forward = Button(Window(), "Forward");
        up = Button(Window(), "Up");
        ASSERT_TRUE(back && forward && up);
    }

    // Get(0) is the newest entry, so counting down lists the oldest first. The test and decrement
    // in one step keep the unsigned counter from wrapping, even for an empty ring. The temporary
    // folder's path is cut off, which leaves texts such as "/visits/a".
    std::vector<std::string> History() const
    {
        std::vector<std::string> entries;
        for (uint32_t k = Browser().history.Size(); k-- > 0;)
            entries.push_back(Browser().history.Get(k).substr(data.Path().size()));
        return entries;
    }

    // Found in the window's toolbar and not owned here.
    QAction* back = nullptr;
    QAction* forward = nullptr;
    QAction* up = nullptr;
};

} // namespace

TEST(HistoryRingTest, KeepsTheNewest64AndDropsFromTheNewest)
{
    HistoryRing ring;
    EXPECT_EQ(ring.Size(), 0u);
    EXPECT_EQ(ring.Get(0), "");
    // Of folder0 to folder69 the ring keeps 64, so folder0 to folder5 are overwritten and folder6
    // is the oldest.
    for (int i = 0; i < 70; ++i)
        ring.Push("folder" + std::to_string(i));
    EXPECT_EQ(ring.Size(), 64u);
    EXPECT_EQ(ring.Get(0), "folder69");
    EXPECT_EQ(ring.Get(63), "folder6");
    // An index past the end gives an empty text, as an empty ring does.
    EXPECT_EQ(ring.Get(64), "");
    // Removes folder69, folder68 and folder67; the old end is untouched.
    ring.Drop(3);
    EXPECT_EQ(ring.Size(), 61u);
    EXPECT_EQ(ring.Get(0), "folder66");
    ring.Push("again");
    EXPECT_EQ(ring.Get(0), "again");
    // 61 entries plus the new one make 62, so index 61 is the oldest.
    EXPECT_EQ(ring.Get(61), "folder6");
    // Dropping more than there is empties the ring, which must still take new entries afterwards.
    ring.Drop(100);
    EXPECT_EQ(ring.Size(), 0u);
    ring.Push("one");
    EXPECT_EQ(ring.Size(), 1u);
    EXPECT_EQ(ring.Get(0), "one");
}

TEST_F(HistoryTest, VisitingThreeFoldersAndGoingBackTwice)
{
    QTreeWidgetItem* visits = Browser().Tree()->currentItem();
    // The children stand in name order, so 0 to 3 are a to d.
    auto click = [&](int index) { Browser().Tree()->setCurrentItem(visits->child(index)); };
    EXPECT_FALSE(back->isEnabled());
    click(0);
    click(1);
    click(2);
    EXPECT_TRUE(back->isEnabled());
    EXPECT_FALSE(forward->isEnabled());
    EXPECT_EQ(History(), (std::vector<std::string>{"/visits", "/visits/a", "/visits/b", "/visits/c"}));

    back->trigger();
    back->trigger();
    EXPECT_EQ(Browser().currentFolder, data / "visits/a");
    EXPECT_TRUE(forward->isEnabled());
    EXPECT_TRUE(back->isEnabled());
    back->trigger();
    EXPECT_EQ(Browser().currentFolder, data / "visits");
    EXPECT_FALSE(back->isEnabled());
    // Three steps back removed nothing: the entries ahead are kept for Forward.
    EXPECT_EQ(History().size(), 4u);

    forward->trigger();
    EXPECT_EQ(Browser().currentFolder, data / "visits/a");
    EXPECT_TRUE(back->isEnabled());
    EXPECT_TRUE(forward->isEnabled());
    // A click on D drops B and C from the history.
    click(3);
    EXPECT_FALSE(forward->isEnabled());
    EXPECT_EQ(History(), (std::vector<std::string>{"/visits", "/visits/a", "/visits/d"}));
    back->trigger();
    EXPECT_EQ(Browser().currentFolder, data / "visits/a");
}

TEST_F(HistoryTest, UpClimbsToTheFileSystemRootWhereItIsDisabled)
{
    QTreeWidgetItem* visits = Browser().Tree()->currentItem();
    Browser().Tree()->setCurrentItem(visits->child(1));
    // Creates something to forget: b now lies ahead of visits.
    back->trigger();
    EXPECT_TRUE(forward->isEnabled());
    // Up forgets the forward history.
    up->trigger();
    EXPECT_FALSE(forward->isEnabled());
    EXPECT_EQ(Browser().currentFolder, data.Path());
    // Ends only because Up disables itself at the root.
    while (up->isEnabled())
        up->trigger();
    EXPECT_EQ(Browser().currentFolder, "/");
    EXPECT_EQ(Browser().Tree()->currentItem(), Browser().Tree()->topLevelItem(0));
}

TEST_F(HistoryTest, AltLeftAndAltRightGoBackAndForwardAndBackspaceGoesUp)
{
    ShowActive(QSize(900, 700));
    QTreeWidgetItem* visits = Browser().Tree()->currentItem();
    Browser().Tree()->setCurrentItem(visits->child(0));
    Browser().Tree()->setCurrentItem(visits->child(1));
    // The keys are sent to the tree, so the shortcuts must work while it has the focus.
    Browser().Tree()->setFocus();
    struct Step {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        const char* folder;
    };
    // The history is visits, a, b, with b current. Left walks to a and visits and then stays,
    // Right returns to b, and Backspace climbs from b to its parent and on to the data folder,
    // written here as an empty text.
    const Step steps[] = {
        {Qt::Key_Left, Qt::AltModifier, "visits/a"},
        {Qt::Key_Left, Qt::AltModifier, "visits"},
        // Back is disabled at the oldest folder: the key does nothing more.
        {Qt::Key_Left, Qt::AltModifier, "visits"},
        {Qt::Key_Right, Qt::AltModifier, "visits/a"},
        {Qt::Key_Right, Qt::AltModifier, "visits/b"},
        {Qt::Key_Backspace, Qt::NoModifier, "visits"},
        {Qt::Key_Backspace, Qt::NoModifier, ""},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.folder);
        QTest::keyClick(Browser().Tree(), step.key, step.modifiers);
        EXPECT_EQ(Browser().currentFolder, step.folder[0] == '\0' ? data.Path() : data / step.folder);
    }
    // Climbing made new entries at the end of the history, so nothing lies ahead.
    EXPECT_FALSE(forward->isEnabled());
}
