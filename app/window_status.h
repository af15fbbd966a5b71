#pragma once

#include <QObject>

#include <cstdint>
#include <string>

class FileBrowser;
class FileSystem;
class FileTypeTable;
class QLabel;
class QStatusBar;

// A count of bytes as the status bar shows it: "512 bytes", "16.1 KB", "3.4 MB", "1.2 GB".
std::string ByteText(uint64_t bytes);

// The window's status bar: on the left what the last command did, or why a pack file did not
// open; on the right the current folder's items with their bytes, and the selected file's size
// and type.
class WindowStatus : public QObject {
    Q_OBJECT

public:
    WindowStatus(QStatusBar* bar, FileSystem& fileSystem, const FileTypeTable& fileTypes, FileBrowser& browser);

    void ShowMessage(const std::string& text);
    void ShowFolder(uint32_t items, uint64_t bytes);
    // Reads the list's selected file again.
    void ShowSelection();

    QLabel* Message() const { return message; }
    QLabel* Folder() const { return folder; }
    QLabel* Selection() const { return selection; }

private:
    FileSystem& fileSystem;
    const FileTypeTable& fileTypes;
    FileBrowser& browser;
    QLabel* message;
    QLabel* folder;
    QLabel* selection;
};
