/*
 * Tests the reading of static props from a map's game lump and their placing in the scene. A
 * helper builds a lump in which another entry comes before the static props, and the tests read it
 * whole, with single fields overwritten, or mutated in bulk. The reader is expected to give the
 * names and props that lie wholly inside the bytes. The placement test goes on to load the named
 * models from a pack and checks the instances that come out.
 */
#include "model/map_props.h"
#include "tests/model/map_test_support.h"
#include "tests/support/mutation.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <numbers>
#include <string>
#include <vector>

namespace {

// Lets the expected rotations be written in degrees, while the reader gives radians.
constexpr float DEGREE = std::numbers::pi_v<float> / 180.0f;

// Offsets in the static-prop lump below: dictionary count 0, names 4.., leaf count, props.
constexpr size_t NAME_BYTES = 128;
// In each record the position and the angles take 24 bytes, and the dictionary index follows at
// byte 24.
constexpr size_t RECORD_BYTES = 56;

// The entry in front makes the reader step over foreign data. The lump is a 4-byte count, two
// directory entries of 16 bytes, the 20 bytes of the first entry and then the static props, which
// start at byte 56.
std::vector<uint8_t> GameLump(const std::vector<std::string>& models, const std::vector<BspStaticPropRecord>& props,
                              uint32_t leaves = 3)
{
    return BspGameLump({{0x70727064, std::vector<uint8_t>(20, 0xAB)}, // "dprp": walked over by its length
                        {BSP_GAME_LUMP_STATIC_PROPS, BspStaticPropLump(models, props, leaves)}});
}

// Overwrites four bytes in place without a check, so at + 4 must lie within the bytes.
void PutI32(std::vector<uint8_t>& bytes, size_t at, int32_t value)
{
    std::memcpy(bytes.data() + at, &value, 4);
}

// For lumps that must be readable. A failed read is reported, but the test goes on with whatever
// the lump then holds.
StaticPropLump Read(const std::vector<uint8_t>& bytes)
{
    StaticPropLump lump;
    EXPECT_TRUE(ReadStaticPropLump(bytes.data(), static_cast<uint32_t>(bytes.size()), lump));
    return lump;
}

TEST(StaticProps, PositionsAndAnglesTurnToTheRendererAxes)
{
    // A name that fills all 128 bytes leaves no room for a terminator, so the reader has to stop
    // at the field's end.
    std::string longName(NAME_BYTES, 'x');
    StaticPropLump lump = Read(GameLump({"models/a.mdl", longName},
                                        {{{1, 2, 3}, {0, 90, 0}, 0}, {{-4, 5, 0.5f}, {10, 20, 30}, 1}}));
    ASSERT_EQ(lump.dictionary.size(), 2u);
    EXPECT_EQ(lump.dictionary[0], "models/a.mdl");
    EXPECT_EQ(lump.dictionary[1], longName);
    ASSERT_EQ(lump.props.size(), 2u);
    EXPECT_EQ(lump.props[0].dictionaryIndex, 0u);
    // The second and third coordinates change places: (1, 2, 3) becomes (1, 3, 2).
    ExpectVector(lump.props[0].position, {1, 3, 2});
    ExpectVector(lump.props[0].rotation, {0, -std::numbers::pi_v<float> / 2, 0});
    EXPECT_EQ(lump.props[1].dictionaryIndex, 1u);
    ExpectVector(lump.props[1].position, {-4, 0.5f, 5});
    // The angles are negated and their order is reversed: (10, 20, 30) degrees become (-30, -20,
    // -10), in radians.
    ExpectVector(lump.props[1].rotation, {-30 * DEGREE, -20 * DEGREE, -10 * DEGREE});
}

TEST(StaticProps, DirectoryIsWalkedByLengthsNotOffsets)
{
    std::vector<uint8_t> bytes = GameLump({"models/a.mdl"}, {{{1, 2, 3}, {}, 0}});
    // The stored offsets of both entries point nowhere.
    PutI32(bytes, 4 + 8, 0x7FFFFFF0);
    // The directory entries are 16 bytes each from byte 4 on, with the offset at byte 8 of an
    // entry and the length at byte 12. The lengths are left intact, and the one prop is still
    // found.
    PutI32(bytes, 4 + 16 + 8, -1);
    EXPECT_EQ(Read(bytes).props.size(), 1u);

    // A directory without a static-prop entry counts as a failed read, and so does no data at all.
    std::vector<uint8_t> none = BspGameLump({{0x70727064, std::vector<uint8_t>(8, 0)}});
    StaticPropLump lump;
    EXPECT_FALSE(ReadStaticPropLump(none.data(), static_cast<uint32_t>(none.size()), lump));
    EXPECT_FALSE(ReadStaticPropLump(nullptr, 0, lump));
}

TEST(StaticProps, DamagedLumpsGiveThePropsWhollyInside)
{
    // Entry 0 is 20 bytes of another lump; the static-prop data starts at 4 + 32 + 20 = 56.
    constexpr size_t DATA = 56;
    constexpr size_t LEAVES = DATA + 4 + 2 * NAME_BYTES;
    // The leaf count is at 56 + 4 + 256 = 316 and is followed by three leaves of 2 bytes, which
    // puts the prop count at 326 and the first record at 330.
    constexpr size_t PROPS = LEAVES + 4 + 3 * 2;
    struct DamageCase {
        const char* what;
        void (*edit)(std::vector<uint8_t>& bytes);
        size_t props;
        size_t names;
    };
    // Damage costs only what depends on it. A bad directory or dictionary count leaves nothing,
    // and a bad leaf count leaves the names but hides where the props start. A prop count that is
    // too large still gives the three whole records, and a record that is cut or names no
    // dictionary entry is dropped alone. The last case ends in the middle of the prop count.
    const DamageCase cases[] = {
        {"intact", [](std::vector<uint8_t>&) {}, 3, 2},
        {"negative directory count", [](std::vector<uint8_t>& b) { PutI32(b, 0, -1); }, 0, 0},
        {"directory count past the end", [](std::vector<uint8_t>& b) { PutI32(b, 0, INT_MAX); }, 0, 0},
        {"negative length", [](std::vector<uint8_t>& b) { PutI32(b, 4 + 12, -20); }, 0, 0},
        {"length past the end", [](std::vector<uint8_t>& b) { PutI32(b, 4 + 12, INT_MAX); }, 0, 0},
        {"negative dictionary count", [](std::vector<uint8_t>& b) { PutI32(b, DATA, -2); }, 0, 0},
        {"dictionary count past the end", [](std::vector<uint8_t>& b) { PutI32(b, DATA, INT_MAX); }, 0, 0},
        {"leaf count past the end", [](std::vector<uint8_t>& b) { PutI32(b, LEAVES, INT_MAX); }, 0, 2},
        {"prop count past the end", [](std::vector<uint8_t>& b) { PutI32(b, PROPS, INT_MAX); }, 3, 2},
        {"prop of no dictionary entry", [](std::vector<uint8_t>& b) { b[PROPS + 4 + RECORD_BYTES + 24] = 2; }, 2, 2},
        {"last prop cut", [](std::vector<uint8_t>& b) { b.resize(b.size() - 1); }, 2, 2},
        {"static-prop lump shorter than its length", [](std::vector<uint8_t>& b) { b.resize(PROPS + 2); }, 0, 2},
    };
    for (const DamageCase& c : cases) {
        std::vector<uint8_t> bytes =
            GameLump({"models/a.mdl", "models/b.mdl"}, {{{}, {}, 0}, {{}, {}, 1}, {{}, {}, 1}});
        c.edit(bytes);
        StaticPropLump lump;
        // The result is not checked, since a damaged lump may still give some of its contents; the
        // two counts tell what was read.
        ReadStaticPropLump(bytes.data(), static_cast<uint32_t>(bytes.size()), lump);
        EXPECT_EQ(lump.props.size(), c.props) << c.what;
        EXPECT_EQ(lump.dictionary.size(), c.names) << c.what;
    }
}

class StaticPropPlacementTest : public MapTest {};

TEST_F(StaticPropPlacementTest, EachDictionaryModelLoadsOnceAndFailedModelsArePlacedAsNone)
{
    VpkWriter vpk;
    AddBoxModel(vpk, "models/props/crate.mdl", 16);
    folder.Write("game/pack001.vpk", vpk.Bytes());
    ClearModelTables(Stores());
    std::vector<uint8_t> bytes = GameLump({"models/props/crate.mdl", "models/props/missing.mdl"},
                                          {{{1, 2, 3}, {}, 0}, {{}, {}, 0}, {{}, {}, 1}, {{}, {}, 0}, {{}, {}, 1}});
    // The pack was written under a path with a slash and is named here with a backslash; its crate
    // has to load all the same.
    std::string root = folder / "game\\pack001.vpk";
    Loaded(LoadStaticProps, Context(), root.c_str(), bytes.data(), static_cast<uint32_t>(bytes.size()));
    // Three props share the crate and yet it is loaded once, and the missing model takes no entry
    // in the table.
    EXPECT_EQ(Stores().models.nextIndex, 1u);
    std::span<const SceneInstance> placed = Stores().instances.Statics();
    ASSERT_EQ(placed.size(), 5u);
    // The props name the dictionary entries 0, 0, 1, 0, 1. Each keeps its place in the list, and
    // those of the missing model stay as instances with model -1.
    const int32_t expected[] = {0, 0, -1, 0, -1};
    for (size_t i = 0; i < placed.size(); ++i)
        EXPECT_EQ(placed[i].modelIndex, expected[i]) << i;
    ExpectVector(placed[0].matrix.Translation(), {1, 3, 2});
    EXPECT_TRUE(Stores().instances.Dynamics().empty());
}

TEST(StaticProps, DamagedGameLumpsNeverReadOutside)
{
    std::vector<BspStaticPropRecord> props;
    for (uint16_t i = 0; i < 20; ++i)
        props.push_back({{float(i), 2, 3}, {0, float(i) * 10, 0}, static_cast<uint16_t>(i % 3)});
    std::vector<uint8_t> original = GameLump({"models/a.mdl", "models/b.mdl", "models/c.mdl"}, props, 7);
    size_t placed = 0;
    ForEachMutation(original, 3000, 11, [&](const std::vector<uint8_t>& damaged) {
        StaticPropLump lump;
        ReadStaticPropLump(damaged.data(), static_cast<uint32_t>(damaged.size()), lump);
        // Each prop returned must be backed by 56 bytes of input, so a damaged count cannot make
        // up props.
        ASSERT_LE(lump.props.size() * RECORD_BYTES, damaged.size());
        for (const StaticProp& prop : lump.props)
            ASSERT_LT(prop.dictionaryIndex, lump.dictionary.size());
        placed += lump.props.size();
    });
    // Without this the test would also pass if the reader gave no props for any of the damaged
    // lumps.
    EXPECT_GT(placed, 0u);
}

} // namespace
