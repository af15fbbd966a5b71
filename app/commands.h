#pragma once

#include "app/paste_run.h"
#include "app/program_context.h"
#include "image/load_context.h"
#include "vfs/clipboard.h"
#include "vfs/converted_paste.h"

#include <QObject>

#include <functional>
#include <string>
#include <vector>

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
// and the cloak switch. The list's menu acts on its selected items: Open, Extract To...,
// Copy Path and Copy (also Ctrl+C in the list).
class Commands : public QObject {
    Q_OBJECT

public:
    // The conversions of Paste and the thumbnails load into the view's stores, so the view shows
    // nothing after them.
    Commands(ProgramContext& program, const FileTypeTable& fileTypes, FileBrowser& browser, ViewPage& view,
             QWidget* owner);

    // Greys the tree menu's items for a target folder: the Paste items need a clipboard
    // and a real folder, Paste As Targa an image and Paste As D3d .x and Paste As glTF a model
    // or map on it.
    void PrepareTreeMenu(const std::string& target);
    // Greys the list menu's items for the list's selection: Open needs one item, the others
    // at least one.
    void PrepareListMenu();
    // A tree folder with every file below it, written under its own name; the members of a
    // pack file or the contents of a root, written as they lie in it.
    void CopyFolderTree(QTreeWidgetItem* item);
    // The list's selected files, and its selected folders with every file below them; the
    // status bar says "N items copied". A pack file is copied as the file it is.
    void CopySelected();
    // Opens the one selected item as Enter does a folder, or previews a file.
    void OpenSelected();
    // Asks for a real folder and writes the selected items into it as Paste would, leaving the
    // clipboard as it is.
    void ExtractSelected();
    // The full paths of the selected items as text on the system clipboard, one a line.
    void CopySelectedPaths();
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
    // Asks Extract To's folder, empty when none is chosen: the standard folder dialog unless
    // replaced.
    std::function<std::string()> askExtractFolder;
    QMenu* treeMenu;
    QMenu* listMenu;
    QAction* copyAction;
    QAction* pasteAction;
    QAction* pasteAsTargaAction;
    QAction* pasteAsModelAction;
    QAction* pasteAsGltfAction;
    QAction* listOpenAction;
    QAction* listExtractAction;
    QAction* listCopyPathAction;
    QAction* listCopyAction;

Q_SIGNALS:
    // What a command did, for the status bar, and, when there is more to say (the files that
    // failed and why), the report for the Info page.
    void Reported(const QString& status, const QString& details);

private:
    void OnTreeRightClick(const QPoint& position);
    void OnListRightClick(const QPoint& position, QWidget* view);
    void PasteWith(QTreeWidgetItem* target, const PasteWay& way);
    PasteRun PasteInto(const Clipboard& from, const std::string& folder, const PasteWay& way);
    // The status bar says what a paste did, and the Info page what failed.
    void ReportPaste(const PasteRun& run, const std::string& folder);
    // The selected items of the list as Copy takes them.
    std::vector<CopiedItem> SelectedItems() const;
    // The model conversions load into the view's stores, so the view lets its model go.
    void PasteModelsWith(QTreeWidgetItem* target, const PasteConversion& conversion);
    // What the conversions load with: the program's file system and map roots, and the view's
    // stores when it has them.
    LoadContext ViewContext();

    ProgramContext& program;
    FileSystem& fileSystem;
    const FileTypeTable& fileTypes;
    FileBrowser& browser;
    ViewPage& view;
    QWidget* owner;
};
