// The desktop program's tests share one QApplication, on the offscreen platform unless the
// environment names another (the view's tests run on a virtual X display), with their own
// runtime, config and cache folders so that nothing of the user's is read or written.
#include "tests/support/private_user_folders.h"

#include <QApplication>
#include <QSurfaceFormat>

#include <gtest/gtest.h>

#include <cstdlib>
#include <dlfcn.h>
#include <filesystem>
#include <link.h>
#include <string>

namespace {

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
    std::string folder = MakePrivateFolder("vaultpeek-app-tests");
    if (folder.empty())
        return 1;
    UsePrivateUserFolders(folder);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);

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
