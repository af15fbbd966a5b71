/*
 * Checks how an XML table of file extensions is loaded, ordered, searched and located. Small
 * tables are written to a temporary folder and loaded by one helper, while another loads the table
 * in the source tree's data folder. That second table is then held against DRIVER_TABLE and
 * against the files of a generated sample game. The last test changes the process's working folder
 * and XDG_CONFIG_HOME, so it runs on a fixture that puts both back.
 */
#include "config/file_type_table.h"
#include "config/file_type_table_location.h"
#include "tests/support/temp_folder.h"
#include "vfs/driver_table.h"
#include "vfs/file_system.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <unistd.h>

namespace {

// The file name is fixed, so a second call with the same folder writes to the same path. Load's
// result is dropped unless the caller passes loaded; without it, a failed load shows only in what
// the table holds.
FileTypeTable LoadText(const TempFolder& folder, const std::string& xml, bool* loaded = nullptr)
{
    FileTypeTable table;
    bool result = table.Load(folder.Write("Vaultpeek.xml", Bytes(xml)));
    if (loaded != nullptr)
        *loaded = result;
    return table;
}

FileTypeTable ProgramTable()
{
    FileTypeTable table;
    // EXPECT rather than ASSERT, because a fatal assertion can only be used in a function that
    // returns void. After a failed load the test goes on with whatever the table holds.
    EXPECT_TRUE(table.Load(std::string(VAULTPEEK_SOURCE_DIR) + "/data/Vaultpeek.xml"));
    return table;
}

// Whether one of a name's pack-file registrations is of the driver: an extension of several
// formats registers each.
bool RegistersFolderDriver(const FileTypeTable& table, const std::string& name, int driver)
{
    const FileType* type = table.Find(name);
    // isFolder has to be tested along with kind, since kind is a driver index in a folder
    // registration and a FILE_KIND_ value in a file registration. The same number in the other
    // sort of registration means something else. A name without a type gives false.
    return type != nullptr && std::any_of(type->registrations.begin(), type->registrations.end(),
                                          [driver](const Registration& registration) {
                                              return registration.isFolder == 1 && registration.kind == driver;
                                          });
}

std::string Extensions(const FileTypeTable& table)
{
    // Every extension is followed by a semicolon in table order, so comparing one string checks
    // order, spelling and number together.
    std::string text;
    for (const FileType& type : table.types)
        text += type.extension + ";";
    return text;
}

// Restores the working folder and XDG_CONFIG_HOME when a test has moved them.
class FileTypeTableLocationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char buffer[4096];
        // A fatal failure in SetUp keeps the test body from running, so no test moves the working
        // folder without a way back.
        ASSERT_NE(::getcwd(buffer, sizeof(buffer)), nullptr);
        workingFolder = buffer;
        const char* config = std::getenv("XDG_CONFIG_HOME");
        // The text is copied because the pointer from getenv may no longer hold once setenv
        // changes the variable.
        savedConfig = config != nullptr ? config : "";
        // Kept apart from the text, since a variable that was set but empty must come back empty
        // and one that was unset must be unset again.
        hadConfig = config != nullptr;
    }
    void TearDown() override
    {
        // Runs after a failed assertion too. The saved path is absolute, so it leads back from
        // whichever folder the test ended in.
        EXPECT_EQ(::chdir(workingFolder.c_str()), 0);
        if (hadConfig)
            ::setenv("XDG_CONFIG_HOME", savedConfig.c_str(), 1);
        else
            ::unsetenv("XDG_CONFIG_HOME");
    }

    std::string workingFolder;
    std::string savedConfig;
    bool hadConfig = false;
};

} // namespace

TEST(FileTypeTableTest, FindsExtensionsWithoutRegardToCase)
{
    TempFolder folder;
    FileTypeTable table = LoadText(folder, R"(<Vaultpeek>
        <Register extension=".vtf"><Driver name="FileImage" icon="1" description="Valve Texture"/></Register>
        <Register extension=".VPK"><Driver name="DirVPK" icon="0" description="Pack"/></Register>
        <Register extension=".mdl"><Driver name="FileMesh" icon="2" description="Model"/></Register>
        <Register extension=".README"><Driver name="FileASCII" icon="0" description="Read me"/></Register>
    </Vaultpeek>)");
    // The types are sorted without regard to case: plain byte order would put README and VPK
    // before mdl. The leading dot is dropped and the case written in the XML is kept.
    EXPECT_EQ(Extensions(table), "mdl;README;VPK;vtf;");
    struct Case {
        const char* name;
        const char* extension; // nullptr: no type
    };
    // What follows the last dot decides, so "x.mdl.bak" asks for bak and finds nothing. A last
    // path part without a dot is looked up whole, which is how "readme" finds README. A backslash
    // separates folders just as a slash does: "dir.vpk\\mdl" gives mdl, not something starting at
    // the dot of the folder. A name that is only a dot and an extension has no type.
    const Case cases[] = {
        {"x.vpk", "VPK"},         {"X.Vtf", "vtf"},     {"x.mdl.bak", nullptr}, {"README", "README"},
        {"readme", "README"},     {"a.b.mdl", "mdl"},   {".vtf", nullptr},      {"x.", nullptr},
        {"dir.vpk/a.vtf", "vtf"}, {"dir.vpk\\mdl", "mdl"}, {"", nullptr},
    };
    for (const Case& c : cases) {
        const FileType* type = table.Find(c.name);
        if (c.extension == nullptr) {
            EXPECT_EQ(type, nullptr) << c.name;
            continue;
        }
        // Fatal, because the next line reads through the pointer.
        ASSERT_NE(type, nullptr) << c.name;
        EXPECT_EQ(type->extension, c.extension) << c.name;
    }
}

TEST(FileTypeTableTest, RegistrationNamesGiveFolderOrFileKinds)
{
    TempFolder folder;
    FileTypeTable table = LoadText(folder, R"(<Vaultpeek><Register extension=".x">
        <Driver name="DirVPK" icon="3" description="a"/>
        <Driver name="DIRVPK"/>
        <Driver name="Dirvpk"/>
        <Driver name="dirVPK"/>
        <Driver name="DirG3"/>
        <Driver name="Dir"/>
        <Driver name="FileASCII"/>
        <Driver name="FILExml"/>
        <Driver name="fileImage"/>
        <Driver name="FileMesh"/>
        <Driver name="FileBSP"/>
        <Driver name="FileBinary"/>
        <Driver name="FileSound"/>
        <Driver name="FileNothing"/>
    </Register></Vaultpeek>)");
    // Fatal, because types[0] is read below.
    ASSERT_EQ(table.types.size(), 1u);
    struct Expected {
        int32_t isFolder;
        int32_t kind;
    };
    // One row for each Driver element, in the same order. The prefix counts as "Dir" or "DIR" but
    // not "dir", and likewise "File" or "FILE" but not "file". The driver name after it must match
    // in case: "DIRVPK" finds the driver of "DirVPK", while "Dirvpk" is still a folder but with
    // kind -1. A bare "Dir" is no folder at all, and an unknown name such as "FileNothing" stays
    // in the list with kind -1.
    const Expected expected[] = {
        {1, DriverIndexOfIcon("DirVPK")}, {1, DriverIndexOfIcon("DirVPK")}, {1, -1}, {0, -1},
        {1, DriverIndexOfIcon("DirG3")},  {0, -1},
        {0, FILE_KIND_TEXT},  {0, FILE_KIND_TEXT}, {0, -1},         {0, FILE_KIND_MODEL},
        {0, FILE_KIND_MAP},   {0, FILE_KIND_BINARY}, {0, FILE_KIND_SOUND}, {0, -1},
    };
    const std::vector<Registration>& registrations = table.types[0].registrations;
    // The loop below indexes expected by the registrations' count, so differing sizes must end the
    // test here.
    ASSERT_EQ(registrations.size(), std::size(expected));
    for (size_t i = 0; i < registrations.size(); ++i) {
        EXPECT_EQ(registrations[i].isFolder, expected[i].isFolder) << i;
        EXPECT_EQ(registrations[i].kind, expected[i].kind) << i;
    }
    // Only the first element carries an icon and a description, so the attributes are checked
    // there.
    EXPECT_EQ(registrations[0].icon, 3);
    EXPECT_EQ(registrations[0].description, "a");
}

TEST(FileTypeTableTest, AModelTypeThatIsAlsoAPackFileHasBothRegistrations)
{
    TempFolder folder;
    FileTypeTable table = LoadText(folder, R"(<Vaultpeek><Register extension=".pak">
        <Driver name="FileMesh" icon="2" description="Model"/>
        <Driver name="DirZIP" icon="5" description="Pack"/>
        <Exclude extension=".vvd"/><Exclude/><Exclude extension=".dx80.vtx"/>
    </Register></Vaultpeek>)");
    const FileType* type = table.Find("x.pak");
    ASSERT_NE(type, nullptr);
    // Both methods return an index into registrations, which keep the order of the XML: FileMesh
    // is 0 and DirZIP is 1.
    EXPECT_EQ(type->FolderRegistration(), 1);
    EXPECT_EQ(type->FileRegistration(), 0);
    EXPECT_EQ(type->registrations[1].kind, DriverIndexOfIcon("DirZIP"));
    // The Exclude without an extension is skipped. The others keep their order and, unlike a
    // type's own extension, their leading dot.
    EXPECT_EQ(type->companions, (std::vector<std::string>{".vvd", ".dx80.vtx"}));

    // With no registrations both answers are -1, which a caller has to rule out before using them
    // as an index.
    FileType none;
    EXPECT_EQ(none.FolderRegistration(), -1);
    EXPECT_EQ(none.FileRegistration(), -1);
}

TEST(FileTypeTableTest, OnlyRegisterElementsWithAnExtensionBelowVaultpeekCount)
{
    TempFolder folder;
    // Longer than the 127 characters a description keeps, as the 40 letters below are longer than
    // the 31 an extension keeps.
    std::string longText(200, 'd');
    FileTypeTable table = LoadText(folder, R"(<Root>
        <Register extension=".outside"/>
        <Vaultpeek>
            <Register extension=".a"/>
            <register extension=".lower"/>
            <Register/>
            <Other extension=".other"/>
            <Register extension=""/>
            <Register extension=".)" + std::string(40, 'e') + R"("><Driver name="FileASCII" description=")" +
                                                    longText + R"("/></Register>
        </Vaultpeek>
        <Vaultpeek><Register extension=".b"/></Vaultpeek>
    </Root>)");
    // Both Vaultpeek elements contribute, although they lie below another root. ".outside" is not
    // inside one, ".lower" sits in an element whose name differs in case, and ".other" is not in a
    // Register. A Register lacking the attribute is skipped, but one whose attribute is empty
    // counts and gives the leading semicolon.
    EXPECT_EQ(Extensions(table), ";a;b;" + std::string(31, 'e') + ";");
    // The shortened extension is the one to search by: the table holds 31 of the 40 letters.
    const FileType* longType = table.Find("x." + std::string(31, 'e'));
    ASSERT_NE(longType, nullptr);
    EXPECT_EQ(longType->registrations[0].description, std::string(127, 'd'));
}

TEST(FileTypeTableTest, AMissingOrBrokenFileLeavesTheTableEmpty)
{
    TempFolder folder;
    FileTypeTable missing;
    EXPECT_FALSE(missing.Load(folder / "absent.xml"));
    EXPECT_TRUE(missing.types.empty());
    // Starts as true so that the check below can only pass if Load returned false.
    bool loaded = true;
    // The Register is complete up to its missing end tag, yet nothing of it may remain: a broken
    // file gives no partial table.
    FileTypeTable broken = LoadText(folder, "<Vaultpeek><Register extension=\".a\">", &loaded);
    EXPECT_FALSE(loaded);
    EXPECT_TRUE(broken.types.empty());
    EXPECT_EQ(broken.Find("x.a"), nullptr);
    // A second load replaces what the first one read.
    FileTypeTable table = LoadText(folder, R"(<Vaultpeek><Register extension=".a"/></Vaultpeek>)");
    // Loads into the table that already holds "a", so a load that appended would give "a;b;".
    ASSERT_TRUE(table.Load(folder.Write("other.xml", Bytes(R"(<Vaultpeek><Register extension=".b"/></Vaultpeek>)"))));
    EXPECT_EQ(Extensions(table), "b;");
    table.Release();
    EXPECT_TRUE(table.types.empty());
}

TEST(FileTypeTableTest, TheProgramsOwnTableRegistersEveryTypeItReads)
{
    FileTypeTable table = ProgramTable();
    struct Case {
        const char* name;
        const char* folderDriver; // nullptr: not a pack file
        int32_t fileKind;         // -1: no file registration
    };
    // A type can be both, as m.bsp is. Where an extension has several folder registrations,
    // folderDriver is the one FolderRegistration picks: "a.pak" expects DirG3 here, and the DirPAK
    // registration of the same extension is looked for after the loop.
    const Case cases[] = {
        {"pack000.vpk", "DirVPK", -1},  {"m.bsp", "DirBSP", FILE_KIND_MAP}, {"a.zip", "DirZIP", -1},
        {"a.pk3", "DirZIP", -1},        {"chitin.key", "DirBIF", -1},      {"a.bsa", "DirBSA", -1},
        {"a.gcf", "DirGCF", -1},        {"a.pak", "DirG3", -1},            {"a.p00", "DirG3", -1},
        {"game.dat", "DirTPK", -1},     {"Resources.nob", "DirZIP", -1},   {"a.pk4", "DirZIP", -1},
        {"addon.gma", "DirGMA", -1},    {"doom.wad", "DirWAD", -1},
        {"a.mip", nullptr, FILE_KIND_IMAGE}, {"a.dpic", nullptr, FILE_KIND_IMAGE}, {"a.flat", nullptr, FILE_KIND_IMAGE},
        {"a.vtf", nullptr, FILE_KIND_IMAGE}, {"a.tth", nullptr, FILE_KIND_IMAGE},
        {"a.dds", nullptr, FILE_KIND_IMAGE}, {"a.tga", nullptr, FILE_KIND_IMAGE}, {"a.bmp", nullptr, FILE_KIND_IMAGE},
        {"a.png", nullptr, FILE_KIND_IMAGE}, {"a.jpg", nullptr, FILE_KIND_IMAGE}, {"a.ximg", nullptr, FILE_KIND_IMAGE},
        {"a.mdl", nullptr, FILE_KIND_MODEL}, {"a.nod", nullptr, FILE_KIND_MODEL},
        {"a.md5mesh", nullptr, FILE_KIND_MODEL}, {"a.x", nullptr, FILE_KIND_MODEL}, {"m.blm", nullptr, FILE_KIND_MAP},
        {"a.txt", nullptr, FILE_KIND_TEXT}, {"a.vmt", nullptr, FILE_KIND_TEXT}, {"a.nam", nullptr, FILE_KIND_TEXT},
        {"a.cfg", nullptr, FILE_KIND_TEXT}, {"a.lst", nullptr, FILE_KIND_TEXT}, {"a.xml", nullptr, FILE_KIND_TEXT},
        {"a.md5anim", nullptr, FILE_KIND_TEXT},
        // Other engines' models, read through Assimp, and the text files of their games.
        {"a.md3", nullptr, FILE_KIND_MODEL}, {"a.md2", nullptr, FILE_KIND_MODEL}, {"a.iqm", nullptr, FILE_KIND_MODEL},
        {"a.obj", nullptr, FILE_KIND_MODEL}, {"a.ase", nullptr, FILE_KIND_MODEL}, {"a.smd", nullptr, FILE_KIND_MODEL},
        {"a.b3d", nullptr, FILE_KIND_MODEL}, {"a.ms3d", nullptr, FILE_KIND_MODEL}, {"a.glb", nullptr, FILE_KIND_MODEL},
        {"a.fbx", nullptr, FILE_KIND_MODEL}, {"a.dae", nullptr, FILE_KIND_MODEL}, {"a.3ds", nullptr, FILE_KIND_MODEL},
        {"a.shader", nullptr, FILE_KIND_TEXT}, {"a.skin", nullptr, FILE_KIND_TEXT}, {"a.mtl", nullptr, FILE_KIND_TEXT},
        {"animation.cfg", nullptr, FILE_KIND_TEXT}, {"a.def", nullptr, FILE_KIND_TEXT}, {"a.arena", nullptr, FILE_KIND_TEXT},
        {"a.qc", nullptr, FILE_KIND_TEXT}, {"a.vmf", nullptr, FILE_KIND_TEXT}, {"a.ent", nullptr, FILE_KIND_TEXT},
        {"a.wav", nullptr, FILE_KIND_SOUND}, {"a.ogg", nullptr, FILE_KIND_SOUND}, {"a.oga", nullptr, FILE_KIND_SOUND},
        {"a.opus", nullptr, FILE_KIND_SOUND}, {"a.flac", nullptr, FILE_KIND_SOUND}, {"a.mp3", nullptr, FILE_KIND_SOUND},
        {"DSPISTOL.lmp", nullptr, FILE_KIND_SOUND},
    };
    for (const Case& c : cases) {
        // Adds the name to each failure reported in this round of the loop.
        SCOPED_TRACE(c.name);
        const FileType* type = table.Find(c.name);
        ASSERT_NE(type, nullptr);
        int folder = type->FolderRegistration();
        if (c.folderDriver == nullptr) {
            EXPECT_EQ(folder, -1);
        } else {
            // Fatal, since -1 must not be used as an index.
            ASSERT_GE(folder, 0);
            EXPECT_EQ(type->registrations[folder].kind, DriverIndexOfIcon(c.folderDriver));
        }
        int file = type->FileRegistration();
        // A missing file registration is turned into -1, so one comparison covers both sorts of
        // row: pack000.vpk compares -1 with -1.
        EXPECT_EQ(file >= 0 ? type->registrations[file].kind : -1, c.fileKind);
    }
    // Find's result is used unchecked here and for a.tth because both names are among the cases
    // above, where a missing type has already ended the test.
    EXPECT_EQ(table.Find("a.mdl")->companions,
              (std::vector<std::string>{".vvd", ".dx80.vtx", ".dx90.vtx", ".sw.vtx", ".phy"}));
    EXPECT_EQ(table.Find("a.tth")->companions, (std::vector<std::string>{".ttz"}));
    // These extensions are shared by several formats, so the search goes through all folder
    // registrations instead of the one FolderRegistration returns.
    EXPECT_TRUE(RegistersFolderDriver(table, "pak01_dir.vpk", DriverIndexOfIcon("DirValveVPK")));
    EXPECT_TRUE(RegistersFolderDriver(table, "pak0.pak", DriverIndexOfIcon("DirPAK")));
    EXPECT_TRUE(RegistersFolderDriver(table, "halflife.wad", DriverIndexOfIcon("DirWAD3")));
    std::set<std::string> extensions;
    for (const FileType& type : table.types) {
        // insert reports false in second when the extension was already in the set.
        EXPECT_TRUE(extensions.insert(type.extension).second) << "registered twice: " << type.extension;
        for (const Registration& registration : type.registrations) {
            // A misspelt driver name still loads, with kind -1, so this catches typing errors in
            // the XML.
            EXPECT_GE(registration.kind, 0) << type.extension;
            EXPECT_FALSE(registration.description.empty()) << type.extension;
            // Folder icons index the eight pack-file pictures, file icons the ten file pictures.
            EXPECT_GE(registration.icon, 0) << type.extension;
            // The limit depends on the picture list in question: 0 to 7 for a folder, 0 to 9 for a
            // file.
            EXPECT_LT(registration.icon, registration.isFolder ? 8 : 10) << type.extension;
        }
    }
}

TEST(FileTypeTableTest, EveryDriverHasItsOwnExtensionRegisteredAsItsPackFile)
{
    FileTypeTable table = ProgramTable();
    for (size_t driver = 0; driver < DRIVER_TABLE.size(); ++driver) {
        std::unique_ptr<PackFormat> format = DRIVER_TABLE[driver].create();
        // A format only answers whether a name has its own extension, so each extension in the
        // table is tried on it as "x." plus the extension. One that the format accepts and the
        // table registers for this very driver is enough.
        bool registered = std::any_of(table.types.begin(), table.types.end(), [&](const FileType& type) {
            std::string name = "x." + type.extension;
            return format->HasOwnExtension(name) && RegistersFolderDriver(table, name, static_cast<int>(driver));
        });
        EXPECT_TRUE(registered) << DRIVER_TABLE[driver].iconName;
    }
}

// Drivers that take any extension (ZIP) open files by their content, so the sample game folder,
// which holds a pack file of every format, shows which extensions they open.
TEST(FileTypeTableTest, EverySamplePackFileIsRegisteredAsThePackFileOfItsDriver)
{
    TempFolder folder;
    std::string game = folder / "game";
    // The sample tool is run as a program of its own and fills the folder; a failing exit status
    // ends the test before anything is probed.
    ASSERT_EQ(std::system((std::string(VAULTPEEK_SAMPLE_TOOL) + " " + game + " >/dev/null").c_str()), 0);
    FileSystem fileSystem;
    ASSERT_TRUE(fileSystem.Init(16, folder / "temp/"));
    FileTypeTable table = ProgramTable();
    std::set<int> opened;
    for (const auto& item : std::filesystem::recursive_directory_iterator(game)) {
        if (!item.is_regular_file())
            continue;
        std::string path = item.path().string();
        // A negative result means that no driver opens the file. Such files are passed over, since
        // the folder also holds loose files that are not packs.
        int driver = fileSystem.ProbeDriver(path);
        if (driver < 0)
            continue;
        opened.insert(driver);
        EXPECT_TRUE(RegistersFolderDriver(table, path, driver)) << path << " opens with " << DRIVER_TABLE[driver].iconName;
    }
    // Each driver must have opened at least one file. Without this the loop would also pass on an
    // empty folder, or for a driver that opens none of the samples.
    EXPECT_EQ(opened.size(), DRIVER_TABLE.size());
    fileSystem.Shutdown();
}

TEST_F(FileTypeTableLocationTest, TheWorkingFolderComesBeforeTheConfigFolderBeforeTheSourceTree)
{
    TempFolder work;
    TempFolder config;
    ::setenv("XDG_CONFIG_HOME", config.Path().c_str(), 1);
    ASSERT_EQ(::chdir(work.Path().c_str()), 0);
    // Both temporary folders are still empty, so the search falls through to the source tree. Each
    // file written below adds a candidate that ranks higher while the lower ones stay in place,
    // which shows the order rather than mere presence.
    EXPECT_EQ(LocateFileTypeTable(), std::string(VAULTPEEK_SOURCE_DIR) + "/data/Vaultpeek.xml");
    config.Write("Vaultpeek/Vaultpeek.xml", Bytes("<Vaultpeek/>"));
    EXPECT_EQ(LocateFileTypeTable(), config / "Vaultpeek/Vaultpeek.xml");
    work.Write("Vaultpeek.xml", Bytes("<Vaultpeek/>"));
    // The path is relative because the working folder stands in the list as an empty prefix.
    EXPECT_EQ(LocateFileTypeTable(), "Vaultpeek.xml");
    std::vector<std::string> folders = FileTypeTableFolders();
    // At least three, because only the first two places and the last are fixed here; further
    // folders may lie between them.
    ASSERT_GE(folders.size(), 3u);
    EXPECT_EQ(folders.front(), "");
    EXPECT_EQ(folders[1], config / "Vaultpeek/");
    EXPECT_EQ(folders.back(), std::string(VAULTPEEK_SOURCE_DIR) + "/data/");
}
