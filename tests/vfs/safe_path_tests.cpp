/*
 * Checks how member names from archives become relative output paths, with a table of names and
 * three expectations for each. Parent, root and drive parts are dropped rather than resolved:
 * "a/../../b" gives "a/b".
 */
#include "vfs/safe_path.h"

#include <gtest/gtest.h>

TEST(SafePath, MemberNamesStayInsideTheOutputFolder)
{
    struct Case {
        const char* member;
        const char* safe;
        // Stays false when only separators are tidied, as in "a//b" or "a/b/"; kept is false for
        // those too, so the two flags are not opposites.
        bool changed;
        bool kept; // every component stays as it is
    };
    const Case cases[] = {
        {"materials\\walls\\brick.vtf", "materials/walls/brick.vtf", false, true},
        {"materials/walls/brick.vtf", "materials/walls/brick.vtf", false, true},
        {"..\\..\\etc\\passwd", "etc/passwd", true, false},
        {"a/../../b", "a/b", true, false},
        {"/etc/passwd", "etc/passwd", true, false},
        {"\\\\server\\share\\x", "server/share/x", true, false},
        {"C:\\Windows\\x.dll", "Windows/x.dll", true, false},
        {"c:x.dll", "x.dll", true, false},
        {"./a/./b", "a/b", true, false},
        {"a//b", "a/b", false, false},
        {"a/b/", "a/b", false, false},
        {"..", "", true, false},
        {"", "", false, false},
        {"notes..txt", "notes..txt", false, true},
        {"a:b/c", "b/c", true, false},
        {"ab:c/d", "ab:c/d", false, true},
    };
    for (const Case& c : cases) {
        bool changed = false;
        EXPECT_EQ(SafeRelativePath(c.member, &changed), c.safe) << c.member;
        EXPECT_EQ(changed, c.changed) << c.member;
        EXPECT_EQ(IsSafeRelativePath(c.member), c.kept) << c.member;
    }
    // The member name is cleaned before it is joined, and a slash already ending the folder is not
    // doubled.
    EXPECT_EQ(JoinOutputPath("/out", "..\\x"), "/out/x");
    EXPECT_EQ(JoinOutputPath("/out/", "x"), "/out/x");
}
