#pragma once

#include "app/program.h"
#include "tests/support/temp_folder.h"

#include <QSettings>
#include <QSize>
#include <QVariant>

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class FileBrowser;
class MainWindow;

// A Targa picture of one colour, its bytes in memory order: blue, green, red, alpha.
std::vector<uint8_t> SolidTga(uint16_t width, uint16_t height, const std::array<uint8_t, 4>& bgra);

// A test of the whole program: settings in a fresh folder, started and stopped as the
// desktop program is.
class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes a value into the settings before the program starts.
    void StoreSetting(const char* name, const QVariant& value);
    bool Start(const std::string& path = {});
    void Stop();
    // The settings as the program left them.
    std::unique_ptr<QSettings> StoredSettings() const;

    MainWindow& Window() const;
    FileBrowser& Browser() const;
    // The texts of one column of the list, top to bottom.
    std::vector<std::string> ListColumn(int column) const;
    // Writes the sample game folder of make-sample-data into data and gives its path.
    std::string WriteSample() const;
    // Shows the window at a size, active.
    void ShowActive(const QSize& size);

    TempFolder settingsFolder;
    TempFolder data;
    std::unique_ptr<Program> program;
};
