/*
 * Tests the way from a file's name and first bytes to a model in the renderer's tables. Small
 * helpers build byte buffers that carry a signature at a chosen size, so that detection can be
 * probed one byte either side of its limits, and the path tests check cleaning and the pack read
 * last. The tests on the shared fixture then load files from a temporary folder or claim a model
 * entry, fill a mesh through a writer and attach it to that entry. The claim must come before the
 * attaching, and both draw on tables of fixed capacity, so several tests fill those tables on
 * purpose.
 */
#include "model/clean_path.h"
#include "model/front_mount_path.h"
#include "model/hand_over.h"
#include "model/load_model_file.h"
#include "model/model_summary.h"
#include "tests/model/model_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Pads with spaces up to size, or cuts start when it is longer, so a case can set the file length
// apart from its signature.
std::vector<uint8_t> Content(const std::string& start, size_t size)
{
    std::vector<uint8_t> bytes(size, ' ');
    std::copy_n(start.begin(), std::min(start.size(), size), bytes.begin());
    return bytes;
}

// The copy is unchecked: position plus the text's length must not exceed size.
std::vector<uint8_t> WithTextAt(size_t size, size_t position, const std::string& text)
{
    std::vector<uint8_t> bytes(size, 'x');
    std::memcpy(bytes.data() + position, text.data(), text.size());
    return bytes;
}

// Has the same signature and the same 728 bytes as the file accepted as MDL, so the version at
// byte 4 alone turns it away. Plain Content would leave four spaces there.
std::vector<uint8_t> HalfLifeMdl()
{
    std::vector<uint8_t> bytes = Content("IDST", 728);
    const uint8_t version[4] = {10, 0, 0, 0};
    std::memcpy(bytes.data() + 4, version, 4);
    return bytes;
}

// The version fills the first four bytes in the machine's own byte order, and the other four stay
// zero.
std::vector<uint8_t> NodHeader(uint32_t version)
{
    std::vector<uint8_t> bytes(8, 0);
    std::memcpy(bytes.data(), &version, 4);
    return bytes;
}

// CleanPath edits its buffer in place. Copying at most PATH_CAPACITY - 1 bytes into a zeroed
// buffer keeps a terminator at the end, and the returned string stops at the first one.
std::string Cleaned(const std::string& path)
{
    char buffer[PATH_CAPACITY] = {};
    std::memcpy(buffer, path.data(), std::min(path.size(), PATH_CAPACITY - 1));
    CleanPath(buffer);
    return buffer;
}

} // namespace

// Both the extension and the content have to fit, except where the extension alone settles it, as
// for the empty room.blm. Extensions match in either case. The .x signature does too, but the IDST
// of an .mdl does not: in small letters the file goes to Assimp.
TEST(DetectModelKind, ExtensionAndContentDecideTogether)
{
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        ModelKind kind;
    };
    // The sizes sit on the edges: 728 bytes for an .mdl, 17 for an .x. For .md5mesh at least 33
    // bytes must remain from the start of the text: 40 - 7 = 33 is found, 40 - 8 = 32 is not, and
    // one more byte, 41 - 8 = 33, finds it again.
    const Case cases[] = {
        {"models/a.mdl", Content("IDST", 728), MODEL_KIND_MDL},
        {"MODELS\\A.MDL", Content("IDST", 728), MODEL_KIND_MDL},
        // Other .mdl files, Half-Life's (IDST version 10) among them, go to Assimp.
        {"a.mdl", Content("idst", 728), MODEL_KIND_ASSIMP},
        {"a.mdl", Content("IDST", 727), MODEL_KIND_ASSIMP},
        {"a.mdl", HalfLifeMdl(), MODEL_KIND_ASSIMP},
        {"a.mdl", Content("IDPO", 728), MODEL_KIND_ASSIMP},
        {"a.x", Content("xof 0303txt 0032 ", 17), MODEL_KIND_X_TEXT},
        {"a.X", Content("XOF 0303TXT 0032 ", 17), MODEL_KIND_X_TEXT},
        {"a.x", Content("xof 0303txt 0032", 16), MODEL_KIND_ASSIMP},
        {"a.x", Content("xof 0303bin 0032 ", 17), MODEL_KIND_ASSIMP},
        {"a.md3", Content("IDP3", 4), MODEL_KIND_ASSIMP},
        {"A.OBJ", Content("v 0 0 0", 7), MODEL_KIND_ASSIMP},
        {"room.blm", Content("", 0), MODEL_KIND_BSP_MAP},
        {"a.nod", NodHeader(7), MODEL_KIND_NOD},
        {"a.nod", NodHeader(6), MODEL_KIND_UNKNOWN},
        {"a.md3x", Content("IDP3", 4), MODEL_KIND_UNKNOWN},
        {"a.md5mesh", WithTextAt(40, 7, "MD5Version"), MODEL_KIND_MD5_MESH},
        {"a.md5mesh", WithTextAt(41, 8, "MD5Version"), MODEL_KIND_MD5_MESH},
        {"a.md5mesh", WithTextAt(40, 8, "MD5Version"), MODEL_KIND_UNKNOWN},
        {"a.md5mesh", WithTextAt(32, 0, "MD5Version"), MODEL_KIND_UNKNOWN},
        {"a.md5mesh", WithTextAt(33, 0, "MD5Version"), MODEL_KIND_MD5_MESH},
        {"a.md5meshx", WithTextAt(40, 0, "MD5Version"), MODEL_KIND_UNKNOWN},
        {"mdl", Content("IDST", 728), MODEL_KIND_UNKNOWN},
        {"folder.mdl/readme", Content("IDST", 728), MODEL_KIND_UNKNOWN},
        {"a.txt", Content("IDST", 728), MODEL_KIND_UNKNOWN},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DetectModelKind(c.name, c.bytes.data(), static_cast<uint32_t>(c.bytes.size())), c.kind) << c.name;
}

TEST(DetectModelKind, OnlyTheFirst260CharactersHoldTheExtension)
{
    std::vector<uint8_t> mdl = Content("IDST", 728);
    // This name is 254 characters long, so its extension lies within the 260. In the next one the
    // dot itself is character 261, which leaves a name without an extension.
    std::string inside = std::string(250, 'a') + ".mdl";
    std::string beyond = std::string(260, 'a') + ".mdl";
    EXPECT_EQ(DetectModelKind(inside.c_str(), mdl.data(), 728), MODEL_KIND_MDL);
    EXPECT_EQ(DetectModelKind(beyond.c_str(), mdl.data(), 728), MODEL_KIND_UNKNOWN);
}

TEST(CleanPath, SeparatorsAndDotComponentsAreNormalised)
{
    struct Case {
        const char* path;
        const char* cleaned;
    };
    // A last dot component takes the separator before it along, so "dir\." gives "dir", while a
    // separator that ends the path stays, so "a/./" gives "a/".
    const Case cases[] = {
        {"a//b/./c", "a/b/c"},
        {"dir\\.", "dir"},
        {"C:/game/pack001.vpk\\materials\\models/crate.vmt", "C:/game/pack001.vpk/materials/models/crate.vmt"},
        {"root\\materials\\models\\props/\\crate.vmt", "root/materials/models/props/crate.vmt"},
        {"./a", "a"},
        {"a/./", "a/"},
        {"plain", "plain"},
        {"", ""},
        {".", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Cleaned(c.path), c.cleaned) << c.path;
}

TEST(CleanPath, ReadsNoFurtherThanItsBuffer)
{
    // The buffer is filled to its last byte and has no terminator, so CleanPath has to stop at the
    // capacity and write one itself. The expected length loses one character to the doubled
    // separator and one to that terminator.
    char buffer[PATH_CAPACITY];
    std::memset(buffer, 'a', sizeof(buffer));
    buffer[10] = '/';
    buffer[11] = '/';
    CleanPath(buffer);
    EXPECT_EQ(std::strlen(buffer), PATH_CAPACITY - 2) << "one doubled separator is dropped";
    EXPECT_EQ(buffer[10], '/');
}

TEST_F(ModelTest, LoadModelFileFailsForWhatItCannotLoad)
{
    folder.Write("notes.txt", Bytes("IDST"));
    // At 100 bytes this is under the 728 of an MDL, so it is detected as a file for Assimp, which
    // fails on it as well. The 800 bytes of lonely.mdl do pass as MDL, and that load fails later,
    // at the companion file.
    folder.Write("short.mdl", Content("IDST", 100));
    folder.Write("lonely.mdl", Content("IDST", 800));
    EXPECT_EQ(Loaded(LoadModelFile, Context(), (folder / "missing.mdl").c_str()), -1);
    EXPECT_EQ(Loaded(LoadModelFile, Context(), (folder / "notes.txt").c_str()), -1);
    EXPECT_EQ(Loaded(LoadModelFile, Context(), (folder / "short.mdl").c_str()), -1);
    EXPECT_EQ(Loaded(LoadModelFile, Context(), (folder / "lonely.mdl").c_str()), -1) << "no .dx80.vtx companion";
    // A failed load must not use up an entry of the model table.
    EXPECT_EQ(Stores().models.nextIndex, 0u);
}

TEST_F(ModelTest, FrontMountPathIsThePackFileReadLast)
{
    EXPECT_EQ(FrontMountPath(&fileSystem), "");
    std::string first = WriteVpk("game/pack000.vpk", {{"a.txt", Bytes("a")}});
    std::string second = WriteVpk("other/data.vpk", {{"b.txt", Bytes("b")}});
    ASSERT_TRUE(fileSystem.ReadWholeFile(first + "/a.txt"));
    EXPECT_EQ(FrontMountPath(&fileSystem), first);
    ASSERT_TRUE(fileSystem.ReadWholeFile(second + "/b.txt"));
    EXPECT_EQ(FrontMountPath(&fileSystem), second);
    // Reading from a pack that is already mounted moves it to the front again, so the answer
    // follows the last read and not the order of mounting.
    ASSERT_TRUE(fileSystem.ReadWholeFile(first + "/a.txt"));
    EXPECT_EQ(FrontMountPath(&fileSystem), first);
}

TEST_F(ModelTest, HandOverClaimsInOrderUntilTheTableIsFull)
{
    // The same name is claimed each time and still gets a new entry, so claiming does not look for
    // duplicates.
    for (uint32_t i = 0; i < ModelTable::MODEL_TABLE_CAPACITY; ++i)
        ASSERT_EQ(ClaimModel(Stores(), "props\\box.mdl", -1), static_cast<int32_t>(i));
    EXPECT_EQ(ClaimModel(Stores(), "one too many", -1), -1);
    EXPECT_STREQ(Stores().models.Get(0)->name, "props\\box") << "the name is kept up to its first '.'";
}

TEST_F(ModelTest, MeshWriterIgnoresWritesPastItsCounts)
{
    int32_t model = ClaimModel(Stores(), "writer", -1);
    MeshWriter writer(Stores(), HAND_OVER_STATIC_SHADER, 3, 3, 1, HAND_OVER_STATIC_ELEMENTS);
    ASSERT_TRUE(writer.Writable());
    // Index 2 is the last of the three vertices, 3 is the first one past them, and 70000 is also
    // more than 16 bits can hold.
    writer.SetPosition(2, {1.0f, 2.0f, 3.0f});
    writer.SetPosition(3, {9.0f, 9.0f, 9.0f});
    writer.SetPosition(70000, {9.0f, 9.0f, 9.0f});
    writer.SetIndex(2, 2);
    writer.SetIndex(3, 1);
    // Five triangles would need 15 indices. The writer has 3, so one triangle is left.
    writer.AddSubset(0, 0, 3, 0, 5);
    writer.Attach(model);
    const SceneMesh* mesh = MeshOf(model);
    ASSERT_NE(mesh, nullptr);
    EXPECT_TRUE(VectorNear(LoadedVertices(*mesh)[2].position, {1.0f, 2.0f, 3.0f}));
    EXPECT_EQ(mesh->Indices()[2], 2);
    ASSERT_EQ(mesh->Subsets().size(), 1u);
    EXPECT_EQ(mesh->Subsets()[0].triangleCount, 1u) << "a subset is cut to the indices";
}

// A zigzag strip of quads past the renderer's limits, two vertices a column (vertex 2k + y at
// x = k, height y, depth 0 or 1 by column), skinned to bone k % 3, written through a writer.
class StripWriter {
public:
    // Gives 70000 vertices and 69998 triangles, that is 209994 indices, so both counts are past
    // 65535.
    static constexpr uint32_t COLUMNS = 35000;
    static constexpr uint32_t VERTICES = 2 * COLUMNS;
    static constexpr uint32_t TRIANGLES = 2 * (COLUMNS - 1);

    // Undoes the position that Write gives a vertex, so a vertex can be recognised after a cut has
    // renumbered it. Vertex 7 stands in column 3 at height 1, and 2 * 3 + 1 is 7 again. The depth
    // follows from the column and is not needed.
    static uint32_t VertexAt(const Vector3& p)
    {
        return 2 * static_cast<uint32_t>(std::lround(p.x)) + static_cast<uint32_t>(std::lround(p.y));
    }

    // Returns false with nothing written if the writer is not writable. The normals are computed
    // last because they depend on the positions and the triangles.
    static bool Write(MeshWriter& writer)
    {
        if (!writer.Writable())
            return false;
        for (uint32_t v = 0; v < VERTICES; ++v) {
            const uint32_t column = v / 2;
            // The alternating depth makes neighbouring quads face different ways. A vertex at a
            // cut whose normal took in only the quads of its own piece would therefore differ from
            // its copy in the next piece.
            writer.SetPosition(v, {static_cast<float>(column), static_cast<float>(v % 2),
                                   static_cast<float>(column % 2)});
            const BoneInfluence pair[] = {{column % 3, 1.0f}};
            writer.SetInfluences(v, pair);
        }
        uint32_t index = 0;
        // The last column has no quad to its right. Quad 0 is the triangles 0, 1, 2 and 1, 3, 2,
        // both wound the same way, so their normals add up and do not cancel.
        for (uint32_t k = 0; k + 1 < COLUMNS; ++k) {
            for (uint32_t corner : {2 * k, 2 * k + 1, 2 * k + 2, 2 * k + 1, 2 * k + 3, 2 * k + 2})
                writer.SetIndex(index++, corner);
        }
        writer.AddSubset(0, 0, VERTICES, 0, TRIANGLES);
        writer.ComputeNormals();
        return true;
    }
};

TEST_F(ModelTest, MeshWriterCutsAMeshPastTheLimitsIntoMeshesOfTheModelWithItsSkinAndNormals)
{
    int32_t model = ClaimModel(Stores(), "strip", -1);
    MeshWriter writer(Stores(), HAND_OVER_SKINNED_SHADER, StripWriter::VERTICES, 3 * StripWriter::TRIANGLES, 1,
                      HAND_OVER_SKINNED_ELEMENTS);
    ASSERT_TRUE(StripWriter::Write(writer));
    EXPECT_TRUE(writer.Attach(model));
    const Model& entry = *Stores().models.Get(model);
    // Rounds up: 21845 triangles are the 65535 indices a mesh can hold, and 69998 triangles fill
    // three such meshes and part of a fourth.
    const uint32_t pieces = (StripWriter::TRIANGLES + 21844) / 21845;
    ASSERT_EQ(entry.rows[0].entryCount, pieces);
    // The first piece stays in the mesh the writer already owned; only the others need new slots.
    EXPECT_EQ(Stores().meshes.Get(entry.rows[0].entries[0].meshIndex), Stores().meshes.Get(writer.MeshIndex()));
    uint64_t triangles = 0;
    // Every vertex, in every mesh that holds it, has the normal of the whole strip around it.
    std::vector<Vector3> normals(StripWriter::VERTICES);
    std::vector<uint32_t> held(StripWriter::VERTICES);
    for (uint32_t i = 0; i < pieces; ++i) {
        const SceneMesh* mesh = MeshOf(model, i);
        ASSERT_NE(mesh, nullptr);
        const VertexLayout& layout = *mesh->Layout();
        for (const Subset& subset : mesh->Subsets())
            triangles += subset.triangleCount;
        for (uint32_t v = 0; v < mesh->vertexCount; ++v) {
            const uint8_t* at = mesh->VertexBytes().data() + size_t{v} * mesh->stride;
            // The pieces number their vertices afresh, so the position tells which vertex of the
            // strip this is.
            const uint32_t source = StripWriter::VertexAt(ReadFloat3(at + layout.offsets[ELEMENT_POSITION]));
            ASSERT_LT(source, StripWriter::VERTICES);
            // Two vertices share a column, so source / 2 is the column, whose remainder by 3 was
            // given as the bone. The full weight of 1.0 is stored as 255.
            EXPECT_EQ(at[layout.offsets[ELEMENT_BLEND_INDICES]], source / 2 % 3);
            EXPECT_EQ(at[layout.offsets[ELEMENT_BLEND_WEIGHTS]], 255);
            Vector3 normal = ReadFloat3(at + layout.offsets[ELEMENT_NORMAL]);
            // The first copy of a vertex only records its normal; each later copy is compared with
            // the one before.
            if (held[source]++ > 0) {
                EXPECT_TRUE(VectorNear(normal, normals[source])) << "vertex " << source;
            }
            normals[source] = normal;
        }
    }
    EXPECT_EQ(triangles, StripWriter::TRIANGLES);
    // No vertex of the strip may be lost in the cut.
    EXPECT_EQ(std::count(held.begin(), held.end(), 0u), 0);
    EXPECT_GT(std::count(held.begin(), held.end(), 2u), 0) << "the pieces meet at shared vertices";
}

TEST_F(ModelTest, ACutMeshAttachesWhatTheMeshTableTakesAndSaysSo)
{
    int32_t model = ClaimModel(Stores(), "strip", -1);
    // The writer takes its own mesh here, before the table is filled. Made afterwards, it would
    // get no mesh at all.
    MeshWriter writer(Stores(), HAND_OVER_SKINNED_SHADER, StripWriter::VERTICES, 3 * StripWriter::TRIANGLES, 1,
                      HAND_OVER_SKINNED_ELEMENTS);
    ASSERT_TRUE(StripWriter::Write(writer));
    // The writer's own mesh and one more slot for the four pieces.
    while (Stores().meshes.Allocate() != -1) {
    }
    Stores().meshes.Free(static_cast<int32_t>(MeshTable::MESH_TABLE_CAPACITY - 1));
    EXPECT_FALSE(writer.Attach(model));
    EXPECT_EQ(Stores().models.Get(model)->rows[0].entryCount, 2u);
    // The pieces are filled to the limit one after the other, so the two that fit hold 43690 of
    // the 69998 triangles. They stay attached although Attach reports failure.
    EXPECT_EQ(SummarizeModel(Stores(), model).triangles, 2u * 21845u);
}

TEST_F(ModelTest, MeshWriterStopsWithoutTheElementsALoaderNeeds)
{
    MeshWriter untextured(Stores(), "vs20_Untextured", 3, 3, 1, HAND_OVER_STATIC_ELEMENTS);
    // A mesh is still allocated for this shader, so a valid MeshIndex does not mean that the
    // writer can be written to.
    EXPECT_NE(untextured.MeshIndex(), -1);
    EXPECT_FALSE(untextured.Writable());
    MeshWriter unknown(Stores(), "vs20_NoSuchShader", 3, 3, 1, HAND_OVER_STATIC_ELEMENTS);
    EXPECT_FALSE(unknown.Writable());
    // Nothing is expected of these calls but that they return: a loader may go on writing to a
    // writer that is not writable.
    untextured.SetPosition(0, {1.0f, 1.0f, 1.0f});
    untextured.SetIndex(0, 1);
}

TEST_F(ModelTest, AModelWithoutAFreeMeshHasNoMesh)
{
    while (Stores().meshes.Allocate() != -1) {
    }
    int32_t model = ClaimModel(Stores(), "meshless", -1);
    MeshWriter writer(Stores(), HAND_OVER_STATIC_SHADER, 3, 3, 1, HAND_OVER_STATIC_ELEMENTS);
    EXPECT_EQ(writer.MeshIndex(), -1);
    // Attaching without a mesh must leave the row empty, not add an entry with index -1.
    writer.Attach(model);
    EXPECT_EQ(Stores().models.Get(model)->rows[0].entryCount, 0u);
}
