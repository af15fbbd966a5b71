#pragma once

#include <QObject>

#include <cstdint>
#include <string>

class FileBrowser;
class FileSystem;
class FileTypeTable;
class QLabel;
class QStatusBar;

// The window's status bar: on the left what the last command did, or why a pack file did not
// open; on the right the current folder's items with their bytes ("3 of 15 items" while the
// filter narrows them), and the selected file's size and type or how many items are selected.
// A line cut short shows whole in its tooltip.
class WindowStatus : public QObject {
    Q_OBJECT

public:
    WindowStatus(QStatusBar* bar, FileSystem& fileSystem, const FileTypeTable& fileTypes, FileBrowser& browser);

    void ShowMessage(const std::string& text);
    void ShowFolder(uint64_t bytes);
    // The items the list shows, after the filter changed.
    void ShowCount();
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
    uint64_t folderBytes = 0;
};
