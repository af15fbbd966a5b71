/*
 * Runs the whole program inside a test, with its settings kept in a temporary folder. Start
 * creates the program and Stop destroys it, so the window, browser and list can be reached only
 * between the two. Settings are written before Start and read back after Stop, when the program
 * has saved them.
 */
#include "tests/app/program_fixture.h"

#include "app/file_browser.h"
#include "app/main_window.h"
#include "tools/fixtures/tga_writer.h"

#include <QSettings>
#include <QTest>

#include <cstdlib>

std::vector<uint8_t> SolidTga(uint16_t width, uint16_t height, const std::array<uint8_t, 4>& bgra)
{
    TgaFixture tga;
    tga.width = width;
    tga.height = height;
    // Widened first, because two 16-bit factors multiply as int, and 65535 x 65535 does not fit in
    // one.
    for (uint32_t i = 0; i < uint32_t{width} * height; ++i)
        tga.pixels.insert(tga.pixels.end(), bgra.begin(), bgra.end());
    return WriteTga(tga);
}

void ProgramTest::SetUp()
{
    // Qt applies this path only to settings objects created afterwards, so it must come before any
    // are opened.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QString::fromStdString(settingsFolder.Path()));
}

void ProgramTest::TearDown()
{
    Stop();
}

void ProgramTest::StoreSetting(const char* name, const QVariant& value)
{
    // The same two names as in StoredSettings, so that both open the same settings.
    QSettings settings(QStringLiteral("Tools"), QStringLiteral("Vaultpeek"));
    settings.setValue(QString::fromLatin1(name), value);
}

bool ProgramTest::Start(const std::string& path)
{
    program = std::make_unique<Program>();
    return program->Start(path);
}

void ProgramTest::Stop()
{
    program.reset();
}

std::unique_ptr<QSettings> ProgramTest::StoredSettings() const
{
    return std::make_unique<QSettings>(QStringLiteral("Tools"), QStringLiteral("Vaultpeek"));
}

MainWindow& ProgramTest::Window() const
{
    return *program->Window();
}

FileBrowser& ProgramTest::Browser() const
{
    return *program->Window()->Browser();
}

std::vector<std::string> ProgramTest::ListColumn(int column) const
{
    std::vector<std::string> texts;
    FileListModel* model = Browser().ListModel();
    for (int row = 0; row < model->rowCount(); ++row)
        texts.push_back(model->index(row, column).data().toString().toStdString());
    return texts;
}

std::string ProgramTest::WriteSample() const
{
    std::string sample = data / "sample";
    std::string command = std::string(VAULTPEEK_SAMPLE_TOOL) + " '" + sample + "' > /dev/null";
    // A failing tool marks the test as failed, but the path is still returned.
    EXPECT_EQ(std::system(command.c_str()), 0);
    return sample;
}

void ProgramTest::ShowActive(const QSize& size)
{
    Window().resize(size);
    Window().show();
    Window().activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&Window()));
}
