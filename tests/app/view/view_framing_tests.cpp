// What a model or map is shown over and how it is framed.
#include "app/file_browser.h"
#include "app/main_window.h"
#include "app/view_area.h"
#include "app/view_page.h"
#include "tests/app/view/view_fixture.h"
#include "tools/fixtures/x_writer_fixture.h"

#include <QTest>

#include <algorithm>

namespace {

const char* const CRATE_FOLDER = "/pack001.vpk/models/sample";

// A cube of side 2 away from the origin, as a .x file: the view's fit centres it.
std::vector<uint8_t> CubeX()
{
    XFixtureMesh mesh;
    for (int corner = 0; corner < 8; ++corner)
        mesh.positions.push_back({corner & 1 ? 6.0f : 4.0f, corner & 2 ? 6.0f : 4.0f, corner & 4 ? 6.0f : 4.0f});
    mesh.faces = {{0, 2, 6, 4}, {1, 5, 7, 3}, {0, 4, 5, 1}, {2, 3, 7, 6}, {0, 1, 3, 2}, {4, 6, 7, 5}};
    return XFileBytes(XMeshText(mesh));
}

class ViewFramingTest : public ViewTest {
protected:
    void SetUp() override
    {
        ViewTest::SetUp();
        cube = data.Write("sample/shapes/cube.x", CubeX());
    }

    // The model's pixels, where a frame with it differs from the backdrop drawn alone, lie
    // inside the view with a margin of a twentieth of its shorter side, centred, and not small.
    void ExpectFramed(const char* when)
    {
        SCOPED_TRACE(when);
        View().showBoundingBox = false;
        View().showBoundingSphere = false;
        int32_t model = View().currentModel;
        View().currentModel = -1;
        QImage backdrop = Frame();
        View().currentModel = model;
        QImage frame = Frame();
        QRect pixels = DifferenceBounds(backdrop, frame);
        int shorter = std::min(frame.width(), frame.height());
        int margin = shorter / 20;
        ASSERT_FALSE(pixels.isEmpty());
        EXPECT_TRUE(frame.rect().adjusted(margin, margin, -margin, -margin).contains(pixels))
            << pixels.x() << ", " << pixels.y() << ", " << pixels.width() << " x " << pixels.height() << " in "
            << frame.width() << " x " << frame.height();
        EXPECT_NEAR(pixels.center().x(), frame.width() / 2.0, shorter * 0.02);
        EXPECT_NEAR(pixels.center().y(), frame.height() / 2.0, shorter * 0.02);
        EXPECT_GT(std::max(pixels.width(), pixels.height()), shorter / 2);
    }

    // A Shift drag a quarter of the view's width to the right.
    void PanRight() { Drag(Qt::ShiftModifier, {QPoint(Area().width() / 4, 0)}); }

    std::string cube;
};

} // namespace

TEST_F(ViewFramingTest, APictureThenAModelLeavesNoPicturePixelsBehindTheModel)
{
    // Solid, and in wireframe, where the picture was drawn as lines.
    for (bool wireframe : {false, true}) {
        SCOPED_TRACE(wireframe);
        StartShown(widePicture);
        View().wireframe = wireframe;
        ASSERT_FALSE(BoundsOfColour(Frame(), qRgb(255, 0, 0)).isEmpty());
        ASSERT_TRUE(Browser().SelectPath(sample + CRATE_FOLDER));
        ASSERT_TRUE(Browser().SelectFile("crate.mdl"));
        QImage frame = Frame();
        EXPECT_TRUE(BoundsOfColour(frame, qRgb(255, 0, 0)).isEmpty());
        if (!wireframe)
            EXPECT_GT(BlueShare(frame), 0.05);
        // The backdrop behind the model is the one the view starts with.
        View().currentModel = -1;
        QImage backdrop = Frame();
        Stop();
        StartShown(sample + "/shapes");
        View().wireframe = wireframe;
        EXPECT_EQ(DifferentPixels(backdrop, Frame()), 0);
        Stop();
    }
}

TEST_F(ViewFramingTest, EachModelOpensFramedAndHomeOrADoubleClickFramesItAgain)
{
    StartShown(cube);
    ExpectFramed("open");
    PanRight();
    Drag(Qt::ControlModifier, {QPoint(0, 40)});
    EXPECT_FALSE(View().framed);
    Area().setFocus();
    QTest::keyClick(&Area(), Qt::Key_Home);
    ExpectFramed("Home");
    PanRight();
    QTest::mouseDClick(&Area(), Qt::LeftButton, Qt::NoModifier, QPoint(Area().width() / 2, Area().height() / 2));
    ExpectFramed("double click");
    // The other layout gives the view other proportions: the model is framed for them.
    Window().Layout(1);
    ExpectFramed("resized");
    // A pan of one model does not carry over to the next.
    PanRight();
    ASSERT_TRUE(Browser().SelectPath(sample + CRATE_FOLDER));
    ASSERT_TRUE(Browser().SelectFile("crate.mdl"));
    ExpectFramed("next model");
    SaveScreenshot("view_model_framed.png");
}

TEST_F(ViewFramingTest, AModelTurnedOrPannedAwayStaysWhereTheUserPutItWhenTheViewIsResized)
{
    StartShown(cube);
    PanRight();
    Vector3 panned = View().eye;
    Window().Layout(1);
    Frame();
    EXPECT_EQ(View().eye.x, panned.x);
    EXPECT_EQ(View().eye.z, panned.z);
}
