#include "model/load_model_file.h"
#include "model/model_stores.h"
#include "model/model_summary.h"
#include "model/quake3_map.h"
#include "model/quake3_shaders.h"
#include "model/x_export.h"
#include "tests/model/gltf_test_support.h"
#include "tests/model/model_test_support.h"
#include "tests/support/mutation.h"
#include "tools/fixtures/jpeg_writer.h"
#include "tools/fixtures/md3_writer.h"
#include "tools/fixtures/quake3_map_writer.h"
#include "tools/fixtures/tga_writer.h"
#include "tools/fixtures/zip_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr char OPENARENA_MAPS[] = "/openarena-081-maps/usr/share/games/openarena/baseoa/pak1-maps.pk3";
constexpr char OPENARENA_TEXTURES[] = "/openarena-081-textures/usr/share/games/openarena/baseoa/pak4-textures.pk3";
// Each tessellated 3 x 3 patch: 8 segments a side, two triangles a square.
constexpr uint32_t PATCH_TRIANGLES = 8 * 8 * 2;

std::vector<uint8_t> Text(const std::string& text)
{
    return std::vector<uint8_t>(text.begin(), text.end());
}

class Quake3MapTest : public ModelTest {
protected:
    // The sample map in a game folder: its floor texture stored as .jpg where the map names
    // .tga, its pipe a shader whose first stage maps a Targa file of another name, and the box
    // model its misc_model places; all in the folder's two pk3 files.
    std::string WriteGame()
    {
        ZipWriter maps;
        maps.AddFile("maps/room.bsp", WriteQuake3Map(SampleQuake3Map()), ZipMethod::Stored);
        folder.Write("baseq3/pak1.pk3", maps.Bytes());
        ZipWriter data;
        JpegFixture floor;
        data.AddFile("textures/base/floor.jpg", WriteJpeg(floor));
        TgaFixture metal;
        metal.pixels = {0x20, 0x40, 0x80, 0xFF};
        data.AddFile("textures/base/metal.tga", WriteTga(metal));
        data.AddFile("scripts/base.shader",
                     Text("// the pipes\ntextures/base/pipe\n{\n\tqer_editorimage textures/base/pipe_ed.tga\n"
                          "\t{\n\t\tmap $lightmap\n\t}\n\t{\n\t\tmap textures/base/metal.tga\n"
                          "\t\tblendFunc filter\n\t}\n}\n"));
        data.AddFile("models/box/box.md3", WriteMd3(TriangleMd3("textures/base/metal.tga")));
        folder.Write("baseq3/pak0.pk3", data.Bytes());
        return folder / "baseq3/pak1.pk3/maps/room.bsp";
    }
};

} // namespace

TEST_F(Quake3MapTest, TheMapBuildsItsFacesAndPatchesPerShaderWithTheirTexturesAndPlacesItsModels)
{
    std::string map = WriteGame();
    LoadError error;
    ClearModelTables(Stores());
    int32_t model = LoadModelSource(Context(), map, error);
    ASSERT_GE(model, 0) << error.text;
    EXPECT_FALSE(error.Warned()) << error.FirstWarning();
    ModelSummary summary = SummarizeModel(Stores(), model);
    // The floor's two triangles and the tessellated patch; the sky and the caulk are left out.
    EXPECT_EQ(summary.triangles, 2u + PATCH_TRIANGLES);
    ASSERT_EQ(summary.materials.size(), 2u);
    const std::string& floor = summary.materials[0].textureName;
    const std::string& pipe = summary.materials[1].textureName;
    EXPECT_TRUE(floor.ends_with("textures/base/floor.jpg")) << floor;
    EXPECT_TRUE(pipe.ends_with("textures/base/metal.tga")) << pipe;
    for (const ModelMaterialSummary& material : summary.materials)
        EXPECT_GT(material.texture, 0);
    // The patch arches: its middle row stands above its edges, in the renderer's Y-up axes.
    const SceneMesh* mesh = MeshOf(model);
    ASSERT_NE(mesh, nullptr);
    float highest = 0.0f;
    for (const LoadedVertex& vertex : LoadedVertices(*mesh))
        highest = std::max(highest, vertex.position.y);
    EXPECT_GT(highest, 32.0f);
    EXPECT_LT(highest, 96.0f);
    // The misc_model places the box at its origin, turned into the renderer's axes.
    ASSERT_EQ(Stores().instances.Dynamics().size(), 1u);
    const SceneInstance& placed = Stores().instances.Dynamics()[0];
    EXPECT_GE(placed.modelIndex, 0);
    EXPECT_NE(placed.modelIndex, model);
    // At the origin (16, 32, 8), Z up, which the renderer's Y-up axes hold as (16, 8, 32).
    EXPECT_NEAR(placed.matrix.m[3][0], 16.0f, 1e-4f);
    EXPECT_NEAR(placed.matrix.m[3][1], 8.0f, 1e-4f);
    EXPECT_NEAR(placed.matrix.m[3][2], 32.0f, 1e-4f);

    Quake3MapSummary counts;
    ASSERT_TRUE(ReadQuake3MapSummary(Context(), map, counts, error));
    EXPECT_EQ(counts.faces, 2u);
    EXPECT_EQ(counts.patches, 1u);
    EXPECT_EQ(counts.materials, 4u);
    EXPECT_EQ(counts.models, 1u);
    EXPECT_EQ(counts.entities, 2u);
}

TEST_F(Quake3MapTest, TheMapExportsAsOneGlbAndAsDotXWithAScene)
{
    std::string map = WriteGame();
    std::string out = folder / "out";
    for (const char* to : {"gltf", "x"}) {
        std::string command = std::string(VAULTPEEK_CLI) + " convert " + Quoted(map) + " -o " + Quoted(out) +
                              " --to " + to + " >/dev/null 2>&1";
        EXPECT_EQ(std::system(command.c_str()), 0) << to;
    }
    EXPECT_TRUE(PassesGltfValidator(out + "/room.glb"));
    tinygltf::Model gltf;
    ASSERT_TRUE(LoadGlb(out + "/room.glb", gltf));
    EXPECT_NE(NodeNamed(gltf, "room"), nullptr);
    EXPECT_NE(NodeNamed(gltf, "entities"), nullptr);
    EXPECT_TRUE(std::filesystem::exists(out + "/room.scene"));
    EXPECT_TRUE(std::filesystem::exists(out + "/room/room.x"));
}

// The map takes along what the game reads for it, from both pk3 files, laid out below the game
// folder.
TEST_F(Quake3MapTest, WithDependenciesCopiesTheTexturesShadersAndModelsOfTheMap)
{
    std::string map = WriteGame();
    std::string out = folder / "copied";
    ProgramRun run = RunProgram(Quoted(VAULTPEEK_CLI) + " extract --with-dependencies " + Quoted(map) + " -o " +
                                Quoted(out));
    EXPECT_EQ(run.status, 0) << run.output;
    for (const char* file : {"maps/room.bsp", "textures/base/floor.jpg", "textures/base/metal.tga",
                             "scripts/base.shader", "models/box/box.md3"})
        EXPECT_TRUE(std::filesystem::exists(out + "/" + file)) << file << "\n" << run.output;
}

// Damaged copies of the map load or are refused, and never read outside its lumps.
TEST_F(Quake3MapTest, DamagedMapsNeverCrash)
{
    std::vector<uint8_t> original = WriteQuake3Map(SampleQuake3Map());
    uint32_t built = 0;
    uint32_t copy = 0;
    ForEachMutation(original, 1500, 0x0B5B, [&](const std::vector<uint8_t>& damaged) {
        // Each copy is a file of its own, so that no mounted copy stands for another.
        std::string name = "maps/m" + std::to_string(++copy) + ".bsp";
        std::string path = folder.Write(name, damaged);
        ClearModelTables(Stores());
        LoadError error;
        if (LoadModelSource(Context(), path, error) >= 0)
            ++built;
        std::filesystem::remove(path);
    });
    EXPECT_GT(built, 0u);
}

// OpenArena's maps: their patches are tessellated, each drawn shader is a material, and the
// world is drawn.
TEST_F(Quake3MapTest, OpenArenaMapsLoadWithTheirPatches)
{
    std::string pack = std::string(VAULTPEEK_REAL_DATA) + OPENARENA_MAPS;
    if (!std::filesystem::exists(pack))
        GTEST_SKIP() << "no OpenArena data below " << VAULTPEEK_REAL_DATA << "; scripts/test.sh unpacks it";
    for (const char* name : {"ps37ctf", "oa_dm1", "q3dm6ish"}) {
        SCOPED_TRACE(name);
        std::string map = pack + "/maps/" + name + ".bsp";
        LoadError error;
        Quake3MapSummary counts;
        ASSERT_TRUE(ReadQuake3MapSummary(Context(), map, counts, error)) << error.text;
        ClearModelTables(Stores());
        int32_t model = LoadModelSource(Context(), map, error);
        ASSERT_GE(model, 0) << error.text;
        ModelSummary summary = SummarizeModel(Stores(), model);
        // Every polygon face has a triangle at least, every patch a tessellated 3 x 3 at least.
        EXPECT_GE(summary.triangles, counts.faces - counts.patches + counts.patches * PATCH_TRIANGLES);
        EXPECT_GT(summary.materials.size(), 1u);
        std::vector<uint32_t> pixels = RenderWithCli(map, folder / (std::string(name) + ".png"), 64);
        ASSERT_EQ(pixels.size(), 64u * 64u);
        size_t drawn = pixels.size() - std::count_if(pixels.begin(), pixels.end(), IsRenderBackground);
        EXPECT_GT(drawn, pixels.size() / 10);
    }
    ProgramRun info = RunProgram(Quoted(VAULTPEEK_CLI) + " info " + Quoted(pack + "/maps/ps37ctf.bsp"));
    EXPECT_EQ(info.status, 0) << info.output;
    EXPECT_NE(info.output.find("type: map\nformat: Quake 3 BSP map\nversion: 46\nfaces: 537\npatches: 21\n"),
              std::string::npos)
        << info.output;
}

// Installed, OpenArena's maps and textures are two pack files of one game folder: a map's
// textures are found in the other pack file, in the picture types that it holds them in. A
// few (the map objects' skins) lie in packages of the game that the tests do not unpack.
TEST_F(Quake3MapTest, OpenArenaMapsFindTheirTexturesInTheGamesOtherPackFiles)
{
    std::string maps = std::string(VAULTPEEK_REAL_DATA) + OPENARENA_MAPS;
    std::string textures = std::string(VAULTPEEK_REAL_DATA) + OPENARENA_TEXTURES;
    if (!std::filesystem::exists(maps) || !std::filesystem::exists(textures))
        GTEST_SKIP() << "no OpenArena data below " << VAULTPEEK_REAL_DATA << "; scripts/test.sh unpacks it";
    std::filesystem::path game = folder / "baseoa";
    std::filesystem::create_directories(game);
    std::filesystem::create_symlink(maps, game / "pak1-maps.pk3");
    std::filesystem::create_symlink(textures, game / "pak4-textures.pk3");
    for (const char* name : {"aggressor", "oa_dm1"}) {
        SCOPED_TRACE(name);
        LoadError error;
        ClearModelTables(Stores());
        int32_t model = LoadModelSource(Context(), (game / "pak1-maps.pk3/maps").string() + "/" + name + ".bsp", error);
        ASSERT_GE(model, 0) << error.text;
        ModelSummary summary = SummarizeModel(Stores(), model);
        size_t found = std::count_if(summary.materials.begin(), summary.materials.end(),
                                     [](const ModelMaterialSummary& material) { return material.texture > 0; });
        EXPECT_GE(found * 4, summary.materials.size() * 3) << found << " of " << summary.materials.size();
    }
}

// Damaged copies of a shader script give what they hold and never read past their text.
TEST(Quake3ShadersTest, DamagedScriptsNeverCrash)
{
    const std::string script = "textures/base/pipe\n{\n\tqer_editorimage textures/base/pipe_ed.tga\n\tsurfaceparm sky\n"
                               "\t{\n\t\tanimMap 8 textures/base/a.tga textures/base/b.tga\n\t}\n}\n";
    Quake3Shaders whole;
    whole.Parse(script);
    const Quake3Shader* pipe = whole.Find("textures/base/pipe.tga");
    ASSERT_NE(pipe, nullptr);
    EXPECT_EQ(pipe->texture, "textures/base/a.tga");
    EXPECT_FALSE(pipe->drawn);
    ASSERT_NE(whole.Find("pipe"), nullptr);
    EXPECT_EQ(whole.Find("pipe")->texture, pipe->texture);
    EXPECT_EQ(whole.Find("textures/other/pipe"), nullptr);
    std::vector<uint8_t> bytes(script.begin(), script.end());
    ForEachMutation(bytes, 2000, 0x5ADE, [](const std::vector<uint8_t>& damaged) {
        Quake3Shaders shaders;
        shaders.Parse(std::string_view(reinterpret_cast<const char*>(damaged.data()), damaged.size()));
        shaders.Find("textures/base/pipe");
    });
}
