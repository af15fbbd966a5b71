/*
 * Checks how VMT text becomes material records and how VMT files and their textures are found
 * under two search roots. The fixture writes a game VPK and a smaller pak VPK, and the tests
 * either hand text straight to the parser or look files up by name. Both ways return an index into
 * the material table, where 0 is the default material and the parser's -1 means no material.
 * Expected textures are compared as cache handles computed from the same kind of path the loader
 * builds, so the packs have to be written before anything is looked up.
 */
#include "image/texture_cache.h"
#include "model/clean_path.h"
#include "model/load_model_file.h"
#include "model/map_roots.h"
#include "model/vmt_material.h"
#include "tests/model/model_test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Used as a mask, so that other bits in a record's flags cannot disturb a comparison.
constexpr uint8_t BLEND_FLAGS = MAT_ALPHA_TEST | MAT_ALPHA_BLEND;

// A game VPK with a few textures and VMTs; the map roots point at a pak (a second VPK) and it.
class VmtTest : public ModelTest {
protected:
    // The two packs hold different texts under the name models/shared: additive in the pak,
    // two-sided with a texture in the game VPK. The resulting record therefore tells which root
    // answered.
    VmtTest()
    {
        // A picture consists of a .tth and a .ttz, and both go into the pack under one base name.
        TthFiles x = OneColourTth(1, 2, 3);
        TthFiles water = OneColourTth(200, 100, 0);
        game = WriteVpk("game/pack001.vpk",
                        {
                            {"materials/models/x.tth", x.tth},
                            {"materials/models/x.ttz", x.ttz},
                            {"materials/water/oilfieldwatera.tth", water.tth},
                            {"materials/water/oilfieldwatera.ttz", water.ttz},
                            {"materials/models/base.vmt", TextVmt("\"VertexLitGeneric\"\n{\n\"$translucent\" 1\n}\n")},
                            {"materials/models/loop.vmt", TextVmt("patch\n{\ninclude models/loop\n}\n")},
                            {"materials/models/odd.vmt", TextVmt("NoSuchShader\n{\n}\n")},
                            {"materials/models/shared.vmt",
                             TextVmt("VertexLitGeneric\n{\n\"$basetexture\" \"models/x\"\n\"$nocull\" 1\n}\n")},
                        });
        pak = WriteVpk("game/maps/room.bsp.pak/pak.vpk",
                       {{"materials/models/shared.vmt", TextVmt("UnlitGeneric\n{\n\"$additive\" 1\n}\n")}});
        // The paths are also kept as members, because the tests pass them explicitly as first and
        // second root.
        std::strcpy(mapRoots.mapPakRoot, pak.c_str());
        std::strcpy(mapRoots.gameVpkRoot, game.c_str());
    }

    // Hands over pointer and length, so the text's end comes from its size. The game VPK is the
    // root for textures and includes.
    int32_t Parse(const std::string& text)
    {
        return Loaded(ParseVmtMaterial, Context(), reinterpret_cast<const uint8_t*>(text.data()), static_cast<uint32_t>(text.size()),
                                game.c_str());
    }

    // Dereferences the table entry unchecked, so the index must be one the table holds.
    const Material& Record(int32_t material) { return *Stores().materials.Get(material); }

    // The handle a texture under the game VPK is cached under.
    int32_t HandleOf(const std::string& texture)
    {
        char path[PATH_CAPACITY];
        FormatPath(path, "%s\\materials\\%s.tth", game.c_str(), texture.c_str());
        // The path mixes separators at this point, as in \materials\models/x.tth. Cleaning it
        // before hashing gives the one spelling the cache goes by.
        CleanPath(path);
        return Stores().textures.HashName(path);
    }

    std::string game;
    std::string pak;
};

} // namespace

TEST_F(VmtTest, ShaderLinesAndKeysSetTheMaterial)
{
    struct Case {
        const char* what;
        std::string text;
        uint8_t flags;         // two-sided and blend flags
        uint8_t destination;   // destination blend
        const char* texture;   // below materials\, or null for the checker texture
    };
    // Destination blend 6 is what every case but the additive one ends with. "$basetexture2" is
    // ignored while "$basetexturetransform" is taken, so the key match is neither exact nor a
    // plain prefix. "$translucent" sets two-sided along with blending, whereas "$alpha" sets
    // blending alone.
    const Case cases[] = {
        {"mixed-case shader", "VertexLitGeneric\n{\n$basetexture models/x\n}\n", 0, 6, "models/x"},
        {"quoted unlit", "\"UnlitGeneric\"\n{\n\t\"$basetexture\" \"models/x\"\n}\n", 0, 6, "models/x"},
        {"second base texture", "\"VertexLitGeneric\"\n{\n\"$basetexture2\" \"models/x\"\n}\n", 0, 6, nullptr},
        {"longer base-texture key", "\"VertexLitGeneric\"\n{\n\"$basetexturetransform\" \"models/x\"\n}\n", 0, 6,
         "models/x"},
        {"additive whatever its value", "Eyes\n{\n\"$additive\" \"0\"\n}\n", MAT_ALPHA_BLEND, 2, nullptr},
        {"alpha test", "Teeth\n{\n\"$alphatest\" 1\n}\n", MAT_ALPHA_TEST, 6, nullptr},
        {"alpha", "Cable\n{\n\"$alpha\" 0.5\n}\n", MAT_ALPHA_BLEND, 6, nullptr},
        {"translucent", "Refract\n{\n\"$translucent\" 1\n}\n", MAT_TWO_SIDED | MAT_ALPHA_BLEND, 6, nullptr},
        {"no culling", "UnlitTwoTexture\n{\n\"$nocull\" 1\n}\n", MAT_TWO_SIDED, 6, nullptr},
        {"water", "\"Water\"\n{\n}\n", 0, 6, "water/oilfieldwatera"},
        {"water warp", "WaterWarp\n{\n}\n", 0, 6, "water/oilfieldwatera"},
        {"world vertex transition", "WorldVertexTransition\n{\n}\n", 0, 6, "water/oilfieldwatera"},
        {"water with a base texture", "Water\n{\n\"$basetexture\" \"models/x\"\n}\n", 0, 6, "models/x"},
        {"proxies end the parse", "VertexLitGeneric\n{\n\"Proxies\"\n{\n}\n\"$nocull\" 1\n}\n", 0, 6, nullptr},
        {"commented out", "VertexLitGeneric\n{\n// \"$nocull\" 1\n}\n", 0, 6, nullptr},
        {"backslash lines", "LightmappedGeneric\n{\n\\$nocull 1\n}\n", 0, 6, nullptr},
    };
    for (const Case& c : cases) {
        int32_t material = Parse(c.text);
        // Stops at 0 as well as at -1, since the default material would say nothing about the
        // text.
        ASSERT_GT(material, 0) << c.what;
        const Material& record = Record(material);
        EXPECT_EQ(record.flags & (MAT_TWO_SIDED | BLEND_FLAGS), c.flags) << c.what;
        EXPECT_EQ(record.destinationBlend, c.destination) << c.what;
        // All the shader names in the table lead to the same pixel shader.
        EXPECT_EQ(record.shader, Stores().shaders.Find("ps20_LitGeneric", SHADER_PIXEL_BASE)) << c.what;
        int32_t expected = c.texture != nullptr ? HandleOf(c.texture) : 0;
        EXPECT_EQ(record.stages[0].texture, expected) << c.what;
        if (c.texture != nullptr) {
            // A handle is only a hash of the path; finding it in the cache shows that the texture
            // was really read.
            EXPECT_NE(Stores().textures.Find(expected), nullptr) << c.what;
            // Only "$basetexture" sets linear filtering; the water texture keeps the template's.
            bool keyed = c.text.find("$basetexture") != std::string::npos;
            EXPECT_EQ(record.stages[0].minFilter, keyed ? TEXF_LINEAR : TEXF_POINT) << c.what;
        }
    }
}

TEST_F(VmtTest, TextWithoutAKnownShaderMakesNoMaterial)
{
    uint32_t before = Stores().materials.Count();
    EXPECT_EQ(Parse("\"SomethingElse\"\n{\n\"$nocull\" 1\n}\n"), -1);
    EXPECT_EQ(Parse("$nocull 1\n"), -1);
    EXPECT_EQ(Parse(""), -1);
    EXPECT_EQ(Parse("// only a comment\n"), -1);
    // A null pointer is accepted together with length 0.
    EXPECT_EQ(Loaded(ParseVmtMaterial, Context(), nullptr, 0, game.c_str()), -1);
    // A return of -1 also means that no half-filled record was left in the table.
    EXPECT_EQ(Stores().materials.Count(), before);
}

TEST_F(VmtTest, ABlockClosedToTheTopStartsAnotherMaterialThatWins)
{
    uint32_t before = Stores().materials.Count();
    // The text closes one brace more than it opens before the second shader line. With 1 record
    // before, the count goes to 3 and the returned index is 2, the later of the two new records.
    int32_t material = Parse("VertexLitGeneric\n{\n}\n}\nUnlitGeneric\n{\n\"$nocull\" 1\n}\n");
    EXPECT_EQ(Stores().materials.Count(), before + 2);
    EXPECT_EQ(material, static_cast<int32_t>(before + 1));
    EXPECT_EQ(Record(material).flags & MAT_TWO_SIDED, MAT_TWO_SIDED);
}

TEST_F(VmtTest, APatchTakesTheMaterialOfWhatItIncludes)
{
    // The include names models/base without folder or extension and finds
    // materials/models/base.vmt in the game VPK.
    int32_t material = Parse("\"Patch\"\n{\n\"include\" \"models/base\"\n\"insert\"\n{\n\"$nocull\" 1\n}\n}\n");
    ASSERT_GT(material, 0);
    EXPECT_EQ(Record(material).flags & (MAT_TWO_SIDED | BLEND_FLAGS), MAT_TWO_SIDED | MAT_ALPHA_BLEND)
        << "the translucent base, and the insert block is not read";
}

TEST_F(VmtTest, AnIncludeThatComesBackToItselfEndsWithTheDefaultMaterial)
{
    uint32_t before = Stores().materials.Count();
    // The parser returns 0 here rather than -1: an include that leads nowhere still counts as a
    // material, the default one. The second call starts inside the looping file itself.
    EXPECT_EQ(Parse("patch\n{\ninclude models/loop\n}\n"), 0);
    EXPECT_EQ(Loaded(LoadVmtByName, Context(), pak.c_str(), game.c_str(), "models/loop"), 0);
    EXPECT_EQ(Stores().materials.Count(), before);
}

TEST_F(VmtTest, LoadVmtByNameSearchesTheFirstRootThenTheSecond)
{
    int32_t fromPak = Loaded(LoadVmtByName, Context(), pak.c_str(), game.c_str(), "models/shared");
    ASSERT_GT(fromPak, 0);
    EXPECT_EQ(Record(fromPak).destinationBlend, MATERIAL_BLEND_ONE) << "the pak's additive VMT";
    // The first root does not exist, so the search goes on to the second.
    int32_t fromGame = Loaded(LoadVmtByName, Context(), (folder / "nowhere").c_str(), game.c_str(), "models/shared");
    ASSERT_GT(fromGame, 0);
    EXPECT_EQ(Record(fromGame).flags & MAT_TWO_SIDED, MAT_TWO_SIDED);
    EXPECT_EQ(Record(fromGame).stages[0].texture, HandleOf("models/x")) << "textures come from the second root";
    // Lookup by name answers every failure with 0. The odd VMT shows the difference: parsed
    // directly, text with an unknown shader gives -1.
    EXPECT_EQ(Loaded(LoadVmtByName, Context(), pak.c_str(), game.c_str(), "models/missing"), 0);
    EXPECT_EQ(Loaded(LoadVmtByName, Context(), pak.c_str(), game.c_str(), "models/odd"), 0) << "no known shader";
    EXPECT_EQ(Loaded(LoadVmtByName, Context(), "", "", "models/shared"), 0) << "empty roots find nothing";
}

TEST_F(VmtTest, SetMaterialTextureFallsBackToTheCheckerTexture)
{
    // A bare record with only its shader set, so the texture seen below comes from the calls under
    // test.
    int32_t material = Stores().materials.Append(Stores().shaders.Find("ps20_LitGeneric", SHADER_PIXEL_BASE));
    Loaded(SetMaterialTexture, Context(), "models/x", game.c_str(), material);
    int32_t handle = Record(material).stages[0].texture;
    EXPECT_EQ(handle, HandleOf("models/x"));
    const Image* image = Stores().textures.Find(handle);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->storage, STORAGE_TEXTURE) << "uploaded once read";
    // A failed lookup overwrites the texture set before with 0, the checker texture.
    Loaded(SetMaterialTexture, Context(), "models/missing", game.c_str(), material);
    EXPECT_EQ(Record(material).stages[0].texture, 0);
    Loaded(SetMaterialTexture, Context(), "models/x", "", material);
    EXPECT_EQ(Record(material).stages[0].texture, 0);
    // The two failures above left the stage at 0, so an equal handle proves that this call set it
    // again.
    Loaded(SetMaterialTexture, Context(), "models\\x", game.c_str(), material);
    EXPECT_EQ(Record(material).stages[0].texture, handle) << "the cached texture, whatever the separators";
}
