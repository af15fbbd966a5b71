/*
 * Feeds damaged, foreign and incomplete inputs to the model loaders and checks what they report
 * through LoadError. A refusal gives -1 and a reason in its text; a load that goes on past a bad
 * line gives an index of 0 or more and lists the line in its warnings. Two tables of cases go
 * through the fixture's folder into LoadModelFile, while the last test calls single readers
 * directly. The expected line numbers count from 1, so editing a sample text can shift them.
 */
#include "model/entity_lump.h"
#include "model/load_model_file.h"
#include "model/map_roots.h"
#include "model/md5_model.h"
#include "model/nod_model.h"
#include "model/vmt_material.h"
#include "tests/model/model_test_support.h"
#include "tools/fixtures/mdl_writer.h"
#include "tools/fixtures/nod_writer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The loaders' inputs made explicit: the test's file system and stores, and map roots of its
// own, so nothing of the program's current context takes part.
class LoadRefusalTest : public ModelTest {
protected:
    // The context holds pointers into the fixture, so the returned value is usable only while the
    // test object lives. Every call points at the same stores and roots.
    LoadContext Context()
    {
        LoadContext context;
        context.fileSystem = &fileSystem;
        context.textures = &Stores().textures;
        context.stores = &Stores();
        context.mapRoots = &roots;
        return context;
    }

    MapRoots roots;
};

// The bytes end with the text, with no closing null, so a reader has to go by the size.
std::vector<uint8_t> Text(const std::string& text)
{
    return std::vector<uint8_t>(text.begin(), text.end());
}

// A damaged or foreign file for one loader, and how its refusal must begin.
struct RefusalCase {
    const char* name; // its extension picks the loader
    std::vector<uint8_t> bytes;
    const char* reason;
};

TEST_F(LoadRefusalTest, EveryLoaderSaysWhyItRefusesAFile)
{
    NodFixture version6;
    version6.version = 6;
    // The two .blm rows differ in the version after VBSP: 19 is refused for its version, while 17
    // gets past that check and stops because no map is mounted. The spaces after the md5mesh texts
    // follow the last newline, so they add length without moving the reported lines.
    const RefusalCase cases[] = {
        {"box.mdl", WriteMdl(CrateFixture()).mdl, "no .dx80.vtx companion beside"},
        {"short.mdl", Text("IDST but nothing else"), "Assimp: "},
        {"tiny.md3", Text("IDP3"), "Assimp: "},
        {"empty.obj", Text("# no vertices\n"), "Assimp: "},
        {"old.nod", WriteNod(version6), "not a Redemption NOD file"},
        {"doom.md5mesh", Text("MD5Version 11\ncommandline \"\"\n" + std::string(40, ' ')),
         "line 1: MD5Version 11 is not read"},
        {"early.md5mesh", Text("MD5Version 10\njoints {\n}\n" + std::string(40, ' ')),
         "line 2: joints before a numJoints count"},
        {"odd.x", Text("xof 0303txt 00321\r\nMesh {\r\n"), "line 1: the header is not"},
        {"binary.x", Text("xof 0303bin 0032 and more bytes"), "Assimp: "},
        {"room.blm", {'V', 'B', 'S', 'P', 19, 0, 0, 0}, "BSP version 19.0 is not read"},
        {"mounted.blm", {'V', 'B', 'S', 'P', 17, 0, 0, 0}, "no map is mounted"},
        {"chair.abc", Text("v 0 0 0"), "the name's extension names no model or map type"},
    };
    for (const RefusalCase& c : cases) {
        std::string path = folder.Write(c.name, c.bytes);
        LoadError error;
        EXPECT_EQ(LoadModelFile(Context(), path.c_str(), error), -1) << c.name;
        EXPECT_TRUE(error.Failed()) << c.name;
        // Comparing only the start leaves the rest of a message, such as what follows "Assimp: ",
        // free to change.
        EXPECT_TRUE(error.text.starts_with(c.reason)) << c.name << ": " << error.text;
    }
    LoadError missing;
    EXPECT_EQ(LoadModelFile(Context(), (folder / "missing.mdl").c_str(), missing), -1);
    EXPECT_EQ(missing.text, "the file cannot be read");
}

TEST_F(LoadRefusalTest, LoadModelFileNamesTheMissingCompanion)
{
    std::string path = folder.Write("box.mdl", WriteMdl(CrateFixture()).mdl);
    LoadError error;
    EXPECT_EQ(LoadModelFile(Context(), path.c_str(), error), -1);
    EXPECT_TRUE(error.text.starts_with("no .dx80.vtx companion beside")) << error.text;
}

// A text that loads although a line of it cannot be read, and how the warning must begin.
struct WarningCase {
    const char* name;
    std::string text;
    const char* warning;
};

TEST_F(LoadRefusalTest, TextReadersThatGoOnWarnFirstOfTheFirstLineTheyCannotRead)
{
    const std::string md5Header = "MD5Version 10\ncommandline \"\"\nnumJoints 1\nnumMeshes 1\n"
                                  "joints {\n\t\"root\" -1 ( 0 0 0 ) ( 0 0 0 )\n}\n";
    const WarningCase cases[] = {
        {"faces.x", "xof 0303txt 0032\r\nMesh {\r\n3;\r\n0;0;0;,\r\n1;0;0;,\r\n0;1;0;;\r\n\r\n}\r\n",
         "line 7: mesh face count missing"},
        {"short.x", "xof 0303txt 0032\r\nMesh {\r\n3;\r\n0;0;0;,\r\n1;0;0;,\r\n", "line 4: fewer mesh vertices"},
        {"extra.md5mesh", md5Header + "mesh {\n}\nmesh {\n}\n", "line 10: a mesh beyond the 1 of numMeshes"},
        {"joint.md5mesh", "MD5Version 10\nnumJoints 1\nnumMeshes 1\njoints {\n\t\"root\" -1 ( 0 0 0 )\n}\n" +
                              std::string(40, ' '),
         "line 5: a joint needs a name, a parent and six numbers"},
    };
    for (const WarningCase& c : cases) {
        std::string path = folder.Write(c.name, Text(c.text));
        LoadError error;
        EXPECT_GE(LoadModelFile(Context(), path.c_str(), error), 0) << c.name << ": " << error.text;
        EXPECT_FALSE(error.Failed()) << c.name;
        // This has to be an ASSERT, because front() on an empty vector is undefined.
        ASSERT_FALSE(error.warnings.empty()) << c.name;
        EXPECT_TRUE(error.warnings.front().starts_with(c.warning)) << c.name << ": " << error.warnings.front();
    }
}

TEST_F(LoadRefusalTest, MaterialEntityAnimationAndNamTextsWarnOfTheirLines)
{
    std::vector<uint8_t> vmt = Text("\"VertexLitGeneric\"\n{\n\t\"$basetexture\"\n}\n");
    LoadError material;
    EXPECT_GE(ParseVmtMaterial(Context(), vmt.data(), static_cast<uint32_t>(vmt.size()), "", material), 0);
    EXPECT_EQ(material.warnings, (std::vector<std::string>{"line 3: $basetexture names no texture"}));

    // An unknown shader refuses the whole material, so the reason lands in text and not in
    // warnings; it gives the name in lower case.
    std::vector<uint8_t> unknown = Text("\"Glass\"\n{\n}\n");
    LoadError shader;
    EXPECT_EQ(ParseVmtMaterial(Context(), unknown.data(), static_cast<uint32_t>(unknown.size()), "", shader), -1);
    EXPECT_EQ(shader.text, "line 1: the shader glass is not known");

    std::string lump = "{\n\"classname\" \"prop_static\"\n\"origin\" \"1 2\"\n\"model\" \"models/a.mdl\"\n}\n"
                       "{\n\"classname\" \"npc_guard\"\n";
    LoadError entities;
    EXPECT_EQ(ReadEntityModels(lump.data(), static_cast<uint32_t>(lump.size()), entities).size(), 1u);
    EXPECT_EQ(entities.warnings, (std::vector<std::string>{"line 3: origin needs three numbers",
                                                             "line 7: the text ends inside this entity"}));
    std::string tail = lump.substr(lump.find("{\n\"classname\" \"npc"));
    LoadError unclosed;
    ReadEntityModels(tail.data(), static_cast<uint32_t>(tail.size()), unclosed);
    EXPECT_EQ(unclosed.warnings, (std::vector<std::string>{"line 2: the text ends inside this entity"}));

    std::vector<uint8_t> anim = Text("MD5Version 10\nnumFrames 1\nnumJoints 1\nnumAnimatedComponents 1\n"
                                     "hierarchy {\n\t\"root\" -1 1 0\n}\nbounds {\n\t( 0 0 0 ) ( 1 1 1 )\n}\n"
                                     "baseframe {\n\t( 0 0 0 ) ( 0 0 0 )\n}\nframe 0 {\n\t1 2\n}\n");
    int32_t skeleton = Stores().skeletons.Create(1, 1);
    LoadError frames;
    EXPECT_GE(LoadMd5Anim(Context(), "walk.md5anim", anim.data(), static_cast<uint32_t>(anim.size()), skeleton, frames),
              0);
    EXPECT_EQ(frames.warnings, (std::vector<std::string>{
                                   "line 15: more numbers than the 1 of numAnimatedComponents; the line is passed over"}));

    // The refusal comes from the texture that no folder holds; the unknown keyword only adds a
    // warning.
    std::string nam = folder.Write("cape.nam", Text("texture cape\nglow 3\n"));
    LoadError keyword;
    EXPECT_EQ(LoadNamMaterial(Context(), NodMaterialRoots(Context(), {}), nam.c_str(), keyword), -1);
    EXPECT_EQ(keyword.warnings, (std::vector<std::string>{"line 2: the keyword glow is not known"}));
    EXPECT_EQ(keyword.text, "no material folder below the current folder holds the texture cape");
}

} // namespace
