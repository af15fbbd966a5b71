/*
 * Runs info and convert on generated grid models large enough to be split into several meshes, and
 * checks that no triangle is lost on the way. The counts of the source fixture are compared with
 * what info prints, and those in turn with what Assimp reads back from the written glb.
 */
#include "tests/cli/cli_test_support.h"
#include "tests/model/gltf_test_support.h"
#include "tests/support/temp_folder.h"
#include "tools/fixtures/md5_writer.h"
#include "tools/fixtures/x_writer_fixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>

namespace {

// The number of a "name: N" line of vaultpeek-cli info, 0 without one.
uint32_t InfoCount(const std::string& info, const std::string& name)
{
    // The number starts after the name and the two characters ": ", so for "meshes: 3" the parse
    // begins at index 8. The first matching line wins, and a result of 0 can also mean that the
    // line is missing.
    std::istringstream lines(info);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.starts_with(name + ": "))
            return static_cast<uint32_t>(std::strtoul(line.c_str() + name.size() + 2, nullptr, 10));
    }
    return 0;
}

} // namespace

TEST(LargeModelsCli, InfoAndGlbHoldEveryTriangleOfAModelPastTheMeshLimits)
{
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        uint32_t sourceTriangles;
        uint32_t sourceVertices;
    };
    // The fixtures are kept in variables because the expected counts are taken from them, so the
    // grid sizes can change without new numbers below.
    Md5MeshFixture md5 = Md5GridFixture(400, 400);
    XFixtureMesh x = XGridMesh(400, 250);
    const Case cases[] = {
        {"grid.md5mesh", WriteMd5Mesh(md5), static_cast<uint32_t>(md5.meshes[0].triangles.size()),
         static_cast<uint32_t>(md5.meshes[0].vertices.size())},
        {"grid.x", XFileBytes(XMeshText(x)), static_cast<uint32_t>(x.faces.size()),
         static_cast<uint32_t>(x.positions.size())},
    };
    TempFolder folder;
    for (const Case& c : cases) {
        std::string source = folder.Write(c.name, c.bytes);
        CliRun info = RunCliWith({"info", source});
        ASSERT_EQ(info.status, 0) << c.name << info.err;
        EXPECT_EQ(info.err, "") << c.name;
        EXPECT_EQ(InfoCount(info.out, "triangles"), c.sourceTriangles) << c.name << info.out;
        // More than one mesh shows that the split really took place; without it the triangle check
        // would say nothing about the limits.
        EXPECT_GT(InfoCount(info.out, "meshes"), 1u) << c.name << info.out;
        // Vertices that two meshes share are in both.
        EXPECT_GE(InfoCount(info.out, "vertices"), c.sourceVertices) << c.name << info.out;

        // Both sources are named grid and so give grid.glb. A folder for each case keeps the
        // second from meeting the first one's output.
        TempFolder output;
        CliRun convert = RunCliWith({"convert", source, "--to", "gltf", "-o", output.Path()});
        ASSERT_EQ(convert.status, 0) << c.name << convert.err;
        std::string glb = output / (std::string(c.name).substr(0, std::string(c.name).find('.')) + ".glb");
        EXPECT_TRUE(PassesGltfValidator(glb)) << c.name;
        AssimpCounts counts = ReadAssimpCounts(glb);
        EXPECT_EQ(counts.faces, c.sourceTriangles) << c.name << counts.output;
        // The comparison is with info and not with the source, since vertices repeated at the
        // seams belong in the glb too.
        EXPECT_EQ(counts.vertices, InfoCount(info.out, "vertices")) << c.name << counts.output;
    }
}
