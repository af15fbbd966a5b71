// The mouse and keys on the drawing area.
#include "app/file_browser.h"
#include "app/main_window.h"
#include "app/view_area.h"
#include "app/view_page.h"
#include "tests/app/view/view_fixture.h"

#include <QApplication>
#include <QTest>

#include <algorithm>

namespace {

using ViewInputTest = ViewTest;

const char* const CRATE = "/pack001.vpk/models/sample/crate.mdl";

void ExpectCamera(const RenderView& view, const Vector3& eye, float turn)
{
    EXPECT_NEAR(view.eye.x, eye.x, 1e-4);
    EXPECT_NEAR(view.eye.y, eye.y, 1e-4);
    EXPECT_NEAR(view.eye.z, eye.z, 1e-4);
    EXPECT_NEAR(view.angles.x, turn, 1e-5);
    EXPECT_EQ(view.angles.y, 0.0f);
}

// Where a point is drawn in the drawing area, by the camera of the last frame.
QPointF ScreenOf(const RenderView& view, const Vector3& point)
{
    Vector3 seen = TransformPoint(point, view.viewMatrix);
    float x = seen.x * view.projection.m[0][0] / seen.z;
    float y = seen.y * view.projection.m[1][1] / seen.z;
    return {(x + 1.0f) / 2.0f * static_cast<float>(view.viewWidth),
            (1.0f - y) / 2.0f * static_cast<float>(view.viewHeight)};
}

} // namespace

TEST_F(ViewInputTest, DragsTurnPanAndZoomByTheirSteps)
{
    StartShown(sample + CRATE);
    const Vector3 framed = View().eye;
    // Vertical motion does not turn.
    Drag(Qt::NoModifier, {QPoint(30, 40)});
    ExpectCamera(View(), framed, -0.3f);
    Drag(Qt::NoModifier, {QPoint(-10, 0), QPoint(-20, 0)});
    ExpectCamera(View(), framed, -0.1f);

    // A pan moves the model's centre with the pointer, at any distance.
    for (const QPoint& offset : {QPoint(30, -20), QPoint(-200, 90)}) {
        Frame();
        QPointF before = ScreenOf(View(), {});
        float depth = View().eye.z;
        Drag(Qt::ShiftModifier, {offset});
        Frame();
        QPointF moved = ScreenOf(View(), {}) - before;
        EXPECT_NEAR(moved.x(), offset.x(), 0.5);
        EXPECT_NEAR(moved.y(), offset.y(), 0.5);
        EXPECT_EQ(View().eye.z, depth);
        Drag(Qt::ControlModifier, {QPoint(0, -150)});
    }
    // A zoom drag keeps its step: a tenth of a unit a pixel.
    Vector3 eye = View().eye;
    Drag(Qt::ControlModifier, {QPoint(0, 50)});
    ExpectCamera(View(), {eye.x, eye.y, eye.z + 5.0f}, -0.1f);
    EXPECT_EQ(View().dragMode, DRAG_NONE);

    // A double click and Home frame the model again.
    QPoint centre(Area().width() / 2, Area().height() / 2);
    QTest::mouseDClick(&Area(), Qt::LeftButton, Qt::NoModifier, centre);
    ExpectCamera(View(), framed, 0.0f);
    Drag(Qt::ShiftModifier, {QPoint(10, 10)});
    Area().setFocus();
    QTest::keyClick(&Area(), Qt::Key_Home);
    ExpectCamera(View(), framed, 0.0f);
}

TEST_F(ViewInputTest, ADragGoesOnPastAQuarterOfTheArea)
{
    StartShown(sample + CRATE);
    // Past a quarter of the area from the centre the next step counts from the centre again;
    // without that the steps would add up to two, not four.
    int step = Area().width() / 6;
    Drag(Qt::NoModifier, {QPoint(step, 0), QPoint(2 * step, 0), QPoint(step, 0), QPoint(2 * step, 0)});
    EXPECT_NEAR(View().angles.x, -0.01f * 4 * step, 1e-4);
}

TEST_F(ViewInputTest, TheWheelAndCtrlDragZoomStopAtTheirLimits)
{
    StartShown(sample + CRATE);
    QPoint centre(Area().width() / 2, Area().height() / 2);
    auto wheel = [this, centre](int notches) {
        QWheelEvent event(QPointF(centre), QPointF(Area().mapToGlobal(centre)), QPoint(), QPoint(0, 120 * notches),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(&Area(), &event);
    };
    const float framed = View().eye.z;
    wheel(1);
    EXPECT_NEAR(View().eye.z, framed * 0.9f, 1e-3);
    wheel(100);
    EXPECT_EQ(View().eye.z, RenderView::NEAREST_EYE_Z);
    wheel(-200);
    EXPECT_EQ(View().eye.z, RenderView::FARTHEST_EYE_Z);

    // Dragging down comes nearer; each step stays within a quarter of the area's height.
    int step = Area().height() / 6;
    std::vector<QPoint> down;
    std::vector<QPoint> up;
    for (int i = 0; i < 200; ++i) {
        down.emplace_back(0, (i % 2 + 1) * step);
        up.emplace_back(0, -(i % 2 + 1) * step);
    }
    Drag(Qt::ControlModifier, down);
    EXPECT_EQ(View().eye.z, RenderView::NEAREST_EYE_Z);
    Drag(Qt::ControlModifier, up);
    EXPECT_EQ(View().eye.z, RenderView::FARTHEST_EYE_Z);
}

TEST_F(ViewInputTest, InTextureModeADragMovesThePictureAndLeavesTheCameraAlone)
{
    StartShown(widePicture);
    EXPECT_EQ(View().viewMode, VIEW_MODE_TEXTURE);
    QRect fitted = BoundsOfColour(Frame(), qRgb(255, 0, 0));
    Drag(Qt::NoModifier, {QPoint(20, 5), QPoint(40, 10)});
    QRect moved = BoundsOfColour(Frame(), qRgb(255, 0, 0));
    EXPECT_NEAR(moved.left(), fitted.left() + 40, 2);
    EXPECT_NEAR(moved.top(), fitted.top() + 10, 2);
    EXPECT_NEAR(moved.bottom(), fitted.bottom() + 10, 2);
    ExpectCamera(View(), Camera().eye, 0.0f);
    EXPECT_EQ(View().dragMode, DRAG_NONE);
    // However far it is dragged, some of the picture stays in the view.
    Drag(Qt::NoModifier, {QPoint(Area().width() / 4, 0)});
    for (int i = 0; i < 8; ++i)
        Drag(Qt::NoModifier, {QPoint(Area().width() / 4, 0)});
    QRect kept = BoundsOfColour(Frame(), qRgb(255, 0, 0));
    EXPECT_NEAR(kept.width(), PicturePlacement::KEPT_IN_VIEW, 3);
    EXPECT_EQ(kept.right(), Area().width() - 1);
}

TEST_F(ViewInputTest, TheWheelZoomsAPictureAboutThePointerAndOneShowsItAtActualSize)
{
    StartShown(widePicture);
    QRect fitted = BoundsOfColour(Frame(), qRgb(255, 0, 0));
    ASSERT_GT(fitted.width(), 256 + 20);
    // A point a quarter of the way into the picture stays under the pointer.
    QPoint pointer(fitted.left() + fitted.width() / 4, fitted.top() + fitted.height() / 4);
    QWheelEvent event(QPointF(pointer), QPointF(Area().mapToGlobal(pointer)), QPoint(), QPoint(0, 2 * 120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&Area(), &event);
    const double factor = PicturePlacement::ZOOM_PER_NOTCH * PicturePlacement::ZOOM_PER_NOTCH;
    QRect zoomed = BoundsOfColour(Frame(), qRgb(255, 0, 0));
    EXPECT_NEAR(zoomed.left(), std::max(0.0, pointer.x() - (pointer.x() - fitted.left()) * factor), 3);
    EXPECT_NEAR(zoomed.top(), std::max(0.0, pointer.y() - (pointer.y() - fitted.top()) * factor), 3);
    EXPECT_EQ(View().viewMode, VIEW_MODE_TEXTURE);
    ExpectCamera(View(), {0.0f, 5.0f, -90.0f}, 0.0f);

    // Home fits it again; "1" shows one picture pixel a pixel, about the view's centre.
    Area().setFocus();
    QTest::keyClick(&Area(), Qt::Key_Home);
    EXPECT_EQ(BoundsOfColour(Frame(), qRgb(255, 0, 0)), fitted);
    QTest::keyClick(&Area(), Qt::Key_1);
    QImage actual = Frame();
    QRect oneToOne = BoundsOfColour(actual, qRgb(255, 0, 0));
    EXPECT_NEAR(oneToOne.width(), 256, 2);
    EXPECT_NEAR(oneToOne.height(), 128, 2);
    EXPECT_NEAR(oneToOne.center().x(), actual.width() / 2, 2);
    EXPECT_NEAR(oneToOne.center().y(), actual.height() / 2, 2);
    // The next picture opens fitted, whatever the last one was zoomed to.
    QTest::keyClick(&Area(), Qt::Key_1);
    ASSERT_TRUE(Browser().SelectFile("clear.tga"));
    EXPECT_TRUE(View().picture.fitted);
}
