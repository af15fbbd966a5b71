#pragma once

#include <cstdint>
#include <vector>

// Comment markers cut off by the loaders, applied in this order.
enum : uint32_t {
    COMMENT_SLASHES = 1,   // "//"
    COMMENT_SEMICOLON = 2, // ";"
    COMMENT_HASH = 4,      // "#"
};

enum : uint32_t {
    CASE_KEEP = 0,
    CASE_UPPER = 1,
    CASE_LOWER = 2,
};

// Whole-text line reader with in-place comment stripping and quote-aware tokenizing.
class TextReader {
public:
    static constexpr uint32_t TOKEN_CAPACITY = 16384;

    bool LoadMemory(const char* text, uint32_t length, uint32_t commentFlags);

    uint32_t LineCount() const { return lineCount; }
    const char* Line(uint32_t index) const;
    uint32_t Tokenize(uint32_t lineIndex, const char* delimiters, uint32_t caseMode);
    uint32_t TokenCount() const { return tokenCount; }
    // An index at or past the token count gives the last token; no tokens give "".
    const char* Token(uint32_t index) const;
    void Release();

private:
    bool LoadText(std::vector<char> content, uint32_t commentFlags);
    void CutComments(uint32_t commentFlags);

    std::vector<char> text;
    std::vector<char> lineCopy;
    std::vector<uint32_t> lineOffsets;
    std::vector<uint32_t> tokenOffsets;
    uint32_t lineCount = 0;
    uint32_t tokenCount = 0;
};
