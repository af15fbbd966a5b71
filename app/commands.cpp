#include "app/commands.h"

#include "app/copy_progress_dialog.h"
#include "app/file_browser.h"
#include "app/view_page.h"
#include "config/file_type_table.h"
#include "image/targa_export.h"
#include "model/model_stores.h"
#include "model/x_export.h"
#include "platform/real_file.h"
#include "vfs/converted_paste.h"

#include <QAbstractItemView>
#include <QListView>
#include <QMenu>
#include <QTreeView>
#include <QTreeWidget>

namespace {

// The kind of a name's file registration, for the clipboard's image and model counters.
int KindOfName(const FileTypeTable& fileTypes, const std::string& name)
{
    const FileType* type = fileTypes.Find(name);
    int registration = type != nullptr ? type->FileRegistration() : -1;
    return registration >= 0 ? type->registrations[registration].kind : -1;
}

} // namespace

Commands::Commands(FileSystem& fileSystem, const FileTypeTable& fileTypes, FileBrowser& browser, ViewPage& view,
                   QWidget* owner)
    : QObject(owner),
      clipboard(fileSystem, [&fileTypes](const std::string& name) { return KindOfName(fileTypes, name); }),
      browser(browser), view(view), owner(owner)
{
    treeMenu = new QMenu(QStringLiteral("TreeView"), owner);
    copyAction = treeMenu->addAction(QStringLiteral("&Copy"));
    pasteAction = treeMenu->addAction(QStringLiteral("&Paste"));
    pasteAsTargaAction = treeMenu->addAction(QStringLiteral("Paste As &Targa"));
    pasteAsModelAction = treeMenu->addAction(QStringLiteral("Paste As &D3d .x"));
    listMenu = new QMenu(QStringLiteral("Popup Fileview"), owner);
    listCopyAction = listMenu->addAction(QStringLiteral("&Copy"));

    connect(browser.Tree(), &QWidget::customContextMenuRequested, this, &Commands::OnTreeRightClick);
    for (QAbstractItemView* view : {static_cast<QAbstractItemView*>(browser.IconList()),
                                    static_cast<QAbstractItemView*>(browser.DetailsList())}) {
        connect(view, &QWidget::customContextMenuRequested, this,
                [this, view](const QPoint& position) { OnListRightClick(position, view); });
    }
}

void Commands::PrepareTreeMenu(const std::string& target)
{
    copyAction->setEnabled(true);
    bool canPaste = !clipboard.clipboard.empty() && platform::IsFolder(target);
    pasteAction->setEnabled(canPaste);
    pasteAsTargaAction->setEnabled(canPaste && clipboard.clipboardImages != 0);
    pasteAsModelAction->setEnabled(canPaste && clipboard.clipboardModels != 0);
}

void Commands::PrepareListMenu()
{
    listCopyAction->setEnabled(!browser.SelectedFileName().empty());
}

void Commands::OnTreeRightClick(const QPoint& position)
{
    QTreeWidget* tree = browser.Tree();
    QTreeWidgetItem* target = tree->itemAt(position);
    if (target == nullptr)
        target = tree->currentItem();
    if (target == nullptr)
        return;
    PrepareTreeMenu(browser.PathOfItem(target));
    QAction* chosen = treeMenu->exec(tree->viewport()->mapToGlobal(position) + QPoint(4, 0));
    if (chosen == copyAction)
        CopyFolderTree(target);
    else if (chosen == pasteAction)
        Paste(target);
    else if (chosen == pasteAsTargaAction)
        PasteAsTarga(target);
    else if (chosen == pasteAsModelAction)
        PasteAsModel(target);
}

void Commands::OnListRightClick(const QPoint& position, QWidget* view)
{
    PrepareListMenu();
    auto* itemView = static_cast<QAbstractItemView*>(view);
    if (listMenu->exec(itemView->viewport()->mapToGlobal(position)) == listCopyAction)
        CopySelectedFile();
}

void Commands::CopyFolderTree(QTreeWidgetItem* item)
{
    if (item != nullptr)
        clipboard.CopyFolderTree(browser.PathOfItem(item));
}

void Commands::CopySelectedFile()
{
    std::string name = browser.SelectedFileName();
    if (!name.empty())
        clipboard.CopyFile(browser.currentFolder, name);
}

void Commands::Paste(QTreeWidgetItem* target)
{
    if (target == nullptr || clipboard.clipboard.empty())
        return;
    CopyProgressDialog progress(owner);
    clipboard.Paste(browser.PathOfItem(target), &progress);
    browser.ShowFolder(target, true, true);
}

void Commands::PasteAsTarga(QTreeWidgetItem* target)
{
    if (clipboard.clipboardImages != 0)
        PasteWithConversion(target, TARGA_CONVERSION);
}

void Commands::PasteAsModel(QTreeWidgetItem* target)
{
    if (clipboard.clipboardModels == 0)
        return;
    PasteWithConversion(target, MODEL_CONVERSION);
    view.ForgetModel();
}

void Commands::PasteWithConversion(QTreeWidgetItem* target, const PasteConversion& conversion)
{
    if (target == nullptr || clipboard.clipboard.empty() || view.Stores() == nullptr)
        return;
    ModelStoresScope scope(view.Stores());
    CopyProgressDialog progress(owner);
    PasteConverted(clipboard, browser.PathOfItem(target), conversion, &progress);
    browser.ShowFolder(target, true, true);
}

void Commands::ToggleCloak()
{
    browser.cloakOn = !browser.cloakOn;
    browser.Refresh();
}
