#include "app/window_status.h"

#include "app/file_browser.h"
#include "config/file_type_table.h"
#include "vfs/file_system.h"

#include <QItemSelectionModel>
#include <QLabel>
#include <QListView>
#include <QStatusBar>

#include <array>
#include <cstdio>

namespace {

constexpr std::array<const char*, 3> BYTE_UNITS = {"KB", "MB", "GB"};
constexpr uint64_t BYTES_PER_UNIT = 1024;

} // namespace

std::string ByteText(uint64_t bytes)
{
    if (bytes < BYTES_PER_UNIT)
        return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
    double value = static_cast<double>(bytes) / BYTES_PER_UNIT;
    size_t unit = 0;
    while (value >= BYTES_PER_UNIT && unit + 1 < BYTE_UNITS.size()) {
        value /= BYTES_PER_UNIT;
        ++unit;
    }
    char text[32];
    std::snprintf(text, sizeof(text), "%.1f %s", value, BYTE_UNITS[unit]);
    return text;
}

WindowStatus::WindowStatus(QStatusBar* bar, FileSystem& fileSystem, const FileTypeTable& fileTypes,
                           FileBrowser& browser)
    : QObject(bar), fileSystem(fileSystem), fileTypes(fileTypes), browser(browser)
{
    message = new QLabel(bar);
    message->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    message->setTextInteractionFlags(Qt::TextSelectableByMouse);
    folder = new QLabel(bar);
    selection = new QLabel(bar);
    bar->addWidget(message, 1);
    bar->addPermanentWidget(selection);
    bar->addPermanentWidget(folder);
    connect(&browser, &FileBrowser::FolderListed, this, &WindowStatus::ShowFolder);
    connect(&browser, &FileBrowser::PackFileFailed, this,
            [this](const QString& text) { ShowMessage(text.toStdString()); });
    connect(&browser, &FileBrowser::PackFileDamaged, this,
            [this](const QString& text) { ShowMessage(text.toStdString()); });
    connect(browser.IconList()->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &WindowStatus::ShowSelection);
}

void WindowStatus::ShowMessage(const std::string& text)
{
    message->setText(QString::fromStdString(text));
}

void WindowStatus::ShowFolder(uint32_t items, uint64_t bytes)
{
    // A folder shown anew makes the last command's message old.
    message->clear();
    folder->setText(QString::fromStdString(std::to_string(items) + (items == 1 ? " item, " : " items, ") +
                                           ByteText(bytes)));
    ShowSelection();
}

void WindowStatus::ShowSelection()
{
    std::string name = browser.SelectedFileName();
    if (name.empty()) {
        selection->clear();
        return;
    }
    std::string text = name + ": " + ByteText(fileSystem.FileSize(browser.PathOfFile(name)));
    const FileType* type = fileTypes.Find(name);
    int registration = type != nullptr ? type->FileRegistration() : -1;
    if (registration >= 0)
        text += ", " + type->registrations[registration].description;
    selection->setText(QString::fromStdString(text));
}
