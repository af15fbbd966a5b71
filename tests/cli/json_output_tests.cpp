/*
 * Checks what ls, info, extract and convert print with --json, on the sample game folder and on an
 * archive whose member names are partly not UTF-8. The standard output of each run is parsed with
 * nlohmann::json, so malformed output throws and fails the test before a field is compared. A
 * recursive listing is parsed line by line with ParseLines, the other outputs as one document.
 * ItemWithPath then picks the entry to look at.
 */
#include "tests/cli/cli_test_support.h"
#include "tests/cli/sample_game_test.h"
#include "tools/fixtures/vpk_writer.h"
#include "tools/fixtures/zip_writer.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <sstream>

namespace {

using nlohmann::json;

// Adds nothing to SampleGameTest; it gives these tests a suite name of their own on top of that
// fixture.
class JsonOutput : public SampleGameTest {};

// Every line of a JSON Lines text, parsed, as an array.
json ParseLines(const std::string& text)
{
    // Starting from an array makes empty text give [] instead of null. The newline that ends the
    // last line adds no item, but a blank line in between would make the parser throw.
    json lines = json::array();
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(json::parse(line));
    return lines;
}

// The first item with this path, or null if there is none. The pointer leads into items, so items
// must outlive it and stay unchanged. Each item must have a "path" field, since indexing a const
// json with a missing key is undefined.
const json* ItemWithPath(const json& items, const std::string& path)
{
    for (const json& item : items) {
        if (item["path"] == path)
            return &item;
    }
    return nullptr;
}

} // namespace

TEST_F(JsonOutput, EachCommandGivesOneDocumentOfTypedFields)
{
    struct Case {
        std::vector<std::string> arguments;
        // An ASSERT inside a check returns from that lambda only, so the later cases still run.
        std::function<void(const json& document)> check;
    };
    // The extract and convert cases share this folder, so their order matters: a case finds what
    // the earlier ones wrote.
    std::string out = output / "out";
    const Case cases[] = {
        {{"ls", "--json", Game("")},
         [](const json& items) {
             ASSERT_TRUE(items.is_array());
             const json* bethesda = ItemWithPath(items, "bethesda");
             ASSERT_NE(bethesda, nullptr);
             EXPECT_EQ((*bethesda)["type"], "folder");
             EXPECT_EQ((*bethesda)["size"], 0);
             // Pack files of a real folder are told by their headers.
             const json* zip = ItemWithPath(items, "data.zip");
             ASSERT_NE(zip, nullptr);
             EXPECT_EQ((*zip)["type"], "pack");
             EXPECT_TRUE((*zip)["size"].is_number_unsigned());
             EXPECT_GT((*zip)["size"].get<uint64_t>(), 0u);
         }},
        {{"ls", "--json", Game("data.zip/docs")},
         [](const json& items) {
             const json* manual = ItemWithPath(items, "manual.txt");
             ASSERT_NE(manual, nullptr);
             // The whole object is compared, so a field added to the listing breaks this on
             // purpose as much as a changed one. The sizes are no slip: deflate turned the 60
             // bytes into 61.
             EXPECT_EQ(*manual, json::parse(R"({"path": "manual.txt", "type": "file", "size": 60,
                 "time": "2024-01-01T12:00:00", "crc32": "3d72b48d", "stored_size": 61, "method": "deflate"})"));
             EXPECT_EQ((*ItemWithPath(items, "license.txt"))["method"], "stored");
         }},
        {{"ls", "--json", Game("pack000.vpk")},
         [](const json& items) {
             // A format that stores no time or checksum gives neither.
             const json* readme = ItemWithPath(items, "readme.txt");
             ASSERT_NE(readme, nullptr);
             EXPECT_FALSE(readme->contains("time"));
             EXPECT_FALSE(readme->contains("crc32"));
             // The member is not compressed here, so both sizes agree.
             EXPECT_EQ((*readme)["stored_size"], (*readme)["size"]);
         }},
        {{"info", "--json", Game("materials/models/crate.tth")},
         [](const json& info) {
             EXPECT_EQ(info["type"], "TTH image");
             EXPECT_EQ(info["pixel_format"], "PF_DXT5");
             EXPECT_EQ(info["width"], 64);
             EXPECT_EQ(info["height"], 64);
             // The chain stops early: five levels from 64 are 64, 32, 16, 8 and 4, while one down
             // to 1 would have seven.
             EXPECT_EQ(info["mip_levels"], 5);
             EXPECT_EQ(info["frames"], 1);
         }},
        {{"info", "--json", Game("doom3/base/pak000.pk4/models/md5/characters/sentry/sentry.md5mesh")},
         [](const json& info) {
             EXPECT_EQ(info["type"], "model");
             EXPECT_EQ(info["format"], "Doom 3 md5mesh");
             EXPECT_EQ(info["meshes"], 1);
             EXPECT_EQ(info["vertices"], 120);
             EXPECT_EQ(info["triangles"], 60);
             // A material without a texture has its kind and no other field.
             EXPECT_EQ(info["materials"], json::parse(R"([{"kind": "default"}])"));
             EXPECT_EQ(info["bones"], 5);
             ASSERT_EQ(info["animations"].size(), 3u);
             EXPECT_EQ(info["animations"][1], json::parse(R"({"name": "idle", "frames": 8})"));
         }},
        {{"info", "--json", Game("pack001.vpk/models/sample/crate.mdl")},
         [](const json& info) {
             ASSERT_EQ(info["materials"].size(), 3u);
             EXPECT_EQ(info["materials"][0]["kind"], "texture");
             // Only the end of the texture's path is compared, so the folders before it are left
             // open.
             EXPECT_TRUE(info["materials"][0]["texture"].get<std::string>().ends_with("crate_wood.tth"));
             // The field is left out altogether for this model, so a reader must test for it and
             // not expect 0.
             EXPECT_FALSE(info.contains("bones"));
         }},
        {{"info", "--json", Game("maps/room.bsp")},
         [](const json& info) {
             EXPECT_EQ(info["type"], "map");
             EXPECT_EQ(info["faces"], 6);
             // For a map this is a count, while for a model the same field is an array of objects.
             EXPECT_EQ(info["materials"], 6);
             EXPECT_EQ(info["props"], 5);
             EXPECT_EQ(info["entities"], 7);
         }},
        {{"info", "--json", Game("data.zip")},
         [](const json& info) {
             // Info says "pack file" where ls says "pack" for the same data.zip.
             EXPECT_EQ(info["type"], "pack file");
             EXPECT_EQ(info["format"], "ZIP");
             EXPECT_EQ(info["description"], "ZIP Archive");
         }},
        {{"info", "--json", Game("data.zip/docs/license.txt")},
         [](const json& info) {
             EXPECT_EQ(info["type"], "file");
             EXPECT_EQ(info["size"], 18);
         }},
        {{"extract", "--json", Game("data.zip"), "-o", out},
         [](const json& summary) {
             // The folder holds none of the three files yet, hence 0 replaced and 0 skipped.
             EXPECT_EQ(summary, json::parse(R"({"copied": 3, "failed": 0, "replaced": 0, "skipped": 0,
                                                 "cancelled": false})"));
         }},
        {{"extract", Game("data.zip"), "-o", out, "--skip-existing", "--json"},
         [](const json& summary) {
             // This relies on the case before it: its three files are still in the folder, so each
             // one is skipped and none is copied.
             EXPECT_EQ(summary["copied"], 0);
             EXPECT_EQ(summary["skipped"], 3);
         }},
        {{"extract", "--json", "--with-dependencies", Game("pack001.vpk/models/sample/crate.mdl"), "-o", out},
         [](const json& summary) {
             EXPECT_EQ(summary["failed"], 0);
             // The summary lists the files it counted, so the number and the length of the list
             // must agree.
             EXPECT_EQ(summary["copied"].get<size_t>(), summary["files"].size());
             EXPECT_TRUE(ItemWithPath(summary["files"], "models/sample/crate.mdl") != nullptr) << summary;
         }},
        {{"convert", "--json", Game("materials/models/crate.tth"), "-o", out},
         [](const json& summary) {
             EXPECT_EQ(summary["written"], 1);
             EXPECT_EQ(summary["failed"], 0);
         }},
    };
    for (const Case& c : cases) {
        CliRun run = RunCliWith(c.arguments);
        EXPECT_EQ(run.status, 0) << c.arguments[0] << " " << c.arguments.back() << ": " << run.err;
        // Parsing the whole output also proves that it is one document, because text after the
        // first value would throw.
        json document = json::parse(run.out);
        // The trace reads the third argument, so a case needs at least three.
        SCOPED_TRACE(c.arguments[0] + " " + c.arguments[2] + ": " + run.out);
        c.check(document);
    }
}

TEST_F(JsonOutput, RecursiveListingsAreJsonLinesInTheOrderOfTheText)
{
    CliRun text = RunCliWith({"ls", "-R", Game("")});
    CliRun lines = RunCliWith({"ls", "-R", "--json", Game("")});
    ASSERT_EQ(lines.status, 0) << lines.err;
    json items = ParseLines(lines.out);
    std::string paths;
    for (const json& item : items) {
        ASSERT_TRUE(item.is_object());
        paths += item["path"].get<std::string>() + "\n";
    }
    std::string shown = text.out;
    // The text marks folders with a slash at the end and the JSON paths do not, so "docs/" before
    // a newline becomes "docs". Slashes inside a path are not followed by a newline and stay.
    // After the erase the newline stands at the same index, so the search can go on from there.
    for (size_t slash = shown.find("/\n"); slash != std::string::npos; slash = shown.find("/\n", slash))
        shown.erase(slash, 1);
    // One comparison covers both the set of paths and their order.
    EXPECT_EQ(paths, shown);
    const json* entered = ItemWithPath(items, "maps/room.bsp");
    ASSERT_NE(entered, nullptr);
    EXPECT_EQ((*entered)["type"], "pack");
    // Inside a pack file a pack file is one by its name.
    const json* nested = ItemWithPath(items, "maps/room.bsp/PackFile.zip");
    ASSERT_NE(nested, nullptr);
    EXPECT_EQ((*nested)["type"], "pack");
}

TEST(JsonNames, NamesThatAreNotUtf8AreTheirLatin1ReadingWithTheirBytes)
{
    TempFolder folder;
    ZipWriter zip;
    // A hex escape takes in every hex digit that follows it, so the character after one must not
    // be a digit or a letter from a to f; here these are '.', 'v' and another backslash.
    zip.AddFile("caf\xe9.txt", Bytes("latin"), ZipMethod::Stored);
    zip.AddFile("na\xc3\xafve.txt", Bytes("utf-8"), ZipMethod::Stored);
    // A lone continuation byte and a cut sequence are not UTF-8 either.
    zip.AddFile("odd\x80\xe2\x82.txt", Bytes("odd"), ZipMethod::Stored);
    std::string archive = folder.Write("names.zip", zip.Bytes());

    CliRun run = RunCliWith({"ls", "--json", archive});
    ASSERT_EQ(run.status, 0) << run.err;
    // Every character beyond ASCII is an escape.
    EXPECT_TRUE(Contains(run.out, R"("caf\u00e9.txt")")) << run.out;
    EXPECT_TRUE(
        std::all_of(run.out.begin(), run.out.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }));
    json items = json::parse(run.out);
    // Byte 0xE9 read as Latin-1 is U+00E9, which the parser hands back as the two UTF-8 bytes C3
    // A9.
    const json* latin = ItemWithPath(items, "caf\xc3\xa9.txt");
    ASSERT_NE(latin, nullptr);
    // These are the stored bytes and not those of the shown path: 233 is the single 0xE9.
    EXPECT_EQ((*latin)["path_bytes"], json::parse("[99, 97, 102, 233, 46, 116, 120, 116]"));
    const json* utf8 = ItemWithPath(items, "na\xc3\xafve.txt");
    ASSERT_NE(utf8, nullptr);
    // A name that is UTF-8 already needs no second form, so the field is absent.
    EXPECT_FALSE(utf8->contains("path_bytes"));
    const json* odd = ItemWithPath(items, "odd\xc2\x80\xc3\xa2\xc2\x82.txt");
    ASSERT_NE(odd, nullptr);
    // Three letters, the bytes 80, E2 and 82, and the four characters of ".txt" make 10. In the
    // path each of those three bytes became a character of its own.
    EXPECT_EQ((*odd)["path_bytes"].size(), 10u);

    // The bytes name the member again.
    std::vector<uint8_t> bytes = (*latin)["path_bytes"].get<std::vector<uint8_t>>();
    EXPECT_EQ(RunCliWith({"cat", archive + "/" + std::string(bytes.begin(), bytes.end())}).out, "latin");
    json info = json::parse(RunCliWith({"info", "--json", archive + "/caf\xe9.txt"}).out);
    // Info gives the bytes of the whole path it was asked for: the archive's path, a slash and the
    // 8 bytes of the name, hence 9 more.
    EXPECT_EQ(info["path_bytes"].size(), archive.size() + 9);
}
