/*
 * Exports a sample room map to a .glb file and compares what was written with the scene that the
 * export left in the stores. The fixture creates the sample game, exports the map, passes the
 * result through a glTF validator and reads it back, in that order, before each test. The tests
 * then look at the node tree, at the sharing of meshes and the placement matrices, and at the
 * totals that Assimp reads from the same file.
 */
#include "model/gltf_axes.h"
#include "model/gltf_export.h"
#include "model/model_summary.h"
#include "platform/file_writer.h"
#include "tests/model/gltf_test_support.h"
#include "tests/model/model_test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

// The writers write at any real path the test names.
platform::RealFileWriter realFiles;

// The sample game's room map, written as .glb and read back.
class GltfMapTest : public ModelTest {
protected:
    void SetUp() override
    {
        // The slash binds tighter than the plus signs, so the folder path is joined first and then
        // put into the command. The export below needs the files this tool writes. A failed
        // assertion in SetUp also keeps the test body from running.
        ASSERT_EQ(std::system((std::string(VAULTPEEK_SAMPLE_TOOL) + " " + folder / "game" + " >/dev/null").c_str()), 0);
        LoadError error;
        ASSERT_TRUE(ExportModelAsGltf(realFiles, Context(), folder / "game/maps/room.bsp", output, error)) << error.text;
        ASSERT_TRUE(PassesGltfValidator(output));
        ASSERT_TRUE(LoadGlb(output, written));
    }

    // Looks only at the top nodes of the first scene, so a node of that name deeper in the tree is
    // not found. A miss is recorded as a failure, and node 0 is returned so that the caller still
    // has a valid reference.
    const tinygltf::Node& RootNamed(const std::string& name)
    {
        for (int node : written.scenes.at(0).nodes) {
            if (written.nodes[node].name == name)
                return written.nodes[node];
        }
        ADD_FAILURE() << "no root node " << name;
        return written.nodes.at(0);
    }

    std::vector<std::string> ChildNames(const tinygltf::Node& node)
    {
        std::vector<std::string> names;
        for (int child : node.children)
            names.push_back(written.nodes[child].name);
        return names;
    }

    std::string output = folder / "room.glb";
    tinygltf::Model written;
};

} // namespace

TEST_F(GltfMapTest, TheWorldIsOneMeshPerMaterialUnderTheMapsNode)
{
    // Model 0 is the map's own world, and its name is what the root node has to carry.
    const Model& world = *Stores().models.Get(0);
    const tinygltf::Node& root = RootNamed(world.name);
    EXPECT_EQ(ChildNames(root), (std::vector<std::string>{"floor", "ceiling", "wall", "brick"}));
    for (int child : root.children) {
        const tinygltf::Node& node = written.nodes[child];
        // A node without a mesh has -1 here, which must not reach the index below.
        ASSERT_GE(node.mesh, 0) << node.name;
        EXPECT_EQ(written.meshes[node.mesh].name, node.name);
        EXPECT_EQ(written.meshes[node.mesh].primitives.size(), 1u) << node.name;
    }
}

TEST_F(GltfMapTest, EveryPropIsANodeAndEveryModelIsStoredOnce)
{
    // Five placements are named after only two model files, so nodes repeat while meshes may not.
    const tinygltf::Node& props = RootNamed("static props");
    EXPECT_EQ(ChildNames(props),
              (std::vector<std::string>{"models/props/crate.mdl", "models/props/crate.mdl", "models/props/crate.mdl",
                                        "models/props/barrel.mdl", "models/props/barrel.mdl"}));
    EXPECT_EQ(ChildNames(RootNamed("entities")), (std::vector<std::string>{"npc_guard", "prop_physics"}));

    // The prop_physics crate and the static crates are one file, so one mesh.
    std::map<std::string, int> meshOfName;
    // The emplace reports false for a name that is already in the map, so a model written twice
    // fails here.
    for (size_t m = 0; m < written.meshes.size(); ++m)
        EXPECT_TRUE(meshOfName.emplace(written.meshes[m].name, static_cast<int>(m)).second) << written.meshes[m].name;
    // Entity nodes carry class names, so their model shows only through the mesh index: child 0 is
    // the guard and child 1 the crate.
    EXPECT_EQ(written.nodes[RootNamed("entities").children.at(1)].mesh, meshOfName.at("models/props/crate.mdl"));
    EXPECT_EQ(written.nodes[RootNamed("entities").children.at(0)].mesh, meshOfName.at("models/characters/guard.mdl"));

    // Each node places its model with the instance's matrix, in glTF's axes.
    std::span<const SceneInstance> statics = Stores().instances.Statics();
    ASSERT_EQ(statics.size(), props.children.size());
    for (size_t i = 0; i < statics.size(); ++i) {
        const tinygltf::Node& node = written.nodes[props.children[i]];
        EXPECT_EQ(written.meshes.at(node.mesh).name, node.name);
        ASSERT_EQ(node.matrix.size(), 16u);
        // Nodes and static instances are paired by position in their lists. The file's matrix is
        // column-major and holds doubles, so the expected one is laid out the same way and the
        // values are narrowed to float.
        std::array<float, 16> expected = ColumnMajor(GltfMatrix(statics[i].matrix));
        for (size_t e = 0; e < 16; ++e)
            EXPECT_FLOAT_EQ(static_cast<float>(node.matrix[e]), expected[e]) << node.name << " " << e;
    }
}

TEST_F(GltfMapTest, AssimpReadsTheWorldAndEachModelOnce)
{
    // What the renderer draws: the world's subsets and each placed model once.
    uint32_t vertices = 0;
    uint32_t triangles = 0;
    uint32_t primitives = 0;
    const Model& world = *Stores().models.Get(0);
    for (uint32_t e = 0; e < world.rows[0].entryCount; ++e) {
        for (const Subset& subset : Stores().meshes.Get(world.rows[0].entries[e].meshIndex)->Subsets()) {
            vertices += subset.vertexCount;
            triangles += subset.triangleCount;
            // A subset without triangles adds no primitive to the expected total.
            primitives += subset.triangleCount > 0 ? 1 : 0;
        }
    }
    std::set<std::string> placed;
    for (std::span<const SceneInstance> list : {Stores().instances.Statics(), Stores().instances.Dynamics()}) {
        for (const SceneInstance& instance : list) {
            ModelSummary summary = SummarizeModel(Stores(), instance.modelIndex);
            // Only the first instance of a name adds to the totals, whichever of the two lists it
            // comes from. The crate is in both and counts once, which leaves crate, barrel and
            // guard as the 3 names checked below.
            if (placed.insert(summary.name).second) {
                vertices += summary.vertices;
                triangles += summary.triangles;
                primitives += static_cast<uint32_t>(summary.materials.size());
            }
        }
    }
    EXPECT_EQ(placed.size(), 3u);
    AssimpCounts counts = ReadAssimpCounts(output);
    // Assimp makes a mesh of each glTF primitive, so its mesh count is held against the primitives
    // and not against the glTF meshes.
    EXPECT_EQ(counts.meshes, primitives) << counts.output;
    EXPECT_EQ(counts.vertices, vertices) << counts.output;
    EXPECT_EQ(counts.faces, triangles) << counts.output;
}
