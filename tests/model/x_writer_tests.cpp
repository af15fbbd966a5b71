/*
 * Tests for writing models and scenes as DirectX .x text. The XText tests check the fixed preamble
 * and the number and indent helpers; the XWriterTest tests build models in Stores(), write them
 * through realFiles into the test folder and read the results back. Layout is checked by comparing
 * literal text, down to tabs and line ends, while XParser recovers the numbers so they can be
 * compared with the mesh that was written. XParser splits the whole text into tokens first and
 * then walks them with one shared position, so its read methods must be called in the order of the
 * data. Its failed flag tells something only after Meshes has run.
 */
#include "image/texture_cache.h"
#include "image/tga.h"
#include "model/hand_over.h"
#include "model/load_model_file.h"
#include "model/x_text.h"
#include "model/x_writer.h"
#include "platform/file_writer.h"
#include "scene/mesh_builder.h"
#include "tests/model/model_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The writers write at any real path the test names.
platform::RealFileWriter realFiles;

std::string ReadText(const std::string& path)
{
    std::vector<uint8_t> bytes = ReadBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

// What follows the preamble and the version block.
std::string Body(const std::string& text)
{
    // Stops at the opening quote of the version string, so the string itself can hold anything
    // without breaking the comparisons. If the block is missing, version is npos, the second
    // search finds nothing either, and the result is empty.
    size_t version = text.find("XFileVersion\r\n{\r\n\t2;0;\r\n\t\"");
    size_t body = text.find("}\r\n\r\n", version);
    // The 5 is the length of the closing brace and its two line ends, so the result starts at the
    // first character of the body.
    return body == std::string::npos ? std::string() : text.substr(body + 5);
}

// What a parse of a written file finds in one Mesh.
struct ParsedMesh {
    std::string name;
    std::vector<Vector3> positions;
    std::vector<std::array<uint32_t, 3>> faces;
    std::vector<Vector3> normals;
    std::vector<std::array<float, 2>> texCoords;
    // One entry a face: the index of its Material within this mesh's list, which is also its index
    // into textures.
    std::vector<uint32_t> faceMaterials;
    // One name a Material, in file order and without the quotes.
    std::vector<std::string> textures;
};

// A reader of .x text for the tests: tokens are names, numbers, strings and the characters
// { } ; , which separate them; data lists are read by their counts.
class XParser {
public:
    explicit XParser(const std::string& text)
    {
        for (size_t i = 0; i < text.size();) {
            char c = text[i];
            if (std::isspace(static_cast<unsigned char>(c))) {
                ++i;
            } else if (c == '"') {
                size_t end = text.find('"', i + 1);
                // The quotes stay on the token, so a quoted word such as "Mesh" or "}" can never
                // be taken for a keyword or a brace.
                tokens.push_back(text.substr(i, end + 1 - i));
                i = end + 1;
            } else if (c == '{' || c == '}' || c == ';' || c == ',') {
                tokens.push_back(std::string(1, c));
                ++i;
            } else {
                size_t end = i;
                while (end < text.size() && !std::isspace(static_cast<unsigned char>(text[end])) &&
                       std::string("{};,\"").find(text[end]) == std::string::npos)
                    ++end;
                tokens.push_back(text.substr(i, end - i));
                i = end;
            }
        }
    }

    // Scans the whole token list for mesh blocks at any depth, so enclosing Frames need no parsing
    // of their own. It starts again from the first token on each call, but failed keeps what
    // earlier calls set.
    std::vector<ParsedMesh> Meshes()
    {
        std::vector<ParsedMesh> meshes;
        position = 0;
        while (position < tokens.size()) {
            // The name and then the brace must follow. A template declaration has its brace
            // straight after the type name, so it is passed over and not read as a mesh.
            if (tokens[position] == "Mesh" && position + 2 < tokens.size() && tokens[position + 2] == "{") {
                ParsedMesh& mesh = meshes.emplace_back();
                mesh.name = tokens[position + 1];
                position += 3;
                ReadMesh(mesh);
            } else {
                ++position;
            }
        }
        return meshes;
    }

    // Set by a wrong token, a malformed number, a face that is not a triangle or a normal face
    // list that differs from the mesh's. Reading goes on after it is set and nothing clears it, so
    // check it before relying on the parsed data.
    bool failed = false;

private:
    // Past the end this gives the empty string, which makes both Expect and Number set failed. The
    // token list does not change after construction, so callers may keep the returned reference
    // while they read on.
    const std::string& Next() { return position < tokens.size() ? tokens[position++] : empty; }

    void Expect(const std::string& token)
    {
        if (Next() != token)
            failed = true;
    }

    // A number and the separators after it.
    double Number()
    {
        std::string token = Next();
        // Takes any run of separators, so "3; 0,1,2;;" reads as 3, 0, 1, 2. The parser therefore
        // proves nothing about punctuation; the literal comparisons in the tests do that.
        while (position < tokens.size() && (tokens[position] == ";" || tokens[position] == ","))
            ++position;
        char* end = nullptr;
        double value = std::strtod(token.c_str(), &end);
        // The whole token must be a number. strtod also accepts "inf" and "nan", so those pass
        // here and a test that cares must search the text for them.
        if (token.empty() || *end != '\0')
            failed = true;
        return value;
    }

    Vector3 ReadVector()
    {
        // x and y are read in statements of their own, which fixes their order before z is read.
        float x = static_cast<float>(Number());
        float y = static_cast<float>(Number());
        return {x, y, static_cast<float>(Number())};
    }

    std::vector<std::array<uint32_t, 3>> ReadFaces()
    {
        // The list begins with its face count. Each face then begins with its corner count, which
        // must be 3, followed by the three vertex indices.
        std::vector<std::array<uint32_t, 3>> faces(static_cast<size_t>(Number()));
        for (auto& face : faces) {
            if (Number() != 3)
                failed = true;
            for (uint32_t& index : face)
                index = static_cast<uint32_t>(Number());
        }
        return faces;
    }

    // Called when the block's name has been read and its opening brace comes next. Depth rises and
    // falls with the nested braces, and the method returns just after the brace that brings it
    // back to 0, leaving position at the next sibling.
    void SkipBlock()
    {
        uint32_t depth = 0;
        while (position < tokens.size()) {
            const std::string& token = Next();
            if (token == "{")
                ++depth;
            else if (token == "}" && --depth == 0)
                return;
        }
    }

    void ReadMaterial(ParsedMesh& mesh)
    {
        Expect("{");
        // Four numbers for the face colour, one for the power, three for the specular and three
        // for the emissive colour: 4 + 1 + 3 + 3 = 11. Number swallows the separators between
        // them.
        for (int i = 0; i < 11; ++i)
            Number();
        Expect("TextureFilename");
        Expect("{");
        std::string name = Next();
        mesh.textures.push_back(name.size() >= 2 ? name.substr(1, name.size() - 2) : "");
        // Next leaves separators alone, unlike Number, so the semicolon after the string has to be
        // taken here.
        Expect(";");
        Expect("}");
        Expect("}");
    }

    // Starts just after the mesh's opening brace. Positions and faces come first without a block
    // name; the named blocks after them may come in any order. Each branch consumes its own
    // closing brace, so a "}" met by the loop is the mesh's own end.
    void ReadMesh(ParsedMesh& mesh)
    {
        mesh.positions.resize(static_cast<size_t>(Number()));
        for (Vector3& p : mesh.positions)
            p = ReadVector();
        mesh.faces = ReadFaces();
        while (position < tokens.size()) {
            const std::string& block = Next();
            if (block == "}")
                return;
            if (block == "MeshNormals") {
                Expect("{");
                mesh.normals.resize(static_cast<size_t>(Number()));
                for (Vector3& n : mesh.normals)
                    n = ReadVector();
                // The normals repeat the face list. It must equal the mesh's, which means that
                // normal i belongs to vertex i and the two can be compared by one index.
                if (ReadFaces() != mesh.faces)
                    failed = true;
                Expect("}");
            } else if (block == "MeshTextureCoords") {
                Expect("{");
                mesh.texCoords.resize(static_cast<size_t>(Number()));
                // Values in a braced list are evaluated from left to right, so u is read before v.
                for (auto& uv : mesh.texCoords)
                    uv = {static_cast<float>(Number()), static_cast<float>(Number())};
                Expect("}");
            } else if (block == "MeshMaterialList") {
                Expect("{");
                // Two counts stand in front: the Materials, then the faces. The material index of
                // each face follows, and the Material blocks come last, so the first count has to
                // be kept until then.
                size_t materials = static_cast<size_t>(Number());
                mesh.faceMaterials.resize(static_cast<size_t>(Number()));
                for (uint32_t& material : mesh.faceMaterials)
                    material = static_cast<uint32_t>(Number());
                for (size_t m = 0; m < materials; ++m) {
                    Expect("Material");
                    ReadMaterial(mesh);
                }
                Expect("}");
            } else {
                SkipBlock();
            }
        }
    }

    std::vector<std::string> tokens;
    size_t position = 0;
    std::string empty;
};

// Decodes level 0 to four bytes a pixel, so images stored in different formats can be compared.
// Gives an empty vector when the decoding returns nothing.
std::vector<uint8_t> ArgbPixels(Image& image)
{
    uint32_t width = 0;
    uint32_t height = 0;
    std::unique_ptr<uint8_t[]> argb = image.DecodeToArgb(0, width, height);
    return argb ? std::vector<uint8_t>(argb.get(), argb.get() + size_t{width} * height * 4) : std::vector<uint8_t>{};
}

class XWriterTest : public ModelTest {
protected:
    // A model of static meshes built from plain values, one mesh a call of AddMesh.
    int32_t NewModel(const char* name, uint32_t meshes = 4)
    {
        // The -1 means no skeleton; the skinned tests pass a skeleton's number in this place.
        return ClaimModel(Stores(), name, -1, meshes);
    }

    // One triangle with one subset. A subset here is its material, its first index and its number
    // of triangles, so {material, 0, 1} covers the indices 0, 1 and 2.
    int32_t TriangleModel(const char* name, int32_t material)
    {
        int32_t model = NewModel(name);
        AddMesh(model,
                {Vertex({0, 0, 0}, {0, 0, -1}, 0, 0), Vertex({1, 0, 0}, {0, 0, -1}, 1, 0),
                 Vertex({0, 1, 0}, {0, 0, -1}, 0, 1)},
                {0, 1, 2}, {{material, 0, 1}});
        return model;
    }
};

// The body expected for TriangleModel with a material on texture 0. Items in a list end in ";,"
// and the last one in ";;", and the normals repeat the face list. Any change to the writer's
// spacing or number format shows up against this text.
constexpr char ONE_TRIANGLE_MESH[] =
    "Frame SCENE_ROOT\r\n{\r\n\tMesh LOD0_MESH1\r\n\t{\r\n"
    "\t\t3;\r\n"
    "\t\t0.000000; 0.000000; 0.000000;,\r\n"
    "\t\t1.000000; 0.000000; 0.000000;,\r\n"
    "\t\t0.000000; 1.000000; 0.000000;;\r\n"
    "\t\t1;\r\n"
    "\t\t3; 0,1,2;;\r\n"
    "\r\n\t\tMeshNormals\r\n\t\t{\r\n\t\t\t3;\r\n"
    "\t\t\t0.000000; 0.000000; -1.000000;,\r\n"
    "\t\t\t0.000000; 0.000000; -1.000000;,\r\n"
    "\t\t\t0.000000; 0.000000; -1.000000;;\r\n"
    "\t\t\t1;\r\n"
    "\t\t\t3; 0,1,2;;\r\n"
    "\t\t}\r\n"
    "\r\n\t\tMeshTextureCoords\r\n\t\t{\r\n\t\t\t3;\r\n"
    "\t\t\t0.000000; 0.000000;,\r\n"
    "\t\t\t1.000000; 0.000000;,\r\n"
    "\t\t\t0.000000; 1.000000;;\r\n"
    "\t\t}\r\n"
    "\r\n\t\tMeshMaterialList\r\n\t\t{\r\n\t\t\t1;\r\n\t\t\t1;\r\n"
    "\t\t\t0;\r\n"
    "\r\n\t\t\tMaterial\r\n\t\t\t{\r\n"
    "\t\t\t\t1.000000; 1.000000; 1.000000; 0.000000;;\r\n"
    "\t\t\t\t1.000000;\r\n"
    "\t\t\t\t0.000000; 0.000000; 0.000000;;\r\n"
    "\t\t\t\t0.000000; 0.000000; 0.000000;;\r\n\r\n"
    "\t\t\t\tTextureFilename\r\n\t\t\t\t{\r\n\t\t\t\t\t\"Missing.tga\";\r\n\t\t\t\t}\r\n"
    "\t\t\t}\r\n"
    "\t\t}\r\n"
    "\t}\r\n"
    "}\r\n";

} // namespace

TEST(XText, EveryFileStartsWithTheSameTemplates)
{
    std::string_view preamble = XPreamble();
    // The exact size catches a change in any template, including those the searches below do not
    // look at.
    EXPECT_EQ(preamble.size(), 3111u);
    EXPECT_TRUE(preamble.starts_with("xof 0303txt 0032\r\n\r\ntemplate Frame\r\n{\r\n\t<3d82ab46-62da-11cf-ab39-"
                                     "0020af71e433>\r\n\t[...]\r\n}\r\n\r\ntemplate Matrix4x4\r\n"));
    // The class ids are compared letter for letter, including their mix of upper and lower case,
    // which differs between templates.
    EXPECT_NE(preamble.find("template AnimationSet\r\n{\r\n\t<3D82AB50-62DA-11cf-AB39-0020AF71E433>\r\n"
                            "\t[ Animation <3D82AB4F-62DA-11cf-AB39-0020AF71E433> ]\r\n}\r\n"),
              std::string_view::npos);
    EXPECT_NE(preamble.find("\tWORD\tuMajor;\r\n\tWORD\tuMinor;\r\n\tSTRING\tcopyright;\r\n"), std::string_view::npos);
    EXPECT_TRUE(preamble.ends_with("template PlacedEntity\r\n{\r\n\t<f897d565-4a75-4826-9ea0-9d4a722f456c>\r\n"
                                   "\tSTRING szModelFileName;\r\n\tMatrix4x4 matrix;\r\n}\r\n\r\n"));
}

TEST(XText, MatricesAreSixteenNumbersAndIndentsStopGrowing)
{
    XText text;
    Matrix43 m = Matrix43::FromTranslation({1.5f, -2.0f, 3.25f});
    // A value that is not a number must come out as 0.000000: row 0, column 1 is the second number
    // of the expected text. The matrix stores three columns, and the writer adds the fourth as 0,
    // 0, 0, 1, so the translation ends up in the last row.
    m.m[0][1] = std::numeric_limits<float>::quiet_NaN();
    text.AddMatrix(m);
    EXPECT_EQ(text.Text(), "1.000000,0.000000,0.000000,0.000000, 0.000000,1.000000,0.000000,0.000000, "
                           "0.000000,0.000000,1.000000,0.000000, 1.500000,-2.000000,3.250000,1.000000;;");
    EXPECT_STREQ(Indent(0), "");
    EXPECT_STREQ(Indent(3), "\t\t\t");
    // A depth of 100000 gives no more tabs than 64, so text nested deeper than the limit stays
    // valid but is no longer indented further.
    EXPECT_EQ(std::strlen(Indent(100000)), std::strlen(Indent(64)));
}

TEST_F(XWriterTest, AOneTriangleMeshIsWrittenLineByLine)
{
    int32_t model = TriangleModel("triangle", AddMaterial(0));
    std::string path = folder / "triangle.x";
    ASSERT_TRUE(WriteModelX(realFiles, Stores(), path, model, true));
    std::string text = ReadText(path);
    EXPECT_TRUE(std::string_view(text).starts_with(XPreamble()));
    // These 26 characters end at the opening quote, so the string inside the version block is left
    // unchecked.
    EXPECT_EQ(text.substr(XPreamble().size(), 26), "XFileVersion\r\n{\r\n\t2;0;\r\n\t\"");
    EXPECT_EQ(Body(text), ONE_TRIANGLE_MESH);
    // The checker texture goes beside it under the name the Material gives.
    std::vector<uint8_t> saved = ReadBytes(folder / "Missing.tga");
    TextureCache& cache = Stores().textures;
    LoadError error;
    // The saved file is decoded back through the cache and compared with texture 0 by pixels, not
    // by file bytes. Its entry is released again afterwards.
    int32_t handle =
        LoadIntoCache(DecodeTga, Context(), "saved checker", saved.data(), static_cast<uint32_t>(saved.size()), error);
    ASSERT_NE(cache.Find(handle), nullptr);
    EXPECT_EQ(ArgbPixels(*cache.Find(handle)), ArgbPixels(*cache.Find(0)));
    cache.Release(handle);
    // The first export left this file behind. It has to go, or the check after the second export
    // would find it.
    std::filesystem::remove(folder / "Missing.tga");
    ASSERT_TRUE(WriteModelX(realFiles, Stores(), folder / "names.x", model, false));
    EXPECT_FALSE(std::filesystem::exists(folder / "Missing.tga")) << "nothing is saved without exports";
}

TEST_F(XWriterTest, TexturesAreNamedAfterTheirLastComponentAndSavedBeside)
{
    int32_t brick = AddMaterial(AddTexture("materials\\walls\\brick.tth", 0xFF102030));
    int32_t plank = AddMaterial(AddTexture("materials/wood/plank", 0xFF405060));
    int32_t model = NewModel("textured");
    // Two subsets share the four vertices: two triangles from index 0 and one from index 6, since
    // 2 * 3 = 6. Spread over the faces, that gives the materials 0, 0, 1 checked below.
    AddMesh(model,
            {Vertex({0, 0, 0}, {}, 0, 0), Vertex({1, 0, 0}, {}, 0, 0), Vertex({0, 1, 0}, {}, 0, 0),
             Vertex({1, 1, 0}, {}, 0, 0)},
            {0, 1, 2, 1, 3, 2, 0, 2, 3}, {{brick, 0, 2}, {plank, 6, 1}});
    // WriteModelX does not create the target folder, so the same call fails before the folder is
    // made and succeeds after it.
    ASSERT_TRUE(WriteModelX(realFiles, Stores(), folder / "out/textured.x", model, true) == false) << "the folder does not exist yet";
    std::filesystem::create_directories(folder / "out");
    ASSERT_TRUE(WriteModelX(realFiles, Stores(), folder / "out/textured.x", model, true));
    std::string text = ReadText(folder / "out/textured.x");
    EXPECT_NE(text.find("\t\t\t0,\r\n\t\t\t0,\r\n\t\t\t1;\r\n"), std::string::npos) << "faces of subsets 0, 0, 1";
    EXPECT_NE(text.find("\"brick.tga\";"), std::string::npos);
    EXPECT_NE(text.find("\"plank.tga\";"), std::string::npos) << "a name without extension gains one";
    std::vector<uint8_t> tga = ReadBytes(folder / "out/brick.tga");
    // A TGA header takes 18 bytes and pixel data follows, blue first. For the colour 0xFF102030
    // the byte at offset 18 is therefore 0x30.
    ASSERT_EQ(tga.size(), 18u + 16);
    EXPECT_EQ(tga[18], 0x30);
    EXPECT_TRUE(std::filesystem::exists(folder / "out/plank.tga"));

    ASSERT_TRUE(WriteModelX(realFiles, Stores(), folder / "names.x", model, false));
    std::string plain = ReadText(folder / "names.x");
    EXPECT_NE(plain.find("\"brick.tth\";"), std::string::npos) << "without export the name stays";
    EXPECT_FALSE(std::filesystem::exists(folder / "brick.tga"));
}

TEST_F(XWriterTest, NothingIsWrittenForAModelThatIsNotThere)
{
    // No model has been claimed yet, so even number 0 is not valid, just like a negative number or
    // one far too large.
    EXPECT_FALSE(WriteModelX(realFiles, Stores(), folder / "none.x", 0, true));
    EXPECT_FALSE(WriteModelX(realFiles, Stores(), folder / "none.x", -1, true));
    EXPECT_FALSE(WriteModelX(realFiles, Stores(), folder / "none.x", 100000, true));
    EXPECT_FALSE(std::filesystem::exists(folder / "none.x"));
    int32_t model = TriangleModel("blocked", AddMaterial(AddTexture("materials\\brick.tth", 0xFF000000)));
    // A folder in place of the .x file makes the write fail although the model is valid. This also
    // pins the order: the .x file has to succeed before a texture is saved.
    std::filesystem::create_directories(folder / "blocked.x");
    EXPECT_FALSE(WriteModelX(realFiles, Stores(), folder / "blocked.x", model, true)) << "a folder stands where the file would go";
    EXPECT_FALSE(std::filesystem::exists(folder / "brick.tga")) << "no texture without its .x file";
}

TEST_F(XWriterTest, MeshesAreNumberedFromOneAndEmptyPartsLeftOut)
{
    int32_t material = AddMaterial(0);
    int32_t model = NewModel("parts");
    // The first subset has no triangles and gets no Material. The second then moves up to index 0,
    // which is why the face's material is 0 and not 1.
    AddMesh(model, {Vertex({0, 0, 0}, {}, 0, 0), Vertex({1, 0, 0}, {}, 0, 0), Vertex({0, 1, 0}, {}, 0, 0)}, {0, 1, 2},
            {{material, 0, 0}, {material, 0, 1}});
    // The infinite x must be written as 0. The search for "inf" is needed because the parser would
    // accept that word as a number.
    AddMesh(model,
            {Vertex({std::numeric_limits<float>::infinity(), 0, 0}, {}, 0, 0), Vertex({1, 0, 0}, {}, 0, 0),
             Vertex({0, 1, 0}, {}, 0, 0)},
            {0, 1, 2}, {{material, 0, 1}});
    ASSERT_TRUE(WriteModelX(realFiles, Stores(), folder / "parts.x", model, true));
    std::string text = ReadText(folder / "parts.x");
    EXPECT_NE(text.find("Mesh LOD0_MESH1\r\n"), std::string::npos);
    EXPECT_NE(text.find("Mesh LOD0_MESH2\r\n"), std::string::npos);
    EXPECT_EQ(text.find("inf"), std::string::npos);
    XParser parser(text);
    std::vector<ParsedMesh> meshes = parser.Meshes();
    EXPECT_FALSE(parser.failed);
    ASSERT_EQ(meshes.size(), 2u);
    EXPECT_EQ(meshes[0].textures.size(), 1u) << "the subset without triangles has no Material";
    EXPECT_EQ(meshes[0].faceMaterials, std::vector<uint32_t>{0});
    EXPECT_FLOAT_EQ(meshes[1].positions[0].x, 0.0f);
}

TEST_F(XWriterTest, AnExportedModelReadsBackAsTheSameMeshesAndMaterials)
{
    MdlFixture fixture;
    fixture.name = "props\\crate.mdl";
    fixture.textureFolders = {"models\\props\\"};
    fixture.vertices = BoxFixtureVertices({-8.0f, -4.0f, 0.0f}, {8.0f, 4.0f, 10.0f});
    // Four box sides with 16 vertices and two more faces with 8, at two triangles a side. Both
    // parts end up in one Mesh, with faces 0 to 7 on the first material and the rest on the
    // second.
    fixture.meshes = {MdlFixtureTriangles("side", 0, 16, BoxFixtureTriangles(0, 4)),
                      MdlFixtureTriangles("lid", 16, 8, BoxFixtureTriangles(4, 2))};
    MdlFixtureFiles files = WriteMdl(fixture);
    TthFiles side = OneColourTth(0, 0, 255);
    TthFiles lid = OneColourTth(255, 0, 0);
    std::string vpk = WriteVpk(
        "game/pack001.vpk",
        {
            {"models/props/crate.mdl", files.mdl},
            {"models/props/crate.dx80.vtx", files.vtx},
            {"materials/models/props/side.vmt", TextVmt("VertexLitGeneric\n{\n$basetexture models/props/side\n}\n")},
            {"materials/models/props/lid.vmt", TextVmt("VertexLitGeneric\n{\n$basetexture models/props/lid\n}\n")},
            {"materials/models/props/side.tth", side.tth},
            {"materials/models/props/side.ttz", side.ttz},
            {"materials/models/props/lid.tth", lid.tth},
            {"materials/models/props/lid.ttz", lid.ttz},
        });
    int32_t model = Loaded(LoadModelFile, Context(), (vpk + "/models/props/crate.mdl").c_str());
    ASSERT_EQ(model, 0);
    ASSERT_TRUE(WriteModelX(realFiles, Stores(), folder / "crate.x", model, true));

    XParser parser(ReadText(folder / "crate.x"));
    std::vector<ParsedMesh> meshes = parser.Meshes();
    ASSERT_FALSE(parser.failed);
    ASSERT_EQ(meshes.size(), 1u);
    const ParsedMesh& parsed = meshes[0];
    const SceneMesh& mesh = *MeshOf(model);
    std::vector<LoadedVertex> vertices = LoadedVertices(mesh);
    ASSERT_EQ(parsed.positions.size(), vertices.size());
    ASSERT_EQ(parsed.normals.size(), vertices.size());
    ASSERT_EQ(parsed.texCoords.size(), vertices.size());
    // Six decimals are written, so rounding moves a value by at most half a millionth, which fits
    // within the tolerance of 1e-6.
    for (size_t i = 0; i < vertices.size(); ++i) {
        EXPECT_TRUE(VectorNear(parsed.positions[i], vertices[i].position, 1e-6f)) << i;
        EXPECT_TRUE(VectorNear(parsed.normals[i], vertices[i].normal, 1e-6f)) << i;
        EXPECT_NEAR(parsed.texCoords[i][0], vertices[i].u, 1e-6f) << i;
        EXPECT_NEAR(parsed.texCoords[i][1], vertices[i].v, 1e-6f) << i;
    }
    std::span<const uint16_t> indices = mesh.Indices();
    ASSERT_EQ(parsed.faces.size(), indices.size() / 3);
    for (size_t f = 0; f < parsed.faces.size(); ++f)
        EXPECT_EQ(parsed.faces[f], (std::array<uint32_t, 3>{indices[3 * f], indices[3 * f + 1], indices[3 * f + 2]}));
    ASSERT_EQ(parsed.faceMaterials.size(), parsed.faces.size());
    for (size_t f = 0; f < parsed.faces.size(); ++f)
        EXPECT_EQ(parsed.faceMaterials[f], f < 8 ? 0u : 1u) << f;
    EXPECT_EQ(parsed.textures, (std::vector<std::string>{"side.tga", "lid.tga"}));
    std::vector<uint8_t> tga = ReadBytes(folder / "side.tga");
    // 22 bytes are the 18 of the header and one four-byte pixel. Bytes run blue, green, red, so
    // offset 18 + 2 is the first pixel's red.
    ASSERT_GE(tga.size(), 22u);
    EXPECT_EQ(tga[18 + 2], 255) << "the side's red";
    EXPECT_TRUE(std::filesystem::exists(folder / "lid.tga"));
}

TEST_F(XWriterTest, ModelsGoBelowTheFolderUnderTheirOwnNames)
{
    int32_t material = AddMaterial(0);
    // The names cover the cases of turning a model name into a path: an extension replaced by .x,
    // a leading separator dropped, a doubled separator treated as one, and an empty name replaced
    // by "model". Missing folders below the target are created, as "out" does not exist
    // beforehand.
    int32_t crate = TriangleModel("props\\crate.mdl", material);
    int32_t rooted = TriangleModel("\\abs\\evil", material);
    int32_t slashed = TriangleModel("npc//guard", material);
    int32_t unnamed = TriangleModel("", material);
    ASSERT_TRUE(WriteModelIntoFolder(realFiles, Stores(), folder / "out", crate));
    ASSERT_TRUE(WriteModelIntoFolder(realFiles, Stores(), folder / "out", rooted));
    ASSERT_TRUE(WriteModelIntoFolder(realFiles, Stores(), folder / "out", slashed));
    ASSERT_TRUE(WriteModelIntoFolder(realFiles, Stores(), folder / "out", unnamed));
    EXPECT_TRUE(std::filesystem::exists(folder / "out/props/crate.x"));
    EXPECT_TRUE(std::filesystem::exists(folder / "out/abs/evil.x")) << "a name never leads outside the folder";
    EXPECT_TRUE(std::filesystem::exists(folder / "out/npc/guard.x"));
    EXPECT_TRUE(std::filesystem::exists(folder / "out/model.x"));
    EXPECT_FALSE(WriteModelIntoFolder(realFiles, Stores(), folder / "out", 77));
}

TEST_F(XWriterTest, ASceneHoldsTheInstancesAndEveryModelIsWrittenOnce)
{
    int32_t material = AddMaterial(AddTexture("materials\\maps\\floor.tth", 0xFF808080));
    int32_t map = TriangleModel("room", material);
    int32_t crate = TriangleModel("props\\crate", material);
    int32_t guard = TriangleModel("npc\\guard", material);
    // The map is model 0 and has no instance. It gets no record in the scene but is still
    // exported, into the room folder.
    ASSERT_EQ(map, 0);
    SceneInstances& instances = Stores().instances;
    // Static instances become ModelInstance records and dynamic ones PlacedEntity records. The
    // crate stands twice in the scene, and both records name the same props\crate.x.
    instances.AddStatic(crate, {1.0f, 2.0f, 3.0f}, {});
    instances.AddStatic(crate, {4.0f, 5.0f, 6.0f}, {});
    instances.AddDynamic(guard, {0.0f, 0.0f, 0.0f}, {});
    ASSERT_TRUE(ExportScene(realFiles, Stores(), folder / "out", "room.blm"));
    std::string scene = ReadText(folder / "out/room.scene");
    EXPECT_TRUE(std::string_view(scene).starts_with(XPreamble()));
    EXPECT_EQ(Body(scene),
              "Frame SCENE_ROOT\r\n{"
              "\r\n\tModelInstance\r\n\t{\r\n\t\t\"props\\crate.x\";\r\n\t\t1.000000,0.000000,0.000000,0.000000, "
              "0.000000,1.000000,0.000000,0.000000, 0.000000,0.000000,1.000000,0.000000, "
              "1.000000,2.000000,3.000000,1.000000;;\r\n\t}\r\n"
              "\r\n\tModelInstance\r\n\t{\r\n\t\t\"props\\crate.x\";\r\n\t\t1.000000,0.000000,0.000000,0.000000, "
              "0.000000,1.000000,0.000000,0.000000, 0.000000,0.000000,1.000000,0.000000, "
              "4.000000,5.000000,6.000000,1.000000;;\r\n\t}\r\n"
              "\r\n\tPlacedEntity\r\n\t{\r\n\t\t\"npc\\guard.x\";\r\n\t\t1.000000,0.000000,0.000000,0.000000, "
              "0.000000,1.000000,0.000000,0.000000, 0.000000,0.000000,1.000000,0.000000, "
              "0.000000,0.000000,0.000000,1.000000;;\r\n\t}\r\n"
              "}\r\n");
    EXPECT_TRUE(std::filesystem::exists(folder / "out/room/room.x"));
    EXPECT_TRUE(std::filesystem::exists(folder / "out/room/floor.tga"));
    EXPECT_TRUE(std::filesystem::exists(folder / "out/props/crate.x"));
    EXPECT_TRUE(std::filesystem::exists(folder / "out/npc/guard.x"));
    // Textures are saved beside each model's own .x file, so floor.tga exists once in every folder
    // that uses it.
    EXPECT_TRUE(std::filesystem::exists(folder / "out/npc/floor.tga"));

    // An instance without a model makes ExportScene return false, but it does not stop the export:
    // the scene and the other models are still written, and only this record is left out.
    instances.AddStatic(-1, {}, {});
    EXPECT_FALSE(ExportScene(realFiles, Stores(), folder / "again", "room.blm")) << "a prop whose model did not load";
    std::string again = ReadText(folder / "again/room.scene");
    EXPECT_EQ(Body(again).find("\"\""), std::string::npos) << "a place holder gets no record";
    EXPECT_TRUE(std::filesystem::exists(folder / "again/props/crate.x"));
}

TEST_F(XWriterTest, SkinnedModelsCarryWeightsFramesAndTheAnimationSet)
{
    SkeletonTable& skeletons = Stores().skeletons;
    int32_t skeleton = skeletons.Create(3, 8);
    ASSERT_EQ(skeleton, 0);
    ShortString root, spine, hand;
    ShortString::Assign(root, "Bip01", 255);
    ShortString::Assign(spine, "Bip01 Spine", 255);
    ShortString::Assign(hand, "Hand", 255);
    // The second argument is the parent's index, with 0xFFFF for a root. The bones form the chain
    // Bip01, Bip01 Spine, Hand, which the nested Frames below must repeat.
    ASSERT_EQ(skeletons.AddBone(&root, 0xFFFF), 0);
    ASSERT_EQ(skeletons.AddBone(&spine, 0), 1);
    ASSERT_EQ(skeletons.AddBone(&hand, 1), 2);
    const char* names[8] = {"bind", "pose", "a2", "a3", "a4", "a5", "a6", "walk"};
    for (uint32_t a = 0; a < 8; ++a) {
        ShortString name;
        ShortString::Assign(name, names[a], 255);
        uint32_t frames = a == 7 ? 3 : 1;
        int32_t animation = skeletons.AddAnimation(skeleton, &name, frames);
        ASSERT_EQ(animation, static_cast<int32_t>(a));
        for (uint32_t k = 0; k < frames; ++k) {
            // The spine's y holds the animation number plus 4 and its z the frame number, so a
            // matrix in the text shows where it came from: y 5 is animation 1, and y 11 with z 2
            // is animation 7, frame 2.
            std::vector<Matrix43> matrices = {Matrix43::FromTranslation({1.0f, 2.0f, 3.0f}),
                                              Matrix43::FromTranslation({0.0f, 4.0f + a, static_cast<float>(k)}),
                                              Matrix43::FromTranslation({0.0f, 0.0f, 5.0f})};
            skeletons.AddFrame(animation, matrices);
        }
    }
    int32_t model = ClaimModel(Stores(), "skinned", skeleton);
    MeshWriter writer(Stores(), HAND_OVER_SKINNED_SHADER, 3, 3, 1, HAND_OVER_SKINNED_ELEMENTS);
    ASSERT_TRUE(writer.Writable());
    // Each vertex has four bone slots whose weights add up to 255. Slots of weight 0 also name
    // bone 0 but must not be exported, so Bip01 ends up with vertex 0 alone. Vertex 2 holds bone 1
    // in two slots.
    const uint8_t indices[3][4] = {{0, 0, 0, 0}, {1, 2, 0, 0}, {2, 1, 1, 0}};
    const uint8_t weights[3][4] = {{255, 0, 0, 0}, {128, 127, 0, 0}, {200, 30, 25, 0}};
    for (uint32_t v = 0; v < 3; ++v) {
        writer.SetPosition(v, {static_cast<float>(v), 0.0f, 0.0f});
        writer.SetBlendBytes(v, indices[v], weights[v]);
        writer.SetIndex(v, static_cast<uint16_t>(v));
    }
    writer.AddSubset(AddMaterial(0), 0, 3, 0, 1);
    writer.Attach(model);
    ASSERT_TRUE(WriteModelX(realFiles, Stores(), folder / "skinned.x", model, true));
    std::string text = ReadText(folder / "skinned.x");

    // Four weight slots a vertex, three corners times four slots a face, and three bones. The 4
    // counts the slots, as no vertex here uses more than three.
    EXPECT_NE(text.find("\r\n\t\tXSkinMeshHeader\r\n\t\t{\r\n\t\t\t4;\r\n\t\t\t12;\r\n\t\t\t3;\r\n\t\t}\r\n"),
              std::string::npos);
    // One weight, on vertex 0, with value 255 / 255 = 1. The matrix is the inverse of the bone's
    // placement, so the translation (1, 2, 3) appears negated.
    EXPECT_NE(text.find("\r\n\t\tSkinWeights\r\n\t\t{\r\n\t\t\t\"Bip01\";\r\n\t\t\t1;\r\n\t\t\t0;\r\n\t\t\t1.000000;\r\n"
                        "\t\t\t1.000000,0.000000,0.000000,0.000000, 0.000000,1.000000,0.000000,0.000000, "
                        "0.000000,0.000000,1.000000,0.000000, -1.000000,-2.000000,-3.000000,1.000000;;\r\n\t\t}\r\n"),
              std::string::npos);
    // The space in the bone's name becomes an underscore. Weights are bytes divided by 255: 128
    // gives 0.501961 for vertex 1, and 30 and 25 give 0.117647 and 0.098039 for the two slots of
    // vertex 2.
    EXPECT_NE(text.find("\t\t\t\"Bip01_Spine\";\r\n\t\t\t3;\r\n\t\t\t1,\r\n\t\t\t2,\r\n\t\t\t2;\r\n"
                        "\t\t\t0.501961,\r\n\t\t\t0.117647,\r\n\t\t\t0.098039;\r\n"),
              std::string::npos)
        << "a vertex holding a bone twice is listed twice";
    EXPECT_NE(text.find("\r\n\tFrame Bip01\r\n\t{\r\n\t\tFrameTransformMatrix\r\n\t\t{\r\n\t\t\t"
                        "1.000000,0.000000,0.000000,0.000000, 0.000000,1.000000,0.000000,0.000000, "
                        "0.000000,0.000000,1.000000,0.000000, 1.000000,2.000000,3.000000,1.000000;;\r\n\t\t}\r\n"
                        "\r\n\t\tFrame Bip01_Spine\r\n\t\t{\r\n\t\t\tFrameTransformMatrix\r\n\t\t\t{\r\n\t\t\t\t"),
              std::string::npos);
    EXPECT_NE(text.find("0.000000,5.000000,0.000000,1.000000;;\r\n\t\t\t}\r\n\r\n\t\t\tFrame Hand\r\n"),
              std::string::npos)
        << "frames come from animation 1";
    EXPECT_NE(text.find("\t\t\t}\r\n\t\t}\r\n\t}\r\n}\r\n\r\nAnimationSet walk\r\n{"), std::string::npos);
    // Key type 4 means matrix keys, and 3 is the number of frames. Each key is its time, the count
    // 16 and the sixteen numbers. The bone is named with the same underscore as its Frame, since
    // the reference must match.
    EXPECT_NE(text.find("\r\n\tAnimation\r\n\t{\r\n\t\t{ Bip01_Spine }\r\n\t\tAnimationKey\r\n\t\t{\r\n\t\t\t4;\r\n"
                        "\t\t\t3;\r\n\t\t\t0;16;"),
              std::string::npos);
    // The times are 0, 416 and 833. Adding up a whole step of 416 would give 832, so a time has to
    // come from the frame number and not from the rounded time before it.
    EXPECT_NE(text.find("\t\t\t416;16;"), std::string::npos);
    EXPECT_NE(text.find("\t\t\t833;16;1.000000,0.000000,0.000000,0.000000, 0.000000,1.000000,0.000000,0.000000, "
                        "0.000000,0.000000,1.000000,0.000000, 0.000000,11.000000,2.000000,1.000000;;;\r\n"),
              std::string::npos);
    EXPECT_TRUE(text.ends_with("\t\t}\r\n\t}\r\n}\r\n"));
    // The skin blocks inside the mesh go through SkipBlock, so this also shows that their braces
    // balance.
    XParser parser(text);
    EXPECT_EQ(parser.Meshes().size(), 1u);
    EXPECT_FALSE(parser.failed);
}

TEST_F(XWriterTest, AFewAnimationsExportTheLastAndABindPoseAloneNone)
{
    struct Case {
        std::vector<const char*> animations;
        const char* set; // null: no animation set
    };
    const Case cases[] = {
        {{"bind"}, nullptr},
        {{"bind", "idle"}, "idle"},
        {{"bind", "idle", "wave"}, "wave"},
    };
    for (const Case& c : cases) {
        // Every case starts from empty tables, so the skeleton's first bone gets index 0 again and
        // nothing of the previous case is exported.
        ClearModelTables(Stores());
        SkeletonTable& skeletons = Stores().skeletons;
        int32_t skeleton = skeletons.Create(1, static_cast<uint32_t>(c.animations.size()));
        // Without a name the bone is written as "Bone" and its index, in the weights and in the
        // Frame alike.
        ASSERT_EQ(skeletons.AddBone(nullptr, 0xFFFF), 0);
        for (const char* name : c.animations) {
            ShortString text;
            ShortString::Assign(text, name, 255);
            int32_t animation = skeletons.AddAnimation(skeleton, &text, 2);
            std::vector<Matrix43> frame = {Matrix43::Identity()};
            skeletons.AddFrame(animation, frame);
            skeletons.AddFrame(animation, frame);
        }
        int32_t model = ClaimModel(Stores(), "one bone", skeleton);
        MeshWriter writer(Stores(), HAND_OVER_SKINNED_SHADER, 3, 3, 1, HAND_OVER_SKINNED_ELEMENTS);
        const uint8_t indices[4] = {0, 0, 0, 0};
        const uint8_t weights[4] = {255, 0, 0, 0};
        for (uint32_t v = 0; v < 3; ++v) {
            writer.SetBlendBytes(v, indices, weights);
            writer.SetIndex(v, static_cast<uint16_t>(v));
        }
        writer.AddSubset(0, 0, 3, 0, 1);
        writer.Attach(model);
        ASSERT_TRUE(WriteModelX(realFiles, Stores(), folder / "bone.x", model, true));
        std::string text = ReadText(folder / "bone.x");
        EXPECT_NE(text.find("\"Bone0\";"), std::string::npos) << "a bone without a name";
        EXPECT_NE(text.find("\r\n\tFrame Bone0\r\n"), std::string::npos);
        if (c.set == nullptr) {
            // The space after the word matters: the preamble always contains "template
            // AnimationSet" followed by a line end, and only a written set has a space and a name
            // there.
            EXPECT_EQ(text.find("AnimationSet "), std::string::npos);
            continue;
        }
        EXPECT_NE(text.find(std::string("\r\nAnimationSet ") + c.set + "\r\n{"), std::string::npos) << c.set;
        // Matrix keys again, two of them for the two frames added above, the first at time 0.
        EXPECT_NE(text.find("\t\t\t4;\r\n\t\t\t2;\r\n\t\t\t0;16;"), std::string::npos) << c.set;
    }
}
