#pragma once

#include "foundation/load_error.h"
#include "foundation/short_string.h"
#include "foundation/text_reader.h"
#include "scene/matrix.h"

#include <algorithm>
#include <cstdint>

constexpr int32_t MD5_VERSION = 10;

// One joint of an md5mesh, or of an md5anim's hierarchy with its baseframe. Positions and
// orientations are stored permuted: the file's (x, y, z) as (y, z, x).
struct Md5Joint {
    ShortString name;
    int32_t parent = -1;
    uint16_t flags = 0; // md5anim: which components the frames animate
    uint16_t start = 0; // md5anim: the joint's first animated component in a frame
    float position[3] = {};
    float orientation[3] = {};
};

// Whether a joint counts as a root: its parent is not one of the joints before it.
bool IsMd5Root(const Md5Joint& joint, uint32_t index);

// The joint matrix rule: the rotation of the stored unit quaternion (w = -sqrt(1 - s), or the
// vector scaled to unit length with w = 0 when s > 1) and the stored position as translation.
// Mirrored: the third column and the third translation component negated.
Matrix43 Md5JointMatrix(const float (&position)[3], const float (&orientation)[3], bool mirrored);

// The text of an md5mesh or md5anim file with "//" comments cut off. Lines are tokenized
// lower-cased: keyword lines at spaces and tabs, block lines also at '(' and ')'.
class Md5Text {
public:
    // False, with the reason, when the bytes do not hold "MD5Version" where DetectModelKind
    // looks for it.
    bool Load(const uint8_t* bytes, uint32_t size, LoadError& error);
    uint32_t LineCount() const { return reader.LineCount(); }
    uint32_t KeywordLine(uint32_t line);
    uint32_t BlockLine(uint32_t line);
    // Whether the last tokenized line closes a block (its first token begins with '}').
    bool ClosesBlock() const;
    const char* Token(uint32_t index) const { return reader.Token(index); }
    uint32_t TokenCount() const { return reader.TokenCount(); }
    bool Is(const char* keyword) const;
    // atoi and atof of a token; numbers beyond 32 bits are held at the limits.
    int32_t Int(uint32_t index) const;
    float Float(uint32_t index) const;
    // A count at its full width; a negative one is 0.
    uint32_t Count(uint32_t index) const { return static_cast<uint32_t>(std::max(Int(index), 0)); }
    // Reads the stored permutation (tokens b, c, a of the file's a, b, c) into values.
    void Permuted(uint32_t first, float (&values)[3]) const;

    // Calls visit(line) for every non-empty line of the block that the keyword line opens, with
    // that line tokenized; returns the line that closes the block, or the line count when none
    // does (and then the keyword line is a warning).
    template <typename F>
    uint32_t ForEachBlockLine(uint32_t keywordLine, LoadError& error, F visit)
    {
        uint32_t line = keywordLine + 1;
        for (; line < LineCount(); ++line) {
            if (BlockLine(line) == 0)
                continue;
            if (ClosesBlock())
                return line;
            visit(line);
        }
        error.WarnAtLine(keywordLine, "the block is not closed");
        return line;
    }

private:
    TextReader reader;
};
