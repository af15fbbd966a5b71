/*
 * Checks the reader of DirectX .x text files, from its header test through meshes, frames,
 * materials and skin weights to damaged input, and its agreement with the .x writer. Fixture
 * structs are turned into file text, the text is loaded into the scene's tables, and the tests
 * inspect the built meshes, subsets and texture handles there. Round trips copy a model out of the
 * tables, write it, empty the tables, load the file and compare the two copies. Handles and
 * indices do not outlive a clearing of the tables, so whatever has to be compared across it is
 * copied by value first. Tests that load several files clear the tables between them, because the
 * model table has a fixed capacity.
 */
#include "image/texture_cache.h"
#include "model/hand_over.h"
#include "model/load_model_file.h"
#include "model/model_stores.h"
#include "model/model_summary.h"
#include "model/x_reader.h"
#include "model/x_writer.h"
#include "platform/file_writer.h"
#include "platform/message_sink.h"
#include "platform/real_file.h"
#include "scene/mesh_builder.h"
#include "tests/model/model_test_support.h"
#include "tests/support/mutation.h"
#include "tests/support/temp_folder.h"
#include "tools/fixtures/dds_writer.h"
#include "tools/fixtures/jpeg_writer.h"
#include "tools/fixtures/png_writer.h"
#include "tools/fixtures/tga_writer.h"
#include "tools/fixtures/x_writer_fixture.h"
#include "vfs/file_system.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// The writers write at any real path the test names.
platform::RealFileWriter realFiles;

// One vertex as the mesh holds it; elements the layout lacks stay zero.
struct ReadVertex {
    Vector3 position;
    Vector3 normal;
    float u = 0.0f;
    float v = 0.0f;
    uint32_t colour = 0;
    uint8_t bones[4] = {};
    // A weight is a byte with 255 for full weight, so 0.25 reads back as 64.
    uint8_t weights[4] = {};
};

// Leaves the value untouched when the layout lacks the element, so the caller must have zeroed it.
void CopyElement(const uint8_t* vertex, const VertexLayout& layout, VertexElementBit bit, void* value, size_t size)
{
    if (layout.Has(bit))
        std::memcpy(value, vertex + layout.offsets[bit], size);
}

// Works only on a mesh that has a layout, and only for an index below its vertex count; neither is
// checked here.
ReadVertex VertexOf(const SceneMesh& mesh, uint32_t index)
{
    ReadVertex read;
    const VertexLayout& layout = *mesh.Layout();
    // Widening the index first keeps the product from wrapping at 32 bits.
    const uint8_t* vertex = mesh.VertexBytes().data() + static_cast<size_t>(index) * mesh.stride;
    CopyElement(vertex, layout, ELEMENT_POSITION, &read.position, sizeof(read.position));
    CopyElement(vertex, layout, ELEMENT_NORMAL, &read.normal, sizeof(read.normal));
    // The layout stores u and v as one element, so they are copied as a pair and then split into
    // the two members.
    float uv[2] = {};
    CopyElement(vertex, layout, ELEMENT_TEXCOORD0, uv, sizeof(uv));
    read.u = uv[0];
    read.v = uv[1];
    CopyElement(vertex, layout, ELEMENT_COLOUR, &read.colour, sizeof(read.colour));
    CopyElement(vertex, layout, ELEMENT_BLEND_INDICES, read.bones, sizeof(read.bones));
    CopyElement(vertex, layout, ELEMENT_BLEND_WEIGHTS, read.weights, sizeof(read.weights));
    return read;
}

void ExpectNear(const Vector3& actual, const Vector3& expected, const std::string& what)
{
    // The tolerance is absolute up to 1 and relative above it: 2e-5 for an expected 0.5, but 0.002
    // for 100. The text keeps a limited number of digits, so large values come back less exact.
    auto tolerance = [](float value) { return 2e-5f * std::max(1.0f, std::fabs(value)); };
    EXPECT_NEAR(actual.x, expected.x, tolerance(expected.x)) << what;
    EXPECT_NEAR(actual.y, expected.y, tolerance(expected.y)) << what;
    EXPECT_NEAR(actual.z, expected.z, tolerance(expected.z)) << what;
}

// The picture of a texture handle, the checker texture's too, as A8R8G8B8 words; empty for none.
std::vector<uint32_t> TexturePixels(TextureCache& cache, int32_t handle)
{
    // Handle 0 is the checker texture and has a picture, so only negative handles are ruled out.
    Image* image = handle >= 0 ? cache.Find(handle) : nullptr;
    if (image == nullptr)
        return {};
    uint32_t width = 0;
    uint32_t height = 0;
    std::unique_ptr<uint8_t[]> argb = image->DecodeToArgb(0, width, height);
    // Sized before the decoder's result is tested: a picture that fails to decode gives zero
    // words, not an empty vector, and so differs from having no texture.
    std::vector<uint32_t> words(size_t{width} * height);
    if (argb)
        std::memcpy(words.data(), argb.get(), words.size() * 4);
    return words;
}

// A drawn range of a mesh: its triangles' indices and its material's texture.
struct DrawnRange {
    std::vector<uint16_t> indices;
    // Pictures are compared rather than handles, because a texture comes back under another file
    // name and therefore another handle.
    std::vector<uint32_t> texture;
};

// What the .x writer writes of a mesh and the reader must give back.
struct MeshCopy {
    // The flags of the original decide which vertex elements are compared; whatever the original
    // lacks is not looked at in the loaded copy.
    bool hasNormals = false;
    bool hasTexCoords = false;
    // Needs both bone indices and weights, since either one alone describes no influence.
    bool skinned = false;
    std::vector<ReadVertex> vertices;
    std::vector<DrawnRange> ranges;
};

// Copies everything by value, so the result stays valid after the scene's tables are cleared.
MeshCopy CopyMesh(Scene& stores, const SceneMesh& mesh)
{
    MeshCopy copy;
    const VertexLayout& layout = *mesh.Layout();
    copy.hasNormals = layout.Has(ELEMENT_NORMAL);
    copy.hasTexCoords = layout.Has(ELEMENT_TEXCOORD0);
    copy.skinned = layout.Has(ELEMENT_BLEND_INDICES) && layout.Has(ELEMENT_BLEND_WEIGHTS);
    for (uint32_t v = 0; v < mesh.vertexCount; ++v)
        copy.vertices.push_back(VertexOf(mesh, v));
    std::span<const uint16_t> indices = mesh.Indices();
    for (const Subset& subset : mesh.Subsets()) {
        // Empty subsets are left out on both sides, so that the remaining ranges can be compared
        // position by position.
        if (subset.triangleCount == 0)
            continue;
        // firstIndex counts indices, not triangles, while the length is three times the triangle
        // count.
        auto first = indices.begin() + subset.firstIndex;
        copy.ranges.push_back({std::vector<uint16_t>(first, first + 3 * subset.triangleCount),
                               TexturePixels(stores.textures, stores.materials.StageTexture(subset.material, 0))});
    }
    return copy;
}

// The meshes of row 0 that a .x file can hold (float positions, vertices and a triangle).
std::vector<MeshCopy> CopyModel(Scene& stores, int32_t model)
{
    // Gives an empty list for a model that is absent or not in use, so callers can test for
    // emptiness instead of checking the table themselves.
    std::vector<MeshCopy> copies;
    const Model* entry = stores.models.Get(model);
    if (entry == nullptr || !entry->InUse())
        return copies;
    for (uint32_t i = 0; i < entry->rows[0].entryCount; ++i) {
        const SceneMesh* mesh = stores.meshes.Get(entry->rows[0].entries[i].meshIndex);
        // The same filter is applied to the original and to the model read back. A mesh dropped
        // here is not expected in the file either, and the comparison of counts relies on that.
        if (mesh != nullptr && mesh->Layout() != nullptr && mesh->Layout()->Has(ELEMENT_POSITION) &&
            mesh->vertexCount > 0 && mesh->Indices().size() >= 3)
            copies.push_back(CopyMesh(stores, *mesh));
    }
    return copies;
}

// The (bone, weight byte) pairs of a vertex in bone order; the reader numbers bones by their
// SkinWeights blocks, which the writer gives only to the bones the mesh uses.
std::multimap<uint32_t, uint8_t> InfluencesOf(const ReadVertex& vertex, const std::map<uint32_t, uint32_t>& renumber)
{
    // A multimap, because one bone may fill several slots of a vertex. Ordering by bone also makes
    // the comparison independent of which slot an influence sits in.
    std::multimap<uint32_t, uint8_t> pairs;
    for (uint32_t k = 0; k < 4; ++k) {
        // Slots of weight 0 are skipped, as their bone says nothing. The lookup throws for a bone
        // without a number, so the map must cover each bone that carries weight.
        if (vertex.weights[k] != 0)
            pairs.emplace(renumber.at(vertex.bones[k]), vertex.weights[k]);
    }
    return pairs;
}

// Numbers the bones that carry weight anywhere in the mesh, in ascending order. If a mesh uses
// bones 1 and 2 only, they become 0 and 1.
std::map<uint32_t, uint32_t> BlockNumbers(const MeshCopy& mesh)
{
    std::map<uint32_t, uint32_t> numbers;
    for (const ReadVertex& vertex : mesh.vertices) {
        for (uint32_t k = 0; k < 4; ++k) {
            if (vertex.weights[k] != 0)
                numbers.emplace(vertex.bones[k], 0);
        }
    }
    // Numbering waits until all the vertices have been seen, since a lower bone found late would
    // shift the numbers after it.
    uint32_t next = 0;
    for (auto& [bone, number] : numbers)
        number = next++;
    return numbers;
}

// Influences are written only for a model with a skeleton, so only then do they come back.
void ExpectSameMesh(const MeshCopy& original, const MeshCopy& loaded, const std::string& what,
                    bool influencesWritten = true)
{
    // The vertex loop below indexes both copies by the same number, so differing counts must end
    // the function here.
    ASSERT_EQ(loaded.vertices.size(), original.vertices.size()) << what;
    std::map<uint32_t, uint32_t> blocks = BlockNumbers(original);
    // The loaded mesh already uses the reader's numbers, so its bones map to themselves. All 256
    // values of a byte are covered, and the lookup cannot throw.
    std::map<uint32_t, uint32_t> identity;
    for (uint32_t b = 0; b < 256; ++b)
        identity.emplace(b, b);
    for (size_t v = 0; v < original.vertices.size(); ++v) {
        const ReadVertex& a = original.vertices[v];
        const ReadVertex& b = loaded.vertices[v];
        std::string where = what + " vertex " + std::to_string(v);
        ExpectNear(b.position, a.position, where + " position");
        // The reader makes normals unit length, so the original is normalised before the
        // comparison.
        if (original.hasNormals)
            ExpectNear(b.normal, Normalize(a.normal), where + " normal");
        if (original.hasTexCoords) {
            EXPECT_NEAR(b.u, a.u, 2e-5f * std::max(1.0f, std::fabs(a.u))) << where;
            EXPECT_NEAR(b.v, a.v, 2e-5f * std::max(1.0f, std::fabs(a.v))) << where;
        }
        if (original.skinned && influencesWritten) {
            EXPECT_EQ(InfluencesOf(b, identity), InfluencesOf(a, blocks)) << where << " influences";
        }
    }
    // Ranges are paired by position, which also checks that the order of the materials survived.
    ASSERT_EQ(loaded.ranges.size(), original.ranges.size()) << what;
    for (size_t r = 0; r < original.ranges.size(); ++r) {
        EXPECT_EQ(loaded.ranges[r].indices, original.ranges[r].indices) << what << " range " << r;
        EXPECT_EQ(loaded.ranges[r].texture, original.ranges[r].texture) << what << " range " << r << " texture";
    }
}

// Meshes a written model gives back: with a skeleton the frames after the first skinned mesh
// pass over every later mesh.
size_t MeshesReadBack(const std::vector<MeshCopy>& written, bool hasSkeleton)
{
    // With a skeleton and three meshes of which the second is skinned, two come back. If none is
    // skinned, all of them do.
    if (!hasSkeleton)
        return written.size();
    auto skinned = std::find_if(written.begin(), written.end(), [](const MeshCopy& m) { return m.skinned; });
    return skinned == written.end() ? written.size() : static_cast<size_t>(skinned - written.begin()) + 1;
}

// The text of a written file as the reader sees it: letter case and the sign of zero do not
// matter (texture names come back lower-cased, and -0 becomes 0 through the frame matrix).
std::vector<std::string> ReadLines(const std::vector<uint8_t>& bytes)
{
    // Starts with one empty line so that there is always a last line to append to. Carriage
    // returns stay in the line and take part in the comparison.
    std::vector<std::string> lines(1);
    for (uint8_t byte : bytes) {
        if (byte == '\n')
            lines.emplace_back();
        else
            lines.back() += static_cast<char>(std::tolower(byte));
    }
    for (std::string& line : lines) {
        // Erasing the minus sign leaves its position on the following 0, so the search goes on
        // from there without meeting the same match again.
        for (size_t at = line.find("-0.000000"); at != std::string::npos; at = line.find("-0.000000", at))
            line.erase(at, 1);
    }
    return lines;
}

// "" when both texts read the same, otherwise the first line that differs.
std::string FirstDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
{
    std::vector<std::string> first = ReadLines(a);
    std::vector<std::string> second = ReadLines(b);
    // Runs to the longer of the two texts and fills in "(end)" for the shorter, so a missing tail
    // is reported as a difference too.
    for (size_t i = 0; i < std::max(first.size(), second.size()); ++i) {
        std::string x = i < first.size() ? first[i] : "(end)";
        std::string y = i < second.size() ? second[i] : "(end)";
        if (x != y)
            return "line " + std::to_string(i + 1) + ": " + x + " | " + y;
    }
    return "";
}

std::vector<float> Translation(float x, float y, float z)
{
    // Sixteen values row by row, with the translation in the last row: the matrices apply to row
    // vectors.
    return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1};
}

XFixtureMesh Triangle()
{
    XFixtureMesh mesh;
    // In this winding, the edges from vertex 0 are (0, 1, 0) and (1, 0, 0), and their cross
    // product is (0, 0, -1). A normal computed from the face therefore equals the one
    // TexturedTriangle gives.
    mesh.positions = {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}};
    mesh.faces = {{0, 1, 2}};
    return mesh;
}

// An empty texture name still lists a material, only one without a picture; many tests use that to
// get a textured layout with no files on disk.
XFixtureMesh TexturedTriangle(const std::string& texture)
{
    XFixtureMesh mesh = Triangle();
    mesh.normals = {{0, 0, -1}, {0, 0, -1}, {0, 0, -1}};
    mesh.texCoords = {{0, 0}, {0, 1}, {1, 0}};
    mesh.materials = {texture};
    mesh.faceMaterials = {0};
    return mesh;
}

// Holds a scene, a file system and a temporary folder, new for each test. Models are loaded from
// memory under a path in that folder, so textures written there lie beside the model.
class XReaderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(scene.Init());
        ASSERT_TRUE(fileSystem.Init(16, folder / "temp"));
    }

    void TearDown() override { fileSystem.Shutdown(); }

    Scene& Stores() { return scene; }
    LoadContext Context() { return StoresContext(fileSystem, Stores(), mapRoots); }

    // Loads from a buffer of exactly the file's size, so a read past it is caught.
    int32_t Load(const std::vector<uint8_t>& bytes, const std::string& name = "model.x")
    {
        // At least one byte is allocated, so that an empty file still comes with a valid pointer
        // and a size of 0.
        std::unique_ptr<uint8_t[]> exact(new uint8_t[std::max<size_t>(bytes.size(), 1)]);
        std::copy(bytes.begin(), bytes.end(), exact.get());
        // The path does not have to exist on disk. It names the model and gives the folder in
        // which its textures are looked for.
        return Loaded(LoadXFile, Context(), (folder / name).c_str(), exact.get(), static_cast<uint32_t>(bytes.size()));
    }

    int32_t LoadText(const std::string& text) { return Load(Bytes(text)); }

    // A refused or unused model counts as 0 meshes, so a test can ask without checking the load
    // first.
    uint32_t MeshCount(int32_t model)
    {
        const Model* entry = Stores().models.Get(model);
        return entry != nullptr && entry->InUse() ? entry->rows[0].entryCount : 0;
    }

    // Gives null when the row holds no such mesh; tests assert on that before they use the result.
    SceneMesh* MeshOf(int32_t model, uint32_t i)
    {
        if (i >= MeshCount(model))
            return nullptr;
        return Stores().meshes.Get(Stores().models.Get(model)->rows[0].entries[i].meshIndex);
    }

    uint8_t VertexShader(const char* name) { return Stores().shaders.Find(name, SHADER_VERTEX_BASE); }

    // Loads 3000 damaged copies of a file, none building more meshes than its row holds; the
    // meshes built in all.
    uint32_t MeshesOfDamagedCopies(const std::vector<uint8_t>& good, uint64_t seed)
    {
        uint32_t built = 0;
        // The count is added up only to show that the copies still reach the mesh building. What
        // matters is that each load returns and that the row is never overfilled.
        ForEachMutation(good, 3000, seed, [&](const std::vector<uint8_t>& damaged) {
            // Without this the model table would fill up after its capacity of loads, and the
            // remaining copies would be refused unread.
            ClearModelTables(Stores());
            int32_t model = Load(damaged);
            built += MeshCount(model);
            const Model* entry = Stores().models.Get(model);
            if (entry != nullptr && entry->InUse()) {
                EXPECT_LE(entry->rows[0].entryCount, entry->rowCapacity);
            }
        });
        return built;
    }

    int32_t AddTexture(const char* name, uint32_t side, uint32_t seed)
    {
        int32_t handle = -1;
        Image* image = Stores().textures.Acquire(name, handle);
        EXPECT_TRUE(image != nullptr && image->Create(PF_ARGB8888, side, side));
        LockedLevel level;
        EXPECT_TRUE(image->Lock(0, level));
        for (uint32_t y = 0; y < side; ++y) {
            for (uint32_t x = 0; x < side; ++x) {
                // The pattern depends on the seed and on the position, so a swapped texture or
                // shifted rows show up in the comparison. Seed 1 at x 1, y 0 gives 0x010203 ^
                // 0x40, which is the word 0xFF010243.
                uint32_t word = 0xFF000000 | ((seed * 0x10203) ^ (x * 0x40 + y * 0x4000));
                // Rows are placed by the pitch of the locked level, which need not equal the width
                // in bytes.
                std::memcpy(level.bits + y * level.pitch + x * 4, &word, 4);
            }
        }
        image->Unlock(0);
        return handle;
    }

    // Appends a new record at each call, so two ranges with the same texture still have different
    // materials. Texture 0 is the checker texture.
    int32_t TexturedMaterial(int32_t texture)
    {
        int32_t material = Stores().materials.Append(Stores().shaders.Find("ps20_LitGeneric", SHADER_PIXEL_BASE));
        Stores().materials.SetStageTexture(material, 0, texture);
        return material;
    }

    // Writes a model with textures beside it, empties the tables and reads the file back:
    // the copies of what was written and of what came back.
    void WriteAndReadBack(int32_t model, const std::string& outputName, std::vector<MeshCopy>& written,
                          std::vector<MeshCopy>& loaded, int32_t* loadedModel = nullptr)
    {
        // The copy and the skeleton flag must be taken before the tables are cleared below, since
        // the model is gone afterwards.
        written = CopyModel(Stores(), model);
        bool hasSkeleton = Stores().models.Get(model)->skeleton != -1;
        std::string output = folder / (outputName + "/model.x");
        // The folder is created ahead of the writer, and each output name has its own, so textures
        // of different models do not overwrite each other.
        ASSERT_TRUE(platform::CreateFolderTree(folder / outputName));
        ASSERT_TRUE(WriteModelX(realFiles, Stores(), output, model, true)) << outputName;
        ClearModelTables(Stores());
        std::vector<uint8_t> bytes = ReadBytes(output);
        // Loaded under the path it was written to, because the reader looks for the saved textures
        // beside the model.
        int32_t reloaded = Load(bytes, outputName + "/model.x");
        // An assertion leaves only this helper, not the test that called it. A caller that goes on
        // with the loaded model has to check for itself that it was set.
        ASSERT_GE(reloaded, 0) << outputName;
        if (loadedModel != nullptr)
            *loadedModel = reloaded;
        loaded = CopyModel(Stores(), reloaded);
        ASSERT_EQ(loaded.size(), MeshesReadBack(written, hasSkeleton)) << outputName;
        for (size_t i = 0; i < loaded.size(); ++i)
            ExpectSameMesh(written[i], loaded[i], outputName + " mesh " + std::to_string(i), hasSkeleton);
    }

    // Declared first and so destroyed last: the file system keeps its temporary files in this
    // folder and must go before it.
    TempFolder folder;
    FileSystem fileSystem;
    Scene scene;
    MapRoots mapRoots;
};

} // namespace

TEST_F(XReaderTest, RefusesWhatIsNotDirectXText)
{
    struct Case {
        const char* text;
        bool loads;
    };
    // The signature is 16 bytes long and a file needs at least one more, so the same text loads
    // once a line end follows it.
    const Case cases[] = {
        {"xof 0303txt 0032", false},          // the signature alone is too short
        {"xof 0303txt 0032\n", true},
        {"XOF 0303TXT 0032 extra\r\n", true}, // any letter case, more tokens after the three
        {"xof 0303bin 0032\r\n", false},
        {"xof 0303txt 00321\r\n", false},     // the signature matches, the third token does not
        {"xof  0303txt 0032\r\n", false},
        {"", false},
    };
    for (const Case& c : cases) {
        int32_t model = LoadText(c.text);
        EXPECT_EQ(model >= 0, c.loads) << c.text;
        if (model >= 0) {
            // A header with nothing after it is a valid, empty model and not a refused file.
            EXPECT_EQ(MeshCount(model), 0u) << c.text;
        }
        ClearModelTables(Stores());
    }
    // A null pointer is turned down even when the size given would be long enough.
    EXPECT_FALSE(IsXFile(nullptr, 20));
}

TEST_F(XReaderTest, NeedsStoresAndRoomInTheModelTable)
{
    std::vector<uint8_t> file = XFileBytes(XMeshText(Triangle()));
    // Header-only files fill the table without building meshes, each taking the next index. The
    // mesh table is thus still empty when the real file is tried.
    for (uint32_t i = 0; i < ModelTable::MODEL_TABLE_CAPACITY; ++i)
        ASSERT_EQ(LoadText("xof 0303txt 0032\r\n"), static_cast<int32_t>(i));
    EXPECT_EQ(Load(file), -1);
    EXPECT_EQ(Stores().meshes.Get(0), nullptr) << "a refused file built a mesh";
    ClearModelTables(Stores());
    // The same bytes load once the table is empty, which shows that the refusal came from the full
    // table and not from the file.
    EXPECT_EQ(Load(file), 0);
    LoadContext withoutStores = Context();
    // A context without stores is refused with -1, although the file itself is the one that has
    // just loaded.
    withoutStores.stores = nullptr;
    EXPECT_EQ(Loaded(LoadXFile, withoutStores, (folder / "model.x").c_str(), file.data(),
                     static_cast<uint32_t>(file.size())),
              -1);
}

TEST_F(XReaderTest, MeshHeadersInAnyCaseWithTheirBraceOnEitherLine)
{
    struct Case {
        const char* keyword;
        bool braceOnHeaderLine;
    };
    // Two things vary independently: the letter case of the keyword and whether the opening brace
    // shares its line. A reader that compared whole lines would miss some of these.
    const Case cases[] = {{"Mesh", false}, {"Mesh", true}, {"MESH", false}, {"mEsH", true}};
    for (const Case& c : cases) {
        XFixtureMesh mesh = Triangle();
        mesh.keyword = c.keyword;
        mesh.braceOnHeaderLine = c.braceOnHeaderLine;
        mesh.materials = {""};
        mesh.faceMaterials = {0};
        int32_t model = Load(XFileBytes(XFrameText("SCENE_ROOT", {}, XMeshText(mesh))));
        ASSERT_EQ(MeshCount(model), 1u) << c.keyword << c.braceOnHeaderLine;
        SceneMesh* built = MeshOf(model, 0);
        EXPECT_EQ(built->vertexCount, 3u);
        // Vertex 1 is checked rather than vertex 0, whose position is the origin and would also
        // match an unread, zeroed vertex.
        ExpectNear(VertexOf(*built, 1).position, {0, 1, 0}, c.keyword);
        EXPECT_EQ(std::vector<uint16_t>(built->Indices().begin(), built->Indices().end()),
                  (std::vector<uint16_t>{0, 1, 2}));
        ClearModelTables(Stores());
    }
}

TEST_F(XReaderTest, FacesAreTheTrianglesOfTheirFirstThreeIndices)
{
    XFixtureMesh mesh;
    mesh.positions = {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}};
    // The four-cornered face keeps 0, 1, 2 and loses its corner 3; it is not split into two
    // triangles. Two faces therefore give 6 indices.
    mesh.faces = {{0, 1, 2, 3}, {3, 2, 1}};
    mesh.materials = {""};
    mesh.faceMaterials = {0, 0};
    int32_t model = Load(XFileBytes(XMeshText(mesh)));
    SceneMesh* built = MeshOf(model, 0);
    ASSERT_NE(built, nullptr);
    EXPECT_EQ(std::vector<uint16_t>(built->Indices().begin(), built->Indices().end()),
              (std::vector<uint16_t>{0, 1, 2, 3, 2, 1}));
    // Both faces use material 0, so they are drawn as one subset of two triangles.
    ASSERT_EQ(built->Subsets().size(), 1u);
    EXPECT_EQ(built->Subsets()[0].triangleCount, 2u);
}

TEST_F(XReaderTest, TheVertexShaderFollowsTheElementsGiven)
{
    struct Case {
        bool normals;
        bool texCoords;
        bool skin;
        const char* shader;
        bool whiteColour;
    };
    // Skin weights decide first, then texture coordinates, then normals. Skinned meshes get the
    // skinned shader even with neither normals nor coordinates, and the untextured layouts are the
    // ones given a white vertex colour.
    const Case cases[] = {
        {false, false, false, "vs20_Untextured", true},
        {true, false, false, "vs20_LitUntextured", true},
        {true, true, false, "vs20_LitGeneric", false},
        {false, true, false, "vs20_LitGeneric", false},
        {true, true, true, "vs20_SkinnedLitGeneric", false},
        {false, false, true, "vs20_SkinnedLitGeneric", false},
    };
    for (const Case& c : cases) {
        XFixtureMesh mesh = TexturedTriangle("");
        if (!c.normals)
            mesh.normals.clear();
        if (!c.texCoords)
            mesh.texCoords.clear();
        if (c.skin)
            mesh.bones = {{"root", {0, 1, 2}, {1, 1, 1}}};
        int32_t model = Load(XFileBytes(XMeshText(mesh)));
        SceneMesh* built = MeshOf(model, 0);
        ASSERT_NE(built, nullptr) << c.shader;
        EXPECT_EQ(built->shader, VertexShader(c.shader)) << c.shader;
        ReadVertex vertex = VertexOf(*built, 0);
        // VertexOf leaves the colour at 0 where the layout has none, so 0 is the right expectation
        // for the textured shaders.
        EXPECT_EQ(vertex.colour, c.whiteColour ? 0xFFFFFFFFu : 0u) << c.shader;
        // Cases without given normals can still have them in their layout. The reader then
        // computes them from the faces, and the winding of the triangle gives the same (0, 0, -1).
        if (built->Layout()->Has(ELEMENT_NORMAL))
            ExpectNear(vertex.normal, {0, 0, -1}, std::string(c.shader) + " normal, given or computed");
        ClearModelTables(Stores());
    }
}

TEST_F(XReaderTest, FrameMatricesMovePositionsAndNormalsTranslationIncluded)
{
    XFixtureMesh mesh = TexturedTriangle("");
    mesh.positions = {{1, 2, 3}, {0, 0, 0}, {0, 1, 0}};
    mesh.normals = {{1, 0, 0}, {0, 0, 0}, {0, 1, 0}};
    std::vector<float> scaleAndLift = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 5, 1};
    int32_t model = Load(XFileBytes(XFrameText("outer", scaleAndLift, XMeshText(mesh))));
    SceneMesh* built = MeshOf(model, 0);
    ASSERT_NE(built, nullptr);
    // Scaling by 2 turns (1, 2, 3) into (2, 4, 6), and the lift of 5 along z makes it (2, 4, 11).
    ExpectNear(VertexOf(*built, 0).position, {2, 4, 11}, "position");
    ExpectNear(VertexOf(*built, 0).normal, Normalize({2, 0, 5}), "normal moved, then made unit length");
    ExpectNear(VertexOf(*built, 1).normal, Normalize({0, 0, 5}), "a zero normal takes the translation");
    ExpectNear(VertexOf(*built, 2).normal, Normalize({0, 2, 5}), "normal");
}

TEST_F(XReaderTest, NestedFramesComposeParentFirst)
{
    std::vector<float> turn = {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}; // +X becomes +Y
    XFixtureMesh mesh = TexturedTriangle("");
    // Vertex 2 lies at (1, 0, 0). Moved first it is at (11, 0, 0), and the turn brings it to (0,
    // 11, 0); turning first would have given (10, 1, 0).
    std::string body = XFrameText("outer", Translation(10, 0, 0), XFrameText("inner", turn, XMeshText(mesh)));
    body += XMeshText(mesh); // back at the root: no frame matrix
    int32_t model = Load(XFileBytes(body));
    ASSERT_EQ(MeshCount(model), 2u);
    // stack[2] = stack[1] x M: the parent's translation is applied first, then turned.
    ExpectNear(VertexOf(*MeshOf(model, 0), 2).position, {0, 11, 0}, "inner mesh");
    ExpectNear(VertexOf(*MeshOf(model, 1), 2).position, {1, 0, 0}, "root mesh");
}

TEST_F(XReaderTest, FramesDeeperThanTheStackOrBelowTheRootStayInside)
{
    std::string deep = XMeshText(Triangle());
    // Each pass wraps the text in one more frame that moves by 1 along x. If all 40 matrices
    // counted, the origin vertex would end at 40; it ends at 31, so the 9 frames beyond the
    // stack's room add nothing.
    for (int level = 0; level < 40; ++level)
        deep = XFrameText("f" + std::to_string(level), Translation(1, 0, 0), deep);
    int32_t model = Load(XFileBytes(deep));
    ASSERT_EQ(MeshCount(model), 1u);
    // Only 31 frames below the root have room for their matrices.
    ExpectNear(VertexOf(*MeshOf(model, 0), 0).position, {31, 0, 0}, "deepest mesh");
    ClearModelTables(Stores());

    // Three closing braces without an opening one take the depth below the root before the frame
    // begins. Its translation of 5 must then be neither stored nor applied.
    std::string unbalanced = "}\r\n}\r\n}\r\n" + XFrameText("low", Translation(5, 0, 0), XMeshText(Triangle()));
    // A matrix outside any frame follows the mesh, as a second attempt to store one where the
    // stack has no place for it.
    model = Load(XFileBytes(unbalanced + "FrameTransformMatrix\r\n{\r\n1,0,0,0,0,1,0,0,0,0,1,0,7,7,7,1;;\r\n}\r\n"));
    ASSERT_EQ(MeshCount(model), 1u);
    ExpectNear(VertexOf(*MeshOf(model, 0), 0).position, {0, 0, 0}, "a frame below the root keeps no matrix");
}

TEST_F(XReaderTest, TexturesArePicturesBesideTheModel)
{
    TgaFixture targa;
    targa.width = 2;
    targa.height = 2;
    // Two by two pixels of four bytes each make the 16 bytes.
    targa.pixels.assign(16, 0x7F);
    folder.Write("brick.tga", WriteTga(targa));
    // Holds Targa bytes under another extension, which shows that an extension without its own
    // reader falls to the Targa reader.
    folder.Write("wood.bmp", WriteTga(targa));
    folder.Write("sign.dds", WriteDds(UncompressedDdsFixture(2, 2, 32, std::vector<uint8_t>(16, 0x40))));
    JpegFixture jpeg;
    jpeg.width = 16;
    folder.Write("earth.jpg", WriteJpeg(jpeg));
    PngFixture png;
    png.width = 3;
    png.rows = {{10, 20, 30, 40, 50, 60, 70, 80, 90}};
    folder.Write("skin.png", WritePng(png));
    // Also falls to the Targa reader, but its content is no picture. Its handle becomes -1,
    // whereas a file that does not exist gives 0.
    folder.Write("notes.txt", Bytes("no picture"));
    XFixtureMesh mesh = TexturedTriangle("");
    mesh.positions.push_back({1, 1, 0});
    mesh.materials = {"Brick.TGA", "sign.dds", "missing.tga", "", "brick.tga",
                      "earth.jpg", "skin.png", "wood.bmp", "notes.txt"};
    mesh.faces.clear();
    mesh.faceMaterials.clear();
    // Material m gets exactly one face, so the subsets come out in the order of the material list
    // and can be compared with the expected handles one by one.
    for (int64_t m = 0; m < static_cast<int64_t>(mesh.materials.size()); ++m) {
        mesh.faces.push_back(m % 2 == 0 ? std::vector<int64_t>{0, 1, 2} : std::vector<int64_t>{1, 3, 2});
        mesh.faceMaterials.push_back(m);
    }
    int32_t model = Load(XFileBytes(XMeshText(mesh)));
    SceneMesh* built = MeshOf(model, 0);
    ASSERT_NE(built, nullptr);
    // "Brick.TGA" and "brick.tga" end with the same handle, yet their materials stay two separate
    // subsets.
    ASSERT_EQ(built->Subsets().size(), mesh.materials.size());
    std::vector<int32_t> handles;
    for (const Subset& subset : built->Subsets())
        handles.push_back(Stores().materials.StageTexture(subset.material, 0));
    auto handleOf = [this](const char* file) { return Stores().textures.HashName((folder / file).c_str()); };
    int32_t brick = handleOf("brick.tga");
    EXPECT_EQ(handles, (std::vector<int32_t>{brick, handleOf("sign.dds"), 0, 0, brick, handleOf("earth.jpg"),
                                             handleOf("skin.png"), handleOf("wood.bmp"), -1}))
        << "lower-cased name; a picture is read by the reader of its extension, anything else as a Targa file; "
           "a missing file is the checker texture, a file that is no picture no texture";
    // The widths differ between the JPEG, the PNG and the rest, so a match shows that the picture
    // was decoded and not merely registered.
    const std::pair<const char*, uint32_t> widths[] = {
        {"brick.tga", 2}, {"sign.dds", 2}, {"earth.jpg", 16}, {"skin.png", 3}, {"wood.bmp", 2}};
    for (const auto& [file, width] : widths) {
        Image* image = Stores().textures.Find(handleOf(file));
        ASSERT_NE(image, nullptr) << file;
        EXPECT_EQ(image->width, width) << file;
    }
    for (const Subset& subset : built->Subsets())
        EXPECT_EQ(Stores().materials.Get(subset.material)->shader,
                  Stores().shaders.Find("ps20_LitGeneric", SHADER_PIXEL_BASE));
}

TEST_F(XReaderTest, TexturesNamedByAbsolutePathsAreFoundByTheirFileNameBesideTheModel)
{
    TgaFixture targa;
    targa.width = 2;
    targa.height = 2;
    targa.pixels.assign(16, 0x7F);
    folder.Write("brick.tga", WriteTga(targa));
    folder.Write("sub/wood.tga", WriteTga(targa));
    std::string stone = folder.Write("elsewhere/stone.tga", WriteTga(targa));
    // This path is never written to. Only the file of the same name beside the model exists, so
    // the lookup has to fall back to it.
    std::string lost = folder / "elsewhere/lost.tga";
    folder.Write("lost.tga", WriteTga(targa));
    // Names are looked up lower-cased.
    auto handleOf = [this](std::string path) {
        // The lambda takes an unsigned char because tolower is undefined for negative values,
        // which a plain char can hold.
        std::transform(path.begin(), path.end(), path.begin(), [](unsigned char c) { return std::tolower(c); });
        return Stores().textures.HashName(path.c_str());
    };
    struct Case {
        std::string name;
        int32_t handle;
    };
    // A full path is used as it is when the file exists on this host. Otherwise it is cut down to
    // its file name and looked for beside the model. A relative name keeps its folder, so
    // sub\wood.tga is found while C:\code\sub\wood.tga is not.
    const Case cases[] = {
        {R"(C:\\code\\data\\Brick.tga)", handleOf(folder / "brick.tga")}, // kwxport's escaped separators
        {R"(d:\textures\brick.tga)", handleOf(folder / "brick.tga")},
        {R"(\textures\brick.tga)", handleOf(folder / "brick.tga")}, // not a file of this host
        {stone, handleOf(stone)},                                    // a file of this host
        {lost, handleOf(folder / "lost.tga")},
        {R"(C:\code\sub\wood.tga)", 0}, // only the file name counts
        {R"(sub\wood.tga)", handleOf(folder / "sub/wood.tga")},
        {R"(C:\code\missing.tga)", 0},
    };
    XFixtureMesh mesh = TexturedTriangle("");
    mesh.materials.clear();
    mesh.faces.clear();
    mesh.faceMaterials.clear();
    for (const Case& c : cases) {
        mesh.materials.push_back(c.name);
        mesh.faces.push_back({0, 1, 2});
        // The size is read before the new element goes in, so face k gets material k and subset k
        // belongs to case k.
        mesh.faceMaterials.push_back(static_cast<int64_t>(mesh.faceMaterials.size()));
    }
    SceneMesh* built = MeshOf(Load(XFileBytes(XMeshText(mesh))), 0);
    ASSERT_NE(built, nullptr);
    ASSERT_EQ(built->Subsets().size(), std::size(cases));
    for (size_t k = 0; k < std::size(cases); ++k) {
        int32_t handle = Stores().materials.StageTexture(built->Subsets()[k].material, 0);
        EXPECT_EQ(handle, cases[k].handle) << cases[k].name;
        // For a name that was resolved, the handle alone is not enough; the picture must also be
        // in the cache.
        if (handle != 0)
            EXPECT_NE(Stores().textures.Find(handle), nullptr) << cases[k].name;
    }
}

TEST_F(XReaderTest, LayoutsOfOtherExportersDrawTheirMaterials)
{
    TgaFixture targa;
    targa.pixels.assign(4, 0x7F);
    folder.Write("brick.tga", WriteTga(targa));
    PngFixture png;
    png.rows = {{200, 100, 50}};
    folder.Write("paint.png", WritePng(png));
    // Starts from the textured triangle, drops its materials and gives it two faces over the same
    // vertices with opposite winding. Each case therefore has two triangles to account for.
    auto exporterTriangle = [] {
        XFixtureMesh mesh = TexturedTriangle("");
        mesh.layout = XFixtureLayout::Exporter;
        mesh.materials.clear();
        mesh.faceMaterials.clear();
        mesh.faces = {{0, 1, 2}, {0, 2, 1}};
        return mesh;
    };
    struct Case {
        const char* what;
        std::string before; // top-level text before the frame of the mesh
        XFixtureMesh mesh;
        std::vector<std::string> textures; // a subset's texture file, "" for the default material
    };
    std::vector<Case> cases;
    cases.push_back({"no material list: the default material", "", exporterTriangle(), {""}});
    // The later cases build on this one by copying it, so a change here reaches all of those that
    // list brick.tga.
    XFixtureMesh listed = exporterTriangle();
    listed.materials = {"brick.tga"};
    listed.faceMaterials = {0, 0};
    cases.push_back({"a Material right after the face list", "", listed, {"brick.tga"}});
    XFixtureMesh coloured = listed;
    coloured.vertexColours = true;
    coloured.declData = true;
    coloured.duplicationIndices = true;
    cases.push_back({"vertex colours, DeclData and duplication indices", "", coloured, {"brick.tga"}});
    // The same optional blocks in the other layout must give the same result, whichever order the
    // blocks come in.
    XFixtureMesh writerColoured = coloured;
    writerColoured.layout = XFixtureLayout::Writer;
    cases.push_back({"the same blocks in the writer's layout", "", writerColoured, {"brick.tga"}});
    XFixtureMesh referring = exporterTriangle();
    referring.materialReferences = {"Paint"};
    referring.faceMaterials = {0, 0};
    cases.push_back({"a named material", XNamedMaterialText("Paint", "paint.png"), referring, {"paint.png"}});
    // A mesh's own materials are numbered first and its references after them: brick is 0, paint 1
    // and Unknown 2. The reference finds PAINT because letter case does not matter, and Unknown
    // resolves to the default material.
    XFixtureMesh mixed = listed;
    mixed.materialReferences = {"paint", "Unknown"};
    mixed.faceMaterials = {1, 2};
    cases.push_back({"own materials, then references, one to nothing",
                     XNamedMaterialText("PAINT", "paint.png") + XNamedMaterialText("plain", ""), mixed,
                     {"brick.tga", "paint.png", ""}});
    // Blocks the reader does not know must be skipped whole, their inner lines included, for the
    // frame behind them to be recognised.
    cases.push_back({"unknown blocks at the top level",
                     "AnimTicksPerSecond {\r\n 24;\r\n}\r\nKeyValuePair {\r\n \"Date\";\r\n \"today\";\r\n}\r\n", listed,
                     {"brick.tga"}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A mesh after the one tested shows that the frame still holds.
        XFixtureMesh after = exporterTriangle();
        std::string body = c.before + XFrameText("outer", Translation(10, 0, 0), XMeshText(c.mesh) + XMeshText(after));
        int32_t model = Load(XFileBytes(body));
        ASSERT_EQ(MeshCount(model), 2u);
        SceneMesh* built = MeshOf(model, 0);
        std::vector<std::string> textures;
        uint32_t triangles = 0;
        for (const Subset& subset : built->Subsets()) {
            triangles += subset.triangleCount;
            int32_t handle = Stores().materials.StageTexture(subset.material, 0);
            Image* image = handle > 0 ? Stores().textures.Find(handle) : nullptr;
            std::string name = image != nullptr ? image->name : "";
            // The cached name is a full path, so it is cut to the file name. Material 0 is written
            // as an empty string, which keeps the default material apart from textured ones.
            textures.push_back(subset.material == 0 ? "" : name.substr(name.find_last_of("/\\") + 1));
        }
        EXPECT_EQ(textures, c.textures);
        // In the case with mixed materials no face uses brick, but its subset stays in the list: 0
        // + 1 + 1 triangles make the expected 2.
        EXPECT_EQ(triangles, 2u);
        // Vertex 2 at (1, 0, 0) plus the frame's 10 gives 11. The second mesh repeats the check,
        // because a block skipped wrongly in the first would lose the frame for what follows.
        ExpectNear(VertexOf(*built, 2).position, {11, 0, 0}, "the mesh tested");
        ExpectNear(VertexOf(*MeshOf(model, 1), 2).position, {11, 0, 0}, "the mesh after it");
        EXPECT_EQ(MeshOf(model, 1)->Subsets().size(), 1u);
        ClearModelTables(Stores());
    }
}

// The .x files of Debian's assimp-testmodels, which scripts/packages.sh installs.
constexpr char ASSIMP_X_FOLDER[] = "/usr/share/assimp/models/X/";

TEST_F(XReaderTest, TextFilesOfOtherExportersDrawWithTheirMaterials)
{
    ASSERT_TRUE(platform::IsFolder(ASSIMP_X_FOLDER)) << "assimp-testmodels is not installed (scripts/packages.sh)";
    struct Case {
        const char* file;
        size_t materials;     // materials the subsets use
        bool defaultMaterial; // the file has no material list
        const char* texture;  // the texture file of the first material, or null
    };
    // The expectations describe installed sample files, so they hold only as long as that
    // package's content does.
    const Case cases[] = {
        {"test.x", 1, false, "test.png"}, // the Material follows the face list; its texture is a PNG
        {"test_cube_text.x", 1, false, nullptr}, // the list names a top-level Material
        {"anim_test.x", 1, false, nullptr},      // an empty texture name
        // Vertex colours and DeclData first; the textures are named by the exporter's paths.
        {"kwxport_test_cubewithvcolors.x", 3, false, "bottom.tga"},
        {"BCN_Epileptic.X", 1, true, nullptr},
        {"Testwuson.X", 1, true, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        std::string path = std::string(ASSIMP_X_FOLDER) + c.file;
        ClearModelTables(Stores());
        // Goes through the general model loader, so the choice of reader by extension is covered
        // as well.
        int32_t model = Loaded(LoadModelFile, Context(), path.c_str());
        ASSERT_GE(model, 0);
        // The frames after a skin pass over the later meshes, so one mesh is built of each.
        EXPECT_EQ(MeshCount(model), 1u);
        ModelSummary summary = SummarizeModel(Stores(), model);
        EXPECT_GT(summary.triangles, 0u);
        // Must stop the test on a mismatch, since the first material is used right below.
        ASSERT_EQ(summary.materials.size(), c.materials);
        EXPECT_EQ(summary.materials[0].material == 0, c.defaultMaterial);
        if (c.texture != nullptr) {
            EXPECT_TRUE(summary.materials[0].textureName.ends_with(c.texture)) << summary.materials[0].textureName;
            EXPECT_NE(Stores().textures.Find(summary.materials[0].texture), nullptr);
        }
        // Draws the file with the command-line program as well, which checks the way from file to
        // picture and not just the tables.
        std::vector<uint32_t> pixels = RenderWithCli(path, folder / (std::string(c.file) + ".png"), 64);
        ASSERT_EQ(pixels.size(), 64u * 64u);
        size_t drawn = pixels.size() - std::count_if(pixels.begin(), pixels.end(), IsRenderBackground);
        // Of 4096 pixels, more than 81 have to differ from the background.
        EXPECT_GT(drawn, pixels.size() / 50) << "the geometry is not visible";
    }
}

TEST_F(XReaderTest, BinaryAndCompressedFilesAreRefusedByTheTextReaderWithAMessageSayingSo)
{
    ASSERT_TRUE(platform::IsFolder(ASSIMP_X_FOLDER)) << "assimp-testmodels is not installed (scripts/packages.sh)";
    std::vector<std::string> messages;
    // The sink collects the messages in a local vector, so it has to be taken out again before
    // that vector goes away.
    platform::SetMessageSink([&messages](const char*, const char* text) { messages.push_back(text); });
    // Makes the small files longer than the bare signature, so they are judged by their format
    // word; short.x goes without it.
    const std::string tail(32, '\x01');
    struct Case {
        std::string path;
        const char* says; // null: no message
    };
    // The format word decides the message, in any letter case and whatever the version and float
    // size around it. An unknown word or a file that is too short is refused silently.
    const Case cases[] = {
        {folder.Write("bin.x", Bytes("xof 0303bin 0032" + tail)), "is a binary DirectX file"},
        {folder.Write("tzip.x", Bytes("xof 0303tzip0032" + tail)), "is a compressed DirectX file"},
        {folder.Write("bzip.x", Bytes("XOF 0302BZIP0064" + tail)), "is a compressed binary DirectX file"},
        {folder.Write("odd.x", Bytes("xof 0303abcd0032" + tail)), nullptr},
        {folder.Write("short.x", Bytes("xof 0303bin")), nullptr},
        {std::string(ASSIMP_X_FOLDER) + "test_cube_binary.x", "is a binary DirectX file"},
        {std::string(ASSIMP_X_FOLDER) + "fromtruespace_bin32.x", "is a binary DirectX file"},
        {std::string(ASSIMP_X_FOLDER) + "test_cube_compressed.x", "is a compressed binary DirectX file"},
    };
    for (const Case& c : cases) {
        messages.clear();
        uint32_t size = 0;
        std::unique_ptr<uint8_t[]> bytes = fileSystem.ReadWholeFile(c.path, &size);
        ASSERT_TRUE(bytes) << c.path;
        // Calls the text reader directly, because the general loader would pass these files to
        // another one.
        EXPECT_EQ(Loaded(LoadXFile, Context(), c.path.c_str(), bytes.get(), size), -1) << c.path;
        if (c.says == nullptr) {
            EXPECT_TRUE(messages.empty()) << c.path;
            continue;
        }
        ASSERT_EQ(messages.size(), 1u) << c.path;
        // The message has to start its statement with the path, so that a user who opens many
        // files knows which one is meant.
        EXPECT_NE(messages[0].find(c.path + " " + c.says), std::string::npos) << messages[0];
        EXPECT_NE(messages[0].find("only .x text files are read"), std::string::npos) << messages[0];
    }
    platform::SetMessageSink(nullptr);
}

// The model dispatch hands the binary and compressed forms to Assimp instead, which reads them.
TEST_F(XReaderTest, BinaryAndCompressedFilesLoadThroughAssimp)
{
    for (const char* name : {"test_cube_binary.x", "fromtruespace_bin32.x", "test_cube_compressed.x"}) {
        std::string path = std::string(ASSIMP_X_FOLDER) + name;
        int32_t model = Loaded(LoadModelFile, Context(), path.c_str());
        ASSERT_GE(model, 0) << path;
        // A loaded model could still be empty, so at least one triangle that can be drawn is asked
        // for.
        EXPECT_GT(DrawableTriangles(Stores(), model), 0u) << path;
        ClearModelTables(Stores());
    }
}

TEST_F(XReaderTest, SkinWeightsBecomeBlendBytes)
{
    XFixtureMesh mesh = TexturedTriangle("");
    // Influences fill a vertex's four slots in the order of the bone blocks. Vertex 0 is named by
    // all five bones, which leaves no slot for the last one.
    mesh.bones = {
        {"a", {0, 1, 2, 99, -1}, {1.0f, 0.5f, 0.001f, 1.0f, 1.0f}}, // vertices outside the mesh are left out
        {"b", {0, 1}, {2.0f, -0.5f}},
        {"c", {0}, {0.25f}},
        {"d", {0}, {0.25f}},
        {"e", {0}, {0.25f}}, // a fifth influence of vertex 0 is dropped
    };
    int32_t model = Load(XFileBytes(XMeshText(mesh)));
    SceneMesh* built = MeshOf(model, 0);
    ASSERT_NE(built, nullptr);
    struct Expected {
        uint8_t bones[4];
        uint8_t weights[4];
    };
    // 0.5 x 255 = 127.5 becomes 128, and 0.25 x 255 = 63.75 becomes 64. The bytes of a vertex are
    // not scaled to a common sum: vertex 0 holds 255, 255, 64 and 64.
    const Expected expected[] = {
        {{0, 1, 2, 3}, {255, 255, 64, 64}}, // 2.0 is capped at 255
        {{0, 0, 0, 0}, {128, 0, 0, 0}},     // a weight not above 0 leaves both bytes 0
        {{0, 0, 0, 0}, {0, 0, 0, 0}},       // 0.001 gives the byte 0, its bone (0) kept
    };
    for (uint32_t v = 0; v < 3; ++v) {
        ReadVertex vertex = VertexOf(*built, v);
        EXPECT_EQ(std::vector<uint8_t>(vertex.bones, vertex.bones + 4),
                  std::vector<uint8_t>(expected[v].bones, expected[v].bones + 4)) << v;
        EXPECT_EQ(std::vector<uint8_t>(vertex.weights, vertex.weights + 4),
                  std::vector<uint8_t>(expected[v].weights, expected[v].weights + 4)) << v;
    }
    ClearModelTables(Stores());

    // In the first mesh the kept bone was number 0, which looks the same as an untouched slot.
    // Here the tiny weight belongs to bone 1, so a kept index can be seen.
    XFixtureMesh second = TexturedTriangle("");
    second.bones = {{"a", {0}, {1.0f}}, {"b", {2}, {0.001f}}};
    built = MeshOf(Load(XFileBytes(XMeshText(second))), 0);
    ASSERT_NE(built, nullptr);
    EXPECT_EQ(VertexOf(*built, 2).bones[0], 1) << "the index of a weight that rounds to 0 is kept";
    EXPECT_EQ(VertexOf(*built, 2).weights[0], 0);
}

TEST_F(XReaderTest, DamagedCountsLeaveTheirMeshUnbuilt)
{
    std::string good = XMeshText(Triangle());
    // Changes only the first occurrence, and throws if the text to replace is absent, so a changed
    // fixture format cannot turn a case into a test of undamaged text.
    auto replace = [](std::string text, const std::string& from, const std::string& to) {
        text.replace(text.find(from), from.size(), to);
        return text;
    };
    struct Case {
        const char* what;
        std::string first;
        uint32_t meshes;
    };
    // Each file holds the damaged mesh followed by an intact one. An expected 1 means that the
    // reader found its way to a usable mesh again; an overlong count uses up the rest of the text,
    // so nothing is built.
    const Case cases[] = {
        {"vertex count not alone", replace(good, "3;\r\n", "3; 0.5;\r\n"), 1},
        {"face count not alone", replace(good, "1;\r\n", "1; 2;\r\n"), 1},
        {"more vertices counted than the text holds", replace(good, "3;\r\n", "4000;\r\n"), 0},
        {"more faces counted than the text holds", replace(good, "1;\r\n", "99999999999999999999;\r\n"), 0},
        {"negative vertex count", replace(good, "3;\r\n", "-3;\r\n"), 1},
    };
    for (const Case& c : cases) {
        int32_t model = Load(XFileBytes(c.first + good));
        // A damaged mesh does not refuse the file: the model exists, perhaps without meshes.
        ASSERT_GE(model, 0) << c.what;
        EXPECT_EQ(MeshCount(model), c.meshes) << c.what;
        for (uint32_t i = 0; i < MeshCount(model); ++i)
            EXPECT_EQ(MeshOf(model, i)->vertexCount, 3u) << c.what;
        ClearModelTables(Stores());
    }
}

TEST_F(XReaderTest, FacesOutsideTheMaterialListOrTheVerticesAreNotDrawn)
{
    XFixtureMesh mesh = TexturedTriangle("");
    // The first three faces are good and use materials 2, 0 and 1. Of the others, two name the
    // vertices 3 and -1, and two name the materials 5 and -1, so all four are dropped.
    mesh.faces = {{0, 1, 2}, {2, 1, 0}, {0, 2, 1}, {0, 1, 3}, {0, 1, -1}, {1, 2, 0}, {1, 0, 2}};
    mesh.listedMaterials = 3; // one Material follows
    mesh.faceMaterials = {2, 0, 1, 0, 0, 5, -1};
    int32_t model = Load(XFileBytes(XMeshText(mesh)));
    SceneMesh* built = MeshOf(model, 0);
    ASSERT_NE(built, nullptr);
    std::span<const Subset> subsets = built->Subsets();
    // One subset for each of the three listed materials, although only one of them is defined.
    ASSERT_EQ(subsets.size(), 3u);
    const Material* first = Stores().materials.Get(subsets[0].material);
    ASSERT_NE(first, nullptr);
    EXPECT_NE(subsets[0].material, 0) << "the list's first material is the Material that followed";
    EXPECT_EQ(subsets[1].material, 0) << "materials the list names but nothing defines are the default";
    EXPECT_EQ(subsets[2].material, 0);
    EXPECT_EQ(subsets[0].triangleCount, 1u);
    EXPECT_EQ(subsets[1].triangleCount, 1u);
    EXPECT_EQ(subsets[2].triangleCount, 1u);
    // The indices are grouped by material, not kept in file order: material 0 has 2, 1, 0, then
    // material 1 has 0, 2, 1, and material 2 has 0, 1, 2.
    std::span<const uint16_t> indices = built->Indices();
    EXPECT_EQ(std::vector<uint16_t>(indices.begin(), indices.begin() + 9),
              (std::vector<uint16_t>{2, 1, 0, 0, 2, 1, 0, 1, 2}));
}

TEST_F(XReaderTest, MeshesPastTheCountedRowAreNotBuilt)
{
    // A mesh without inner blocks: pass 1 skips from its vertex count over the next mesh.
    XFixtureMesh bare = Triangle();
    int32_t model = Load(XFileBytes(XMeshText(bare) + XMeshText(bare) + XMeshText(bare)));
    ASSERT_GE(model, 0);
    const Model* entry = Stores().models.Get(model);
    // The row gets its capacity from the first pass and the meshes from the second, so the
    // capacity must limit the second pass when it finds more.
    EXPECT_EQ(MeshCount(model), entry->rowCapacity);
    EXPECT_LT(MeshCount(model), 3u);
    // Mesh indices start at 0 in a new scene, so the slot after the last counted mesh is the first
    // one that must still be empty.
    EXPECT_EQ(Stores().meshes.Get(static_cast<int32_t>(MeshCount(model))), nullptr)
        << "a mesh that does not fit the row was built all the same";
}

TEST_F(XReaderTest, FramesAfterASkinPassOverTheLaterMeshes)
{
    XFixtureMesh skinned = TexturedTriangle("");
    skinned.bones = {{"root", {0, 1, 2}, {1, 1, 1}}};
    // A skeleton's frames as a writer puts them after the skinned mesh. Their matrices belong to
    // bones and must not reach any vertices.
    std::string bones = XFrameText("root", Translation(1, 2, 3), XFrameText("child", Translation(0, 1, 0), ""));
    std::string later = XFrameText("other", Translation(4, 4, 4), XMeshText(TexturedTriangle("")));
    int32_t model = Load(XFileBytes(XFrameText("SCENE_ROOT", {}, XMeshText(skinned) + bones + later)));
    // The mesh in the later frame is complete and would load on its own; it is missing only
    // because a skinned mesh came before it.
    ASSERT_EQ(MeshCount(model), 1u);
    EXPECT_EQ(MeshOf(model, 0)->shader, VertexShader("vs20_SkinnedLitGeneric"));
    ExpectNear(VertexOf(*MeshOf(model, 0), 1).position, {0, 1, 0}, "bone frames move nothing");
}

TEST_F(XReaderTest, WrittenModelsLoadBackWithTheirMeshesMaterialsAndTextures)
{
    // Names with either separator and with capitals, since the writer has to derive the name of
    // the saved picture from both.
    int32_t brick = AddTexture("materials\\walls\\Brick.tth", 4, 1);
    int32_t stone = AddTexture("materials/walls/stone.vtf", 8, 2);
    int32_t model = ClaimModel(Stores(), "props/crate.mdl", -1, 3);
    SceneMesh* cube = Stores().meshes.Get(Stores().meshes.Allocate());
    std::vector<MeshVertex> vertices = CubeVertices({1, 2, 3}, 0.5f);
    std::vector<uint16_t> indices = CubeIndices();
    // The ranges give a first index and a triangle count: 0 + 3 x 4 = 12, 12 + 3 x 6 = 30 and 30 +
    // 3 x 2 = 36, which uses up the cube's indices without gap or overlap. The third has the
    // checker texture.
    const MeshRange ranges[] = {{TexturedMaterial(brick), 0, 4}, {TexturedMaterial(stone), 12, 6},
                                {TexturedMaterial(0), 30, 2}};
    ASSERT_TRUE(BuildMesh(*cube, VertexShader("vs20_LitGeneric"), vertices, indices, ranges));
    Stores().models.Get(model)->AddMesh(0, 0);
    SceneMesh* plain = Stores().meshes.Get(Stores().meshes.Allocate());
    // A second mesh with another vertex layout, four corners and no texture coordinates, so the
    // file mixes both kinds.
    std::vector<MeshVertex> corners(vertices.begin(), vertices.begin() + 4);
    const uint16_t quad[] = {0, 1, 2, 0, 2, 3};
    const MeshRange whole[] = {{TexturedMaterial(brick), 0, 2}};
    ASSERT_TRUE(BuildMesh(*plain, VertexShader("vs20_LitUntextured"), corners, quad, whole));
    Stores().models.Get(model)->AddMesh(0, 1);

    std::vector<MeshCopy> written;
    std::vector<MeshCopy> loaded;
    WriteAndReadBack(model, "static", written, loaded);
    ASSERT_EQ(written.size(), 2u);
    EXPECT_FALSE(ReadBytes(folder / "static/Brick.tga").empty()) << "the texture is saved beside the file";
    // The helper's assertions do not end this test, so the size is checked again before the ranges
    // are indexed.
    ASSERT_EQ(loaded.size(), 2u);
    EXPECT_FALSE(ReadBytes(folder / "static/Missing.tga").empty()) << "the checker texture is saved beside the file";
    EXPECT_FALSE(loaded[0].ranges[2].texture.empty()) << "and comes back as its picture";
}

TEST_F(XReaderTest, WrittenSkinnedModelsLoadBackTheirFirstMesh)
{
    SkeletonTable& skeletons = Stores().skeletons;
    int32_t skeleton = skeletons.Create(3, 2);
    ShortString names[3];
    ShortString::Assign(names[0], "pelvis", 255);
    ShortString::Assign(names[1], "spine", 255);
    ShortString::Assign(names[2], "head", 255);
    // The upper half of the word is the skeleton and the lower half the parent bone, with 0xFFFF
    // for a bone without a parent. For skeleton 0, spine gets 0x00000000 and head 0x00000001, so
    // the three form a chain.
    uint32_t base = static_cast<uint32_t>(skeleton) << 16;
    skeletons.AddBone(&names[0], base | 0xFFFF);
    skeletons.AddBone(&names[1], base | 0);
    skeletons.AddBone(&names[2], base | 1);
    const Matrix43 pose[3] = {Matrix43::Identity(), Matrix43::FromTranslation({0, 1, 0}),
                              Matrix43::FromTranslation({0, 1, 0})};
    // Two animations, each of a single frame in the same pose.
    for (uint32_t a = 0; a < 2; ++a)
        skeletons.AddFrame(skeletons.AddAnimation(skeleton, nullptr, 1), pose);
    int32_t model = ClaimModel(Stores(), "people/walker.mdl", skeleton, 2);
    int32_t skin = AddTexture("materials/people/skin.tth", 4, 3);
    // Two skinned meshes in one model, the second moved up by 1. Because of the skeleton only the
    // first can come back.
    for (uint32_t m = 0; m < 2; ++m) {
        std::vector<MeshVertex> vertices = CubeVertices({0, static_cast<float>(m), 0}, 1.0f);
        for (size_t v = 0; v < vertices.size(); ++v) {
            // Bone 0 (pelvis) holds no vertex of the mesh: the reader numbers spine 0, head 1.
            vertices[v].influences[0] = {1u + static_cast<uint32_t>(v % 2), 0.75f};
            // The two bones change places from vertex to vertex: an even v has bone 1 at 0.75 and
            // bone 2 at 0.25, an odd v the reverse. A mix-up of bones or weights would therefore
            // show.
            vertices[v].influences[1] = {2u - static_cast<uint32_t>(v % 2), 0.25f};
            // Every third vertex keeps just its first influence, so vertices with unused slots are
            // compared as well.
            vertices[v].influenceCount = v % 3 == 0 ? 1 : 2;
        }
        const MeshRange range = {TexturedMaterial(skin), 0, 12};
        SceneMesh* mesh = Stores().meshes.Get(Stores().meshes.Allocate());
        ASSERT_TRUE(BuildMesh(*mesh, VertexShader("vs20_SkinnedLitGeneric"), vertices, CubeIndices(),
                              std::span(&range, 1)));
        Stores().models.Get(model)->AddMesh(0, static_cast<int32_t>(m));
    }
    std::vector<MeshCopy> written;
    std::vector<MeshCopy> loaded;
    WriteAndReadBack(model, "skinned", written, loaded);
    ASSERT_EQ(written.size(), 2u);
    // Two meshes were written, but the frames behind the first skinned one pass over the second.
    EXPECT_EQ(loaded.size(), 1u);
}

TEST_F(XReaderTest, LoadModelFileReadsDotXFiles)
{
    std::string path = folder.Write("box.x", XFileBytes(XMeshText(TexturedTriangle(""))));
    int32_t model = Loaded(LoadModelFile, Context(), path.c_str());
    ASSERT_GE(model, 0);
    EXPECT_EQ(MeshCount(model), 1u);
    // The model's name is the path up to its first dot, cut so that a terminator still fits in the
    // name array.
    std::string name = path.substr(0, path.find('.')).substr(0, Model::NAME_CAPACITY - 1);
    EXPECT_EQ(std::string(Stores().models.Get(model)->name), name);
}

namespace {

struct ListedFile {
    std::string path;
    // Set for folders and for pack files; a pack file can be entered and is still also tried as a
    // model by its extension.
    bool listable;
};

// Every file below a folder, pack files entered like folders; names are gathered before any
// pack file below is mounted.
void CollectModelFiles(FileSystem& fileSystem, const std::string& folder, std::vector<std::string>& models)
{
    std::vector<ListedFile> items;
    for (const ListedItem& listed : fileSystem.List(folder + "/*").items) {
        // Entering these two entries would send the recursion round in circles.
        if (listed.name != "." && listed.name != "..") {
            std::string path = folder + "/" + listed.name;
            items.push_back({path, listed.isFolder || fileSystem.HasPackExtension(path)});
        }
    }
    // Works on the finished list, so entering a pack file cannot disturb a listing still in
    // progress.
    for (const ListedFile& item : items) {
        if (HasModelLoader(ModelKindOfExtension(item.path)))
            models.push_back(item.path);
        if (item.listable)
            CollectModelFiles(fileSystem, item.path, models);
    }
}

} // namespace

TEST_F(XReaderTest, EverySampleModelWrittenAsDotXLoadsBack)
{
    std::string game = folder / "game";
    // Runs the sample tool through the shell with its output thrown away; an exit code other than
    // 0 ends the test.
    ASSERT_EQ(std::system((std::string(VAULTPEEK_SAMPLE_TOOL) + " " + game + " >/dev/null").c_str()), 0);
    std::vector<std::string> models;
    CollectModelFiles(fileSystem, game, models);
    uint32_t roundTrips = 0;
    for (size_t i = 0; i < models.size(); ++i) {
        ClearModelTables(Stores());
        int32_t model = Loaded(LoadModelFile, Context(), models[i].c_str());
        // Files that do not load, and models without a mesh that a .x file can hold, are no
        // subject for a round trip.
        if (model < 0 || CopyModel(Stores(), model).empty())
            continue;
        SCOPED_TRACE(models[i]);
        bool hasSkeleton = Stores().models.Get(model)->skeleton != -1;
        std::string name = "sample" + std::to_string(i);
        std::vector<MeshCopy> written;
        std::vector<MeshCopy> loaded;
        // Stays -1 when the helper stops early on a failed assertion, and the second write below
        // is then skipped.
        int32_t reloaded = -1;
        WriteAndReadBack(model, name, written, loaded, &reloaded);
        ++roundTrips;
        // A model with a skeleton can lose the meshes after its first skinned one, so its second
        // text could not match the first.
        if (hasSkeleton || reloaded < 0)
            continue;
        // Without a skeleton nothing is lost: writing the model read back gives the same text.
        ASSERT_TRUE(platform::CreateFolderTree(folder / (name + "/again")));
        // Writes the loaded model to a folder of its own, so both files and their textures exist
        // side by side for the comparison.
        ASSERT_TRUE(WriteModelX(realFiles, Stores(), folder / (name + "/again/model.x"), reloaded, true));
        EXPECT_EQ(FirstDifference(ReadBytes(folder / (name + "/again/model.x")),
                                  ReadBytes(folder / (name + "/model.x"))),
                  "");
    }
    // Keeps the test from passing without having compared anything.
    EXPECT_GT(roundTrips, 0u) << "the sample game holds no model that loads";
}

TEST_F(XReaderTest, DamagedTextsNeverReadOutsideTheirBytes)
{
    TgaFixture texel;
    texel.pixels.assign(4, 0x80);
    folder.Write("skin.tga", WriteTga(texel));
    XFixtureMesh skinned = TexturedTriangle("skin.tga");
    skinned.bones = {{"root", {0, 1, 2}, {1, 0.5f, 0.25f}}, {"tip", {1, 2}, {0.5f, 0.75f}}};
    std::string body = XFrameText("SCENE_ROOT", Translation(1, 2, 3), XMeshText(TexturedTriangle("skin.tga")));
    // The skinned mesh comes last on purpose: the frames after a skin pass over later meshes, and
    // the other order would leave only one mesh in the undamaged file.
    body += XFrameText("SKINNED", {}, XMeshText(skinned) + XFrameText("root", Translation(0, 1, 0), ""));
    std::vector<uint8_t> good = XFileBytes(body);
    ASSERT_EQ(MeshCount(Load(good)), 2u);
    // More than 0 meshes in all shows that some damaged copies still got as far as the mesh
    // building and were not all refused at the header.
    EXPECT_GT(MeshesOfDamagedCopies(good, 0x58524541), 0u);

    // Line by line: drop it, repeat it, or put extreme numbers on it.
    std::vector<std::string> lines;
    std::string text(good.begin(), good.end());
    // Each piece keeps its line end, so joining the pieces gives the text back exactly. A last
    // line without a line end is kept too.
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find('\n', start);
        end = end == std::string::npos ? text.size() : end + 1;
        lines.push_back(text.substr(start, end - start));
        start = end;
    }
    // Besides an empty line these are numbers at or past the limits of 32-bit integers, a number
    // too large for a float, words that some number parsers accept, and single braces that upset
    // the nesting.
    const char* replacements[] = {"", "4294967295;\r\n", "-2147483648;\r\n", "99999999999999999999999;\r\n",
                                  "{\r\n", "}\r\n", "1e39; nan; inf;;\r\n"};
    // Starts after the header line, since a damaged header would be refused before anything else
    // is read.
    for (size_t i = 1; i < lines.size(); ++i) {
        for (const char* replacement : replacements) {
            std::string damaged;
            for (size_t j = 0; j < lines.size(); ++j)
                damaged += j == i ? replacement : lines[j];
            ClearModelTables(Stores());
            // The result does not matter. The buffer has exactly the size of the text, so a memory
            // checker would report a read beyond it.
            Load(Bytes(damaged));
        }
    }
}

TEST_F(XReaderTest, DamagedLayoutsOfOtherExportersNeverReadOutsideTheirBytes)
{
    XFixtureMesh mesh = TexturedTriangle("");
    mesh.layout = XFixtureLayout::Exporter;
    mesh.vertexColours = true;
    mesh.declData = true;
    mesh.duplicationIndices = true;
    // The triangle still lists its own unnamed material as number 0, so face material 1 is the
    // reference to paint and "none" refers to nothing.
    mesh.materialReferences = {"paint", "none"};
    mesh.faceMaterials = {1};
    std::string body = "KeyValuePair {\r\n \"Date\";\r\n \"today\";\r\n}\r\n" + XNamedMaterialText("paint", "") +
                       XFrameText("outer", Translation(1, 2, 3), XMeshText(mesh) + XMeshText(mesh));
    std::vector<uint8_t> good = XFileBytes(body);
    // The undamaged text must build both meshes; otherwise the damaged copies would hardly
    // exercise the blocks set above.
    ASSERT_EQ(MeshCount(Load(good)), 2u);
    EXPECT_GT(MeshesOfDamagedCopies(good, 0x4F544845), 0u);
}
