/*
 * Adds a crate model with two materials to a VPK that must already exist. The mesh comes from a
 * ready fixture, and one plank pattern is drawn in two colours to give each material its texture.
 * Model, VMTs and textures go in with a single call, so the pack is read and rewritten once.
 */
#include "tools/fixtures/mdl_writer.h"
#include "tools/fixtures/tth_writer.h"
#include "tools/fixtures/vmt_writer.h"
#include "tools/sample/sample_pack_files.h"
#include "tools/sample/sample_parts.h"

namespace {

// The game keeps its models in the numbered VPKs; the map loader looks for props in this one.
constexpr const char* SAMPLE_MODEL_VPK = SAMPLE_VPK_FILES[1];
constexpr uint16_t SAMPLE_TEXTURE_SIDE = 32;

struct SampleColour {
    uint8_t blue;
    uint8_t green;
    uint8_t red;
};

// Planks of one colour with darker seams every eighth row.
std::vector<uint8_t> PlankPixels(uint16_t side, SampleColour colour)
{
    std::vector<uint8_t> pixels;
    for (uint32_t y = 0; y < side; ++y) {
        // Of 32 rows, 7, 15, 23 and 31 are seams, where each colour is halved: a blue of 40
        // becomes 20. Alpha stays 255.
        bool seam = y % 8 == 7;
        for (uint32_t x = 0; x < side; ++x) {
            uint8_t shade = static_cast<uint8_t>(seam ? 2 : 1);
            pixels.insert(pixels.end(), {static_cast<uint8_t>(colour.blue / shade),
                                         static_cast<uint8_t>(colour.green / shade),
                                         static_cast<uint8_t>(colour.red / shade), 255});
        }
    }
    return pixels;
}

TthFiles SampleTexture(SampleColour colour)
{
    TthFixture tth;
    tth.vtf.width = SAMPLE_TEXTURE_SIDE;
    tth.vtf.height = SAMPLE_TEXTURE_SIDE;
    tth.vtf.format = VTF_FIXTURE_BGRA8888;
    // The payload must match the width and height above: 32 * 32 * 4 = 4096 bytes.
    tth.payload = PlankPixels(SAMPLE_TEXTURE_SIDE, colour);
    return WriteTth(tth);
}

std::vector<uint8_t> SampleVmt(const std::string& texture)
{
    return WriteVmt({"VertexLitGeneric", {{"$basetexture", texture}, {"$surfaceprop", "wood"}}, {}});
}

} // namespace

bool WriteSampleModels(const std::string& gameFolder)
{
    MdlFixtureFiles crate = WriteMdl(CrateFixture());
    // Blue, green, red: the wood is orange with red at 200, the metal blue at 210.
    TthFiles wood = SampleTexture({40, 110, 200});
    TthFiles metal = SampleTexture({210, 100, 40});
    // Each VMT names its texture without "materials/" and extension, and that name must match the
    // .tth and .ttz paths below.
    return AddToSampleVpk(gameFolder, SAMPLE_MODEL_VPK,
                          {
                              {"models/sample/crate.mdl", crate.mdl},
                              {"models/sample/crate.dx80.vtx", crate.vtx},
                              {"materials/models/sample/crate_wood.vmt", SampleVmt("models/sample/crate_wood")},
                              {"materials/models/sample/crate_metal.vmt", SampleVmt("models/sample/crate_metal")},
                              {"materials/models/sample/crate_wood.tth", wood.tth},
                              {"materials/models/sample/crate_wood.ttz", wood.ttz},
                              {"materials/models/sample/crate_metal.tth", metal.tth},
                              {"materials/models/sample/crate_metal.ttz", metal.ttz},
                          });
}
