// The desktop program's tests share one QApplication on the offscreen platform, with their
// own runtime, config and cache folders so that nothing of the user's is read or written.
#include <QApplication>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/stat.h>

namespace {

std::string PrivateFolder()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "vaultpeek-app-tests-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr)
        return {};
    ::chmod(pattern.c_str(), 0700);
    return pattern;
}

} // namespace

int main(int argc, char** argv)
{
    std::string folder = PrivateFolder();
    if (folder.empty())
        return 1;
    for (const char* name : {"runtime", "config", "cache"})
        std::filesystem::create_directory(folder + "/" + name);
    ::chmod((folder + "/runtime").c_str(), 0700);
    ::setenv("XDG_RUNTIME_DIR", (folder + "/runtime").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (folder + "/config").c_str(), 1);
    ::setenv("XDG_CACHE_HOME", (folder + "/cache").c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);

    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    int result = RUN_ALL_TESTS();
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    return result;
}
