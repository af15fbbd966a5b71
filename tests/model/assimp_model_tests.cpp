#include "model/assimp_model.h"
#include "model/gltf_export.h"
#include "model/x_export.h"
#include "platform/file_writer.h"
#include "model/load_model_file.h"
#include "model/model_stores.h"
#include "model/model_summary.h"
#include "scene/skeleton_table.h"
#include "tests/model/gltf_test_support.h"
#include "tests/model/model_test_support.h"
#include "tests/support/mutation.h"
#include "tools/fixtures/jpeg_writer.h"
#include "tools/fixtures/md3_writer.h"
#include "tools/fixtures/zip_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// The models of Debian's assimp-testmodels, which scripts/packages.sh installs.
constexpr char ASSIMP_MODELS[] = "/usr/share/assimp/models/";
constexpr char OPENARENA_PLAYERS[] =
    "/openarena-081-players/usr/share/games/openarena/baseoa/pak2-players.pk3";

struct RealModel {
    std::string path;
    bool textured; // every material names a texture that the package holds
};

std::vector<RealModel> AssimpTestModels()
{
    const std::string m = ASSIMP_MODELS;
    return {
        {m + "MD2/sydney.md2", true},           // its skin beside it, named after it
        {m + "MD2/faerie.md2", true},           // faerie2.bmp
        {m + "IQM/mrfixit.iqm", true},          // Body.jpg and Head.jpg
        {m + "MS3D/jeep1.ms3d", true},
        {m + "SMD/holy_grailref.smd", true},
        {m + "B3D/WusonBlitz.b3d", false},
        {m + "OBJ/spider.obj", true},           // with spider.mtl
        {m + "MDL/MDL (HL1)/man.mdl", true},    // Half-Life: embedded textures, bones, sequences
        {m + "X/test_cube_binary.x", false},
        {m + "X/test_cube_compressed.x", false},
    };
}

std::string Stem(const std::string& path)
{
    return std::filesystem::path(path).stem().string();
}

class AssimpModelTest : public ModelTest {
protected:
    static bool HasTestModels() { return std::filesystem::is_directory(ASSIMP_MODELS); }

    static std::string OpenArenaPlayers()
    {
        std::string pack = std::string(VAULTPEEK_REAL_DATA) + OPENARENA_PLAYERS;
        return std::filesystem::exists(pack) ? pack : std::string();
    }

    // The model's summary, loaded into emptied tables.
    ModelSummary Summary(const std::string& path, LoadError& error)
    {
        ClearModelTables(Stores());
        int32_t model = LoadModelFile(Context(), path.c_str(), error);
        EXPECT_GE(model, 0) << path << ": " << error.text;
        return SummarizeModel(Stores(), model);
    }

    // What a file's load must show: Assimp's face count, textures found, a valid .glb and a
    // picture of it. source is the loose file Assimp's own tool reads.
    void ExpectShown(const std::string& path, const std::string& source, bool textured)
    {
        SCOPED_TRACE(path);
        LoadError error;
        ModelSummary summary = Summary(path, error);
        EXPECT_EQ(summary.triangles, ReadAssimpCounts(source).faces);
        ASSERT_FALSE(summary.materials.empty());
        for (const ModelMaterialSummary& material : summary.materials) {
            if (textured)
                EXPECT_GT(material.texture, 0) << "material " << material.material << ": " << error.FirstWarning();
        }
        std::string out = folder / ("out/" + Stem(path));
        std::string command = std::string(VAULTPEEK_CLI) + " convert " + Quoted(path) + " -o " + Quoted(out) +
                              " --to gltf >/dev/null 2>&1";
        ASSERT_EQ(std::system(command.c_str()), 0);
        EXPECT_TRUE(PassesGltfValidator(out + "/" + Stem(path) + ".glb"));
        std::vector<uint32_t> pixels = RenderWithCli(path, folder / (Stem(path) + ".png"), 64);
        ASSERT_EQ(pixels.size(), 64u * 64u);
        size_t drawn = pixels.size() - std::count_if(pixels.begin(), pixels.end(), IsRenderBackground);
        EXPECT_GT(drawn, pixels.size() / 50) << "the model is not visible";
    }
};

std::vector<uint8_t> Text(const std::string& text)
{
    return std::vector<uint8_t>(text.begin(), text.end());
}

} // namespace

TEST_F(AssimpModelTest, TheTestModelsOfAssimpShowWithTheirTexturesAndExportValidGlbFiles)
{
    ASSERT_TRUE(HasTestModels()) << "assimp-testmodels is not installed (scripts/packages.sh)";
    for (const RealModel& model : AssimpTestModels())
        ExpectShown(model.path, model.path, model.textured);
}

// OpenArena's players are md3 models in a pk3 file, skinned by NAME_default.skin files that
// name their textures from the game folder's root; the wings of the gargoyle are a shader's.
TEST_F(AssimpModelTest, OpenArenaPlayersFindTheirSkinsAndShadersInTheirPackFile)
{
    std::string pack = OpenArenaPlayers();
    if (pack.empty())
        GTEST_SKIP() << "no OpenArena data below " << VAULTPEEK_REAL_DATA << "; scripts/test.sh unpacks it";
    for (const char* member : {"models/players/sergei/head.md3", "models/players/gargoyle/lower.md3",
                               "models/players/assassin/upper.md3"}) {
        // Assimp's own tool reads the loose copy that the dependencies extract makes.
        std::string copy = folder / ("copy/" + Stem(member));
        std::string command = std::string(VAULTPEEK_CLI) + " extract --with-dependencies " +
                              Quoted(pack + "/" + member) + " -o " + Quoted(copy) + " >/dev/null 2>&1";
        ASSERT_EQ(std::system(command.c_str()), 0) << member;
        std::string loose = copy + "/" + member;
        ASSERT_TRUE(std::filesystem::exists(loose)) << loose;
        std::string skin = loose.substr(0, loose.rfind('.')) + "_default.skin";
        EXPECT_TRUE(std::filesystem::exists(skin)) << skin;
        // Each part is shown alone; Assimp's tool joins the three parts of a player named
        // lower, upper and head, and counts one part alone under another name.
        std::string alone = loose.substr(0, loose.rfind('.')) + "_alone.md3";
        std::filesystem::copy_file(loose, alone);
        ExpectShown(pack + "/" + member, alone, true);
    }
}

TEST_F(AssimpModelTest, InfoNamesAssimpAndTheVertexFramesOfAQuakeModel)
{
    ASSERT_TRUE(HasTestModels()) << "assimp-testmodels is not installed (scripts/packages.sh)";
    std::string sydney = std::string(ASSIMP_MODELS) + "MD2/sydney.md2";
    ProgramRun run = RunProgram(Quoted(VAULTPEEK_CLI) + " info " + Quoted(sydney));
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("format: Quake 2 MD2\nloader: loaded through Assimp (MD2 importer)\nframes: 198\n"),
              std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find("skeleton: none\n"), std::string::npos) << run.output;
}

// Half-Life's man.mdl walks: its bones take the walk sequence, so two frames pose it apart,
// in the stores as in the render and the glTF export.
TEST_F(AssimpModelTest, TheBonesAndSequencesOfAHalfLifeModelPoseItAndGoToGltf)
{
    ASSERT_TRUE(HasTestModels()) << "assimp-testmodels is not installed (scripts/packages.sh)";
    std::string path = std::string(ASSIMP_MODELS) + "MDL/MDL (HL1)/man.mdl";
    int32_t model = Loaded(LoadModelFile, Context(), path.c_str());
    ASSERT_GE(model, 0);
    int32_t skeleton = Stores().models.Get(model)->skeleton;
    ASSERT_GE(skeleton, 0);
    EXPECT_EQ(Stores().skeletons.AnimationName(skeleton << 16).value_or(""), "Base Frame");
    int32_t walk = -1;
    for (uint32_t a = 0; a < Stores().skeletons.Get(skeleton)->animationCount; ++a) {
        if (Stores().skeletons.AnimationName(skeleton << 16 | a).value_or("") == "walk")
            walk = skeleton << 16 | static_cast<int32_t>(a);
    }
    ASSERT_GE(walk, 0);
    ASSERT_GT(Stores().skeletons.FrameCount(walk), 10u);
    std::vector<Matrix43> first = Stores().skeletons.ComputeSkinMatrices(walk, 0);
    std::vector<Matrix43> later = Stores().skeletons.ComputeSkinMatrices(walk, 10);
    ASSERT_EQ(first.size(), later.size());
    bool moved = false;
    for (size_t b = 0; b < first.size(); ++b)
        moved = moved || !MatrixNear(first[b], later[b], 1e-3f);
    EXPECT_TRUE(moved) << "the walk does not move the bones";
    // At rest the skin matrices are the identity: the mesh is stored in its bind pose.
    for (const Matrix43& rest : Stores().skeletons.ComputeSkinMatrices(skeleton << 16, 0))
        EXPECT_TRUE(MatrixNear(rest, Matrix43::Identity(), 1e-3f));

    std::string picture = folder / "walk.png";
    auto render = [&](const char* frame) {
        std::string command = std::string(VAULTPEEK_CLI) + " render " + Quoted(path) + " -o " + Quoted(picture) +
                              " --size 64 --animation walk --frame " + frame + " >/dev/null 2>&1";
        EXPECT_EQ(std::system(command.c_str()), 0);
        uint32_t width = 0;
        uint32_t height = 0;
        return ReadPicture(picture, width, height);
    };
    std::vector<uint32_t> standing = render("0");
    EXPECT_FALSE(standing.empty());
    EXPECT_NE(render("10"), standing);

    std::string out = folder / "gltf";
    std::string command = std::string(VAULTPEEK_CLI) + " convert " + Quoted(path) + " -o " + Quoted(out) +
                          " --to gltf >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    tinygltf::Model gltf;
    ASSERT_TRUE(LoadGlb(out + "/man.glb", gltf));
    EXPECT_EQ(gltf.skins.size(), 1u);
    // Every sequence but the bind pose.
    EXPECT_EQ(gltf.animations.size(), Stores().skeletons.Get(skeleton)->animationCount - 1u);
    EXPECT_TRUE(PassesGltfValidator(out + "/man.glb"));
}

// A Quake 3 model in one pk3 names its texture from the game's root with .tga, and another pk3
// of the folder holds it as .jpg; an OBJ finds its .mtl and its texture beside it in the pack.
TEST_F(AssimpModelTest, TexturesAreFoundFromThePackRootAcrossThePackFilesWithOtherExtensions)
{
    ZipWriter models;
    models.AddFile("models/box/box.md3", WriteMd3(TriangleMd3("models/box/skin.tga")));
    models.AddFile("models/crate/crate.obj", Text("mtllib crate.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nvt 1 0\n"
                                                  "vt 0 1\nusemtl wood\nf 1/1 2/2 3/3\n"));
    models.AddFile("models/crate/crate.mtl", Text("newmtl wood\nmap_Kd Wood.JPG\n"));
    JpegFixture picture;
    models.AddFile("models/crate/wood.jpg", WriteJpeg(picture));
    folder.Write("baseq3/pak0.pk3", models.Bytes());
    ZipWriter textures;
    textures.AddFile("models/box/skin.jpg", WriteJpeg(picture));
    folder.Write("baseq3/pak1.pk3", textures.Bytes());

    for (const char* member : {"models/box/box.md3", "models/crate/crate.obj"}) {
        LoadError error;
        ModelSummary summary = Summary(folder / (std::string("baseq3/pak0.pk3/") + member), error);
        ASSERT_EQ(summary.materials.size(), 1u) << member;
        EXPECT_GT(summary.materials[0].texture, 0) << member << ": " << error.FirstWarning();
        EXPECT_FALSE(error.Warned()) << member << ": " << error.FirstWarning();
    }
    LoadError error;
    std::string texture = Summary(folder / "baseq3/pak0.pk3/models/box/box.md3", error).materials[0].textureName;
    EXPECT_TRUE(texture.ends_with("models/box/skin.jpg")) << texture;
}

// Paste As D3d .x and Paste As glTF take the models that Assimp reads, and Quake 3 maps.
// A mesh past the renderer's 16-bit limits is read whole and cut into meshes within them.
TEST_F(AssimpModelTest, AMeshPastTheMeshLimitsIsReadWhole)
{
    constexpr uint32_t SIDE = 300; // 90 000 vertices, 178 802 triangles
    std::string obj;
    for (uint32_t y = 0; y < SIDE; ++y) {
        for (uint32_t x = 0; x < SIDE; ++x)
            obj += "v " + std::to_string(x) + " " + std::to_string(y) + " 0\n";
    }
    for (uint32_t y = 0; y + 1 < SIDE; ++y) {
        for (uint32_t x = 0; x + 1 < SIDE; ++x) {
            uint32_t corner = y * SIDE + x + 1;
            obj += "f " + std::to_string(corner) + " " + std::to_string(corner + 1) + " " +
                   std::to_string(corner + SIDE) + "\n";
            obj += "f " + std::to_string(corner + 1) + " " + std::to_string(corner + SIDE + 1) + " " +
                   std::to_string(corner + SIDE) + "\n";
        }
    }
    LoadError error;
    ModelSummary summary = Summary(folder.Write("grid.obj", Text(obj)), error);
    EXPECT_EQ(summary.triangles, 2u * (SIDE - 1) * (SIDE - 1)) << error.text;
    EXPECT_GT(summary.meshes, 1u);
    EXPECT_FALSE(error.Warned()) << error.FirstWarning();
}

TEST_F(AssimpModelTest, PasteAsConvertsModelsThatAssimpReads)
{
    ASSERT_TRUE(HasTestModels()) << "assimp-testmodels is not installed (scripts/packages.sh)";
    platform::RealFileWriter files;
    std::string model = std::string(ASSIMP_MODELS) + "MD2/sydney.md2";
    for (const PasteConversion& paste : {ModelConversion(Context()), GltfConversion(Context())}) {
        SCOPED_TRACE(paste.extension);
        for (const char* name : {"a.md3", "b.IQM", "c.obj", "maps/d.bsp"})
            EXPECT_TRUE(paste.accepts(name)) << name;
        EXPECT_FALSE(paste.accepts("notes.shader"));
        std::string output = folder / (std::string("sydney") + paste.extension);
        LoadError error;
        ASSERT_TRUE(paste.convert(files, model, output, error)) << error.text;
        EXPECT_TRUE(std::filesystem::exists(output));
    }
}

// Assimp's own reason follows its name; a file without meshes says so.
TEST_F(AssimpModelTest, RefusalsSayWhatAssimpFound)
{
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* reason;
    };
    const Case cases[] = {
        {"short.md3", Text("IDP3"), "Assimp: "},
        {"points.obj", Text("v 0 0 0\nv 1 0 0\np 1 2\n"), "Assimp: "},
        {"lines.ply", Text("not a ply file"), "Assimp: "},
    };
    for (const Case& c : cases) {
        LoadError error;
        EXPECT_EQ(LoadModelFile(Context(), folder.Write(c.name, c.bytes).c_str(), error), -1) << c.name;
        EXPECT_TRUE(error.text.starts_with(c.reason)) << c.name << ": " << error.text;
        EXPECT_GT(error.text.size(), std::string(c.reason).size()) << c.name;
    }
}

// Damaged copies of models of several importers load or are refused, never read outside their
// bytes (the sanitizer build checks). Assimp 5.2 itself crashes on damaged MD3, binary .x and
// Half-Life MDL files and loops without end on damaged SMD and PLY files, so those are not fed
// here.
TEST_F(AssimpModelTest, DamagedModelsNeverCrash)
{
    struct Fixture {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    ASSERT_TRUE(HasTestModels()) << "assimp-testmodels is not installed (scripts/packages.sh)";
    const std::string m = ASSIMP_MODELS;
    const Fixture fixtures[] = {
        {"box.obj", Text("v 0 0 0\nv 1 0 0\nv 0 1 0\nv 1 1 0\nvt 0 0\nvt 1 0\nvt 0 1\nf 1/1 2/2 3/3\nf 2 4 3\n")},
        {"sydney.md2", ReadBytes(m + "MD2/sydney.md2")},
        {"twospheres.ms3d", ReadBytes(m + "MS3D/twospheres.ms3d")},
        {"WusonBlitz.b3d", ReadBytes(m + "B3D/WusonBlitz.b3d")},
        {"mrfixit.iqm", ReadBytes(m + "IQM/mrfixit.iqm")},
    };
    for (const Fixture& fixture : fixtures) {
        uint32_t built = 0;
        SCOPED_TRACE(fixture.name);
        ForEachMutation(fixture.bytes, 400, 0xA551, [&](const std::vector<uint8_t>& damaged) {
            std::string path = folder.Write(fixture.name, damaged);
            ClearModelTables(Stores());
            if (Loaded(LoadModelFile, Context(), path.c_str()) >= 0)
                ++built;
        });
        EXPECT_GT(built, 0u) << fixture.name;
    }
}

// A loose model below a "models" folder names its textures from the game folder above it,
// so --with-dependencies takes them along from there.
TEST_F(AssimpModelTest, WithDependenciesTakesTexturesNamedFromTheGameFolder)
{
    folder.Write("baseq3/models/crate/crate.obj", Text("mtllib crate.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nvt 1 0\n"
                                                       "vt 0 1\nusemtl wood\nf 1/1 2/2 3/3\n"));
    folder.Write("baseq3/models/crate/crate.mtl", Text("newmtl wood\nmap_Kd textures/wood.tga\n"));
    JpegFixture picture;
    folder.Write("baseq3/textures/wood.jpg", WriteJpeg(picture));
    std::string out = folder / "copied";
    ProgramRun run = RunProgram(Quoted(VAULTPEEK_CLI) + " extract --with-dependencies " +
                                Quoted(folder / "baseq3/models/crate/crate.obj") + " -o " + Quoted(out));
    EXPECT_EQ(run.status, 0) << run.output;
    for (const char* file : {"models/crate/crate.obj", "models/crate/crate.mtl", "textures/wood.jpg"})
        EXPECT_TRUE(std::filesystem::exists(out + "/" + file)) << file << "\n" << run.output;
}
