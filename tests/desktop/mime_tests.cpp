/*
 * Checks that the MIME package gives the formats their types and that the desktop files agree with
 * it. The first test builds a private MIME database and asks xdg-mime about sample files and small
 * files written for the purpose. The second only reads text: it takes each type declared in the
 * package and looks for it in the desktop entry, then looks for a few in the thumbnailer entry.
 */
#include "tests/cli/sample_game_test.h"
#include "tests/desktop/desktop_test_support.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

struct TypeCase {
    const char* path;     // in the sample game folder, or a small file written for the case
    const char* expected; // what xdg-mime says it is
    // The default lets the rows for sample files stop after two values.
    std::vector<uint8_t> bytes = {}; // the small file's bytes; empty for a sample file
};

// Fills the text up with zero bytes to 64: "GMAD\3" becomes 5 bytes and 59 zeros. A text that
// itself contains zeros must be passed as a std::string with its length, because conversion from a
// plain literal stops at the first zero.
std::vector<uint8_t> Header(const std::string& text)
{
    std::vector<uint8_t> bytes(text.begin(), text.end());
    bytes.resize(64, 0);
    return bytes;
}

const std::vector<TypeCase>& Cases()
{
    // Built at the first call and kept, so the returned reference stays valid. Several written
    // files share an extension and differ only in content: the three .wad files start with WAD3,
    // WAD2 and IWAD and each expects a type of its own, so a match by extension alone would fail.
    static const std::vector<TypeCase> cases = {
        {"materials/walls/brick.vtf", "image/x-vtf"},
        {"materials/models/crate.tth", "image/x-bloodlines-tth"},
        {"materials/models/crate.ttz", "application/x-bloodlines-ttz"},
        {"images/gothic3/landscape_dxt1.ximg", "image/x-gothic3-ximg"},
        {"images/dds/landscape_dxt1.dds", "image/x-dds"},
        {"pack000.vpk", "application/x-bloodlines-vpk"},
        {"maps/room.bsp", "model/x-source-bsp"},
        {"data.zip", "application/zip"},
        {"doom3/base/pak000.pk4", "application/x-doom3-pk4"},
        {"redemption/Resources.nob", "application/x-redemption-nob"},
        {"redemption/3d/Models/statue.nod", "model/x-redemption-nod"},
        {"redemption/Materials/Prague/Bronze.nam", "text/x-redemption-nam"},
        {"bioware/chitin.key", "application/x-bioware-key"},
        {"bioware/data/templates.bif", "application/x-bioware-bif"},
        {"bethesda/Data/Sample - Meshes.bsa", "application/x-bethesda-bsa"},
        {"steam/sample.gcf", "application/x-steam-gcf"},
        {"gothic3/Data/templates.pak", "application/x-gothic3-pak"},
        {"tpk/game.dat", "application/x-tpk-dat"},
        {"extracted/models/props/barrel.mdl", "model/x-bloodlines-mdl"},
        {"extracted/models/props/barrel.dx80.vtx", "model/x-source-vtx"},
        {"extracted/Materials/models/props/barrel.vmt", "text/x-valve-vmt"},
        {"written/pak01_dir.vpk", "application/x-valve-vpk", {0x34, 0x12, 0xAA, 0x55, 2, 0, 0, 0, 0, 0, 0, 0}},
        {"written/addon.gma", "application/x-gmod-gma", Header("GMAD\3")},
        {"written/halflife.wad", "application/x-halflife-wad", Header("WAD3")},
        {"written/quake.wad", "application/x-quake-wad", Header("WAD2")},
        {"written/doom.wad", "application/x-doom-wad", Header("IWAD")},
        {"written/pak0.pak", "application/x-pak", Header("PACK")},
        {"written/Base.pak", "application/x-gothic3-pak", Header(std::string("\0\0\0\0G3V0", 8))},
        {"written/model.x", "model/x-directx", Header("xof 0303txt 0032\n")},
        {"written/body.md5mesh", "model/x-md5mesh", Bytes("MD5Version 10\ncommandline \"\"\n")},
        {"written/walk.md5anim", "model/x-md5anim", Bytes("MD5Version 10\ncommandline \"\"\n")},
        {"written/body.vvd", "model/x-source-vvd", Header("IDSV\4")},
        {"written/head.md3", "model/x-quake3-md3", Header("IDP3\x0f")},
        {"written/tris.md2", "model/x-quake2-md2", Header("IDP2\x08")},
        {"written/mrfixit.iqm", "model/x-iqm", Header(std::string("INTERQUAKEMODEL\0", 16))},
        {"written/body.phy", "application/x-source-phy", Header(std::string("\x10\0\0\0", 4))},
    };
    return cases;
}

class MimeTest : public SampleGameTest {};

// The MIME package, built into a database of its own, tells each file's type to xdg-mime as a
// desktop without its own type finder asks it.
TEST_F(MimeTest, XdgMimeTellsEachGameFormatFromTheBuiltDatabase)
{
    std::string data = output / "share";
    std::filesystem::create_directories(data + "/mime/packages");
    // update-mime-database reads the packages subfolder of the folder it is given, so the copy has
    // to be in place before it runs.
    std::filesystem::copy_file(std::string(VAULTPEEK_SOURCE_DIR) + "/data/mime/vaultpeek.xml",
                               data + "/mime/packages/vaultpeek.xml");
    ASSERT_EQ(Shell("update-mime-database " + Quoted(data + "/mime")), 0);
    // The rows whose path starts with "extracted/" need the contents of this pack, so it is
    // unpacked before the loop.
    ASSERT_EQ(Shell(std::string(VAULTPEEK_CLI) + " extract " + Quoted(Game("pack002.vpk")) + " -o " +
                    Quoted(Game("extracted")) + " >/dev/null"),
              0);
    // With the desktop variables removed, xdg-mime does not hand the question to a desktop's own
    // tool. XDG_DATA_HOME points into the output folder to keep the user's own MIME settings out.
    // The built database comes first, and /usr/share stays behind it for general types.
    std::string environment = "env -u XDG_CURRENT_DESKTOP -u DESKTOP_SESSION -u KDE_FULL_SESSION "
                              "-u GNOME_DESKTOP_SESSION_ID XDG_DATA_HOME=" + Quoted(output / "home") +
                              " XDG_DATA_DIRS=" + Quoted(data) + ":/usr/share ";
    for (const TypeCase& type : Cases()) {
        SCOPED_TRACE(type.path);
        std::string path = Game(type.path);
        // A row with bytes is written to the output folder first; the others name a file that the
        // sample game already has.
        if (!type.bytes.empty())
            path = output.Write(type.path, type.bytes);
        ASSERT_TRUE(std::filesystem::exists(path));
        std::string said = ShellOutput(environment + "xdg-mime query filetype " + Quoted(path), output / "said.txt");
        EXPECT_EQ(said, std::string(type.expected) + "\n");
    }
}

// Each type the package declares is one the desktop entry opens.
TEST(MimePackageTest, TheDesktopEntryOpensEveryDeclaredTypeAndTheThumbnailerDrawsSome)
{
    std::string package = DataFile("mime/vaultpeek.xml");
    std::string entry = DataFile("vaultpeek.desktop");
    std::string thumbnailer = DataFile("vaultpeek.thumbnailer");
    // Cut from the MimeType key onwards so that other keys cannot match. The equals sign stays in
    // the text, because the first type is recognised by it.
    std::string opened = entry.substr(entry.find("\nMimeType="));
    size_t declared = 0;
    for (size_t at = package.find("<mime-type type=\""); at != std::string::npos;
         at = package.find("<mime-type type=\"", at + 1)) {
        size_t start = at + std::strlen("<mime-type type=\"");
        // The type runs from the end of the opening text to the next quotation mark.
        std::string type = package.substr(start, package.find('"', start) - start);
        // The characters on both sides are part of the search so that a type cannot match as a
        // piece of a longer one. The first in the list follows the equals sign, all later ones a
        // semicolon.
        bool listed = opened.find("=" + type + ";") != std::string::npos ||
                      opened.find(";" + type + ";") != std::string::npos;
        EXPECT_TRUE(listed) << type;
        ++declared;
    }
    // Without a declared type the loop would check nothing and still pass.
    EXPECT_GT(declared, 0u);
    for (const char* drawn : {"image/x-vtf;", "image/x-bloodlines-tth;", "model/x-bloodlines-mdl;", "model/x-source-bsp;"})
        EXPECT_NE(thumbnailer.find(drawn), std::string::npos) << drawn;
    EXPECT_EQ(Shell("desktop-file-validate " + Quoted(std::string(VAULTPEEK_SOURCE_DIR) + "/data/vaultpeek.desktop") +
                    " >/dev/null"),
              0);
}

} // namespace
