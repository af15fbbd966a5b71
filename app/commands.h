#pragma once

#include "app/paste_run.h"
#include "vfs/clipboard.h"
#include "vfs/converted_paste.h"

#include <QObject>

#include <string>

class FileBrowser;
class FileSystem;
class FileTypeTable;
class QAction;
class QMenu;
class QPoint;
class QTreeWidgetItem;
class QWidget;
class ViewPage;

// The clipboard commands of the tree's and the list's context menus, the thumbnail commands
// and the cloak switch.
class Commands : public QObject {
    Q_OBJECT

public:
    // The conversions of Paste and the thumbnails load into the view's stores, so the view shows
    // nothing after them.
    Commands(FileSystem& fileSystem, const FileTypeTable& fileTypes, FileBrowser& browser, ViewPage& view,
             QWidget* owner);

    // Greys the tree menu's items for a target folder: the Paste items need a clipboard
    // and a real folder, Paste As Targa an image and Paste As D3d .x and Paste As glTF a model
    // or map on it.
    void PrepareTreeMenu(const std::string& target);
    // Greys the list menu's Copy when no file is selected.
    void PrepareListMenu();
    // Every file below a tree folder (real or inside pack files).
    void CopyFolderTree(QTreeWidgetItem* item);
    // The list's selected file.
    void CopySelectedFile();
    // Writes the clipboard below a tree folder, then lists that folder; Cancel in the progress
    // window stops after the file being written.
    void Paste(QTreeWidgetItem* target);
    void PasteAsTarga(QTreeWidgetItem* target);
    void PasteAsModel(QTreeWidgetItem* target);
    void PasteAsGltf(QTreeWidgetItem* target);
    // Builds the thumbnail cache of the current folder and, when below holds, of every folder
    // under it (pack files in real folders are not entered); the list then shows them.
    void BuildThumbnails(bool below);
    // Deletes the current folder's thumbnail cache.
    void DeleteThumbnails();
    void ToggleCloak();

    Clipboard clipboard;
    // Asked once per paste that would replace files; a message box unless replaced.
    OverwriteQuestion askOverwrite;
    QMenu* treeMenu;
    QMenu* listMenu;
    QAction* copyAction;
    QAction* pasteAction;
    QAction* pasteAsTargaAction;
    QAction* pasteAsModelAction;
    QAction* pasteAsGltfAction;
    QAction* listCopyAction;

Q_SIGNALS:
    // What a command did, for the status bar, and, when there is more to say (the files that
    // failed and why), the report for the Info page.
    void Reported(const QString& status, const QString& details);

private:
    void OnTreeRightClick(const QPoint& position);
    void OnListRightClick(const QPoint& position, QWidget* view);
    void PasteWith(QTreeWidgetItem* target, const PasteWay& way);
    // The model conversions load into the view's stores, so the view lets its model go.
    void PasteModelsWith(QTreeWidgetItem* target, const PasteConversion& conversion);

    FileSystem& fileSystem;
    const FileTypeTable& fileTypes;
    FileBrowser& browser;
    ViewPage& view;
    QWidget* owner;
};
