#pragma once

#include "vfs/file_system.h"

#include <memory>
#include <string>

class MainWindow;

// The desktop program from start to exit: the cache folders, the file system with its
// 16 mounts and the main window, brought up and torn down in that order.
class Program {
public:
    Program();
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    // False when the main window could not be created; Stop still saves what it can.
    bool Start(const std::string& startPath);
    // Shows the window maximised and runs until it closes; the exit code.
    int Run();
    // Saves the settings and shuts the file system down.
    void Stop();

    MainWindow* Window() const { return window.get(); }

private:
    FileSystem fileSystem;
    std::unique_ptr<MainWindow> window;
    bool running = false;
};
