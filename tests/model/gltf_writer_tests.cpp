/*
 * Tests of the glTF writer and of the axis conversion beneath it. The writer tests fill the shared
 * model, material and texture tables, write a binary glTF file, have it validated and load it
 * back, then compare geometry, materials and embedded images with expected values worked out by
 * hand. The tables keep their contents until cleared, so a test that writes several models clears
 * them in between. The last test needs no file and checks the mirroring, decomposition and storage
 * of matrices directly.
 */
#include "model/gltf_axes.h"
#include "model/gltf_writer.h"
#include "model/hand_over.h"
#include "platform/file_writer.h"
#include "scene/mesh_builder.h"
#include "tests/model/gltf_test_support.h"
#include "tests/model/model_test_support.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

// The writers write at any real path the test names.
platform::RealFileWriter realFiles;

// An embedded PNG image as RGBA pixels, and whether it carries an alpha channel.
struct DecodedPng {
    bool hasAlpha = false;
    std::vector<uint8_t> rgba;
};

// On an unreadable PNG header the pixels stay empty, so a caller should check their number before
// indexing them.
DecodedPng DecodeEmbeddedPng(const tinygltf::Model& model, int imageIndex)
{
    const tinygltf::Image& image = model.images.at(static_cast<size_t>(imageIndex));
    EXPECT_EQ(image.mimeType, "image/png");
    const tinygltf::BufferView& view = model.bufferViews.at(static_cast<size_t>(image.bufferView));
    png_image png;
    std::memset(&png, 0, sizeof(png));
    // libpng's simplified reader requires the structure to be zeroed and its version set before
    // reading begins.
    png.version = PNG_IMAGE_VERSION;
    DecodedPng decoded;
    if (!png_image_begin_read_from_memory(&png, model.buffers[0].data.data() + view.byteOffset, view.byteLength))
        return decoded;
    // Must be read before the next line: the format first describes the file, and afterwards the
    // layout asked of libpng.
    decoded.hasAlpha = (png.format & PNG_FORMAT_FLAG_ALPHA) != 0;
    png.format = PNG_FORMAT_RGBA;
    // The size depends on the format, so it is taken once RGBA is set: four bytes a pixel.
    decoded.rgba.resize(PNG_IMAGE_SIZE(png));
    // A row stride of 0 means rows packed without gaps.
    EXPECT_TRUE(png_image_finish_read(&png, nullptr, decoded.rgba.data(), 0, nullptr));
    return decoded;
}

// Writing and validation are checked with EXPECT, so a file that fails either is still loaded if
// possible. The result of Write tells only whether loading succeeded, which is why tests wrap it
// in ASSERT_TRUE before they look into the model. Each call writes to the same path in the test's
// folder.
class GltfWriterTest : public ModelTest {
protected:
    // Writes the model, checks the file and reads it back.
    bool Write(int32_t model, tinygltf::Model& written)
    {
        std::string path = folder / "model.glb";
        EXPECT_TRUE(WriteModelGltf(realFiles, Stores(), path, model));
        EXPECT_TRUE(PassesGltfValidator(path));
        return LoadGlb(path, written);
    }
};

} // namespace

// Positions and normals change the sign of z, while texture coordinates pass through unchanged.
// The three vertices differ in x or y, so a swapped order would show.
TEST_F(GltfWriterTest, VerticesAreMirroredIntoGltfAxesWithTheWindingReversed)
{
    int32_t model = ClaimModel(Stores(), "triangle", -1);
    // A subset names its material, its first index and its number of triangles.
    AddMesh(model,
            {Vertex({1, 2, 3}, {0, 0, -1}, 0.25f, 0.75f), Vertex({4, 2, 3}, {0, 0, -1}, 1, 0),
             Vertex({1, 5, 3}, {0, 0, -1}, 0, 1)},
            {0, 1, 2}, {{AddMaterial(0), 0, 1}});
    tinygltf::Model written;
    ASSERT_TRUE(Write(model, written));
    ASSERT_EQ(written.meshes.size(), 1u);
    const tinygltf::Primitive& primitive = written.meshes[0].primitives.at(0);
    EXPECT_EQ(AccessorValues<float>(written, primitive.attributes.at("POSITION")),
              (std::vector<float>{1, 2, -3, 4, 2, -3, 1, 5, -3}));
    EXPECT_EQ(AccessorValues<float>(written, primitive.attributes.at("NORMAL")),
              (std::vector<float>{0, 0, 1, 0, 0, 1, 0, 0, 1}));
    EXPECT_EQ(AccessorValues<float>(written, primitive.attributes.at("TEXCOORD_0")),
              (std::vector<float>{0.25f, 0.75f, 1, 0, 0, 1}));
    // Clockwise in the renderer's left-handed axes is anticlockwise in glTF's mirrored ones.
    EXPECT_EQ(AccessorValues<uint16_t>(written, primitive.indices), (std::vector<uint16_t>{0, 2, 1}));
    // The bounds are those of the mirrored positions, taken for each component: x runs from 1 to
    // 4, y from 2 to 5, and z is -3 throughout.
    EXPECT_EQ(written.accessors[primitive.attributes.at("POSITION")].minValues, (std::vector<double>{1, 2, -3}));
    EXPECT_EQ(written.accessors[primitive.attributes.at("POSITION")].maxValues, (std::vector<double>{4, 5, -3}));
    ASSERT_EQ(written.nodes.size(), 1u);
    EXPECT_EQ(written.nodes[0].name, "triangle");
    EXPECT_EQ(written.nodes[0].mesh, 0);
}

// Subsets of one mesh that share a material are merged, but not across meshes: the first mesh
// gives wood and metal, the second gives metal again, three primitives in all.
TEST_F(GltfWriterTest, EachMaterialIsOnePrimitiveOfTheVerticesItUses)
{
    int32_t wood = AddMaterial(AddTexture("materials\\props\\wood.tth", 0xFF804020));
    int32_t metal = AddMaterial(AddTexture("materials\\props\\metal.tth", 0xFF202020));
    int32_t model = ClaimModel(Stores(), "crates", -1, 2);
    // Two subsets of wood around one of metal, and a vertex no triangle uses.
    std::vector<MeshVertex> vertices;
    // Each x equals the vertex's index, so the x values read back tell which vertices a primitive
    // kept. Vertex 9 is the one the first mesh leaves out.
    for (int i = 0; i < 10; ++i)
        vertices.push_back(Vertex({static_cast<float>(i), static_cast<float>(i % 3), 0}, {0, 1, 0}, 0, 0));
    AddMesh(model, vertices, {0, 1, 2, 3, 4, 5, 6, 7, 8}, {{wood, 0, 1}, {metal, 3, 1}, {wood, 6, 1}});
    AddMesh(model, vertices, {9, 8, 7}, {{metal, 0, 1}});
    tinygltf::Model written;
    ASSERT_TRUE(Write(model, written));
    ASSERT_EQ(written.meshes.size(), 1u);
    const std::vector<tinygltf::Primitive>& primitives = written.meshes[0].primitives;
    ASSERT_EQ(primitives.size(), 3u);
    struct Expected {
        const char* material;
        std::vector<float> xs; // the positions' x, in the mesh's order
        std::vector<uint16_t> indices;
    };
    // Kept vertices are renumbered from 0 in mesh order, then each triangle swaps its last two
    // corners. Wood keeps 0, 1, 2, 6, 7, 8, so triangle 6 7 8 becomes 3 4 5 and then 3 5 4. In the
    // second mesh 7, 8, 9 become 0, 1, 2, so triangle 9 8 7 becomes 2 1 0 and then 2 0 1.
    const Expected expected[] = {
        {"wood", {0, 1, 2, 6, 7, 8}, {0, 2, 1, 3, 5, 4}},
        {"metal", {3, 4, 5}, {0, 2, 1}},
        {"metal", {7, 8, 9}, {2, 0, 1}},
    };
    for (size_t p = 0; p < primitives.size(); ++p) {
        EXPECT_EQ(written.materials.at(primitives[p].material).name, expected[p].material) << p;
        std::vector<float> positions = AccessorValues<float>(written, primitives[p].attributes.at("POSITION"));
        std::vector<float> xs;
        // Positions are x, y, z triples, so every third value is an x.
        for (size_t i = 0; i < positions.size(); i += 3)
            xs.push_back(positions[i]);
        EXPECT_EQ(xs, expected[p].xs) << p;
        EXPECT_EQ(AccessorValues<uint16_t>(written, primitives[p].indices), expected[p].indices) << p;
    }
    // One glTF material per renderer material, one image per texture.
    EXPECT_EQ(written.materials.size(), 2u);
    // Metal is used by both meshes, yet its image is stored once.
    EXPECT_EQ(written.images.size(), 2u);
}

// Runs each case through the whole writer: blend mode and sidedness must reach the glTF material,
// and the embedded PNG must have an alpha channel just when the alpha mode uses one.
TEST_F(GltfWriterTest, MaterialFlagsAndTexturesBecomeGltfMaterials)
{
    struct Case {
        const char* what;
        // Alpha is the top byte, then red, green and blue.
        uint32_t colour;
        uint8_t flags;
        const char* alphaMode;
        bool doubleSided;
        bool hasAlpha;
    };
    const Case cases[] = {
        {"opaque", 0xFF102030, 0, "OPAQUE", false, false},
        {"two-sided", 0xFF102030, MAT_TWO_SIDED, "OPAQUE", true, false},
        {"blended keeps its alpha", 0x80102030, MAT_ALPHA_BLEND | MAT_TWO_SIDED, "BLEND", true, true},
        {"alpha tested", 0x00102030, MAT_ALPHA_TEST, "MASK", false, true},
    };
    for (const Case& c : cases) {
        // Without this, the materials and models of earlier cases would remain in the tables.
        ClearModelTables(Stores());
        int32_t material = AddMaterial(AddTexture("materials\\glass.tth", c.colour));
        Stores().materials.SetFlag(material, MAT_TWO_SIDED, (c.flags & MAT_TWO_SIDED) != 0);
        // The two alpha flags of a case only choose which blend mode to set; the two-sided flag is
        // set directly.
        if ((c.flags & MAT_ALPHA_BLEND) != 0)
            Stores().materials.SetBlendMode(material, BLEND_MODE_ALPHA_BLEND);
        if ((c.flags & MAT_ALPHA_TEST) != 0)
            Stores().materials.SetBlendMode(material, BLEND_MODE_ALPHA_TEST);
        int32_t model = ClaimModel(Stores(), "pane", -1);
        AddMesh(model, {Vertex({0, 0, 0}, {0, 0, -1}, 0, 0), Vertex({1, 0, 0}, {0, 0, -1}, 1, 0),
                        Vertex({0, 1, 0}, {0, 0, -1}, 0, 1)},
                {0, 1, 2}, {{material, 0, 1}});
        tinygltf::Model written;
        ASSERT_TRUE(Write(model, written)) << c.what;
        ASSERT_EQ(written.materials.size(), 1u) << c.what;
        const tinygltf::Material& made = written.materials[0];
        EXPECT_EQ(made.name, "glass") << c.what;
        EXPECT_EQ(made.alphaMode, c.alphaMode) << c.what;
        EXPECT_EQ(made.doubleSided, c.doubleSided) << c.what;
        // glTF gives the cutoff a meaning in MASK mode only.
        if (std::string(c.alphaMode) == "MASK") {
            EXPECT_DOUBLE_EQ(made.alphaCutoff, 128 / 255.0) << c.what;
        }
        int texture = made.pbrMetallicRoughness.baseColorTexture.index;
        ASSERT_GE(texture, 0) << c.what;
        // The material points to a texture, and the texture's source is the index of the image.
        DecodedPng png = DecodeEmbeddedPng(written, written.textures.at(texture).source);
        EXPECT_EQ(png.hasAlpha, c.hasAlpha) << c.what;
        // Sixteen bytes are four RGBA pixels; the check also protects the read of the first pixel
        // below.
        ASSERT_EQ(png.rgba.size(), 16u) << c.what;
        // 0x80102030 must come back as 10 20 30 80. For the opaque cases the PNG has no alpha and
        // libpng fills in FF, which matches their top byte. The alpha-tested case shows that
        // colour survives under an alpha of 0.
        EXPECT_EQ(std::vector<uint8_t>(png.rgba.begin(), png.rgba.begin() + 4),
                  (std::vector<uint8_t>{0x10, 0x20, 0x30, static_cast<uint8_t>(c.colour >> 24)}))
            << c.what;
    }
}

// The material is made with texture 0, and the writer must leave out both the reference and the
// image. An index of -1 is tinygltf's value for no texture.
TEST_F(GltfWriterTest, TheCheckerOfAMissingTextureIsNoTexture)
{
    int32_t model = ClaimModel(Stores(), "plain", -1);
    AddMesh(model, {Vertex({0, 0, 0}, {0, 0, -1}, 0, 0), Vertex({1, 0, 0}, {0, 0, -1}, 1, 0),
                    Vertex({0, 1, 0}, {0, 0, -1}, 0, 1)},
            {0, 1, 2}, {{AddMaterial(0), 0, 1}});
    tinygltf::Model written;
    ASSERT_TRUE(Write(model, written));
    ASSERT_EQ(written.materials.size(), 1u);
    EXPECT_EQ(written.materials[0].pbrMetallicRoughness.baseColorTexture.index, -1);
    EXPECT_TRUE(written.images.empty());
}

// Three models in turn: one with damaged geometry, one with names outside ASCII, and one without
// meshes. The first two must still give files that load and validate, with the bad values
// replaced, and so must the empty one.
TEST_F(GltfWriterTest, ValuesGltfForbidsAreReplacedAndEmptyModelsStayValid)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    int32_t model = ClaimModel(Stores(), "damaged", -1);
    // A zero normal, a position and a texture coordinate that are not numbers, and a
    // triangle reaching past the vertices.
    AddMesh(model, {Vertex({nan, 0, 0}, {0, 0, 0}, infinity, 0), Vertex({1, 0, 0}, {0, 0, -1}, 1, 0),
                    Vertex({0, 1, 0}, {0, 0, -1}, 0, 1)},
            {0, 1, 2, 0, 1, 7}, {{AddMaterial(0), 0, 2}});
    tinygltf::Model written;
    ASSERT_TRUE(Write(model, written));
    const tinygltf::Primitive& primitive = written.meshes.at(0).primitives.at(0);
    // Of the two triangles, 0 1 7 is dropped whole because there are only three vertices; one
    // triangle leaves three indices.
    EXPECT_EQ(AccessorValues<uint16_t>(written, primitive.indices).size(), 3u);
    EXPECT_EQ(AccessorValues<float>(written, primitive.attributes.at("POSITION"))[0], 0.0f);
    // The zero normal has no direction, so it is replaced by one with a y of 1, since glTF
    // requires unit length.
    EXPECT_EQ(AccessorValues<float>(written, primitive.attributes.at("NORMAL"))[1], 1.0f);
    EXPECT_EQ(AccessorValues<float>(written, primitive.attributes.at("TEXCOORD_0"))[0], 0.0f);

    // Names are 8-bit text of the files; glTF holds them as UTF-8 (its JSON writer stops the
    // program at any other byte).
    ClearModelTables(Stores());
    // The byte E9 is é in Latin-1; in UTF-8 it takes the two bytes C3 A9.
    int32_t named = ClaimModel(Stores(), "caf\xE9", -1);
    AddMesh(named, {Vertex({0, 0, 0}, {0, 0, -1}, 0, 0), Vertex({1, 0, 0}, {0, 0, -1}, 1, 0),
                    Vertex({0, 1, 0}, {0, 0, -1}, 0, 1)},
            {0, 1, 2}, {{AddMaterial(AddTexture("materials\\d\xE9" "cor.tth", 0xFF000000)), 0, 1}});
    tinygltf::Model text;
    ASSERT_TRUE(Write(named, text));
    EXPECT_EQ(text.nodes.at(0).name, "caf\xC3\xA9");
    // The literal is split because a hex escape takes in as many hex digits as follow, and the c
    // of "cor" is one.
    EXPECT_EQ(text.materials.at(0).name, "d\xC3\xA9" "cor");

    ClearModelTables(Stores());
    tinygltf::Model empty;
    // A model without meshes still gets its node, but no mesh entry.
    ASSERT_TRUE(Write(ClaimModel(Stores(), "empty", -1), empty));
    EXPECT_TRUE(empty.meshes.empty());
    EXPECT_EQ(empty.nodes.size(), 1u);
    // Failure is reported through the result, both for a model index that was never claimed and
    // for a folder that does not exist.
    EXPECT_FALSE(WriteModelGltf(realFiles, Stores(), folder / "none.glb", 7));
    EXPECT_FALSE(WriteModelGltf(realFiles, Stores(), folder / "missing-folder/model.glb", 0));
}

// Needs no model tables, so it uses no fixture. Rotations are checked by rebuilding the matrix
// from the parts, because a quaternion and its negative stand for the same turn and comparing
// their numbers could fail for a right answer.
TEST(GltfAxes, TransformsAreMirroredIntoGltfAndTakenApart)
{
    EXPECT_TRUE(VectorNear(GltfPoint({1, 2, 3}), {1, 2, -3}));
    // A turn about Y mirrors into the opposite turn; a point still lands on its mirror image.
    Matrix43 turn = Matrix43::Multiply(Matrix43::RotationY(0.5f), Matrix43::FromTranslation({1, 2, 3}));
    Vector3 p = {0.3f, -0.7f, 2.0f};
    // Mirroring the point and then applying the converted matrix must equal applying the original
    // matrix and then mirroring.
    EXPECT_TRUE(VectorNear(TransformPoint(GltfPoint(p), GltfMatrix(turn)), GltfPoint(TransformPoint(p, turn))));
    GltfTransform parts = DecomposeTransform(GltfMatrix(turn));
    EXPECT_TRUE(VectorNear(parts.translation, {1, 2, -3}));
    EXPECT_TRUE(VectorNear(parts.scale, {1, 1, 1}));
    EXPECT_TRUE(MatrixNear(TrsMatrix({1, 2, -3}, {parts.rotation[0], parts.rotation[1], parts.rotation[2], parts.rotation[3]},
                                     {1, 1, 1}),
                           GltfMatrix(turn), 1e-5f));
    // A mirroring matrix keeps its mirror in the z scale.
    Matrix43 mirror = Matrix43::Multiply(Matrix43::RotationX(0.25f), GltfMirror());
    // No rotation can mirror, so one scale factor has to be negative; the test fixes that it is z,
    // giving 1, 1, -1.
    parts = DecomposeTransform(mirror);
    EXPECT_TRUE(VectorNear(parts.scale, {1, 1, -1}));
    EXPECT_TRUE(MatrixNear(TrsMatrix({0, 0, 0}, {parts.rotation[0], parts.rotation[1], parts.rotation[2], parts.rotation[3]},
                                     {1, 1, -1}),
                           mirror, 1e-5f));
    // glTF stores columns; numbers that are none become 0.
    Matrix43 broken = Matrix43::FromTranslation({4, 5, 6});
    // Row 0, column 1 is stored as element 1, which must come out as 0. Each row of three is
    // filled up with 0, and the last with 1, so the translation 4, 5, 6 sits at elements 12 to 14.
    broken.m[0][1] = std::numeric_limits<float>::quiet_NaN();
    std::array<float, 16> stored = ColumnMajor(broken);
    EXPECT_EQ(stored, (std::array<float, 16>{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 4, 5, 6, 1}));
}
