// Writes the large model that scripts/bench-peers.sh exports beside Assimp: a Doom 3 md5mesh
// of one mesh of 400 x 400 vertices on a rippled grid (160 000 vertices, a triangle a cell,
// 159 201 triangles), each vertex on one of two joints, by the fixture writer.
#include "platform/real_file.h"
#include "tools/fixtures/md5_writer.h"

#include <cmath>
#include <cstdio>

namespace {

constexpr int32_t GRID_SIDE = 400;
constexpr float GRID_SPACING = 0.25f;
constexpr float RIPPLE_HEIGHT = 2.0f;

Md5MeshFixture LargeModel()
{
    Md5MeshFixture model;
    model.joints = {{"origin", -1, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}},
                    {"far", 0, {GRID_SIDE * GRID_SPACING / 2, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}}};
    Md5MeshPartFixture grid;
    for (int32_t y = 0; y < GRID_SIDE; ++y) {
        for (int32_t x = 0; x < GRID_SIDE; ++x) {
            const int32_t index = y * GRID_SIDE + x;
            const float height = RIPPLE_HEIGHT * std::sin(static_cast<float>(x) * 0.1f) * std::cos(static_cast<float>(y) * 0.1f);
            const int32_t joint = x < GRID_SIDE / 2 ? 0 : 1;
            const float offset = joint == 0 ? 0.0f : GRID_SIDE * GRID_SPACING / 2;
            grid.vertices.push_back({static_cast<float>(x) / GRID_SIDE, static_cast<float>(y) / GRID_SIDE, index, 1});
            grid.weights.push_back({joint, 1.0f, {x * GRID_SPACING - offset, y * GRID_SPACING, height}});
            if (x > 0 && y > 0)
                grid.triangles.push_back({index - GRID_SIDE - 1, index - 1, index});
        }
    }
    model.meshes.push_back(std::move(grid));
    return model;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUT.md5mesh\n", argv[0]);
        return 2;
    }
    std::vector<uint8_t> bytes = WriteMd5Mesh(LargeModel());
    return platform::WriteRealFile(argv[1], bytes.data(), bytes.size()) ? 0 : 1;
}
