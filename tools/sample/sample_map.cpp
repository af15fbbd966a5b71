/*
 * Turns the plain map from the pack file part into a textured room with props and entities.
 * Textures, VMTs and models are first generated in memory and sorted into three lists, one for the
 * map's own PackFile.zip and two for VPKs. The map on disk then gets its version, its lumps and
 * its list, and each VPK gets its own. Every step reads and rewrites a whole file, and the first
 * failure stops the rest, so earlier steps stay on disk.
 */
#include "platform/real_file.h"
#include "tools/fixtures/bsp_map_writer.h"
#include "tools/fixtures/bsp_writer.h"
#include "tools/fixtures/mdl_writer.h"
#include "tools/fixtures/tth_writer.h"
#include "tools/sample/sample_pack_files.h"
#include "tools/sample/sample_parts.h"

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The map's own VMTs lie in its PackFile.zip, the others in the game's VPKs; every map texture
// lies in pack001.vpk, where the map's materials look for them. Members of pack002.vpk are
// found through pack001.vpk.
enum SamplePlace { IN_MAP_PAK, IN_GAME_VPK, IN_OTHER_VPK };
constexpr const char* SAMPLE_MAP_GAME_VPK = SAMPLE_VPK_FILES[1];
constexpr const char* SAMPLE_MAP_OTHER_VPK = SAMPLE_VPK_FILES[2];

// Blue comes first, the order in which TiledTexture appends the bytes, so {40, 90, 150} is a brown
// with red at 150.
struct SampleColour {
    uint8_t blue;
    uint8_t green;
    uint8_t red;
};

// A texture of the sample map: its name below materials/, its two colours, and where its VMT lies.
struct SampleSurface {
    const char* material;
    SampleColour light;
    SampleColour dark;
    SamplePlace vmtPlace;
};

// These names must match the face materials in SampleMapContent; a face with any other name would
// find no VMT or texture among the sample files.
constexpr SampleSurface SAMPLE_SURFACES[] = {
    {"room/floor", {40, 90, 150}, {30, 60, 110}, IN_MAP_PAK},
    {"room/ceiling", {235, 235, 235}, {210, 210, 210}, IN_MAP_PAK},
    {"room/wall", {190, 160, 120}, {160, 130, 100}, IN_GAME_VPK},
    {"room/brick", {60, 70, 170}, {40, 50, 130}, IN_OTHER_VPK},
};

// A model placed in the map: its path, its size, its texture and the VPK that holds it.
struct SampleModel {
    const char* path;
    // The texture folder stored in the MDL, with backslashes. It must name the same folder as
    // path, because AddSampleModel derives the place of the VMT and texture from path.
    const char* folder;
    const char* texture;
    // Extent along x, y and z; the last value is the height above the floor.
    std::array<float, 3> size;
    SampleColour colour;
    SamplePlace place;
};

// The order counts: SampleMapContent copies the paths in this order, and its props refer to them
// by index, 0 for the crate and 1 for the barrel. The guard is placed only through the npc_guard
// entity.
constexpr SampleModel SAMPLE_MODELS[] = {
    {"models/props/crate.mdl", "models\\props\\", "crate", {32, 32, 32}, {30, 60, 160}, IN_GAME_VPK},
    {"models/props/barrel.mdl", "models\\props\\", "barrel", {24, 24, 40}, {40, 140, 60}, IN_OTHER_VPK},
    {"models/characters/guard.mdl", "models\\characters\\", "guard", {20, 16, 72}, {140, 40, 40}, IN_GAME_VPK},
};

// Goes both into the content the lumps are built from and into the file's header, so that the two
// agree.
constexpr int32_t SAMPLE_MAP_VERSION = BSP_MAP_VERSION_17;

// Positions have to fit the room box in SampleMapContent, x from -256 to 256, y from -192 to 192
// and z from 0 to 160. The doorknob at x = 250 is thus 6 units from a wall. "*1" refers to a model
// inside the map by number, not to a file. Model paths must match SAMPLE_MODELS.
constexpr char SAMPLE_MAP_ENTITIES[] = "{\n"
                                       "\"classname\" \"worldspawn\"\n"
                                       "\"skyname\" \"sky_night\"\n"
                                       "}\n"
                                       "{\n"
                                       "\"classname\" \"info_player_start\"\n"
                                       "\"origin\" \"0 0 16\"\n"
                                       "}\n"
                                       "{\n"
                                       "\"classname\" \"light\"\n"
                                       "\"origin\" \"0 0 140\"\n"
                                       "\"_light\" \"255 240 200 300\"\n"
                                       "}\n"
                                       "{\n"
                                       "\"classname\" \"npc_guard\"\n"
                                       "\"origin\" \"-160 100 0\"\n"
                                       "\"angles\" \"0 -45 0\"\n"
                                       "\"model\" \"models/characters/guard.mdl\"\n"
                                       "}\n"
                                       "{\n"
                                       "\"classname\" \"prop_physics\"\n"
                                       "\"origin\" \"60 -40 0\"\n"
                                       "\"angles\" \"0 30 0\"\n"
                                       "\"model\" \"models/props/crate.mdl\"\n"
                                       "}\n"
                                       "{\n"
                                       "\"classname\" \"prop_doorknob\"\n"
                                       "\"origin\" \"250 0 48\"\n"
                                       "\"model\" \"models/props/crate.mdl\"\n"
                                       "}\n"
                                       "{\n"
                                       "\"classname\" \"func_door\"\n"
                                       "\"model\" \"*1\"\n"
                                       "}\n";

std::vector<uint8_t> Text(std::string_view text)
{
    return std::vector<uint8_t>(text.begin(), text.end());
}

// 16 x 16 pixels of two colours in 4 x 4 tiles.
TthFiles TiledTexture(SampleColour light, SampleColour dark)
{
    TthFixture fixture;
    fixture.vtf.width = 16;
    fixture.vtf.height = 16;
    fixture.vtf.format = VTF_FIXTURE_BGRA8888;
    for (uint32_t y = 0; y < 16; ++y) {
        for (uint32_t x = 0; x < 16; ++x) {
            // Integer division gives the tile's column and row, and an even sum takes the light
            // colour. Pixel (5, 2) lies in tile (1, 0), whose sum is 1, so it is dark.
            SampleColour c = (x / 4 + y / 4) % 2 == 0 ? light : dark;
            // Four bytes a pixel, opaque, which makes 16 * 16 * 4 = 1024 bytes for the whole
            // payload.
            fixture.payload.insert(fixture.payload.end(), {c.blue, c.green, c.red, 255});
        }
    }
    return WriteTth(fixture);
}

// The texture is named below materials/ and without an extension, as $basetexture expects.
std::vector<uint8_t> Vmt(std::string_view shader, std::string_view texture)
{
    return Text(std::string(shader) + "\n{\n\t\"$basetexture\" \"" + std::string(texture) + "\"\n}\n");
}

// The room seen from inside, a skylight that is not drawn, and a texture string no face uses.
BspMapContent SampleMapContent()
{
    BspMapContent content;
    content.version = SAMPLE_MAP_VERSION;
    // The box has its floor at z = 0 and its ceiling at z = 160. Wall and brick are each named
    // twice, so four names cover six sides.
    content.faces = BspRoomFaces({-256, -192, 0}, {256, 192, 160},
                                 {"room/floor", "room/ceiling", "room/wall", "room/wall", "room/brick", "room/brick"});
    // The eight values are two rows of three axis factors and an offset. Halving them all halves
    // the texture coordinates at every point, so each texture is drawn twice as large. The
    // skylight is added after this loop and keeps its own values.
    for (BspMapFace& face : content.faces) {
        for (size_t i = 0; i < 8; ++i)
            face.textureVectors[i] /= 2;
    }
    BspMapFace skylight;
    // A square of 128 units in the plane of the ceiling, centred on the room.
    skylight.corners = {{-64, -64, 160}, {64, -64, 160}, {64, 64, 160}, {-64, 64, 160}};
    skylight.material = "tools/toolsskybox";
    skylight.flags = BSP_SURFACE_SKY;
    content.faces.push_back(skylight);
    content.extraMaterials = {"tools/toolsnodraw"};
    content.entities = SAMPLE_MAP_ENTITIES;
    // Fills the list that the last number of each prop below points into, so it has to keep the
    // order of SAMPLE_MODELS.
    for (const SampleModel& model : SAMPLE_MODELS)
        content.propModels.push_back(model.path);
    // Each row holds a position, angles and a model index: three crates, then two barrels. The
    // third crate starts at z = 32, the height of a crate, and so rests across the first two.
    content.props = {
        {{-180, -120, 0}, {0, 0, 0}, 0},
        {{-180, -80, 0}, {0, 15, 0}, 0},
        {{-180, -100, 32}, {0, 40, 0}, 0},
        {{170, 110, 0}, {0, 0, 0}, 1},
        {{200, -140, 0}, {0, 90, 0}, 1},
    };
    content.propLeaves = 4;
    return content;
}

void AddSampleModel(std::vector<VpkMember>& members, const SampleModel& model)
{
    MdlFixture fixture;
    std::string path = model.path;
    fixture.name = path.substr(path.find_last_of('/') + 1);
    fixture.textureFolders = {model.folder};
    // The box is centred on x and y but starts at z = 0, so a model placed at floor height stands
    // on the floor. The guard, 20 by 16 by 72, reaches from (-10, -8, 0) to (10, 8, 72).
    fixture.vertices = BoxFixtureVertices({-model.size[0] / 2, -model.size[1] / 2, 0},
                                          {model.size[0] / 2, model.size[1] / 2, model.size[2]});
    fixture.meshes = {MdlFixtureTriangles(model.texture, 0, 24, BoxFixtureTriangles(0, 6))};
    MdlFixtureFiles files = WriteMdl(fixture);
    // The texture folder names the model's own folder, where its VMT and texture lie.
    std::string textureName = path.substr(0, path.find_last_of('/') + 1) + model.texture;
    // For "models/props/crate.mdl" the texture name is "models/props/crate" and the material
    // "materials/models/props/crate", to which the extensions are added below.
    std::string material = "materials/" + textureName;
    // The dark tiles have half of each channel, so the crate's {30, 60, 160} gives {15, 30, 80}.
    SampleColour dark = {static_cast<uint8_t>(model.colour.blue / 2), static_cast<uint8_t>(model.colour.green / 2),
                         static_cast<uint8_t>(model.colour.red / 2)};
    TthFiles texture = TiledTexture(model.colour, dark);
    members.push_back({path, files.mdl});
    // The mesh file shares the model's base name: "crate.mdl" is joined by "crate.dx80.vtx" in the
    // same folder.
    members.push_back({path.substr(0, path.rfind('.')) + ".dx80.vtx", files.vtx});
    members.push_back({material + ".vmt", Vmt("VertexLitGeneric", textureName)});
    members.push_back({material + ".tth", texture.tth});
    members.push_back({material + ".ttz", texture.ttz});
}

// The map's header keeps the version the pack-file part wrote; the room is a Bloodlines map.
bool SetSampleMapVersion(const std::string& gameFolder)
{
    std::string path = gameFolder + SAMPLE_MAP_FILE;
    platform::RealFile file;
    std::vector<uint8_t> bytes;
    if (!file.Open(path))
        return false;
    bytes.resize(static_cast<size_t>(file.Size()));
    bool read = file.ReadExact(0, bytes.data(), static_cast<uint32_t>(bytes.size()));
    // Closed before the result of the read is checked, so a failed read leaves nothing open, and
    // before the same path is written again.
    file.Close();
    BspWriter map;
    if (!read || !map.Load(bytes))
        return false;
    map.SetVersion(SAMPLE_MAP_VERSION);
    std::vector<uint8_t> written = map.Bytes();
    return platform::WriteRealFile(path, written.data(), written.size());
}

} // namespace

// Needs the files of WriteSamplePackFiles. Without them the map cannot be opened, and the function
// returns false before it writes anything.
bool WriteSampleRoomMap(const std::string& gameFolder)
{
    std::vector<VpkMember> gameVpk;
    std::vector<VpkMember> otherVpk;
    std::vector<ZipMember> mapPak;
    for (const SampleSurface& surface : SAMPLE_SURFACES) {
        std::string name = std::string("materials/") + surface.material;
        TthFiles texture = TiledTexture(surface.light, surface.dark);
        // The texture files go into the game VPK wherever the VMT lies; only the VMT follows
        // vmtPlace.
        gameVpk.push_back({name + ".tth", texture.tth});
        gameVpk.push_back({name + ".ttz", texture.ttz});
        std::vector<uint8_t> vmt = Vmt("LightmappedGeneric", surface.material);
        // The floor and ceiling VMTs go into the map, the wall's joins the textures and the
        // brick's goes into the other VPK, so a loader has to search all three places to draw the
        // room.
        if (surface.vmtPlace == IN_MAP_PAK)
            mapPak.push_back({name + ".vmt", vmt, ZipMethod::Deflated, ""});
        else
            (surface.vmtPlace == IN_GAME_VPK ? gameVpk : otherVpk).push_back({name + ".vmt", vmt});
    }
    for (const SampleModel& model : SAMPLE_MODELS)
        AddSampleModel(model.place == IN_GAME_VPK ? gameVpk : otherVpk, model);
    // The lists are complete by now, so each VPK is rewritten just once, while the map is
    // rewritten three times in a row, each time from the result of the step before.
    return SetSampleMapVersion(gameFolder) &&
           SetSampleMapLumps(gameFolder, SAMPLE_MAP_FILE, BspMapLumps(SampleMapContent())) &&
           AddToSampleMapPackFile(gameFolder, SAMPLE_MAP_FILE, mapPak) &&
           AddToSampleVpk(gameFolder, SAMPLE_MAP_GAME_VPK, gameVpk) &&
           AddToSampleVpk(gameFolder, SAMPLE_MAP_OTHER_VPK, otherVpk);
}
