#pragma once

#include "app/program.h"
#include "tests/support/temp_folder.h"

#include <QSettings>
#include <QVariant>

#include <gtest/gtest.h>

#include <memory>
#include <string>

class FileBrowser;
class MainWindow;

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

    TempFolder settingsFolder;
    TempFolder data;
    std::unique_ptr<Program> program;
};
