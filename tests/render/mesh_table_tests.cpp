/*
 * Exercises the mesh and model tables, the meshes and models in them, and the lists of placed
 * instances. The usual path is to take a slot, fill a mesh with vertices, indices and ranges, then
 * compute, transform or draw, and read the result from the vertex bytes, the public fields or the
 * device's draw count. Models refer to meshes by table index, so work on a model reaches the
 * meshes it names. Out-of-range indices and oversized counts are passed in on purpose, to pin down
 * what is refused and what is clipped. Each test builds its own objects, so no state passes
 * between them.
 */
#include "scene_stores.h"
#include "vector_expectations.h"

#include "render/transforms.h"
#include "scene/scene_instances.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <numbers>
#include <string>

namespace {

// Finds the element at vertex * stride plus the element's offset in the layout. Nothing is checked
// here: the mesh must have been created with a shader whose layout holds the element, and vertex
// must be below vertexCount.
Vector3 ElementAt(const SceneMesh& mesh, uint32_t vertex, VertexElementBit element)
{
    return ReadFloat3(mesh.VertexBytes().data() + vertex * mesh.stride + mesh.Layout()->offsets[element]);
}

Vector3 PositionAt(const SceneMesh& mesh, uint32_t vertex)
{
    return ElementAt(mesh, vertex, ELEMENT_POSITION);
}

Vector3 NormalAt(const SceneMesh& mesh, uint32_t vertex)
{
    return ElementAt(mesh, vertex, ELEMENT_NORMAL);
}

// Sets positions only, which is enough for tests that look at bounds.
std::vector<MeshVertex> Triangle(const Vector3& a, const Vector3& b, const Vector3& c)
{
    std::vector<MeshVertex> v(3);
    v[0].position = a;
    v[1].position = b;
    v[2].position = c;
    return v;
}

} // namespace

TEST(MeshTable, AllocatesUpToItsCapacityAndReusesTheLowestFreedSlot)
{
    SceneStores stores;
    for (int32_t i = 0; i < 256; ++i)
        ASSERT_EQ(stores.meshes.Allocate(), i);
    EXPECT_EQ(stores.meshes.Allocate(), -1);

    // Freed in falling order, and 17 twice. The slots must come back as 17 and then 200, so the
    // order of freeing does not matter, and the -1 after them shows that the second Free(17) did
    // not make a slot available twice.
    stores.meshes.Free(200);
    stores.meshes.Free(17);
    stores.meshes.Free(17);
    EXPECT_EQ(stores.meshes.Get(17), nullptr);
    EXPECT_EQ(stores.meshes.Allocate(), 17);
    EXPECT_EQ(stores.meshes.Allocate(), 200);
    EXPECT_EQ(stores.meshes.Allocate(), -1);

    for (int32_t index : {-1, 256, 100000})
        EXPECT_EQ(stores.meshes.Get(index), nullptr);
    // Freeing an index outside the table must be harmless, below zero as well as past the end.
    stores.meshes.Free(-5);
    stores.meshes.Free(4096);

    // The table is full at this point, so getting slot 0 again shows that Clear released it.
    stores.meshes.Clear();
    EXPECT_EQ(stores.meshes.Get(0), nullptr);
    EXPECT_EQ(stores.meshes.Allocate(), 0);
}

TEST(SceneMesh, NewMeshIsEmptyUntilCreated)
{
    SceneStores stores;
    SceneMesh* mesh = stores.meshes.Get(stores.meshes.Allocate());
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->shader, SHADER_NONE);
    EXPECT_EQ(mesh->vertexCount, 0);
    EXPECT_EQ(mesh->subsetCount, 0);
    // Starts as a non-null value so that the check below proves MapVertices wrote nullptr, rather
    // than left the pointer alone.
    uint8_t* vertices = reinterpret_cast<uint8_t*>(1);
    EXPECT_EQ(mesh->MapVertices(vertices), 0);
    EXPECT_EQ(vertices, nullptr);
    // Drawing a mesh that was never created must return without reaching the device.
    stores.drawer.DrawMesh(*mesh, {}, 0);
    EXPECT_EQ(stores.device.Counts().draws, 0u);
    // A radius of -FLT_MAX stands for no sphere, here because there are no vertices to enclose.
    EXPECT_EQ(mesh->BoundingSphere().radius, -FLT_MAX);
}

TEST(SceneMesh, CreateKeepsItsCountsWithinSixteenBits)
{
    struct Case {
        uint32_t subsets, vertices, indices;
        bool created;
        uint32_t keptSubsets, keptVertices, keptIndices;
    };
    // Oversized counts are cut, not refused: 65536 vertices become 65535 and 300 subsets become
    // 255. A zero vertex or index count makes Create fail, and then both counts stay 0 although
    // the subset capacity is already set.
    const Case cases[] = {
        {1, 65536, 70000, true, 1, 65535, 65535},
        {300, 3, 3, true, 255, 3, 3},
        {2, 65535, 65535, true, 2, 65535, 65535},
        {1, 0, 3, false, 1, 0, 0},
        {1, 3, 0, false, 1, 0, 0},
    };
    for (const Case& c : cases) {
        SceneStores stores;
        SceneMesh* mesh = stores.meshes.Get(stores.meshes.Allocate());
        EXPECT_EQ(mesh->Create(stores.litGeneric, c.subsets, c.vertices, c.indices), c.created) << c.vertices;
        EXPECT_EQ(mesh->subsetCapacity, c.keptSubsets);
        EXPECT_EQ(mesh->vertexCount, c.keptVertices);
        EXPECT_EQ(mesh->indexCount, c.keptIndices);
        if (c.created) {
            EXPECT_EQ(mesh->stride, 32);
            EXPECT_EQ(mesh->indexSize, 2);
            // The u suffix makes the product unsigned; the largest case comes to 65535 * 32 =
            // 2097120 bytes.
            EXPECT_EQ(mesh->VertexBytes().size(), c.keptVertices * 32u);
        }
    }
    SceneStores stores;
    SceneMesh* mesh = stores.meshes.Get(stores.meshes.Allocate());
    // Create also fails on the shader alone, with counts that would otherwise do.
    EXPECT_FALSE(mesh->Create(SHADER_NONE, 1, 3, 3));
    EXPECT_FALSE(mesh->Create(SHADER_VERTEX_BASE + 40, 1, 3, 3));
}

TEST(SceneMesh, MappingGivesTheSameMemoryUntilDrawn)
{
    SceneStores stores;
    SceneMesh* mesh = stores.meshes.Get(stores.meshes.Allocate());
    ASSERT_TRUE(mesh->Create(stores.litGeneric, 1, 4, 6));
    uint8_t* first = nullptr;
    uint8_t* second = nullptr;
    // The mapping calls return the size of one element, 32 bytes for a vertex and 2 for an index,
    // and hand out the pointer through the argument.
    EXPECT_EQ(mesh->MapVertices(first), 32);
    EXPECT_EQ(mesh->MapVertices(second), 32);
    EXPECT_EQ(first, second);
    EXPECT_EQ(mesh->mappedVertices, first);
    uint16_t* indices = nullptr;
    EXPECT_EQ(mesh->MapIndices(indices), 2);
    EXPECT_EQ(mesh->mappedIndices, indices);
    // Drawing ends the mapping, so code that wants to write again must map again and not keep the
    // old pointer.
    stores.drawer.DrawMesh(*mesh, {}, 0);
    EXPECT_EQ(mesh->mappedVertices, nullptr);
    EXPECT_EQ(mesh->mappedIndices, nullptr);
}

TEST(SceneMesh, SubsetsStopAtCapacityAndStayInsideTheBuffers)
{
    SceneStores stores;
    SceneMesh* mesh = stores.meshes.Get(stores.meshes.Allocate());
    ASSERT_TRUE(mesh->Create(stores.litGeneric, 2, 10, 12));
    // The arguments after the material are first vertex, vertex count, first index and triangle
    // count. This subset fits, ending at vertex 7 of 10 and index 12 of 12, so it is kept as
    // given.
    const Subset* inside = mesh->AddSubset(0, 2, 5, 3, 3);
    ASSERT_NE(inside, nullptr);
    EXPECT_EQ(inside->firstVertex, 2u);
    EXPECT_EQ(inside->vertexCount, 5u);
    EXPECT_EQ(inside->firstIndex, 3u);
    EXPECT_EQ(inside->triangleCount, 3u);

    // Both counts are clipped to what is left: 10 - 8 = 2 vertices, and (12 - 9) / 3 = 1 triangle.
    const Subset* beyond = mesh->AddSubset(0, 8, 100, 9, 50);
    ASSERT_NE(beyond, nullptr);
    EXPECT_EQ(beyond->firstVertex, 8u);
    EXPECT_EQ(beyond->vertexCount, 2u);
    EXPECT_EQ(beyond->firstIndex, 9u);
    EXPECT_EQ(beyond->triangleCount, 1u);

    // Two subsets fill the capacity given to Create, so a third is refused even though its ranges
    // would fit.
    EXPECT_EQ(mesh->AddSubset(0, 0, 1, 0, 1), nullptr);
    EXPECT_EQ(mesh->subsetCount, 2);
}

TEST(SceneMesh, EachPassDrawsItsOwnSubsetsAndBonesDrawThemAll)
{
    SceneStores stores;
    int32_t blended = stores.materials.Append(stores.shaders.Find("ps20_LitGeneric", SHADER_PIXEL_BASE));
    stores.materials.SetBlendMode(blended, 2);
    int32_t tested = stores.materials.Append(stores.shaders.Find("ps20_LitGeneric", SHADER_PIXEL_BASE));
    stores.materials.SetBlendMode(tested, 1);

    // Each vertex is tied wholly to bone 0, so the one identity matrix passed as bones is enough
    // for the skinned shader.
    std::vector<MeshVertex> vertices = CubeVertices({}, 1.0f);
    for (MeshVertex& v : vertices)
        v.influenceCount = 1, v.influences[0] = {0, 1.0f};
    std::vector<uint16_t> indices = CubeIndices();
    // Opaque, blended, alpha-tested, and a material the table does not have (drawn as opaque).
    const MeshRange ranges[] = {{0, 0, 3}, {blended, 9, 3}, {tested, 18, 3}, {5000, 27, 3}};

    struct Case {
        uint8_t shader;
        bool bones;
        uint32_t pass;
        uint32_t draws;
    };
    // Pass 0 takes the opaque, alpha-tested and unknown materials, 3 draws, and pass 1 the blended
    // one. Only a skinned shader given bones draws all 4 in either pass; bones passed to
    // litGeneric change nothing.
    const Case cases[] = {
        {stores.litGeneric, false, 0, 3},
        {stores.litGeneric, false, 1, 1},
        {stores.litGeneric, true, 0, 3},
        {stores.skinned, false, 0, 3},
        {stores.skinned, false, 1, 1},
        {stores.skinned, true, 0, 4},
        {stores.skinned, true, 1, 4},
    };
    const Matrix43 bones[] = {Matrix43::Identity()};
    for (const Case& c : cases) {
        SceneMesh* mesh = stores.AddMesh(c.shader, vertices, indices, ranges);
        // Reset after the mesh is built, so that only this case's drawing is counted.
        stores.device.ResetCounts();
        stores.drawer.DrawMesh(*mesh, c.bones ? std::span<const Matrix43>(bones) : std::span<const Matrix43>(), c.pass);
        EXPECT_EQ(stores.device.Counts().draws, c.draws) << "shader " << int(c.shader) << " bones " << c.bones
                                                          << " pass " << c.pass;
    }
}

TEST(SceneMesh, SubsetsNamingMissingVerticesAreNotDrawn)
{
    SceneStores stores;
    std::vector<MeshVertex> vertices = CubeVertices({}, 1.0f);
    std::vector<uint16_t> indices = CubeIndices();
    // The cube has 24 vertices, so 24 is the first index out of range. Position 7 falls in the
    // second range (6 to 11) and position 20 in the fourth (18 to 23), which leaves 3 of the 5
    // subsets to draw.
    indices[7] = 24;
    indices[20] = 65535;
    const MeshRange ranges[] = {{0, 0, 2}, {0, 6, 2}, {0, 12, 2}, {0, 18, 2}, {0, 24, 4}};
    SceneMesh* mesh = stores.AddMesh(stores.litGeneric, vertices, indices, ranges);
    stores.device.ResetCounts();
    stores.drawer.DrawMesh(*mesh, {}, 0);
    EXPECT_EQ(stores.device.Counts().draws, 3u);
    // Run while two indices are still out of range: it must get past them without reading beyond
    // the vertices.
    mesh->ComputeNormals();

    // Putting valid indices in through the mapping must bring both subsets back, so what was found
    // wrong at the first draw may not be remembered past a new mapping.
    uint16_t* written = nullptr;
    mesh->MapIndices(written);
    written[7] = 5;
    written[20] = 0;
    stores.device.ResetCounts();
    stores.drawer.DrawMesh(*mesh, {}, 0);
    EXPECT_EQ(stores.device.Counts().draws, 5u);
}

TEST(SceneMesh, SmoothNormalsAverageTheFacesAroundEachVertex)
{
    SceneStores stores;
    // Two triangles meeting at a right angle along the edge (0,0,0)-(0,1,0), and one degenerate.
    std::vector<MeshVertex> vertices(6);
    vertices[0].position = {0, 0, 0};
    vertices[1].position = {0, 1, 0};
    vertices[2].position = {1, 0, 0};
    vertices[3].position = {0, 0, 1};
    vertices[4].position = {5, 5, 5};
    vertices[5].position = {7, 7, 7};
    // A value no face would give, so a normal that is not rewritten shows up.
    for (MeshVertex& v : vertices)
        v.normal = {9, 9, 9};
    // The last triangle names vertex 300, which does not exist. It must add nothing to vertices 4
    // and 5, which therefore end at zero like those of a triangle without area.
    const std::vector<uint16_t> indices = {0, 1, 2, 3, 1, 0, 4, 4, 4, 4, 5, 300};
    const MeshRange range = {0, 0, 4};
    SceneMesh* mesh = stores.AddMesh(stores.litGeneric, vertices, indices, std::span(&range, 1));
    mesh->ComputeNormals();

    // The faces point along -z and -x. Vertices 0 and 1 belong to both, so their sum (-1, 0, -1)
    // is scaled to length one, giving -sqrt(0.5) on each axis.
    const float half = std::sqrt(0.5f);
    ExpectVectorNear(NormalAt(*mesh, 2), {0, 0, -1});
    ExpectVectorNear(NormalAt(*mesh, 3), {-1, 0, 0});
    ExpectVectorNear(NormalAt(*mesh, 0), {-half, 0, -half});
    ExpectVectorNear(NormalAt(*mesh, 1), {-half, 0, -half});
    ExpectVectorNear(NormalAt(*mesh, 4), {0, 0, 0});
    ExpectVectorNear(NormalAt(*mesh, 5), {0, 0, 0});
}

TEST(SceneMesh, CubeWindingMatchesItsNormals)
{
    SceneStores stores;
    std::vector<MeshVertex> vertices = CubeVertices({1, 2, 3}, 0.5f);
    std::vector<Vector3> given;
    for (const MeshVertex& v : vertices)
        given.push_back(v.normal);
    SceneMesh* mesh = stores.AddCube({1, 2, 3}, 0.5f);
    // Four vertices for each of six faces, and two triangles per face. As no vertex is shared
    // between faces, averaging gives back the flat face normals, provided the winding is right.
    ASSERT_EQ(mesh->vertexCount, 24);
    ASSERT_EQ(mesh->indexCount, 36);
    mesh->ComputeNormals();
    for (uint32_t v = 0; v < 24; ++v)
        ExpectVectorNear(NormalAt(*mesh, v), given[v]);
    mesh->ComputeBounds();
    // The second argument of AddCube is half the edge: 1 - 0.5 = 0.5 and 1 + 0.5 = 1.5 on x.
    ExpectVectorNear(mesh->boxMinimum, {0.5f, 1.5f, 2.5f});
    ExpectVectorNear(mesh->boxMaximum, {1.5f, 2.5f, 3.5f});
}

TEST(SceneMesh, TransformMovesPositionsAndBoxButNotNormals)
{
    SceneStores stores;
    SceneMesh* mesh = stores.AddCube({}, 1.0f);
    // The box has to exist before Transform for its corners to be carried along.
    mesh->ComputeBounds();
    Vector3 normal = NormalAt(*mesh, 0);
    Matrix43 m = Matrix43::Multiply(Matrix43::RotationY(0.5f), Matrix43::FromTranslation({10, 0, 0}));
    // Scales the rotation rows only; the translation in row 3 stays at 10.
    for (int k = 0; k < 3; ++k)
        m.m[k][0] *= 2.0f, m.m[k][1] *= 2.0f, m.m[k][2] *= 2.0f;
    Vector3 before = PositionAt(*mesh, 5);
    mesh->Transform(m);
    ExpectVectorNear(PositionAt(*mesh, 5), TransformPoint(before, m));
    // The two box corners are moved as points. The box is not fitted again to the turned vertices,
    // so the expected values are the old corners put through the matrix.
    ExpectVectorNear(mesh->boxMinimum, TransformPoint(Vector3{-1, -1, -1}, m));
    ExpectVectorNear(mesh->boxMaximum, TransformPoint(Vector3{1, 1, 1}, m));
    ExpectVectorNear(NormalAt(*mesh, 0), normal);
}

TEST(SceneMesh, BoundingSphereOfFewVertices)
{
    SceneStores stores;
    const std::vector<uint16_t> indices = {0, 1, 2};
    const MeshRange range = {0, 0, 1};
    SceneMesh* mesh = stores.AddMesh(stores.litGeneric, Triangle({-3, 1, 1}, {5, 1, 1}, {1, 1, 1}), indices,
                                      std::span(&range, 1));
    Sphere s = mesh->BoundingSphere();
    // The vertices lie on a line from x = -3 to 5, so the centre is at 1 and the reach is 4. The
    // tolerance is tighter than the extra 0.0001, so that margin is part of what is checked.
    ExpectVectorNear(s.centre, {1, 1, 1});
    EXPECT_NEAR(s.radius, 4.0001f, 1e-5f);
}

TEST(Model, InitCutsTheNameAndMarksBoundsNotComputed)
{
    struct Case {
        std::string given;
        std::string kept;
    };
    // The name ends at the first stop, not the last, so a.b.c keeps only a. Without an early stop
    // it is cut at 127 characters, as the run of 200 shows.
    const Case cases[] = {
        {"models\\props\\barrel.mdl", "models\\props\\barrel"},
        {"a.b.c", "a"},
        {"no stop", "no stop"},
        {std::string(200, 'n') + ".mdl", std::string(127, 'n')},
        {std::string(126, 'n') + ".mdl", std::string(126, 'n')},
        {"", ""},
    };
    SceneStores stores;
    for (const Case& c : cases) {
        // Claim does not move nextIndex on, so these cases write to the same model again, and the
        // empty name at the end must replace a long one.
        Model* model = stores.models.Get(stores.models.Claim());
        ASSERT_TRUE(model->Init(c.given.c_str(), 1, 1, 2));
        EXPECT_EQ(std::string(model->name), c.kept);
        EXPECT_EQ(model->skeleton, 2);
        // -FLT_MAX is the mark for bounds not computed yet.
        EXPECT_EQ(model->sphereRadius, -FLT_MAX);
        EXPECT_EQ(model->boxMaximum.x, -FLT_MAX);
        EXPECT_TRUE(model->InUse());
    }
}

TEST(ModelTable, ClaimsInOrderUntilFullAndClearStartsAgain)
{
    SceneStores stores;
    for (int32_t i = 0; i < 256; ++i) {
        ASSERT_EQ(stores.models.Claim(), i);
        stores.models.Get(i)->Init("m", 1, 1, -1);
        // The caller advances nextIndex after setting the model up; without this step Claim would
        // give the same index again.
        ++stores.models.nextIndex;
    }
    EXPECT_EQ(stores.models.Claim(), -1);
    EXPECT_EQ(stores.models.Get(256), nullptr);
    EXPECT_EQ(stores.models.Get(-1), nullptr);
    // An index past the table must be ignored by drawing too.
    stores.drawer.DrawModel(256, {}, 0);
    stores.models.Clear();
    EXPECT_EQ(stores.models.Claim(), 0);
    EXPECT_FALSE(stores.models.Get(0)->InUse());
    EXPECT_FALSE(stores.models.Get(255)->InUse());
}

TEST(Model, RowsKeepWithinTheirCapacity)
{
    SceneStores stores;
    Model* model = stores.models.Get(0);
    // Room for 2 entries in a row, and 1 row; -1 is given where other models name a skeleton.
    ASSERT_TRUE(model->Init("two", 2, 1, -1));
    model->AddMesh(0, stores.meshes.Allocate());
    model->AddMesh(0, stores.meshes.Allocate());
    // The third entry finds row 0 full and is dropped, and the call after it names row 1, which
    // this model does not have.
    model->AddMesh(0, stores.meshes.Allocate());
    model->AddMesh(1, 0);
    EXPECT_EQ(model->rows[0].entryCount, 2u);
    EXPECT_EQ(model->rows[0].entries[1].meshIndex, 1);
    EXPECT_EQ(model->rows[0].entries[1].reserved, 0u);
    // A row entry naming no mesh is passed over.
    model->AddMesh(0, 77);
    model->ComputeBounds();
    stores.drawer.DrawRow(*model, 0, {}, 0);
    // Row 3 is past the model's single row, so there is nothing to draw.
    stores.drawer.DrawRow(*model, 3, {}, 0);
}

TEST(Model, BoundsUniteTheMeshBoxesButTakeTheFirstMeshSphere)
{
    SceneStores stores;
    Model* model = stores.models.Get(0);
    ASSERT_TRUE(model->Init("pair", 2, 1, -1));
    // The stores are new, so the cubes take mesh slots 0 and 1, the indices given to AddMesh
    // below.
    stores.AddCube({0, 0, 0}, 0.5f);
    stores.AddCube({20, 0, 0}, 2.0f);
    model->AddMesh(0, 0);
    model->AddMesh(0, 1);
    model->ComputeBounds();
    // On x the first cube gives the minimum (-0.5) and the second the maximum (20 + 2 = 22); on y
    // and z the larger cube gives both.
    ExpectVectorNear(model->boxMinimum, {-0.5f, -2.0f, -2.0f});
    ExpectVectorNear(model->boxMaximum, {22.0f, 2.0f, 2.0f});
    ExpectVectorNear(model->sphereCentre, {0, 0, 0}, 1e-4f);
    // Half the diagonal of the first cube, sqrt(3 * 0.5 * 0.5). The second cube lies far outside
    // this sphere, so the sphere must not be taken as enclosing the whole model.
    EXPECT_NEAR(model->sphereRadius, std::sqrt(0.75f), 1e-3f);

    Matrix43 scale = Matrix43::Identity();
    scale.m[0][0] = scale.m[1][1] = scale.m[2][2] = 2.0f;
    // Row 3 holds the translation, so points are doubled and then raised by 1 on y: the maximum
    // (22, 2, 2) becomes (44, 5, 4).
    scale.m[3][1] = 1.0f;
    float radius = model->sphereRadius;
    model->Transform(scale);
    ExpectVectorNear(model->sphereCentre, {0, 1, 0}, 1e-4f);
    EXPECT_NEAR(model->sphereRadius, 2.0f * radius, 1e-4f);
    ExpectVectorNear(model->boxMaximum, {44.0f, 5.0f, 4.0f});
    // Transforming a model also transforms its meshes, so their own boxes move with it.
    ExpectVectorNear(stores.meshes.Get(1)->boxMaximum, {44.0f, 5.0f, 4.0f});
}

TEST(Model, TransformBeforeBoundsKeepsThemMarkedNotComputed)
{
    SceneStores stores;
    Model* model = stores.models.Get(0);
    ASSERT_TRUE(model->Init("cube", 1, 1, -1));
    stores.AddCube({}, 1.0f);
    model->AddMesh(0, 0);
    Matrix43 half = Matrix43::Identity();
    // Halving matters here: -FLT_MAX * 0.5 is still a finite number but no longer the mark, so
    // bounds not yet computed must be left out of the transform.
    half.m[0][0] = half.m[1][1] = half.m[2][2] = 0.5f;
    model->Transform(half);
    EXPECT_FALSE(model->BoxComputed());
    EXPECT_FALSE(model->SphereComputed());
    model->ComputeBounds();
    // The vertices were halved all the same, so bounds computed afterwards are those of the
    // smaller cube.
    ExpectVectorNear(model->boxMaximum, {0.5f, 0.5f, 0.5f});
}

TEST(SceneInstances, PlacementTurnsAboutXThenZThenY)
{
    SceneInstances instances;
    ASSERT_TRUE(instances.Init(SceneInstances::STATIC_CAPACITY, SceneInstances::DYNAMIC_CAPACITY));
    const float quarter = static_cast<float>(std::numbers::pi / 2);
    // Angles are in radians. A quarter turn about Y takes +x to -z, which fixes the direction of
    // rotation.
    ASSERT_EQ(instances.AddStatic(3, {1, 2, 3}, {0, quarter, 0}), 0);
    const SceneInstance& turned = instances.Statics()[0];
    EXPECT_EQ(turned.modelIndex, 3);
    ExpectVectorNear(TransformDirection({1, 0, 0}, turned.matrix), {0, 0, -1});
    ExpectVectorNear(turned.matrix.Translation(), {1, 2, 3});

    // Three unequal angles, because a wrong order of turns would not show with a turn about one
    // axis.
    const float ax = 0.3f, ay = -1.1f, az = 2.0f;
    ASSERT_EQ(instances.AddDynamic(-1, {0, 0, 0}, {ax, ay, az}), 0);
    const Matrix43& m = instances.Dynamics()[0].matrix;
    float cx = std::cos(ax), sx = std::sin(ax);
    float cy = std::cos(ay), sy = std::sin(ay);
    float cz = std::cos(az), sz = std::sin(az);
    // Each row is where one axis ends up after turning about X, then Z, then Y. For +x the turn
    // about X does nothing, Z gives (cz, sz, 0), and Y gives (cy * cz, sz, -sy * cz), the first
    // row.
    const float rows[3][3] = {
        {cy * cz, sz, -sy * cz},
        {sx * sy - cx * cy * sz, cx * cz, sx * cy + cx * sy * sz},
        {cx * sy + sx * cy * sz, -sx * cz, cx * cy - sx * sy * sz},
    };
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(m.m[r][c], rows[r][c], 1e-6f) << r << "," << c;
    }
}

TEST(SceneInstances, ListsRefuseBeyondCapacityAndMoveTogether)
{
    SceneInstances instances;
    ASSERT_TRUE(instances.Init(SceneInstances::STATIC_CAPACITY, SceneInstances::DYNAMIC_CAPACITY));
    // Positions differ by index, so the checks after TransformAll can tell which instance they
    // read.
    for (int32_t i = 0; i < 1024; ++i)
        ASSERT_EQ(instances.AddStatic(0, {float(i), 0, 0}, {}), i);
    // A full list answers -1, and the two lists have separate limits and numbering, so dynamics
    // can still be added.
    EXPECT_EQ(instances.AddStatic(0, {}, {}), -1);
    for (int32_t i = 0; i < 128; ++i)
        ASSERT_EQ(instances.AddDynamic(0, {0, float(i), 0}, {}), i);
    EXPECT_EQ(instances.AddDynamic(0, {}, {}), -1);

    Matrix43 m = Matrix43::Multiply(Matrix43::RotationY(0.25f), Matrix43::FromTranslation({0, 0, 5}));
    instances.TransformAll(m);
    // The matrix is applied after an instance's own placement, so its position moves like any
    // point in the scene.
    ExpectVectorNear(instances.Statics()[10].matrix.Translation(), TransformPoint(Vector3{10, 0, 0}, m));
    ExpectVectorNear(instances.Dynamics()[127].matrix.Translation(), TransformPoint(Vector3{0, 127, 0}, m));
    // Instance 0 was added without rotation, so only the turn from m is left in it.
    ExpectVectorNear(TransformDirection({1, 0, 0}, instances.Statics()[0].matrix), TransformDirection({1, 0, 0}, m));

    instances.Clear();
    EXPECT_TRUE(instances.Statics().empty());
    EXPECT_TRUE(instances.Dynamics().empty());
    // After Clear the lists can be filled again from 0 without another Init.
    EXPECT_EQ(instances.AddStatic(0, {}, {}), 0);
}
