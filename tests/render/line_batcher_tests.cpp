/*
 * Checks a line batcher through the vertices it writes, the counts it keeps and the device calls
 * it makes. The last argument of an add call picks the batch: false goes to batch 0, true to batch
 * 1, whose draw also changes the depth function. The content tests call Begin, add shapes and read
 * the mapped vertices before any Flush, because Flush leaves mapped null. A line takes two
 * consecutive vertices, so line i sits at 2i and 2i + 1.
 */
#include "scene_stores.h"
#include "vector_expectations.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <tuple>
#include <vector>

namespace {

using Edge = std::tuple<float, float, float, float, float, float>;

// Expects two consecutive vertices. The order of the ends counts, so the same edge drawn backwards
// gives a different tuple.
Edge EdgeOf(const LineVertex* line)
{
    return {line[0].position.x, line[0].position.y, line[0].position.z,
            line[1].position.x, line[1].position.y, line[1].position.z};
}

} // namespace

TEST(LineBatcher, AddsGoToTheChosenBatchAndBeginEmptiesBoth)
{
    SceneStores stores;
    LineBatcher& lines = stores.lines;
    lines.Begin(Matrix44::Identity());
    EXPECT_TRUE(lines.AddLine({0, 0, 0}, 0xFF112233, {1, 2, 3}, 0xFF445566, false));
    EXPECT_TRUE(lines.AddAxes({1, 1, 1}, 2.0f, true));
    EXPECT_EQ(lines.Batch(0).lineCount, 1u);
    EXPECT_EQ(lines.Batch(1).lineCount, 3u);

    const LineVertex* line = lines.Batch(0).mapped;
    ExpectVectorNear(line[1].position, {1, 2, 3});
    EXPECT_EQ(line[0].colour, 0xFF112233u);
    EXPECT_EQ(line[1].colour, 0xFF445566u);

    const LineVertex* axes = lines.Batch(1).mapped;
    // Each end is the origin (1, 1, 1) with the length 2 added along one axis, so x gives (3, 1,
    // 1).
    const Vector3 ends[3] = {{3, 1, 1}, {1, 3, 1}, {1, 1, 3}};
    const uint32_t colours[3] = {LINE_COLOUR_AXIS_X, LINE_COLOUR_AXIS_Y, LINE_COLOUR_AXIS_Z};
    for (int k = 0; k < 3; ++k) {
        ExpectVectorNear(axes[2 * k].position, {1, 1, 1});
        ExpectVectorNear(axes[2 * k + 1].position, ends[k]);
        EXPECT_EQ(axes[2 * k].colour, colours[k]);
        EXPECT_EQ(axes[2 * k + 1].colour, colours[k]);
    }

    Matrix44 matrix = Matrix44::Identity();
    // This element is 0 in the identity, so reading 4 back shows that the second Begin stored its
    // own matrix.
    matrix.m[3][0] = 4.0f;
    lines.Begin(matrix);
    EXPECT_EQ(lines.Batch(0).lineCount, 0u);
    EXPECT_EQ(lines.Batch(1).lineCount, 0u);
    EXPECT_EQ(lines.lineMatrix.m[3][0], 4.0f);
}

TEST(LineBatcher, BoxesDrawTheTwelveEdges)
{
    SceneStores stores;
    stores.lines.Begin(Matrix44::Identity());
    // The three extents differ, so the length of an edge also tells which axis it runs along.
    ASSERT_TRUE(stores.lines.AddBox({0, 0, 0}, {1, 2, 3}, 0xFF00FF00, false));
    ASSERT_EQ(stores.lines.Batch(0).lineCount, 12u);
    const LineVertex* box = stores.lines.Batch(0).mapped;
    std::set<Edge> edges;
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(box[2 * i].colour, 0xFF00FF00u);
        const Vector3 d = box[2 * i + 1].position - box[2 * i].position;
        // Every edge runs along one axis over the box's full extent.
        int axes = (d.x != 0) + (d.y != 0) + (d.z != 0);
        EXPECT_EQ(axes, 1) << i;
        // With exactly one component non-zero, the two zero ones cannot equal 1, 2 or 3, so only
        // the edge's own axis can satisfy this.
        EXPECT_TRUE(std::fabs(d.x) == 1 || std::fabs(d.y) == 2 || std::fabs(d.z) == 3) << i;
        edges.insert(EdgeOf(box + 2 * i));
    }
    EXPECT_EQ(edges.size(), 12u);
    // The first four lie at the top, the last four at the bottom; the middle ones run down.
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(box[2 * i].position.y, 2.0f);
        EXPECT_EQ(box[2 * i + 1].position.y, 2.0f);
        EXPECT_EQ(box[2 * (i + 4)].position.y, 2.0f);
        EXPECT_EQ(box[2 * (i + 4) + 1].position.y, 0.0f);
        EXPECT_EQ(box[2 * (i + 8)].position.y, 0.0f);
    }
}

TEST(LineBatcher, SpheresAreTwoHundredLinesOnTheRadius)
{
    SceneStores stores;
    LineBatcher& lines = stores.lines;
    // Rings 0 and 10 are the poles, where the second argument makes no difference; ring 5 is the
    // equator.
    ExpectVectorNear(lines.UnitSpherePoint(0, 3), {0, -1, 0}, 1e-6f);
    ExpectVectorNear(lines.UnitSpherePoint(10, 7), {0, 1, 0}, 1e-6f);
    ExpectVectorNear(lines.UnitSpherePoint(5, 0), {1, 0, 0}, 1e-6f);
    // Segment 10 has to meet segment 0, or the rings would not close.
    for (uint32_t ring = 0; ring < LineBatcher::SPHERE_RINGS; ++ring)
        ExpectVectorNear(lines.UnitSpherePoint(ring, 10), lines.UnitSpherePoint(ring, 0), 1e-6f);

    lines.Begin(Matrix44::Identity());
    // NaN compares false with everything, so a plain test for radius <= 0 would let it through.
    for (float radius : {0.0f, -1.0f, std::nanf("")})
        EXPECT_FALSE(lines.AddSphere({1, 2, 3}, radius, 0xFF0000FF, false));
    EXPECT_EQ(lines.Batch(0).lineCount, 0u);

    ASSERT_TRUE(lines.AddSphere({1, 2, 3}, 5.0f, 0xFF0000FF, false));
    ASSERT_EQ(lines.Batch(0).lineCount, LineBatcher::SPHERE_LINES);
    const LineVertex* sphere = lines.Batch(0).mapped;
    for (uint32_t v = 0; v < 2 * LineBatcher::SPHERE_LINES; ++v) {
        EXPECT_NEAR(Length(sphere[v].position - Vector3{1, 2, 3}), 5.0f, 1e-4f) << v;
        EXPECT_EQ(sphere[v].colour, 0xFF0000FFu);
    }
}

TEST(LineBatcher, AFullBatchRefusesWholeOperations)
{
    SceneStores stores;
    LineBatcher& lines = stores.lines;
    lines.Begin(Matrix44::Identity());
    // The capacity is 32768: 32755 single lines and the 12 of a box make 32767, the highest count
    // a batch reaches. One more line is already refused.
    for (uint32_t i = 0; i < LineBatcher::LINE_BATCH_CAPACITY - 13; ++i)
        ASSERT_TRUE(lines.AddLine({}, 0, {1, 0, 0}, 0, false));
    EXPECT_TRUE(lines.AddBox({}, {1, 1, 1}, 0, false));
    EXPECT_EQ(lines.Batch(0).lineCount, 32767u);
    EXPECT_FALSE(lines.AddLine({}, 0, {1, 0, 0}, 0, false));
    EXPECT_FALSE(lines.AddAxes({}, 1.0f, false));
    EXPECT_FALSE(lines.AddBox({}, {1, 1, 1}, 0, false));
    EXPECT_FALSE(lines.AddSphere({}, 1.0f, 0, false));
    EXPECT_EQ(lines.Batch(0).lineCount, 32767u);
    // The other batch still takes lines.
    EXPECT_TRUE(lines.AddSphere({}, 1.0f, 0, true));

    lines.Begin(Matrix44::Identity());
    // Here 200 places are free, yet the sphere's 200 lines would bring the count to the capacity
    // itself. The refusal must leave the count as it was, with no part of the sphere added.
    for (uint32_t i = 0; i < LineBatcher::LINE_BATCH_CAPACITY - 200; ++i)
        ASSERT_TRUE(lines.AddLine({}, 0, {1, 0, 0}, 0, false));
    EXPECT_FALSE(lines.AddSphere({}, 1.0f, 0, false));
    EXPECT_EQ(lines.Batch(0).lineCount, LineBatcher::LINE_BATCH_CAPACITY - 200);
}

TEST(LineBatcher, FlushDrawsEachBatchOnceAndRestoresTheDepthTest)
{
    struct Case {
        uint32_t depthTested;
        uint32_t onTop;
        uint32_t draws;
        uint32_t renderStates;
    };
    // An empty batch costs no draw. Only the on-top batch costs render states, one to change the
    // depth function and one to set it back, so {3, 4} gives two draws and two states.
    const Case cases[] = {{0, 0, 0, 0}, {5, 0, 1, 0}, {0, 2, 1, 2}, {3, 4, 2, 2}};
    for (const Case& c : cases) {
        SceneStores stores;
        // CMP_GREATER differs from what Flush leaves behind, which shows whether the depth
        // function was touched.
        stores.device.SetRenderState(gpu::RS_ZFUNC, gpu::CMP_GREATER);
        stores.lines.Begin(Matrix44::Identity());
        for (uint32_t i = 0; i < c.depthTested; ++i)
            stores.lines.AddLine({}, 0, {1, 1, 1}, 0, false);
        for (uint32_t i = 0; i < c.onTop; ++i)
            stores.lines.AddLine({}, 0, {1, 1, 1}, 0, true);
        stores.device.ResetCounts();
        stores.lines.Flush();
        EXPECT_EQ(stores.device.Counts().draws, c.draws);
        EXPECT_EQ(stores.device.Counts().renderStates, c.renderStates);
        // After on-top lines the depth function ends at CMP_LESSEQUAL, not at the value found
        // before the Flush.
        EXPECT_EQ(stores.device.GetRenderState(gpu::RS_ZFUNC), c.onTop > 0 ? gpu::CMP_LESSEQUAL : gpu::CMP_GREATER);
        EXPECT_EQ(stores.lines.Batch(0).mapped, nullptr);
        EXPECT_EQ(stores.lines.Batch(1).mapped, nullptr);
    }
}

TEST(LineBatcher, NothingIsAddedBeforeInitOrAfterShutdown)
{
    gpu::Device device;
    ShaderTable table;
    ShaderRegistry shaders(device, table);
    LineBatcher lines(device, shaders);
    EXPECT_FALSE(lines.AddLine({}, 0, {1, 1, 1}, 0, false));
    // Without "vs20_Untextured" the batcher cannot start.
    EXPECT_FALSE(lines.Init());
    // Shutdown follows a failed Init here, and the add and the Flush after it must do nothing.
    lines.Shutdown();
    EXPECT_EQ(lines.batchCount, 0u);
    EXPECT_FALSE(lines.AddBox({}, {1, 1, 1}, 0, true));
    lines.Flush();
    EXPECT_EQ(device.Counts().draws, 0u);
}
