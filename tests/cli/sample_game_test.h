#pragma once

#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

// The sample game folder, written once for all tests of a suite, and a fresh output folder for
// each test.
class SampleGameTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        sample = new TempFolder();
        ASSERT_EQ(std::system((std::string(VAULTPEEK_SAMPLE_TOOL) + " " + sample->Path() + "/game >/dev/null").c_str()),
                  0);
    }

    static void TearDownTestSuite()
    {
        delete sample;
        sample = nullptr;
    }

    static std::string Game(const std::string& path) { return sample->Path() + "/game/" + path; }

    inline static TempFolder* sample = nullptr;
    TempFolder output;
};
