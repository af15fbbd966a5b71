/*
 * Makes a scratch folder when a TempFolder is built and deletes it when the object dies, with
 * helpers that turn text and files into byte vectors.
 */
#include "tests/support/temp_folder.h"

#include "platform/real_file.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

TempFolder::TempFolder()
{
    // mkdtemp replaces the six X characters in place, so the pattern has to be a writable string.
    std::string pattern = (std::filesystem::temp_directory_path() / "vaultpeek-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr)
        ADD_FAILURE() << "cannot create a temporary folder";
    path = pattern;
}

TempFolder::~TempFolder()
{
    // With an error_code, remove_all reports failure instead of throwing, which would end the
    // program inside a destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
}

std::string TempFolder::Write(const std::string& name, const std::vector<uint8_t>& bytes) const
{
    std::string full = *this / name;
    std::filesystem::create_directories(std::filesystem::path(full).parent_path());
    EXPECT_TRUE(platform::WriteRealFile(full, bytes.data(), bytes.size())) << full;
    return full;
}

std::vector<uint8_t> ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<uint8_t> Bytes(const std::string& text)
{
    return std::vector<uint8_t>(text.begin(), text.end());
}
