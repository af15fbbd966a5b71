/*
 * Turns the text of MD5 files into lines of lower-cased tokens, numbers and joint matrices. Load
 * must succeed first; then KeywordLine or BlockLine tokenizes one line, and Is, ClosesBlock, Int,
 * Float and Permuted answer for that line until the next one is tokenized. Md5JointMatrix takes
 * its vectors in the order in which Permuted stores them.
 */
#include "model/md5_text.h"

#include "model/load_model_file.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace {

constexpr char MD5_KEYWORD_DELIMITERS[] = " \t";
constexpr char MD5_BLOCK_DELIMITERS[] = " ()\t";
// DetectModelKind's md5mesh content test is the one both file kinds must pass.
constexpr char MD5_CONTENT_TEST_NAME[] = "content.md5mesh";

} // namespace

bool IsMd5Root(const Md5Joint& joint, uint32_t index)
{
    // A parent equal to the index counts as a root too: parent 3 is a root at index 3 but not at
    // index 4. A walk in index order therefore finds the parent of each non-root joint already
    // done.
    return joint.parent < 0 || static_cast<uint32_t>(joint.parent) >= index;
}

Matrix43 Md5JointMatrix(const float (&position)[3], const float (&orientation)[3], bool mirrored)
{
    float x = orientation[0];
    float y = orientation[1];
    float z = orientation[2];
    float s = x * x + y * y + z * z;
    float w = 0.0f;
    // When s exceeds 1, 1 - s has no real root and w would be NaN. For (0, 0, 0.6) s is 0.36 and w
    // is -0.8, which makes m[0][0] 0.28 and m[0][1] -0.96.
    if (s > 1.0f) {
        float length = std::sqrt(s);
        x /= length;
        y /= length;
        z /= length;
    } else {
        w = -std::sqrt(1.0f - s);
    }
    Matrix43 m;
    m.m[0][0] = 1.0f - 2.0f * (y * y + z * z);
    m.m[0][1] = 2.0f * (x * y + w * z);
    m.m[0][2] = 2.0f * (x * z - w * y);
    m.m[1][0] = 2.0f * (x * y - w * z);
    m.m[1][1] = 1.0f - 2.0f * (x * x + z * z);
    m.m[1][2] = 2.0f * (y * z + w * x);
    m.m[2][0] = 2.0f * (x * z + w * y);
    m.m[2][1] = 2.0f * (y * z - w * x);
    m.m[2][2] = 1.0f - 2.0f * (x * x + y * y);
    m.m[3][0] = position[0];
    m.m[3][1] = position[1];
    m.m[3][2] = position[2];
    if (mirrored) {
        for (auto& row : m.m)
            row[2] = -row[2];
    }
    return m;
}

bool Md5Text::Load(const uint8_t* bytes, uint32_t size, LoadError& error)
{
    reader.Release();
    if (bytes == nullptr || DetectModelKind(MD5_CONTENT_TEST_NAME, bytes, size) != MODEL_KIND_MD5_MESH) {
        error.Refuse(LOAD_NOT_RECOGNISED, "not an MD5 file (expected \"MD5Version\" within the first 256 bytes)");
        return false;
    }
    return reader.LoadMemory(reinterpret_cast<const char*>(bytes), size, COMMENT_SLASHES);
}

uint32_t Md5Text::KeywordLine(uint32_t line)
{
    return reader.Tokenize(line, MD5_KEYWORD_DELIMITERS, CASE_LOWER);
}

uint32_t Md5Text::BlockLine(uint32_t line)
{
    return reader.Tokenize(line, MD5_BLOCK_DELIMITERS, CASE_LOWER);
}

bool Md5Text::ClosesBlock() const
{
    return reader.TokenCount() > 0 && reader.Token(0)[0] == '}';
}

bool Md5Text::Is(const char* keyword) const
{
    return reader.TokenCount() > 0 && std::strcmp(reader.Token(0), keyword) == 0;
}

int32_t Md5Text::Int(uint32_t index) const
{
    long long value = std::strtoll(reader.Token(index), nullptr, 10);
    if (value > std::numeric_limits<int32_t>::max())
        return std::numeric_limits<int32_t>::max();
    if (value < std::numeric_limits<int32_t>::min())
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

float Md5Text::Float(uint32_t index) const
{
    return std::strtof(reader.Token(index), nullptr);
}

void Md5Text::Permuted(uint32_t first, float (&values)[3]) const
{
    // The tokens 1 2 3 give the values 2, 3, 1. A vector written in parentheses needs its line
    // split by BlockLine, which removes them.
    values[0] = Float(first + 1);
    values[1] = Float(first + 2);
    values[2] = Float(first);
}
