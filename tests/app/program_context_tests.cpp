/*
 * Checks that the outcome kept under a path holds all twelve warnings, w0 to w11, and that noting
 * an empty outcome for the same path replaces it.
 */
#include "app/program_context.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(ProgramContext, TheOutcomeKeptForAPathHoldsEveryWarning)
{
    const std::string path = "/kept/outcome.md5mesh";
    LoadError warned;
    for (int i = 0; i < 12; ++i)
        warned.Warn("w%d", i);
    NoteLoadOutcome(path, warned);
    EXPECT_EQ(LastLoadError(path).WarningCount(), 12u);
    EXPECT_EQ(LastLoadError(path).warnings.back(), "w11");
    NoteLoadOutcome(path, LoadError{});
    EXPECT_FALSE(LastLoadError(path).Warned());
}

} // namespace
