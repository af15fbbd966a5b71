#pragma once

#include <QObject>
#include <QPoint>

#include <memory>
#include <string>
#include <vector>

class FileBrowser;
class FileSystem;
class QMimeData;
class QTemporaryDir;
class QWidget;

// Dragging files and folders from the tree and the list to a file manager or the desktop. What
// lies inside pack files is first written by the code of Paste into a private folder below the
// temp folder, never outside it, and the drag offers what was written there; real files and
// folders are offered where they are. The private folder goes at the next drag and at exit.
class DragOut : public QObject {
    Q_OBJECT

public:
    DragOut(FileSystem& fileSystem, FileBrowser& browser, QWidget* owner);
    ~DragOut() override;

    // The drag's data for paths of the tree or the list: the URLs of what it offers; null when
    // none of them could be written.
    std::unique_ptr<QMimeData> Prepare(const std::vector<std::string>& paths);
    // The private folder of the last drag; empty when it wrote nothing.
    std::string Folder() const;

Q_SIGNALS:
    // Some of what a drag was to offer could not be written: the summary, then the report.
    void Reported(const QString& status, const QString& details);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The file or folder under the mouse in the tree or a list view; empty for none or a root.
    std::string PathAt(QObject* viewport, const QPoint& position) const;
    // Writes what a path inside pack files names into the private folder; its written path.
    std::string WriteOut(const std::string& path, bool isFolder);
    void Drag(QWidget* source, const std::string& path);

    FileSystem& fileSystem;
    FileBrowser& browser;
    QWidget* owner;
    std::unique_ptr<QTemporaryDir> folder;
    QObject* pressedIn = nullptr;
    QPoint pressedAt;
    std::string pressedPath;
};
