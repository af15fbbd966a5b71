/*
 * Brings the program up, runs Qt's event loop and tears it down again. Run needs a Start that
 * returned true, since it uses the window unchecked.
 */
#include "app/program.h"

#include "app/help_text.h"
#include "app/main_window.h"
#include "platform/real_file.h"
#include "platform/user_folders.h"

#include <QApplication>

namespace {

constexpr uint32_t MOUNT_CAPACITY = 16;

} // namespace

Program::Program() = default;

Program::~Program()
{
    Stop();
}

bool Program::Start(const std::string& startPath)
{
    std::string tempFolder = platform::TempFolder();
    std::string thumbnailFolder = platform::ThumbnailFolder();
    platform::CreateFolderTree(tempFolder);
    platform::CreateFolderTree(thumbnailFolder);
    fileSystem.Init(MOUNT_CAPACITY, tempFolder);
    // Set before the window is created, so that Stop shuts the file system down even when Create
    // fails.
    running = true;
    window = std::make_unique<MainWindow>(fileSystem);
    if (!window->Create(HelpText(tempFolder, thumbnailFolder)))
        return false;
    window->SelectStartPath(startPath);
    return true;
}

int Program::Run()
{
    window->showMaximized();
    return QApplication::exec();
}

void Program::Stop()
{
    // A second call, such as the destructor's after an explicit Stop, does nothing.
    if (!running)
        return;
    running = false;
    if (window)
        window->Destroy();
    fileSystem.Shutdown();
}
