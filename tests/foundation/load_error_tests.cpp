/*
 * Checks how a LoadError collects warnings during a load: their order, their line prefixes, the
 * bound on how many are kept, and how one load's warnings pass into another's. Warned fills an
 * error with numbered texts, so a test can tell from the text alone which warnings were kept. The
 * last test sends such errors through ShownWarnings, which shortens the list for display.
 */
#include "foundation/load_error.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Warnings "w0", "w1", ... as a reader that passes over count things keeps them.
LoadError Warned(size_t count)
{
    LoadError error;
    for (size_t i = 0; i < count; ++i)
        error.Warn("w%zu", i);
    return error;
}

TEST(LoadError, EveryWarningIsKeptInOrderWithItsLine)
{
    LoadError error;
    error.WarnAtLine(2, "fewer %s than the %d counted", "faces", 12);
    error.Warn("no material");
    error.WarnAtLine(40, "a joint needs six numbers");
    EXPECT_EQ(error.warnings, (std::vector<std::string>{"line 3: fewer faces than the 12 counted", "no material",
                                                        "line 41: a joint needs six numbers"}));
    EXPECT_EQ(error.WarningCount(), 3u);
    EXPECT_FALSE(error.Failed());
}

TEST(LoadError, AHostileFileKeepsTheFirstThousandWarningsAndCountsTheRest)
{
    // 1005 warnings meet a bound of 1000: w0 to w999 stay, w1000 to w1004 are only counted.
    LoadError error = Warned(LoadError::WARNING_CAPACITY + 5);
    ASSERT_EQ(error.warnings.size(), LoadError::WARNING_CAPACITY);
    EXPECT_EQ(error.warnings.back(), "w999");
    EXPECT_EQ(error.warningsLeftOut, 5u);
    EXPECT_EQ(error.WarningCount(), LoadError::WARNING_CAPACITY + 5);

    // An outer load that carries it stays within the bound and counts what the inner left out.
    LoadError outer = Warned(3);
    // Three of the 1000 places are taken, so 997 inner warnings fit. The 3 that do not, and the 5
    // the inner load had already left out, make the 8.
    outer.WarnAbout("inner.vmt", error);
    EXPECT_EQ(outer.warnings.size(), LoadError::WARNING_CAPACITY);
    EXPECT_EQ(outer.warnings[3], "inner.vmt: w0");
    EXPECT_EQ(outer.WarningCount(), LoadError::WARNING_CAPACITY + 8);
}

TEST(LoadError, AnInnerLoadsWarningsAndRefusalAreCarriedEachAfterItsPrefix)
{
    LoadError inner;
    inner.WarnAtLine(0, "the keyword glow is not known");
    inner.WarnAtLine(1, "the keyword shine is not known");
    inner.Refuse(LOAD_MISSING, "no texture cape");

    LoadError named;
    named.WarnAbout("cape.nam", inner);
    EXPECT_EQ(named.warnings,
              (std::vector<std::string>{"cape.nam: line 1: the keyword glow is not known",
                                        "cape.nam: line 2: the keyword shine is not known", "cape.nam: no texture cape"}));
    EXPECT_FALSE(named.Failed()) << "an inner refusal is the outer load's warning";

    LoadError atLine;
    // The inner text keeps its own line number, so two line prefixes follow each other.
    atLine.WarnAtLineAbout(6, inner);
    EXPECT_EQ(atLine.warnings.front(), "line 7: line 1: the keyword glow is not known");
    EXPECT_EQ(atLine.warnings.size(), 3u);

    LoadError adopted;
    // Adopt adds no prefix; the refusal still comes after the warnings.
    adopted.Adopt(inner);
    EXPECT_EQ(adopted.warnings.back(), "no texture cape");

    LoadError clean;
    named.WarnAbout("clean.vmt", clean);
    EXPECT_EQ(named.warnings.size(), 3u) << "a clean inner load adds nothing";
}

TEST(LoadError, TenWarningsAreShownAndHowManyMoreThereAre)
{
    struct Case {
        size_t count;
        std::vector<std::string> shown;
    };
    // Exactly 10 need no closing entry. With 1007 that entry also counts warnings that were never
    // stored: 1007 - 10 = 997.
    const Case cases[] = {
        {0, {}},
        {3, {"w0", "w1", "w2"}},
        {10, {"w0", "w1", "w2", "w3", "w4", "w5", "w6", "w7", "w8", "w9"}},
        {12, {"w0", "w1", "w2", "w3", "w4", "w5", "w6", "w7", "w8", "w9", "and 2 more"}},
        {LoadError::WARNING_CAPACITY + 7,
         {"w0", "w1", "w2", "w3", "w4", "w5", "w6", "w7", "w8", "w9", "and 997 more"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ShownWarnings(Warned(c.count)), c.shown) << c.count;
}

} // namespace
