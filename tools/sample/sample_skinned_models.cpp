// A Doom 3 character with two animations in a .pk4, and a Redemption statue with NAM and
// Targa materials, both in the files' own axes (Z up).
#include "platform/real_file.h"
#include "tools/fixtures/md5_writer.h"
#include "tools/fixtures/nam_writer.h"
#include "tools/fixtures/nod_writer.h"
#include "tools/fixtures/tga_writer.h"
#include "tools/fixtures/zip_writer.h"
#include "tools/sample/sample_parts.h"

#include <array>
#include <cmath>
#include <string>
#include <vector>

namespace {

constexpr char SAMPLE_DOOM3_PACK[] = "doom3/base/pak000.pk4";
constexpr char SAMPLE_MD5_FOLDER[] = "models/md5/characters/sentry/";
constexpr char SAMPLE_REDEMPTION_FOLDER[] = "redemption/";
constexpr char SAMPLE_REDEMPTION_PACK[] = "Resources.nob";
constexpr uint32_t SAMPLE_ANIMATION_FRAMES = 8;
constexpr float SAMPLE_PI = 3.14159265f;
constexpr uint32_t SAMPLE_TEXTURE_SIDE = 16;

struct Point {
    float x;
    float y;
    float z;
};

Point operator-(const Point& a, const Point& b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

// One face of an axis-aligned box: its corners in order around the face and its outward normal.
struct BoxFace {
    std::array<Point, 4> corners;
    Point normal;
    std::array<std::array<float, 2>, 4> uv;
};

// The six faces of a box; each face's corners turn anticlockwise seen from outside (the
// right-hand rule gives the outward normal).
std::vector<BoxFace> BoxFaces(const Point& low, const Point& high)
{
    const float x0 = low.x, y0 = low.y, z0 = low.z, x1 = high.x, y1 = high.y, z1 = high.z;
    const std::array<std::array<float, 2>, 4> uv = {{{0, 1}, {1, 1}, {1, 0}, {0, 0}}};
    return {
        {{{{x1, y0, z0}, {x1, y1, z0}, {x1, y1, z1}, {x1, y0, z1}}}, {1, 0, 0}, uv},
        {{{{x0, y1, z0}, {x0, y0, z0}, {x0, y0, z1}, {x0, y1, z1}}}, {-1, 0, 0}, uv},
        {{{{x1, y1, z0}, {x0, y1, z0}, {x0, y1, z1}, {x1, y1, z1}}}, {0, 1, 0}, uv},
        {{{{x0, y0, z0}, {x1, y0, z0}, {x1, y0, z1}, {x0, y0, z1}}}, {0, -1, 0}, uv},
        {{{{x0, y0, z1}, {x1, y0, z1}, {x1, y1, z1}, {x0, y1, z1}}}, {0, 0, 1}, uv},
        {{{{x0, y1, z0}, {x1, y1, z0}, {x1, y0, z0}, {x0, y0, z0}}}, {0, 0, -1}, uv},
    };
}

// A Targa of a two-colour check pattern, 24 bits as Redemption keeps its textures.
std::vector<uint8_t> CheckTexture(std::array<uint8_t, 3> bgr, std::array<uint8_t, 3> other)
{
    TgaFixture fixture;
    fixture.depth = 24;
    fixture.descriptor = 0;
    fixture.width = SAMPLE_TEXTURE_SIDE;
    fixture.height = SAMPLE_TEXTURE_SIDE;
    for (uint32_t y = 0; y < SAMPLE_TEXTURE_SIDE; ++y) {
        for (uint32_t x = 0; x < SAMPLE_TEXTURE_SIDE; ++x) {
            const std::array<uint8_t, 3>& colour = ((x / 4 + y / 4) % 2 == 0) ? bgr : other;
            fixture.pixels.insert(fixture.pixels.end(), colour.begin(), colour.end());
        }
    }
    return WriteTga(fixture);
}

// The sentry's joints in the mesh's space, parents first.
struct SentryJoint {
    const char* name;
    int32_t parent;
    Point position;
};

constexpr SentryJoint SENTRY_JOINTS[] = {
    {"origin", -1, {0, 0, 0}}, {"pelvis", 0, {0, 0, 3}}, {"chest", 1, {0, 0, 5}},
    {"head", 2, {0, 0, 7.2f}}, {"right_arm", 2, {0, -1.2f, 6.8f}},
};

// Boxes of the sentry and the joint each follows.
struct SentryBox {
    Point low;
    Point high;
    int32_t joint;
};

constexpr SentryBox SENTRY_BOXES[] = {
    {{-0.5f, -0.8f, 0}, {0.5f, 0.8f, 3}, 1},        // legs
    {{-0.7f, -1.0f, 3}, {0.7f, 1.0f, 7}, 2},        // torso
    {{-0.6f, -0.6f, 7.2f}, {0.6f, 0.6f, 8.6f}, 3},  // head
    {{-0.3f, -1.9f, 4}, {0.3f, -1.1f, 6.9f}, 4},    // right arm
    {{0.6f, -0.2f, 7.6f}, {0.9f, 0.2f, 8.0f}, 3},   // visor, facing +X
};

std::vector<uint8_t> SentryMesh()
{
    Md5MeshFixture fixture;
    for (const SentryJoint& joint : SENTRY_JOINTS) {
        Md5JointFixture written;
        written.name = joint.name;
        written.parent = joint.parent;
        written.position[0] = joint.position.x;
        written.position[1] = joint.position.y;
        written.position[2] = joint.position.z;
        fixture.joints.push_back(written);
    }
    Md5MeshPartFixture part;
    part.shader = "models/characters/sentry/body";
    for (const SentryBox& box : SENTRY_BOXES) {
        const Point& at = SENTRY_JOINTS[box.joint].position;
        for (const BoxFace& face : BoxFaces(box.low, box.high)) {
            int32_t first = static_cast<int32_t>(part.vertices.size());
            for (size_t k = 0; k < 4; ++k) {
                Point offset = face.corners[k] - at;
                int32_t weight = static_cast<int32_t>(part.weights.size());
                part.weights.push_back({box.joint, 1.0f, {offset.x, offset.y, offset.z}});
                part.vertices.push_back({face.uv[k][0], face.uv[k][1], weight, 1});
            }
            // Doom 3 winds its triangles clockwise seen from outside.
            part.triangles.push_back({first, first + 2, first + 1});
            part.triangles.push_back({first, first + 3, first + 2});
        }
    }
    fixture.meshes = {part};
    return WriteMd5Mesh(fixture);
}

// An animation whose frames turn some joints about one axis each; the other joints keep
// their base frame (positions relative to the parent).
struct TurnedJoint {
    int32_t joint;
    uint32_t flag; // 8 qx, 16 qy, 32 qz
    float degrees; // the largest turn, reached half way
};

std::vector<uint8_t> SentryAnimation(const std::vector<TurnedJoint>& turns)
{
    Md5AnimFixture fixture;
    for (int32_t i = 0; i < static_cast<int32_t>(std::size(SENTRY_JOINTS)); ++i) {
        const SentryJoint& joint = SENTRY_JOINTS[i];
        Md5AnimJointFixture written = {joint.name, joint.parent, 0, 0};
        for (size_t t = 0; t < turns.size(); ++t) {
            if (turns[t].joint == i) {
                written.flags = turns[t].flag;
                written.start = static_cast<uint32_t>(t);
            }
        }
        fixture.hierarchy.push_back(written);
        Point relative = joint.parent < 0 ? joint.position : joint.position - SENTRY_JOINTS[joint.parent].position;
        fixture.baseframe.push_back({{relative.x, relative.y, relative.z}, {}});
    }
    for (uint32_t f = 0; f < SAMPLE_ANIMATION_FRAMES; ++f) {
        float phase = std::sin(2.0f * SAMPLE_PI * static_cast<float>(f) / SAMPLE_ANIMATION_FRAMES);
        std::vector<float> line;
        for (const TurnedJoint& turn : turns)
            line.push_back(std::sin(turn.degrees * phase * SAMPLE_PI / 360.0f));
        fixture.frames.push_back({{line}});
    }
    return WriteMd5Anim(fixture);
}

bool WriteDoom3Character(const std::string& gameFolder)
{
    std::string folder = SAMPLE_MD5_FOLDER;
    ZipWriter pack;
    pack.AddFile(folder + "sentry.md5mesh", SentryMesh());
    // The head nods in the animation beside the model; the chest twists and the arm waves in
    // the one of its Anim folder.
    pack.AddFile(folder + "idle.md5anim", SentryAnimation({{3, 16, 25.0f}}));
    pack.AddFile(folder + "Anim/wave.md5anim", SentryAnimation({{2, 32, 20.0f}, {4, 8, 120.0f}}));
    return WriteSampleFile(gameFolder + SAMPLE_DOOM3_PACK, pack.Bytes());
}

// The statue's boxes, each one group of its material, bound to a bone with a weight (the rest
// goes to the bone's parent).
struct StatueBox {
    Point low;
    Point high;
    int32_t material;
    uint8_t bone;
    float weight;
};

constexpr const char* STATUE_MATERIALS[] = {"Stone_Plinth", "Bronze", "Gem_Glow"};
constexpr StatueBox STATUE_BOXES[] = {
    {{-2, -2, 0}, {2, 2, 1.5f}, 0, 0, 1.0f},
    {{-1, -0.8f, 1.5f}, {1, 0.8f, 6}, 1, 1, 0.75f},
    {{-0.4f, -1.2f, 4.5f}, {0.4f, -0.8f, 5.3f}, 2, 1, 1.0f},
};

std::vector<uint8_t> StatueModel()
{
    NodFixture nod;
    for (const char* name : STATUE_MATERIALS)
        nod.materials.emplace_back(name);
    nod.boneParents = {0, 0};
    for (const StatueBox& box : STATUE_BOXES) {
        NodGroupFixture group = {box.material, 0, 0};
        for (const BoxFace& face : BoxFaces(box.low, box.high)) {
            uint16_t first = group.vertexCount;
            for (size_t k = 0; k < 4; ++k) {
                NodVertexFixture vertex;
                vertex.position[0] = face.corners[k].x;
                vertex.position[1] = face.corners[k].y;
                vertex.position[2] = face.corners[k].z;
                vertex.normal[0] = face.normal.x;
                vertex.normal[1] = face.normal.y;
                vertex.normal[2] = face.normal.z;
                vertex.u = face.uv[k][0];
                vertex.v = -face.uv[k][1];
                vertex.bone = box.bone;
                vertex.weight = box.weight;
                nod.vertices.push_back(vertex);
            }
            // Anticlockwise seen from outside, numbered within the group.
            nod.triangles.push_back({first, static_cast<uint16_t>(first + 1), static_cast<uint16_t>(first + 2)});
            nod.triangles.push_back({first, static_cast<uint16_t>(first + 2), static_cast<uint16_t>(first + 3)});
            group.vertexCount = static_cast<uint16_t>(group.vertexCount + 4);
            group.triangleCount = static_cast<uint16_t>(group.triangleCount + 2);
        }
        nod.groups.push_back(group);
    }
    return WriteNod(nod);
}

struct RedemptionFile {
    const char* path;
    std::vector<uint8_t> bytes;
};

// The statue and its materials where the game keeps them: a Targa named after the plinth's
// material, a NAM for the bronze naming its texture, and a full-bright additive NAM for the gem.
std::vector<RedemptionFile> RedemptionFiles()
{
    return {
        {"3d/Models/statue.nod", StatueModel()},
        {"3d/Materials/Stone_Plinth.tga", CheckTexture({120, 130, 140}, {90, 100, 110})},
        {"Materials/Prague/Bronze.nam", WriteNam({"bronze of the statue", {"texture Bronze_Metal.tga", "onesided"}})},
        {"Materials/General/Bronze_Metal.tga", CheckTexture({40, 110, 170}, {30, 80, 130})},
        {"Materials/Vienna/Gem_Glow.nam",
         WriteNam({"glowing gem", {"fullylit", "addblend", "texture Gem_Glow.tga"}})},
        {"Materials/Vienna/Gem_Glow.tga", CheckTexture({40, 40, 240}, {90, 90, 255})},
    };
}

// Redemption keeps its data in Resources.nob, an uncompressed ZIP archive; modders extract it
// into the game folder, where NAM files are found on disk.
bool WriteRedemptionStatue(const std::string& gameFolder)
{
    std::string folder = gameFolder + SAMPLE_REDEMPTION_FOLDER;
    ZipWriter pack;
    for (const RedemptionFile& file : RedemptionFiles()) {
        pack.AddFile(file.path, file.bytes, ZipMethod::Stored);
        if (!WriteSampleFile(folder + file.path, file.bytes))
            return false;
    }
    return WriteSampleFile(folder + SAMPLE_REDEMPTION_PACK, pack.Bytes());
}

} // namespace

bool WriteSampleSkinnedModels(const std::string& gameFolder)
{
    return WriteDoom3Character(gameFolder) && WriteRedemptionStatue(gameFolder);
}
