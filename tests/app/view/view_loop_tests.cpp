// When the view draws frames: only while the program is active and the View page is shown.
#include "app/main_window.h"
#include "app/view_page.h"
#include "image/image.h"
#include "tests/app/view/view_fixture.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTest>

#include <cmath>

namespace {

using ViewLoopTest = ViewTest;

uint32_t FrameCounter()
{
    return RendererValues::Shared().frameCounter;
}

bool FramesAreDrawn()
{
    uint32_t start = FrameCounter();
    return QTest::qWaitFor([start] { return FrameCounter() > start + 2; }, 2000);
}

bool NoFramesAreDrawn()
{
    // A frame asked for before the loop stopped may still come.
    QTest::qWait(50);
    uint32_t start = FrameCounter();
    QTest::qWait(250);
    return FrameCounter() == start;
}

} // namespace

TEST_F(ViewLoopTest, FramesRunWhileActiveAndShownAndTheTitleShowsTheirRate)
{
    StartShown(sample + "/pack001.vpk/models/sample/crate.mdl");
    EXPECT_EQ(Page().FrameInterval(),
              static_cast<int>(std::ceil(1000.0 / Page().screen()->refreshRate())));
    EXPECT_TRUE(Page().FrameLoopRunning());
    EXPECT_TRUE(FramesAreDrawn());
    EXPECT_TRUE(QTest::qWaitFor([this] { return Window().windowTitle().startsWith(QLatin1String("FPS: ")); }, 3000))
        << Window().windowTitle().toStdString();

    Window().ShowPage(PAGE_INFO);
    EXPECT_FALSE(Page().FrameLoopRunning());
    EXPECT_TRUE(NoFramesAreDrawn());
    Window().ShowPage(PAGE_VIEW);
    EXPECT_TRUE(Page().FrameLoopRunning());
    EXPECT_TRUE(FramesAreDrawn());

    // Another application in front: the program waits for events.
    Q_EMIT qApp->applicationStateChanged(Qt::ApplicationInactive);
    EXPECT_FALSE(Page().FrameLoopRunning());
    EXPECT_TRUE(NoFramesAreDrawn());
    Q_EMIT qApp->applicationStateChanged(Qt::ApplicationActive);
    EXPECT_TRUE(Page().FrameLoopRunning());
    EXPECT_TRUE(FramesAreDrawn());
}
