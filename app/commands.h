#pragma once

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

// The clipboard commands of the tree's and the list's context menus, and the cloak switch.
class Commands : public QObject {
    Q_OBJECT

public:
    // The conversions of Paste load into the view's stores, so the view shows nothing after them.
    Commands(FileSystem& fileSystem, const FileTypeTable& fileTypes, FileBrowser& browser, ViewPage& view,
             QWidget* owner);

    // Greys the tree menu's items for a target folder: the Paste items need a clipboard
    // and a real folder, Paste As Targa an image and Paste As D3d .x a model or map on it.
    void PrepareTreeMenu(const std::string& target);
    // Greys the list menu's Copy when no file is selected.
    void PrepareListMenu();
    // Every file below a tree folder (real or inside pack files).
    void CopyFolderTree(QTreeWidgetItem* item);
    // The list's selected file.
    void CopySelectedFile();
    // Writes the clipboard below a tree folder, then lists that folder.
    void Paste(QTreeWidgetItem* target);
    void PasteAsTarga(QTreeWidgetItem* target);
    void PasteAsModel(QTreeWidgetItem* target);
    void ToggleCloak();

    Clipboard clipboard;
    QMenu* treeMenu;
    QMenu* listMenu;
    QAction* copyAction;
    QAction* pasteAction;
    QAction* pasteAsTargaAction;
    QAction* pasteAsModelAction;
    QAction* listCopyAction;

private:
    void OnTreeRightClick(const QPoint& position);
    void OnListRightClick(const QPoint& position, QWidget* view);
    void PasteWithConversion(QTreeWidgetItem* target, const PasteConversion& conversion);

    FileBrowser& browser;
    ViewPage& view;
    QWidget* owner;
};
