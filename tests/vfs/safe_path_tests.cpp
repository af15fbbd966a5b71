#include "vfs/safe_path.h"

#include <gtest/gtest.h>

TEST(SafePath, MemberNamesStayInsideTheOutputFolder)
{
    struct Case {
        const char* member;
        const char* safe;
        bool changed;
    };
    const Case cases[] = {
        {"materials\\walls\\brick.vtf", "materials/walls/brick.vtf", false},
        {"materials/walls/brick.vtf", "materials/walls/brick.vtf", false},
        {"..\\..\\etc\\passwd", "etc/passwd", true},
        {"a/../../b", "a/b", true},
        {"/etc/passwd", "etc/passwd", true},
        {"\\\\server\\share\\x", "server/share/x", true},
        {"C:\\Windows\\x.dll", "Windows/x.dll", true},
        {"c:x.dll", "x.dll", true},
        {"./a/./b", "a/b", true},
        {"a//b", "a/b", false},
        {"..", "", true},
        {"notes..txt", "notes..txt", false},
    };
    for (const Case& c : cases) {
        bool changed = false;
        EXPECT_EQ(SafeRelativePath(c.member, &changed), c.safe) << c.member;
        EXPECT_EQ(changed, c.changed) << c.member;
    }
    EXPECT_EQ(JoinOutputPath("/out", "..\\x"), "/out/x");
    EXPECT_EQ(JoinOutputPath("/out/", "x"), "/out/x");
}
