/*
 * Helpers that let the tests judge a written glTF file from outside and from within. From outside,
 * shell commands run the glTF validator and assimp, and their exit status and printed text are
 * turned into a test result or into counts. From within, tinygltf loads the file into a model
 * whose accessors and nodes the tests look up. The matrix helpers convert glTF's column-major
 * matrices and its translation, rotation and scale into the renderer's row-vector form, so that
 * both can be compared element by element.
 */
#pragma once

#include "scene/matrix.h"

#include <gtest/gtest.h>
#include <tiny_gltf.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

// What a program printed on either stream, and its exit status.
struct ProgramRun {
    // Stays -1 when the program could not be started or did not exit normally, so it can't be
    // mistaken for success.
    int status = -1;
    std::string output;
};

inline ProgramRun RunProgram(const std::string& command)
{
    ProgramRun run;
    // The redirect joins the error stream to the pipe, which otherwise carries standard output
    // alone.
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr)
        return run;
    char buffer[4096];
    size_t got = 0;
    // Reads to the end before closing: a program that prints more than the pipe holds would
    // otherwise wait for a reader.
    while ((got = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0)
        run.output.append(buffer, got);
    int status = ::pclose(pipe);
    // The exit code is only meaningful after a normal exit; death by a signal gives -1.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// Within single quotes the shell leaves spaces, dollar signs and backslashes as they are.
inline std::string Quoted(const std::string& path)
{
    return "'" + path + "'";
}

// The Khronos glTF validator's verdict: no errors (warnings are printed with them).
inline ::testing::AssertionResult PassesGltfValidator(const std::string& path)
{
    ProgramRun run = RunProgram(Quoted(VAULTPEEK_NODE) + " " + Quoted(VAULTPEEK_GLTF_VALIDATE_SCRIPT) + " " +
                                Quoted(VAULTPEEK_GLTF_VALIDATOR) + " " + Quoted(path));
    // The space before the 0 matters: "10 errors" contains "0 errors" but not " 0 errors".
    if (run.status == 0 && run.output.find(" 0 errors") != std::string::npos)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << run.output;
}

// What `assimp info` counts in a file, read without post-processing. Assimp makes one mesh of
// every glTF primitive.
struct AssimpCounts {
    uint32_t nodes = 0;
    uint32_t meshes = 0;
    uint32_t vertices = 0;
    uint32_t faces = 0;
    uint32_t animations = 0;
    uint32_t bones = 0;
    std::string output;
};

inline AssimpCounts ReadAssimpCounts(const std::string& path)
{
    AssimpCounts counts;
    ProgramRun run = RunProgram(Quoted(VAULTPEEK_ASSIMP) + " info " + Quoted(path) + " -r");
    counts.output = run.output;
    std::istringstream lines(run.output);
    std::string line;
    const std::pair<const char*, uint32_t*> fields[] = {
        {"Nodes:", &counts.nodes},   {"Meshes:", &counts.meshes},         {"Vertices:", &counts.vertices},
        {"Faces:", &counts.faces},   {"Animations:", &counts.animations}, {"Bones:", &counts.bones},
    };
    while (std::getline(lines, line)) {
        for (const auto& [label, value] : fields) {
            // The label must begin the line, and the first nonzero count is kept, so a later line
            // with the same label can't overwrite it. strtoul skips the padding after the label
            // and stops at the first character that is no digit.
            if (line.starts_with(label) && *value == 0)
                *value = static_cast<uint32_t>(std::strtoul(line.c_str() + std::strlen(label), nullptr, 10));
        }
    }
    return counts;
}

// A failed load is recorded as a test failure here, with the loader's error; the result lets the
// caller stop before using the model.
inline bool LoadGlb(const std::string& path, tinygltf::Model& model)
{
    tinygltf::TinyGLTF loader;
    std::string error;
    std::string warning;
    bool loaded = loader.LoadBinaryFromFile(&model, &error, &warning, path);
    EXPECT_TRUE(loaded) << path << ": " << error;
    return loaded;
}

// The elements of a tightly packed accessor, as their component type.
template <typename T>
std::vector<T> AccessorValues(const tinygltf::Model& model, int index)
{
    const tinygltf::Accessor& accessor = model.accessors.at(static_cast<size_t>(index));
    const tinygltf::BufferView& view = model.bufferViews.at(static_cast<size_t>(accessor.bufferView));
    const std::vector<unsigned char>& data = model.buffers.at(static_cast<size_t>(view.buffer)).data;
    // Three VEC3 elements, for instance, make 3 * 3 = 9 values.
    size_t count = accessor.count * static_cast<size_t>(tinygltf::GetNumComponentsInType(accessor.type));
    std::vector<T> values(count);
    // Copies raw bytes without converting or looking at a stride, so T must have the size and kind
    // of the accessor's component type.
    std::memcpy(values.data(), data.data() + view.byteOffset + accessor.byteOffset, count * sizeof(T));
    return values;
}

// The first node of that name, or null. The pointer leads into the model's own list, so it holds
// only while that list is unchanged.
inline const tinygltf::Node* NodeNamed(const tinygltf::Model& model, const std::string& name)
{
    for (const tinygltf::Node& node : model.nodes) {
        if (node.name == name)
            return &node;
    }
    return nullptr;
}

// A column-major glTF matrix as the renderer's row-vector matrix.
inline Matrix43 RowMatrix(const float* columnMajor)
{
    Matrix43 m;
    for (int row = 0; row < 4; ++row) {
        // Storing columns and transposing for row vectors cancel out, so the order of the numbers
        // stays: elements 12 to 14, the translation, land in row 3. The fourth number of each
        // group is skipped, as Matrix43 has no such column.
        for (int column = 0; column < 3; ++column)
            m.m[row][column] = columnMajor[row * 4 + column];
    }
    return m;
}

// A node's translation, rotation and scale as one row-vector matrix: scale, rotate, move.
inline Matrix43 TrsMatrix(const std::array<double, 3>& t, const std::array<double, 4>& q, const std::array<double, 3>& s)
{
    const double x = q[0], y = q[1], z = q[2], w = q[3];
    // The rows are the columns of the quaternion's column-vector rotation.
    const double rotation[3][3] = {
        {1 - 2 * (y * y + z * z), 2 * (x * y + z * w), 2 * (x * z - y * w)},
        {2 * (x * y - z * w), 1 - 2 * (x * x + z * z), 2 * (y * z + x * w)},
        {2 * (x * z + y * w), 2 * (y * z - x * w), 1 - 2 * (x * x + y * y)},
    };
    Matrix43 m;
    for (int row = 0; row < 3; ++row) {
        // Scaling comes first for a row vector, so each factor multiplies a whole row of the
        // rotation, not a column.
        for (int column = 0; column < 3; ++column)
            m.m[row][column] = static_cast<float>(s[static_cast<size_t>(row)] * rotation[row][column]);
        m.m[3][row] = static_cast<float>(t[static_cast<size_t>(row)]);
    }
    return m;
}

inline ::testing::AssertionResult MatrixNear(const Matrix43& actual, const Matrix43& expected, float tolerance)
{
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 3; ++column) {
            // Written as a negated "within tolerance" so that a NaN on either side fails, as each
            // comparison with NaN is false.
            if (!(std::abs(actual.m[row][column] - expected.m[row][column]) <= tolerance))
                return ::testing::AssertionFailure() << "element " << row << ", " << column << ": "
                                                     << actual.m[row][column] << " is not "
                                                     << expected.m[row][column];
        }
    }
    return ::testing::AssertionSuccess();
}
