/*
 * Feeds short texts from memory to TextReader and checks how they are split into lines, how
 * comments are cut and how a line becomes tokens. Two helpers gather the lines or the tokens of
 * the first line into vectors, so that a case is a single comparison. The last tests cover indices
 * out of range and the limit on the number of tokens.
 */
#include "foundation/text_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> Lines(const std::string& text, uint32_t flags)
{
    TextReader reader;
    EXPECT_TRUE(reader.LoadMemory(text.data(), static_cast<uint32_t>(text.size()), flags));
    std::vector<std::string> lines;
    for (uint32_t i = 0; i < reader.LineCount(); ++i)
        lines.emplace_back(reader.Line(i));
    return lines;
}

std::vector<std::string> Tokens(const std::string& line, const char* delimiters, uint32_t caseMode = CASE_KEEP)
{
    TextReader reader;
    reader.LoadMemory(line.data(), static_cast<uint32_t>(line.size()), 0);
    uint32_t count = reader.Tokenize(0, delimiters, caseMode);
    std::vector<std::string> tokens;
    for (uint32_t i = 0; i < count; ++i)
        tokens.emplace_back(reader.Token(i));
    return tokens;
}

using Strings = std::vector<std::string>;

} // namespace

TEST(TextReader, SplitsLinesAndTurnsCarriageReturnsIntoSpaces)
{
    // A carriage return becomes a space, and the last line gains a space at its end. Text that
    // ends in a newline therefore has one more line, holding just that space.
    EXPECT_EQ(Lines("a b\r\nc", 0), (Strings{"a b ", "c "}));
    EXPECT_EQ(Lines("a b\n", 0), (Strings{"a b", " "}));
    EXPECT_EQ(Lines("one\0two", 0), (Strings{"one "}));
}

TEST(TextReader, CutsCommentsByFlag)
{
    struct Case {
        const char* text;
        uint32_t flags;
        const char* firstLine;
    };
    // A lone slash earlier in the line, as in a/b, keeps the later // from being cut. Lines that
    // are cut do not gain the extra space at the end; uncut last lines do.
    const Case cases[] = {
        {"x = 1 // note", COMMENT_SLASHES, "x = 1 "},
        {"path a/b // note", COMMENT_SLASHES, "path a/b // note "},
        {"value 3 ; c # d", COMMENT_SEMICOLON | COMMENT_HASH, "value 3 "},
        {"value 3 # c ; d", COMMENT_HASH, "value 3 "},
        {"keep ; all # of it", 0, "keep ; all # of it "},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Lines(c.text, c.flags)[0], c.firstLine) << c.text;
}

TEST(TextReader, TokenizesWithQuotesAndDelimiterRuns)
{
    EXPECT_EQ(Tokens("  Mesh  \"my mesh\" { ", " \t"), (Strings{"Mesh", "my mesh", "{"}));
    // Delimiters in a row count as one and give no empty token. Only a pair of quotes does, as the
    // case with "" below shows.
    EXPECT_EQ(Tokens("a,,b", " ,"), (Strings{"a", "b"}));
    EXPECT_EQ(Tokens("", " "), Strings{});
    // A quote that is never closed runs to the end of the line and takes in the space the reader
    // adds there.
    EXPECT_EQ(Tokens("say \"unterminated rest", " "), (Strings{"say", "unterminated rest "}));
    EXPECT_EQ(Tokens("a \"\" b", " "), (Strings{"a", "", "b"}));
    EXPECT_EQ(Tokens("Frame Root", " ", CASE_UPPER), (Strings{"FRAME", "ROOT"}));
    EXPECT_EQ(Tokens("Frame Root", " ", CASE_LOWER), (Strings{"frame", "root"}));
}

TEST(TextReader, QuotesTouchingOtherCharactersSplitThere)
{
    // An opening or closing quote ends the current token even without a delimiter beside it.
    EXPECT_EQ(Tokens("ab\"cd\"ef g", " "), (Strings{"ab", "cd", "ef", "g"}));
}

TEST(TextReader, OutOfRangeIndicesGiveTheLastLineAndToken)
{
    std::string text = "first\nsecond line";
    TextReader reader;
    reader.LoadMemory(text.data(), static_cast<uint32_t>(text.size()), 0);
    EXPECT_EQ(reader.Tokenize(99, " ", CASE_KEEP), 2u);
    EXPECT_STREQ(reader.Token(0), "second");
    EXPECT_STREQ(reader.Token(7), "line");

    TextReader empty;
    // Nothing has been loaded, so there is no last line to fall back on: the count is 0 and the
    // token is an empty string, not null.
    EXPECT_EQ(empty.Tokenize(0, " ", CASE_KEEP), 0u);
    EXPECT_STREQ(empty.Token(0), "");
}

TEST(TextReader, StopsSplittingAtTheTokenCapacity)
{
    std::string line;
    for (uint32_t i = 0; i < TextReader::TOKEN_CAPACITY + 50; ++i)
        line += "t ";
    // The line holds 50 tokens more than fit; the surplus is dropped and the count stays at the
    // capacity.
    EXPECT_EQ(Tokens(line, " ").size(), TextReader::TOKEN_CAPACITY);
}
