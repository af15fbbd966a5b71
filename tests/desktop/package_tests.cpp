/*
 * Builds the Debian package with CPack from the build folder and inspects the result with
 * dpkg-deb: its file list, its control fields and its dependencies. It then unpacks the package
 * into a temporary folder and runs the command-line program from there, so nothing is installed on
 * the system.
 */
#include "tests/desktop/desktop_test_support.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

// What the package must hold, as dpkg-deb -c lists it.
const char* const PACKAGED_FILES[] = {
    "./usr/bin/vaultpeek-cli",
    "./usr/bin/vaultpeek-thumbnailer",
    "./usr/share/vaultpeek/Vaultpeek.xml",
    "./usr/share/mime/packages/vaultpeek.xml",
    "./usr/share/thumbnailers/vaultpeek.thumbnailer",
    "./usr/share/icons/hicolor/16x16/apps/vaultpeek.png",
    "./usr/share/icons/hicolor/48x48/apps/vaultpeek.png",
    "./usr/share/icons/hicolor/64x64/apps/vaultpeek.png",
    "./usr/share/icons/hicolor/256x256/apps/vaultpeek.png",
#ifdef VAULTPEEK_WITH_GUI
    "./usr/bin/vaultpeek",
    "./usr/share/applications/vaultpeek.desktop",
#endif
};

// What its control file must say, as dpkg-deb -I shows it.
const char* const CONTROL_LINES[] = {
    " Package: vaultpeek\n",
    " Version: " VAULTPEEK_VERSION_TEXT "\n",
    " Architecture: ",
};

// Libraries the programs link, which the computed Depends names.
const char* const DEPENDED_ON[] = {"libc6", "libfuse3-3", "zlib1g", "libpng16-16", "fuse3"};

// Whether a Depends line names the package, with a version or without.
bool Names(const std::string& depends, const std::string& name)
{
    // A match needs a space before the name and a space, a comma or the end after it; otherwise
    // the search moves on. So "fuse3" is not found inside "libfuse3-3", and "libc6" would not be
    // satisfied by "libc6-dev".
    for (size_t at = depends.find(" " + name); at != std::string::npos; at = depends.find(" " + name, at + 1)) {
        size_t end = at + 1 + name.size();
        if (end == depends.size() || depends[end] == ' ' || depends[end] == ',')
            return true;
    }
    return false;
}

TEST(PackageTest, CPackMakesADebianPackageOfTheProgramsAndTheirDesktopFiles)
{
    TempFolder folder;
    // -B sends the package to the temporary folder, so the search below cannot pick up one left
    // over from an earlier build.
    ASSERT_EQ(Shell(Quoted(VAULTPEEK_CPACK) + " -G DEB --config " + Quoted(VAULTPEEK_BINARY_DIR "/CPackConfig.cmake") +
                    " -B " + Quoted(folder.Path()) + " >/dev/null"),
              0);
    std::string package;
    for (const auto& item : std::filesystem::directory_iterator(folder.Path())) {
        if (item.path().extension() == ".deb")
            package = item.path().string();
    }
    ASSERT_FALSE(package.empty());
    // rfind with position 0 tests only the start of the name, which leaves the architecture after
    // the version open.
    EXPECT_EQ(std::filesystem::path(package).filename().string().rfind("vaultpeek_" VAULTPEEK_VERSION_TEXT "_", 0), 0u)
        << package;
    // The sixth column of the listing is the path. Comparing it with its line end matters:
    // "./usr/bin/vaultpeek" would otherwise be found in "./usr/bin/vaultpeek-cli".
    std::string contents = ShellOutput("dpkg-deb -c " + Quoted(package) + " | awk '{print $6}'", folder / "c.txt");
    for (const char* file : PACKAGED_FILES)
        EXPECT_NE(contents.find(std::string(file) + "\n"), std::string::npos) << file;
    std::string control = ShellOutput("dpkg-deb -I " + Quoted(package), folder / "i.txt");
    for (const char* line : CONTROL_LINES)
        EXPECT_NE(control.find(line), std::string::npos) << line << control;
    // Narrowed to the one line, so that a library mentioned in another field does not count. The
    // space after the colon is kept, which Names needs in front of the first package.
    std::string depends = control.substr(control.find(" Depends: "));
    depends = depends.substr(0, depends.find('\n'));
    for (const char* library : DEPENDED_ON)
        EXPECT_TRUE(Names(depends, library)) << library << ": " << depends;
    // The packaged programs run where they are unpacked.
    std::string unpacked = folder / "unpacked";
    ASSERT_EQ(Shell("dpkg-deb -x " + Quoted(package) + " " + Quoted(unpacked)), 0);
    EXPECT_EQ(ShellOutput(Quoted(unpacked + "/usr/bin/vaultpeek-cli") + " --version", folder / "v.txt"),
              "vaultpeek-cli " VAULTPEEK_VERSION_TEXT "\n");
}

} // namespace
