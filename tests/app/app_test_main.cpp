// The desktop program's tests share one QApplication, on the offscreen platform unless the
// environment names another (the view's tests run on a virtual X display), with their own
// runtime, config and cache folders so that nothing of the user's is read or written.
#include <QApplication>
#include <QSurfaceFormat>

#include <gtest/gtest.h>

#include <cstdlib>
#include <dlfcn.h>
#include <filesystem>
#include <link.h>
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

// Every library loaded while the tests ran (Qt's plugins, Mesa's GL driver) stays loaded until
// the process ends: the leak check would otherwise count what their globals still hold when the
// application unloads them at its end.
void KeepLibrariesLoaded()
{
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void*) {
            if (info->dlpi_name != nullptr && info->dlpi_name[0] != '\0')
                dlopen(info->dlpi_name, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
            return 0;
        },
        nullptr);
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
    // No session bus: nothing of the user's desktop is reached.
    ::setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);

    // As the program does: the view's context is OpenGL 3.3 core.
    QSurfaceFormat format;
    format.setVersion(3, 3);
    format.setProfile(QSurfaceFormat::CoreProfile);
    format.setDepthBufferSize(24);
    QSurfaceFormat::setDefaultFormat(format);
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    int result = RUN_ALL_TESTS();
    KeepLibrariesLoaded();
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    return result;
}
