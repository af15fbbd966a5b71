/*
 * Draws whole frames through a RenderView into a 1024 x 1024 back buffer, reads the pixels back
 * and compares them with colours expected at chosen points. The fixture starts the view and sets
 * its projection, camera and model rotation; each test then fills the view's stores with quads,
 * cubes, skeletons or instances and draws by DrawFrame or Tick. Expected positions come from
 * ScreenOf, which uses the view's own matrices, so a check follows the camera instead of relying
 * on fixed pixels. Two tests take the shared GL context away and must make it current again for
 * the tests after them.
 */
#include "scene_stores.h"

#include "platform/message_sink.h"
#include "render/render_view.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

constexpr uint32_t SIDE = gpu::Device::BACK_BUFFER_SIDE;
constexpr uint32_t CLEAR_COLOUR = 0xFF203040;

// Collects the messages shown to the user, and gives the old sink back at the end.
struct MessageCapture {
    std::vector<std::string> texts;

    // The sink holds this pointer, so the texts reach only the object built here: a copy would
    // collect nothing, and the sink must not be called once the object is gone.
    MessageCapture()
    {
        platform::SetMessageSink([this](const char* caption, const char* text) {
            texts.push_back(std::string(caption) + ": " + text);
        });
    }
    // Leaves no sink set, whatever was there before, so two captures must not be nested: the end
    // of the inner one would silence the outer one too.
    ~MessageCapture() { platform::SetMessageSink(nullptr); }
};

// A started view drawing 1024 x 1024 from the default camera over a plain background.
class FrameTest : public GlTest {
protected:
    // A skip in the base SetUp only returns from that function, so it has to be asked about here;
    // otherwise the view would be started without a GL context. The projection and view are set
    // last because they belong to a started view, and tests change them from this common state.
    void SetUp() override
    {
        GlTest::SetUp();
        if (IsSkipped())
            return;
        ASSERT_TRUE(view.Start());
        view.clearColour = CLEAR_COLOUR;
        view.SetProjection(SIDE, SIDE, 1.0f, 750.0f);
        view.SetViewFromEye(view.eye);
        view.SetModelRotation(view.angles);
    }

    // GoogleTest runs TearDown even when SetUp skipped or failed, so Shutdown is also called on a
    // view that never started, and a second time in tests that shut the view down themselves.
    void TearDown() override { view.Shutdown(); }

    // Valid only while the view has its stores: Renderer() gives null after a Shutdown without a
    // context, and nothing is checked here. Fetch the stores again after a recovery instead of
    // keeping an old reference.
    RendererStores& Stores() { return *view.Renderer(); }

    // Draws one frame with exactly the given flags and returns its pixels. A failed draw is
    // reported with EXPECT because ASSERT needs a function returning void, so the pixels are read
    // even then.
    std::vector<uint32_t> Frame(uint8_t flags = 0)
    {
        EXPECT_TRUE(view.DrawFrame(flags));
        return ReadPixels(*Stores().device.BackBuffer());
    }

    // A lit material with a white texture.
    int32_t WhiteMaterial()
    {
        int32_t material = Stores().materials.Append(Stores().shaders.Find("ps20_LitGeneric", SHADER_PIXEL_BASE));
        Stores().materials.SetStageTexture(material, 0, SolidTexture(Stores().textures, "white", 0xFFFFFFFF));
        return material;
    }

    // A model of one cube mesh, skinned to bone 0 when skeleton is not -1; its index.
    int32_t AddCubeModel(const Vector3& centre, float halfSide, int32_t skeleton = -1)
    {
        std::vector<MeshVertex> vertices = CubeVertices(centre, halfSide);
        // With a skeleton, each vertex follows bone 0 with the full weight of 1. Without one the
        // influence count is 0, so the influence written just before it is not counted.
        for (MeshVertex& vertex : vertices) {
            vertex.influences[0] = {0, 1.0f};
            vertex.influenceCount = skeleton == -1 ? 0 : 1;
        }
        std::vector<uint16_t> indices = CubeIndices();
        const MeshRange range = {WhiteMaterial(), 0, 12};
        // The program has to suit the vertices: the skinned one for vertices with an influence,
        // the plain one for those without. Both this choice and the count above hang on the same
        // test of skeleton against -1.
        const char* program = skeleton == -1 ? "vs20_LitGeneric" : "vs20_SkinnedLitGeneric";
        int32_t meshIndex = Stores().meshes.Allocate();
        EXPECT_TRUE(BuildMesh(*Stores().meshes.Get(meshIndex), Stores().shaders.Find(program, SHADER_VERTEX_BASE),
                              vertices, indices, std::span(&range, 1)));
        ModelTable& models = Stores().models;
        int32_t model = models.Claim();
        // One row with room for one mesh is enough here, and the mesh built above goes into row 0.
        // Tests that look the mesh up again rely on that place.
        EXPECT_TRUE(models.Get(model)->Init("cube.mdl", 1, 1, skeleton));
        models.Get(model)->AddMesh(0, meshIndex);
        ++models.nextIndex;
        return model;
    }

    // The back-buffer pixel a model-space point lands on with the model's transforms.
    std::pair<int, int> ScreenOf(const Vector3& point)
    {
        // Recomputes the combined matrix from the view's present rotation, camera and projection,
        // so the answer is right only for a frame drawn with those same settings. It also leaves
        // these transforms set on the view.
        view.SetTransforms(view.modelRotation, view.viewMatrix, view.projection);
        const Matrix44& m = view.currentWorldViewProjection;
        // The point is a row vector with w = 1: each sum runs down one matrix column, and row 3
        // adds the translation. Column 2, the depth, is not needed for a pixel position.
        float x = point.x * m.m[0][0] + point.y * m.m[1][0] + point.z * m.m[2][0] + m.m[3][0];
        float y = point.x * m.m[0][1] + point.y * m.m[1][1] + point.z * m.m[2][1] + m.m[3][1];
        float w = point.x * m.m[0][3] + point.y * m.m[1][3] + point.z * m.m[2][3] + m.m[3][3];
        // Dividing by w gives -1 to 1, which is mapped to pixels; y is turned over because rows
        // count downwards. For example x / w = 0 gives column 512, and y / w = 0.5 gives row 256.
        // The point must lie in front of the camera, as w is not checked, and the result may fall
        // outside the buffer.
        return {static_cast<int>((x / w + 1.0f) * 0.5f * SIDE), static_cast<int>((1.0f - y / w) * 0.5f * SIDE)};
    }

    RenderView view;
};

// Whether a pixel of exactly that colour lies within the radius around (x, y).
bool ColourAround(const std::vector<uint32_t>& pixels, std::pair<int, int> at, uint32_t colour, int radius = 3)
{
    // Searches a square of 2 * radius + 1 pixels a side, 7 x 7 by default, since a thin line may
    // miss the computed pixel by a little. The match allows ColourNear's usual tolerance.
    for (int y = at.second - radius; y <= at.second + radius; ++y) {
        for (int x = at.first - radius; x <= at.first + radius; ++x) {
            // The bounds come first because PixelAt takes unsigned coordinates: a negative x would
            // become a huge one. A square hanging over the border is simply cut off there.
            if (x >= 0 && y >= 0 && x < int(SIDE) && y < int(SIDE) && ColourNear(PixelAt(pixels, x, y), colour))
                return true;
        }
    }
    return false;
}

} // namespace

TEST_F(FrameTest, FlatPreviewIsFittedToTheViewAndCentred)
{
    struct Case {
        uint32_t viewWidth, viewHeight, textureWidth, textureHeight;
        int16_t x0, y0, x1, y1;
    };
    // A wide picture fills the view's width, a tall one its height, one of the view's own
    // proportions the whole view.
    const Case cases[] = {
        {800, 600, 256, 128, 0, 5461, 32767, 27305},
        {600, 800, 64, 64, 0, 4095, 32767, 28670},
        {800, 400, 64, 256, 14335, 0, 18430, 32767},
        {1024, 1024, 100, 50, 0, 8191, 32767, 24574},
        {400, 800, 50, 100, 0, 0, 32767, 32767},
    };
    int32_t material = Stores().materials.Append(Stores().shaders.Find("ps20_LitGeneric", SHADER_PIXEL_BASE));
    // The corners given here do not matter: drawing the frame replaces them with the fitted
    // rectangle, which is what the cases check. No current model is chosen, so the quad is what
    // gets shown.
    Stores().overlay.AddQuad(material, 0, 0, 1, 1);
    for (const Case& c : cases) {
        std::string name = "preview" + std::to_string(c.textureWidth) + "x" + std::to_string(c.textureHeight);
        Stores().materials.SetStageTexture(material, 0, SolidTexture(Stores().textures, name.c_str(), 0xFFC00000,
                                                                     c.textureWidth, c.textureHeight));
        // The view size only sets the proportions to fit into; the back buffer stays 1024 x 1024
        // in each case, and so do the pixel checks below.
        view.SetProjection(c.viewWidth, c.viewHeight, 1.0f, 750.0f);
        std::vector<uint32_t> pixels = Frame();
        // Quad units run from 0 to 32767 across the view. For 800 x 600 and 256 x 128 the width is
        // filled and the height is 4/3 divided by 2, two thirds: 21844 units after truncation. The
        // margin is a sixth, 5461, so y1 = 5461 + 21844 = 27305. Both parts are cut to whole units
        // before adding, which is why y1 is not simply 32767 - 5461.
        const OverlayQuad& quad = Stores().overlay.quads[0];
        EXPECT_EQ(quad.x0, c.x0) << name;
        EXPECT_EQ(quad.y0, c.y0) << name;
        EXPECT_EQ(quad.x1, c.x1) << name;
        EXPECT_EQ(quad.y1, c.y1) << name;
        // Pixels a few units inside and outside each edge.
        auto column = [](int16_t units) { return static_cast<int>(units * int64_t{SIDE} / 32767); };
        // Units become pixels by multiplying first and dividing last, which keeps the fraction
        // until the end: 5461 * 1024 / 32767 gives row 170 and 27305 gives row 853.
        int left = column(c.x0), right = column(c.x1), top = column(c.y0), bottom = column(c.y1);
        int middleX = (left + right) / 2, middleY = (top + bottom) / 2;
        EXPECT_TRUE(ColourNear(PixelAt(pixels, middleX, middleY), 0xFFC00000)) << name;
        EXPECT_TRUE(ColourNear(PixelAt(pixels, left + 3, middleY), 0xFFC00000)) << name;
        EXPECT_TRUE(ColourNear(PixelAt(pixels, right - 4, middleY), 0xFFC00000)) << name;
        EXPECT_TRUE(ColourNear(PixelAt(pixels, middleX, top + 3), 0xFFC00000)) << name;
        EXPECT_TRUE(ColourNear(PixelAt(pixels, middleX, bottom - 4), 0xFFC00000)) << name;
        // Only a picture with side margins has background beside it. Where it fills the width,
        // left is 0 and left - 4 would be no valid column.
        if (left > 4) {
            EXPECT_TRUE(ColourNear(PixelAt(pixels, left - 4, middleY), CLEAR_COLOUR)) << name;
            EXPECT_TRUE(ColourNear(PixelAt(pixels, right + 4, middleY), CLEAR_COLOUR)) << name;
        }
        if (top > 4) {
            EXPECT_TRUE(ColourNear(PixelAt(pixels, middleX, top - 4), CLEAR_COLOUR)) << name;
            EXPECT_TRUE(ColourNear(PixelAt(pixels, middleX, bottom + 4), CLEAR_COLOUR)) << name;
        }
    }
    // A preview whose texture has gone draws nothing.
    Stores().textures.Release(Stores().materials.StageTexture(material, 0));
    // The last case filled the whole view, so the centre pixel showed the picture a moment ago and
    // background there can only mean that the quad was left out.
    EXPECT_TRUE(ColourNear(PixelAt(Frame(), 512, 512), CLEAR_COLOUR));
}

TEST_F(FrameTest, LitCubeStandsInFrontOfTheBackgroundWithItsBoundingBox)
{
    view.angles.x = 0.3f;
    // Changing the angles alone does not turn the model; the rotation matrix has to be built from
    // them again before ScreenOf or the frame uses it.
    view.SetModelRotation(view.angles);
    view.currentModel = AddCubeModel({0, 0, 0}, 10.0f);
    std::vector<uint32_t> pixels = Frame(FRAME_BOUNDING_BOX);

    // The front face looks at the light; the +X face, turned towards the camera, gets
    // d = sin 0.3 = 0.2955 and with the ambient 0.2 a grey of 126.
    std::pair<int, int> front = ScreenOf({-5, 0, -10});
    EXPECT_TRUE(ColourNear(PixelAt(pixels, front.first, front.second), 0xFFFFFFFF));
    std::pair<int, int> side = ScreenOf({10, 0, 0});
    // 0.2955 + 0.2 = 0.4955, and times 255 that is 126.4, or 0x7E in each channel. The sampled
    // point is the middle of the +X face, well away from the green box lines.
    EXPECT_TRUE(ColourNear(PixelAt(pixels, side.first, side.second), 0xFF7E7E7E));
    EXPECT_TRUE(ColourNear(PixelAt(pixels, 30, 30), CLEAR_COLOUR));
    EXPECT_TRUE(ColourNear(PixelAt(pixels, 990, 990), CLEAR_COLOUR));

    const Model* model = Stores().models.Get(view.currentModel);
    EXPECT_TRUE(model->BoxComputed());
    EXPECT_FLOAT_EQ(model->boxMaximum.x, 10.0f);
    // The corners on the cube's outline, where no face hides half of each line.
    for (const Vector3& corner : {Vector3{-10, 10, -10}, Vector3{-10, -10, -10}, Vector3{10, 10, 10},
                                  Vector3{10, -10, 10}})
        EXPECT_TRUE(ColourAround(pixels, ScreenOf(corner), 0xFF00FF00))
            << "corner " << corner.x << ", " << corner.y << ", " << corner.z;
    // Within 20 pixels of a point inside the front face there must be no green, so the box is seen
    // as lines and not as a filled shape.
    EXPECT_FALSE(ColourAround(pixels, front, 0xFF00FF00, 20));

    // Without the flag the edges stay white and grey.
    pixels = Frame(0);
    EXPECT_FALSE(ColourAround(pixels, ScreenOf({-10, 10, -10}), 0xFF00FF00));
}

TEST_F(FrameTest, WireframeDrawsOnlyTheEdges)
{
    view.currentModel = AddCubeModel({0, 0, 0}, 10.0f);
    // Tick takes no flags, so the bounding shapes are switched off through the view's fields;
    // their lines could otherwise cross the sampled points.
    view.showBoundingBox = false;
    view.showBoundingSphere = false;
    // The point (3, -2) is off both diagonals of the front face. At the face's centre the edge
    // between its two triangles would be drawn, and the wireframe check for background would fail.
    std::pair<int, int> front = ScreenOf({3, -2, -10});
    view.Tick();
    std::vector<uint32_t> pixels = ReadPixels(*Stores().device.BackBuffer());
    EXPECT_TRUE(ColourNear(PixelAt(pixels, front.first, front.second), 0xFFFFFFFF));
    view.wireframe = true;
    view.Tick();
    pixels = ReadPixels(*Stores().device.BackBuffer());
    EXPECT_TRUE(ColourNear(PixelAt(pixels, front.first, front.second), CLEAR_COLOUR));
    EXPECT_TRUE(ColourAround(pixels, ScreenOf({-10, 10, -10}), 0xFFFFFFFF));
    // The fill mode is still set on the device after the tick, so a later draw made without
    // setting it would also come out as wireframe.
    EXPECT_EQ(Stores().device.GetRenderState(gpu::RS_FILLMODE), gpu::FILL_WIREFRAME);
}

TEST_F(FrameTest, OnTopLinesShowThroughGeometryAndDepthTestedOnesDoNot)
{
    view.currentModel = AddCubeModel({0, 0, 0}, 10.0f);
    gpu::Device& device = Stores().device;
    LineBatcher& lines = Stores().lines;
    device.Clear(gpu::CLEAR_TARGET | gpu::CLEAR_ZBUFFER, CLEAR_COLOUR, 1.0f, 0);
    device.BeginScene();
    view.SetTransforms(view.modelRotation, view.viewMatrix, view.projection);
    // The batcher gets the combined matrix that SetTransforms has just computed, so that call must
    // come first or the lines would be placed with older transforms.
    lines.Begin(view.currentWorldViewProjection);
    // The cube goes first, so its depths are in the buffer when the lines are drawn. The scene is
    // put together by hand here to place lines between the model and the flush.
    Stores().drawer.DrawModel(view.currentModel, {}, 0);
    // Both lines run inside the cube, behind its front face.
    lines.AddLine({-8, 2, 0}, 0xFFFF0000, {8, 2, 0}, 0xFFFF0000, true);
    // The last argument chooses between the two behaviours: true draws over everything, false
    // leaves the line to the depth test. The lines are 6 units apart in y, so neither search
    // square reaches the other line.
    lines.AddLine({-8, -4, 0}, 0xFF00FF00, {8, -4, 0}, 0xFF00FF00, false);
    // Drawing the on-top line needs another depth comparison, and the check after EndScene makes
    // sure the usual one is back for whatever is drawn next.
    lines.Flush();
    device.EndScene();
    EXPECT_EQ(device.GetRenderState(gpu::RS_ZFUNC), gpu::CMP_LESSEQUAL);
    std::vector<uint32_t> pixels = ReadPixels(*device.BackBuffer());
    EXPECT_TRUE(ColourAround(pixels, ScreenOf({0, 2, 0}), 0xFFFF0000, 1));
    EXPECT_FALSE(ColourAround(pixels, ScreenOf({0, -4, 0}), 0xFF00FF00, 2));
    // White at the hidden line's place shows that the cube covers it; the missing green alone
    // could also mean that nothing was drawn there.
    EXPECT_TRUE(ColourNear(PixelAt(pixels, ScreenOf({0, -4, 0}).first, ScreenOf({0, -4, 0}).second), 0xFFFFFFFF));
}

TEST_F(FrameTest, SkinnedMeshFollowsItsBoneMatrix)
{
    SkeletonTable& skeletons = Stores().skeletons;
    int32_t skeleton = skeletons.Create(1, 2);
    ASSERT_EQ(skeleton, 0);
    ASSERT_EQ(skeletons.AddBone(nullptr, 0xFFFF), 0);
    int32_t bind = skeletons.AddAnimation(skeleton, nullptr, 1);
    int32_t moved = skeletons.AddAnimation(skeleton, nullptr, 1);
    const Matrix43 identity = Matrix43::Identity();
    const Matrix43 shifted = Matrix43::FromTranslation({20, 0, 0});
    // Each animation has one frame, and each frame one matrix for the single bone: the first keeps
    // the cube in place, the second moves it by 20 along x.
    skeletons.AddFrame(bind, std::span(&identity, 1));
    skeletons.AddFrame(moved, std::span(&shifted, 1));
    view.currentModel = AddCubeModel({0, 0, 0}, 10.0f, skeleton);

    std::pair<int, int> centre = ScreenOf({0, 0, -10});
    std::pair<int, int> shiftedCentre = ScreenOf({20, 0, -10});
    view.currentAnimation = bind;
    std::vector<uint32_t> pixels = Frame();
    EXPECT_TRUE(ColourNear(PixelAt(pixels, centre.first, centre.second), 0xFFFFFFFF));
    EXPECT_TRUE(ColourNear(PixelAt(pixels, shiftedCentre.first, shiftedCentre.second), CLEAR_COLOUR));

    view.currentAnimation = moved;
    pixels = Frame();
    // The moved cube spans x from 10 to 30, so the place of the old centre at x = 0 is free. If
    // the bone matrix were ignored, this pixel would still be white.
    EXPECT_TRUE(ColourNear(PixelAt(pixels, centre.first - 10, centre.second), CLEAR_COLOUR));
    EXPECT_TRUE(ColourNear(PixelAt(pixels, shiftedCentre.first, shiftedCentre.second), 0xFFFFFFFF));

    // Without an animation the mesh is drawn as loaded.
    view.currentAnimation = -1;
    pixels = Frame();
    EXPECT_TRUE(ColourNear(PixelAt(pixels, centre.first, centre.second), 0xFFFFFFFF));
}

TEST_F(FrameTest, AnimationsPlayByTheClockAtTheirFilesRate)
{
    SkeletonTable& skeletons = Stores().skeletons;
    int32_t skeleton = skeletons.Create(1, 3);
    skeletons.AddBone(nullptr, 0xFFFF);
    int32_t tenFrames = skeletons.AddAnimation(skeleton, nullptr, 10);
    int32_t twoFrames = skeletons.AddAnimation(skeleton, nullptr, 2);
    int32_t oneFrame = skeletons.AddAnimation(skeleton, nullptr, 1);
    const Matrix43 identity = Matrix43::Identity();
    for (int frame = 0; frame < 10; ++frame)
        skeletons.AddFrame(tenFrames, std::span(&identity, 1));
    for (int frame = 0; frame < 2; ++frame)
        skeletons.AddFrame(twoFrames, std::span(&identity, 1));
    skeletons.AddFrame(oneFrame, std::span(&identity, 1));
    // Only the ten-frame animation gets a rate of its own; the two-frame one is left without, to
    // test the default.
    skeletons.SetFrameRate(tenFrames, 10);
    uint32_t now = 1000;
    // The clock reads the local variable by reference, so assigning to now moves time for the view
    // and the test never waits.
    view.clock = [&now] { return now; };
    view.currentModel = AddCubeModel({0, 0, 0}, 1.0f, skeleton);

    struct Step {
        uint32_t now;
        uint32_t frame;
        uint32_t delay; // until the next frame
    };
    // Ten frames a second as the file says, wrapping after the tenth.
    view.PlayAnimation(tenFrames);
    EXPECT_TRUE(view.AnimationPlaying());
    // The frame is the elapsed time times the rate, cut to a whole number and wrapped. At 1950
    // that is 950 * 10 / 1000 = 9 with 50 ms to go; at 2000 it is 10, which wraps to 0.
    const Step tenASecond[] = {{1000, 0, 100}, {1099, 0, 1}, {1100, 1, 100}, {1950, 9, 50}, {2000, 0, 100}};
    for (const Step& step : tenASecond) {
        now = step.now;
        view.Tick();
        EXPECT_EQ(view.animationFrame, step.frame) << step.now;
        EXPECT_EQ(view.NextAnimationFrameDelay(), step.delay) << step.now;
    }
    // A file that gives no rate plays 24 frames a second, from its first frame when chosen.
    now = 5000;
    // Time is counted from the clock's value at this call, so now has to be set before it.
    // Otherwise the 3000 ms jump would count as playing time.
    view.PlayAnimation(twoFrames);
    EXPECT_EQ(view.animationFrame, 0u);
    EXPECT_EQ(view.NextAnimationFrameDelay(), 42u);
    // At 24 a second a frame lasts 41.67 ms, and changes fall on the next whole millisecond: 42,
    // 84 and 125 after the start. So at 5042 the wait is 84 - 42 = 42, and at 5084 frame 2 wraps
    // to 0 with 125 - 84 = 41 to go.
    const Step twentyFour[] = {{5041, 0, 1}, {5042, 1, 42}, {5084, 0, 41}};
    for (const Step& step : twentyFour) {
        now = step.now;
        view.Tick();
        EXPECT_EQ(view.animationFrame, step.frame) << step.now;
        EXPECT_EQ(view.NextAnimationFrameDelay(), step.delay) << step.now;
    }
    // One frame does not move, and neither does an animation without a model.
    view.PlayAnimation(oneFrame);
    EXPECT_FALSE(view.AnimationPlaying());
    view.PlayAnimation(tenFrames);
    view.currentModel = -1;
    EXPECT_FALSE(view.AnimationPlaying());
}

TEST_F(FrameTest, InstancesDrawUnlessHiddenAndShowTheirAxes)
{
    view.currentModel = AddCubeModel({0, 0, 0}, 2.0f);
    int32_t prop = AddCubeModel({0, 0, 0}, 4.0f);
    SceneInstances& instances = Stores().instances;
    ASSERT_EQ(instances.AddStatic(prop, {25, 0, 0}, {0, 0, 0}), 0);
    // An instance without a model shows no shape but still counts for its axes. Static and dynamic
    // instances are numbered separately, so the dynamic one below starts at 0 again.
    ASSERT_EQ(instances.AddStatic(-1, {0, 20, 0}, {0, 0, 0}), 1);
    ASSERT_EQ(instances.AddDynamic(prop, {-25, 0, 0}, {0, 0, 0}), 0);
    std::pair<int, int> right = ScreenOf({25, 0, -4});
    std::pair<int, int> left = ScreenOf({-25, 0, -4});

    struct Case {
        uint8_t flags;
        bool rightShown, leftShown;
        uint32_t axesLines;
    };
    const Case cases[] = {
        {0, true, true, 0},
        {FRAME_TRANSFORMS, true, true, 9},
        {FRAME_TRANSFORMS | FRAME_HIDE_STATIC, false, true, 3},
        {FRAME_TRANSFORMS | FRAME_HIDE_DYNAMIC, true, false, 6},
        {FRAME_HIDE_STATIC | FRAME_HIDE_DYNAMIC, false, false, 0},
    };
    for (const Case& c : cases) {
        std::vector<uint32_t> pixels = Frame(c.flags);
        EXPECT_TRUE(ColourNear(PixelAt(pixels, right.first, right.second), c.rightShown ? 0xFFFFFFFF : CLEAR_COLOUR))
            << int(c.flags);
        EXPECT_TRUE(ColourNear(PixelAt(pixels, left.first, left.second), c.leftShown ? 0xFFFFFFFF : CLEAR_COLOUR))
            << int(c.flags);
        // Each visible instance adds three axis lines: two static and one dynamic make 9, hiding
        // the static ones leaves 3, hiding the dynamic one leaves 6. The current model adds none.
        // The count can still be read after the frame.
        EXPECT_EQ(Stores().lines.Batch(0).lineCount, c.axesLines) << int(c.flags);
    }
}

TEST_F(FrameTest, EachTickCountsADrawnFrameAndATickWithoutAContextShowsWhy)
{
    // This is a reference into the view's stores, so it follows the ticks, while the starting
    // value is copied. It must not be read after the Shutdown below.
    const uint32_t& counter = view.Renderer()->textures.Renderer().frameCounter;
    const uint32_t startCounter = counter;
    view.Tick();
    view.Tick();
    EXPECT_EQ(counter, startCounter + 2);

    // The view is shut down while the context is still current, and only then is the context
    // released.
    view.Shutdown();
    SharedGlContext()->DoneCurrent();
    {
        // The inner block ends the capture, and with it the sink, before the ASSERT below can
        // leave the test.
        MessageCapture messages;
        view.Tick();
        EXPECT_EQ(messages.texts.size(), 1u);
    }
    // The context is shared by the whole test program, so it has to be current again before this
    // test ends.
    ASSERT_TRUE(SharedGlContext()->MakeCurrent());
    EXPECT_EQ(view.Renderer(), nullptr) << "a tick without a context makes no stores to draw a frame with";
}

TEST_F(FrameTest, DeviceMessagesRepeatUntilAContextReturnsAndRecoveryStartsAfresh)
{
    int32_t material = Stores().materials.Append(0);
    SolidTexture(Stores().textures, "scene/texture.tth", 0xFF00FF00, 8, 8);
    view.currentModel = AddCubeModel({0, 0, 0}, 1.0f);
    Stores().overlay.AddQuad(material, 0, 0, 1, 1);
    view.RecoverDevice();
    // The checks below describe fresh stores: one material instead of those added above, no named
    // textures, no quads and model slot 0 free, while texture 0 and the overlay's atlas exist
    // again.
    ASSERT_NE(view.Renderer(), nullptr);
    EXPECT_EQ(Stores().materials.Count(), 1u);
    EXPECT_EQ(Stores().textures.NamedCount(), 0u);
    EXPECT_NE(Stores().textures.Find(0), nullptr);
    EXPECT_NE(Stores().textures.Find(Stores().overlay.atlasHandle), nullptr);
    EXPECT_EQ(Stores().overlay.quadCount, 0u);
    EXPECT_FALSE(Stores().models.Get(0)->InUse());

    view.Shutdown();
    SharedGlContext()->DoneCurrent();
    {
        MessageCapture messages;
        EXPECT_FALSE(view.Start());
        EXPECT_FALSE(view.DrawFrame(0));
        view.Tick();
        view.Tick();
        // Four calls give three messages. A tick without a context reports once, as the test
        // before shows, which leaves one message for Start and DrawFrame together.
        ASSERT_EQ(messages.texts.size(), 3u);
        for (const std::string& text : messages.texts)
            EXPECT_EQ(text, "Error!: This Program Requires Direct X 9.0c");
    }
    ASSERT_TRUE(SharedGlContext()->MakeCurrent());
    // With the context back, a tick alone brings the stores back; Start is not called again.
    view.Tick();
    ASSERT_NE(view.Renderer(), nullptr);
    EXPECT_TRUE(view.DrawFrame(0));
}

TEST_F(FrameTest, FramesDrawIntoAChosenRenderTarget)
{
    gpu::Device& device = Stores().device;
    std::unique_ptr<gpu::RenderTarget> target = device.CreateRenderTarget(256, 256);
    ASSERT_NE(target, nullptr);
    gpu::RenderTarget* previous = device.GetRenderTarget();
    device.SetRenderTarget(target.get());
    view.clearColour = 0x00CECECE;
    view.currentModel = AddCubeModel({0, 0, 0}, 10.0f);
    EXPECT_TRUE(view.DrawFrame(0));
    // The target is freed when the test body ends, before TearDown shuts the view down, so the
    // device gets its earlier target back first.
    device.SetRenderTarget(previous);
    std::vector<uint32_t> pixels = ReadPixels(*target);
    ASSERT_EQ(pixels.size(), 256u * 256u);
    // The width must be passed, as PixelAt otherwise counts rows of 1024 pixels.
    EXPECT_TRUE(ColourNear(PixelAt(pixels, 5, 5, 256), 0x00CECECE));
    std::pair<int, int> front = ScreenOf({0, 0, -10});
    // ScreenOf answers for the 1024-pixel back buffer; the target is a quarter as wide and high,
    // so both coordinates are divided by 4.
    EXPECT_TRUE(ColourNear(PixelAt(pixels, front.first / 4, front.second / 4, 256), 0xFFFFFFFF));
}

TEST_F(FrameTest, AMeshWrittenAfterItWasDrawnIsDrawnFromItsNewBytes)
{
    view.currentModel = AddCubeModel({0, 0, 0}, 10.0f);
    std::pair<int, int> centre = ScreenOf({0, 0, -10});
    // This first frame matters: the mesh must have been drawn once before it is changed, or the
    // test would not notice old bytes being used again.
    EXPECT_TRUE(ColourNear(PixelAt(Frame(), centre.first, centre.second), 0xFFFFFFFF));

    const Model* model = Stores().models.Get(view.currentModel);
    // Moving the vertices by 500 takes the cube, only 20 high, out of the sampled pixel. The model
    // and its transforms stay the same, so only the mesh's new bytes can change the picture.
    Stores().meshes.Get(model->rows[0].entries[0].meshIndex)->Transform(Matrix43::FromTranslation({0, 500, 0}));
    EXPECT_TRUE(ColourNear(PixelAt(Frame(), centre.first, centre.second), CLEAR_COLOUR));
}
