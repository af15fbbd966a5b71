#include "tests/app/program_fixture.h"

#include "app/file_browser.h"
#include "app/main_window.h"

#include <QSettings>
#include <QStandardItemModel>

void ProgramTest::SetUp()
{
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QString::fromStdString(settingsFolder.Path()));
}

void ProgramTest::TearDown()
{
    Stop();
}

void ProgramTest::StoreSetting(const char* name, const QVariant& value)
{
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
    QStandardItemModel* model = Browser().ListModel();
    for (int row = 0; row < model->rowCount(); ++row)
        texts.push_back(model->index(row, column).data().toString().toStdString());
    return texts;
}
