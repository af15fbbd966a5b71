/*
 * Checks how entity text becomes placed models: the bare parse into names, positions and
 * rotations, the count of entity blocks, and the full load that fills the scene's instances. The
 * plain tests call the parser on text alone and need no files. The fixture writes a pack with one
 * box model and clears the model tables before its test parses a lump against that pack. The last
 * test feeds damaged copies of a valid text to both the parser and the counter.
 */
#include "model/entity_lump.h"
#include "tests/model/map_test_support.h"
#include "tests/support/mutation.h"

#include <gtest/gtest.h>

#include <numbers>
#include <string>
#include <vector>

namespace {

// Entity text gives angles in degrees, while the parsed rotations are compared in radians.
constexpr float DEGREE = std::numbers::pi_v<float> / 180.0f;

std::vector<EntityModel> Read(const std::string& text)
{
    // The size leaves out the string's closing zero, so the parser has to stop by the count it is
    // given.
    return ReadEntityModels(text.data(), static_cast<uint32_t>(text.size()));
}

// Positions swap y and z, so origin 1 2 3 is expected at 1, 3, 2. Rotations take the three angles
// in reverse order, negated, so 10 90 30 becomes -30, -90 and -10 degrees.
TEST(EntityLump, PlacesTheModelsOfNpcAndPropEntities)
{
    struct PlacementCase {
        const char* what;
        const char* text;
        std::vector<EntityModel> expected;
    };
    // A model starting with a star drops its entity even ahead of the classname, where other keys
    // are ignored. In the unreadable numbers case "1 2" replaces x and y of 4 5 6 and leaves z at
    // 6, which gives 1, 6, 2 after the swap.
    const PlacementCase cases[] = {
        {"a prop with origin and angles",
         "{\n\"classname\" \"prop_physics\"\n\"origin\" \"1 2 3\"\n\"angles\" \"10 90 30\"\n"
         "\"model\" \"models/props/crate.mdl\"\n}\n",
         {{"models/props/crate.mdl", {1, 3, 2}, {-30 * DEGREE, -90 * DEGREE, -10 * DEGREE}}}},
        {"an npc with tabs and mixed case",
         "{\n\t\"ClassName\"\t\"NPC_Guard\"\n\t\"Model\" \"Models/Guard.MDL\"\n}\n",
         {{"models/guard.mdl", {}, {}}}},
        {"keys before the classname line do not count",
         "{\n\"origin\" \"5 6 7\"\n\"model\" \"models/a.mdl\"\n\"classname\" \"prop_static\"\n"
         "\"model\" \"models/b.mdl\"\n}\n",
         {{"models/b.mdl", {}, {}}}},
        {"an npc without a model", "{\n\"classname\" \"npc_rat\"\n\"origin\" \"1 1 1\"\n}\n", {}},
        {"another class", "{\n\"classname\" \"info_target\"\n\"model\" \"models/a.mdl\"\n}\n", {}},
        {"the doorknob class", "{\n\"classname\" \"prop_doorknob\"\n\"model\" \"models/a.mdl\"\n}\n", {}},
        {"a doorknob model", "{\n\"classname\" \"prop_dynamic\"\n\"model\" \"models/Door/DoorKnob01.mdl\"\n}\n", {}},
        {"a brush model skips its entity",
         "{\n\"model\" \"*3\"\n\"classname\" \"prop_dynamic\"\n}\n{\n\"classname\" \"prop_static\"\n"
         "\"model\" \"models/c.mdl\"\n}\n",
         {{"models/c.mdl", {}, {}}}},
        {"text ending inside the entity", "{\n\"classname\" \"prop_static\"\n\"model\" \"models/c.mdl\"\n", {}},
        {"comments", "{\n// \"classname\" \"prop_static\"\n\"classname\" \"prop_static\" // placed\n"
                     "\"model\" \"models/c.mdl\"\n//\"origin\" \"9 9 9\"\n}\n",
         {{"models/c.mdl", {}, {}}}},
        {"numbers that cannot be read keep the previous values",
         "{\n\"classname\" \"prop_static\"\n\"origin\" \"4 5 6\"\n\"origin\" \"1 2\"\n\"angles\" \"x\"\n"
         "\"model\" \"models/c.mdl\"\n}\n",
         {{"models/c.mdl", {1, 6, 2}, {}}}},
        {"two entities in a row",
         "{\n\"classname\" \"prop_a\"\n\"model\" \"m1.mdl\"\n}\n{\n\"classname\" \"npc_b\"\n\"model\" \"m2.mdl\"\n"
         "\"origin\" \"0 0 -8\"\n}\n",
         {{"m1.mdl", {}, {}}, {"m2.mdl", {0, -8, 0}, {}}}},
    };
    for (const PlacementCase& c : cases) {
        std::vector<EntityModel> models = Read(c.text);
        // A wrong count has to end the test here, because the loop indexes the expected list by
        // the parsed one.
        ASSERT_EQ(models.size(), c.expected.size()) << c.what;
        for (size_t i = 0; i < models.size(); ++i) {
            EXPECT_EQ(models[i].name, c.expected[i].name) << c.what;
            ExpectVector(models[i].position, c.expected[i].position);
            ExpectVector(models[i].rotation, c.expected[i].rotation);
        }
    }
}

// Blocks are counted, not classnames: the third one is indented and empty and still makes 3. A
// null pointer is fine with a length of 0.
TEST(EntityLump, CountsEntityBlocks)
{
    std::string text = "{\n\"classname\" \"worldspawn\"\n}\n{\n\"classname\" \"light\"\n}\n  {\n}\n";
    EXPECT_EQ(CountEntities(text.data(), static_cast<uint32_t>(text.size())), 3u);
    EXPECT_EQ(CountEntities(nullptr, 0), 0u);
}

TEST(EntityLump, LongModelNamesKeep259Characters)
{
    // Of these 400 characters 259 remain, and the entity is still placed rather than dropped.
    std::string name(400, 'n');
    std::vector<EntityModel> models = Read("{\n\"classname\" \"prop_x\"\n\"model\" \"" + name + "\"\n}\n");
    ASSERT_EQ(models.size(), 1u);
    EXPECT_EQ(models[0].name, name.substr(0, 259));
}

class EntityPlacementTest : public MapTest {
protected:
    void SetUp() override
    {
        MapTest::SetUp();
        VpkWriter vpk;
        AddBoxModel(vpk, "models/props/crate.mdl", 16);
        folder.Write("game/pack001.vpk", vpk.Bytes());
        // The test below expects the crate at index 0 and a next index of 1, which holds only if
        // the tables start out empty.
        ClearModelTables(Stores());
    }

    void Parse(const std::string& text)
    {
        std::string root = folder / "game\\pack001.vpk";
        Loaded(ParseEntityLump, Context(), root.c_str(), text.data(), static_cast<uint32_t>(text.size()));
    }
};

// The second crate differs only in case and shares index 0. The missing model takes no index, yet
// both ghosts get an instance with -1, so four entities give four placements in text order.
TEST_F(EntityPlacementTest, EachModelLoadsOnceAndFailedModelsArePlacedAsNone)
{
    Parse("{\n\"classname\" \"prop_physics\"\n\"model\" \"models/props/crate.mdl\"\n\"origin\" \"1 2 3\"\n}\n"
          "{\n\"classname\" \"prop_physics\"\n\"model\" \"MODELS/PROPS/CRATE.MDL\"\n}\n"
          "{\n\"classname\" \"npc_ghost\"\n\"model\" \"models/missing.mdl\"\n}\n"
          "{\n\"classname\" \"npc_ghost\"\n\"model\" \"models/missing.mdl\"\n}\n");
    EXPECT_EQ(Stores().models.nextIndex, 1u);
    std::span<const SceneInstance> placed = Stores().instances.Dynamics();
    ASSERT_EQ(placed.size(), 4u);
    EXPECT_EQ(placed[0].modelIndex, 0);
    EXPECT_EQ(placed[1].modelIndex, 0);
    EXPECT_EQ(placed[2].modelIndex, -1);
    EXPECT_EQ(placed[3].modelIndex, -1);
    ExpectVector(placed[0].matrix.Translation(), {1, 3, 2});
    EXPECT_TRUE(Stores().instances.Statics().empty());
}

TEST(EntityLump, DamagedTextNeverReadsOutside)
{
    std::string text;
    for (int i = 0; i < 12; ++i)
        text += "{\n\"classname\" \"prop_physics\"\n\"origin\" \"" + std::to_string(i) + " 2 3\"\n\"angles\" \"0 " +
                std::to_string(i * 30) + " 0\"\n\"model\" \"models/p" + std::to_string(i % 3) + ".mdl\"\n}\n";
    std::vector<uint8_t> original(text.begin(), text.end());
    size_t placed = 0;
    ForEachMutation(original, 3000, 7, [&](const std::vector<uint8_t>& damaged) {
        // The damaged copy is a byte vector with no closing zero, so reading past its length means
        // leaving the buffer.
        std::vector<EntityModel> models =
            ReadEntityModels(reinterpret_cast<const char*>(damaged.data()), static_cast<uint32_t>(damaged.size()));
        for (const EntityModel& model : models)
            ASSERT_LE(model.name.size(), 259u);
        placed += models.size();
        // The count itself is of no interest here, only that the scan stays inside the bytes.
        CountEntities(reinterpret_cast<const char*>(damaged.data()), static_cast<uint32_t>(damaged.size()));
    });
    // If no damaged text gave a model, the name check above would never have run.
    EXPECT_GT(placed, 0u);
}

} // namespace
