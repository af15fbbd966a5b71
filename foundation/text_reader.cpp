/*
 * Turns a whole text into terminated lines and splits one line at a time into tokens. Loading
 * replaces line ends with terminators inside the text buffer and records where each line starts,
 * then cuts comments. Tokenize works on a copy of the line, so the stored lines stay whole and can
 * be tokenized again with other delimiters. Pointers from Token last until the next Tokenize, load
 * or Release.
 */
#include "foundation/text_reader.h"

#include <cctype>
#include <cstring>

bool TextReader::LoadMemory(const char* source, uint32_t length, uint32_t commentFlags)
{
    return LoadText(std::vector<char>(source, source + length), commentFlags);
}

bool TextReader::LoadText(std::vector<char> content, uint32_t commentFlags)
{
    Release();
    text = std::move(content);
    // The added line end closes the last line. A text that already ends in a newline therefore
    // gains one more line holding a single blank, and an empty text has that line alone.
    text.push_back('\r');
    text.push_back('\n');
    text.push_back('\0');

    // A zero byte inside the content ends the text there, possibly in the middle of a line; the
    // tail is then kept as the last line.
    size_t end = std::strlen(text.data());
    uint32_t lines = 0;
    for (size_t i = 0; i < end; ++i) {
        if (text[i] == '\r')
            text[i] = ' ';
        else if (text[i] == '\n')
            ++lines;
    }
    if (end > 0 && text[end - 1] != '\n')
        ++lines;

    lineOffsets.reserve(lines);
    size_t start = 0;
    for (size_t i = 0; i < end; ++i) {
        if (text[i] == '\n') {
            lineOffsets.push_back(static_cast<uint32_t>(start));
            text[i] = '\0';
            start = i + 1;
        }
    }
    if (start < end)
        lineOffsets.push_back(static_cast<uint32_t>(start));
    lineCount = static_cast<uint32_t>(lineOffsets.size());

    if (commentFlags != 0)
        CutComments(commentFlags);
    tokenOffsets.assign(TOKEN_CAPACITY, 0);
    return true;
}

void TextReader::CutComments(uint32_t commentFlags)
{
    // Each line already has its terminator, so the searches stay inside it and a cut changes
    // neither the offsets nor the line count.
    for (uint32_t offset : lineOffsets) {
        char* line = text.data() + offset;
        if (commentFlags & COMMENT_SLASHES) {
            char* slash = std::strchr(line, '/');
            if (slash && slash[1] == '/')
                *slash = '\0';
        }
        if (commentFlags & COMMENT_SEMICOLON) {
            if (char* mark = std::strchr(line, ';'))
                *mark = '\0';
        }
        if (commentFlags & COMMENT_HASH) {
            if (char* mark = std::strchr(line, '#'))
                *mark = '\0';
        }
    }
}

const char* TextReader::Line(uint32_t index) const
{
    if (lineCount == 0)
        return "";
    if (index >= lineCount)
        index = lineCount - 1;
    return text.data() + lineOffsets[index];
}

uint32_t TextReader::Tokenize(uint32_t lineIndex, const char* delimiters, uint32_t caseMode)
{
    const char* line = Line(lineIndex);
    lineCopy.assign(line, line + std::strlen(line) + 1);
    if (caseMode == CASE_UPPER || caseMode == CASE_LOWER) {
        for (char& c : lineCopy) {
            auto byte = static_cast<unsigned char>(c);
            c = static_cast<char>(caseMode == CASE_UPPER ? std::toupper(byte) : std::tolower(byte));
        }
    }

    // tokenOffsets[tokenCount] holds the start of the token being gathered, and run its length so
    // far. The token is counted once it ends. With a blank as delimiter, the line a "b c" d gives
    // a, b c and d.
    tokenCount = 0;
    if (tokenOffsets.empty())
        tokenOffsets.assign(TOKEN_CAPACITY, 0);
    tokenOffsets[0] = 0;
    uint32_t run = 0;
    bool quoted = false;
    size_t length = lineCopy.size() - 1;
    for (size_t i = 0; i < length && tokenCount < TOKEN_CAPACITY; ++i) {
        char c = lineCopy[i];
        if (c == '"' && !quoted) {
            // Characters directly before the quote end as a token of their own.
            lineCopy[i] = '\0';
            if (run != 0)
                ++tokenCount;
            run = 0;
            if (tokenCount < TOKEN_CAPACITY)
                tokenOffsets[tokenCount++] = static_cast<uint32_t>(i + 1);
            quoted = true;
        } else if (c == '"') {
            lineCopy[i] = '\0';
            quoted = false;
            // Characters directly after the closing quote start the next token.
            if (tokenCount < TOKEN_CAPACITY)
                tokenOffsets[tokenCount] = static_cast<uint32_t>(i + 1);
        } else if (quoted) {
            continue;
        } else if (std::strchr(delimiters, c) != nullptr) {
            if (run != 0) {
                lineCopy[i] = '\0';
                ++tokenCount;
                run = 0;
            }
            // The start moves past every delimiter, so several in a row produce no empty tokens.
            if (tokenCount < TOKEN_CAPACITY)
                tokenOffsets[tokenCount] = static_cast<uint32_t>(i + 1);
        } else {
            ++run;
        }
    }
    if (run != 0 && tokenCount < TOKEN_CAPACITY)
        ++tokenCount;
    return tokenCount;
}

const char* TextReader::Token(uint32_t index) const
{
    if (tokenCount == 0)
        return "";
    if (index >= tokenCount)
        index = tokenCount - 1;
    return lineCopy.data() + tokenOffsets[index];
}

void TextReader::Release()
{
    text.clear();
    lineCopy.clear();
    lineOffsets.clear();
    tokenOffsets.clear();
    lineCount = 0;
    tokenCount = 0;
}
