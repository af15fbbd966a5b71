/*
 * Checks that a text file loaded through the file system is split into lines, and that an empty or
 * missing file is reported as not loaded.
 */
#include "foundation/text_reader.h"
#include "tests/support/temp_folder.h"
#include "vfs/file_system.h"
#include "vfs/text_file.h"

#include <gtest/gtest.h>

#include <string>

TEST(TextFile, LoadsFilesThroughTheFileSystem)
{
    TempFolder folder;
    FileSystem fileSystem;
    fileSystem.Init(16, folder / "temp");
    std::string path = folder.Write("a.txt", Bytes("line one\r\nline two"));
    folder.Write("empty.txt", {});

    TextReader reader;
    ASSERT_TRUE(LoadTextFile(fileSystem, reader, path.c_str(), 0));
    EXPECT_EQ(reader.LineCount(), 2u);
    // The last line has no line break in the file, yet reads with a space at its end.
    EXPECT_STREQ(reader.Line(1), "line two ");
    EXPECT_FALSE(LoadTextFile(fileSystem, reader, (folder / "empty.txt").c_str(), 0));
    EXPECT_FALSE(LoadTextFile(fileSystem, reader, (folder / "missing.txt").c_str(), 0));
}
