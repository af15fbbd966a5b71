/*
 * Unpacks each OpenArena pack file twice, with unzip and with the extract command, and lets diff
 * compare the two folders. RealArchives gathers the packs to try, and the test skips itself when
 * unzip or the data is absent.
 */
#include "platform/real_file.h"
#include "tests/cli/cli_test_support.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// The pack files of the game data that scripts/test.sh unpacks, below one of its packages.
std::vector<std::string> RealArchives(const std::string& package, const std::string& extension)
{
    std::vector<std::string> archives;
    std::filesystem::path folder = std::filesystem::path(VAULTPEEK_REAL_DATA) / package;
    // recursive_directory_iterator throws on a folder that does not exist, so a package that was
    // not unpacked yields an empty list instead.
    if (!std::filesystem::is_directory(folder))
        return archives;
    for (const auto& item : std::filesystem::recursive_directory_iterator(folder)) {
        if (item.is_regular_file() && item.path().extension() == extension)
            archives.push_back(item.path().string());
    }
    return archives;
}

int Shell(const std::string& command)
{
    return std::system(command.c_str());
}

} // namespace

TEST(RealArchives, ExtractWritesWhatUnzipWritesNamesAndAll)
{
    if (!platform::IsFile("/usr/bin/unzip"))
        GTEST_SKIP() << "no unzip; scripts/packages.sh installs it";
    std::vector<std::string> archives;
    for (const char* package : {"openarena-081-maps", "openarena-081-players"}) {
        std::vector<std::string> found = RealArchives(package, ".pk3");
        archives.insert(archives.end(), found.begin(), found.end());
    }
    if (archives.empty())
        GTEST_SKIP() << "no OpenArena data below " << VAULTPEEK_REAL_DATA << "; scripts/test.sh unpacks it";
    for (const std::string& archive : archives) {
        // A new folder for each archive keeps the files of an earlier one out of the comparison.
        TempFolder folder;
        ASSERT_EQ(Shell("unzip -q '" + archive + "' -d '" + (folder / "unzip") + "'"), 0) << archive;
        CliRun run = RunCliWith({"extract", archive, "-o", folder / "ours"});
        EXPECT_EQ(run.status, 0) << archive << run.err;
        // diff leaves with 0 only when both trees hold the same names and bytes; its report goes
        // to standard error.
        EXPECT_EQ(Shell("diff -r '" + (folder / "unzip") + "' '" + (folder / "ours") + "' >&2"), 0) << archive;
    }
}
