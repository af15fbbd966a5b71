// When the view draws frames: only when what they show changed, and for a playing animation at
// its file's rate while the program is active and the View page is shown.
#include "app/main_window.h"
#include "app/view_menus.h"
#include "app/view_page.h"
#include "image/image.h"
#include "tests/app/view/view_fixture.h"

#include <QAction>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QTest>

namespace {

using ViewLoopTest = ViewTest;

const char* const CRATE = "/pack001.vpk/models/sample/crate.mdl";
const char* const SENTRY = "/doom3/base/pak000.pk4/models/md5/characters/sentry/sentry.md5mesh";
// The sample's animations give 24 frames a second.
constexpr uint32_t SAMPLE_FRAME_RATE = 24;

// The frames the view's stores have drawn.
uint32_t FrameCounter(RenderView& view)
{
    return view.Renderer() != nullptr ? view.Renderer()->textures.Renderer().frameCounter : 0;
}

uint32_t FramesDrawnIn(RenderView& view, int milliseconds)
{
    uint32_t start = FrameCounter(view);
    QTest::qWait(milliseconds);
    return FrameCounter(view) - start;
}

bool FramesAreDrawn(RenderView& view)
{
    uint32_t start = FrameCounter(view);
    return QTest::qWaitFor([&view, start] { return FrameCounter(view) > start + 2; }, 2000);
}

bool NoFramesAreDrawn(RenderView& view)
{
    // A frame asked for before drawing stopped may still come.
    QTest::qWait(100);
    return FramesDrawnIn(view, 300) == 0;
}

} // namespace

TEST_F(ViewLoopTest, AStillModelOrPictureDrawsNoFramesUntilSomethingChanges)
{
    for (const std::string& path : {sample + CRATE, widePicture}) {
        SCOPED_TRACE(path);
        StartShown(path);
        // The frames of the start are drawn, their rate shown and then taken away.
        EXPECT_TRUE(QTest::qWaitFor([this] { return Page().RateLine()->text().isEmpty(); }, 4000))
            << Page().RateLine()->text().toStdString();
        EXPECT_EQ(FramesDrawnIn(View(), 2000), 0u);
        EXPECT_FALSE(Page().AnimationWaiting());

        // A menu switch draws one frame, and no rate is shown for it.
        uint32_t before = FrameCounter(View());
        Page().Menus()->useAlpha->trigger();
        EXPECT_TRUE(QTest::qWaitFor([this, before] { return FrameCounter(View()) > before; }, 2000));
        EXPECT_TRUE(NoFramesAreDrawn(View()));
        QTest::qWait(1200);
        EXPECT_TRUE(Page().RateLine()->text().isEmpty()) << Page().RateLine()->text().toStdString();
        Stop();
    }
}

TEST_F(ViewLoopTest, AnAnimationPlaysAtItsFilesRateWhileActiveAndShown)
{
    StartShown(sample + SENTRY);
    // The first animation is the bind pose, one frame: nothing moves.
    EXPECT_FALSE(Page().AnimationWaiting());
    EXPECT_TRUE(NoFramesAreDrawn(View()));

    QList<QAction*> animations = Page().Menus()->animationMenu->actions();
    ASSERT_EQ(animations.size(), 3);
    animations[2]->trigger();
    EXPECT_TRUE(QTest::qWaitFor([this] { return Page().AnimationWaiting(); }, 2000));
    // At the file's rate, not the display's: two seconds give about 48 frames, far from the
    // 120 of a display of 60 Hz, and well above none on a loaded machine.
    uint32_t drawn = FramesDrawnIn(View(), 2000);
    EXPECT_GE(drawn, SAMPLE_FRAME_RATE / 2);
    EXPECT_LE(drawn, SAMPLE_FRAME_RATE * 5 / 2);
    EXPECT_TRUE(QTest::qWaitFor([this] { return Page().RateLine()->text().startsWith(QLatin1String("FPS: ")); },
                                3000));
    // The rate is shown under the view; the title keeps naming the file.
    EXPECT_EQ(Window().windowTitle().toStdString(), "sentry.md5mesh - Vaultpeek");
    SaveScreenshot("view_animation.png");

    Window().ShowPage(PAGE_INFO);
    EXPECT_FALSE(Page().AnimationWaiting());
    EXPECT_TRUE(NoFramesAreDrawn(View()));
    Window().ShowPage(PAGE_VIEW);
    EXPECT_TRUE(FramesAreDrawn(View()));

    // Another application in front: the program waits for events.
    Q_EMIT qApp->applicationStateChanged(Qt::ApplicationInactive);
    EXPECT_FALSE(Page().AnimationWaiting());
    EXPECT_TRUE(NoFramesAreDrawn(View()));
    Q_EMIT qApp->applicationStateChanged(Qt::ApplicationActive);
    EXPECT_TRUE(FramesAreDrawn(View()));

    // The bind pose again: the animation stops, and so do the frames.
    animations[0]->trigger();
    EXPECT_TRUE(NoFramesAreDrawn(View()));
    EXPECT_TRUE(QTest::qWaitFor([this] { return Page().RateLine()->text().isEmpty(); }, 3000));
}
