/*
 * Keeps the labels of the status bar in step with the file browser. A newly listed folder brings
 * its byte total, which is kept for later rewrites of the count. An edit of the filter rewrites
 * the count and the selection, and a change of selection rewrites the selection alone. The
 * constructor connects to the browser's list, selection model and filter box, so these must exist
 * before it runs.
 */
#include "app/window_status.h"

#include "app/file_browser.h"
#include "app/size_text.h"
#include "app/whole_text_tip.h"
#include "config/file_type_table.h"
#include "vfs/file_system.h"

#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QStatusBar>

WindowStatus::WindowStatus(QStatusBar* bar, FileSystem& fileSystem, const FileTypeTable& fileTypes,
                           FileBrowser& browser)
    : QObject(bar), fileSystem(fileSystem), fileTypes(fileTypes), browser(browser)
{
    message = new QLabel(bar);
    // The ignored width keeps a long message from widening the window; the label takes the room
    // its stretch of 1 gives it.
    message->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    message->setTextInteractionFlags(Qt::TextSelectableByMouse);
    folder = new QLabel(bar);
    selection = new QLabel(bar);
    bar->addWidget(message, 1);
    bar->addPermanentWidget(selection);
    bar->addPermanentWidget(folder);
    for (QLabel* label : {message, selection})
        ShowWholeInToolTip(label);
    connect(&browser, &FileBrowser::FolderListed, this, &WindowStatus::ShowFolder);
    connect(&browser, &FileBrowser::PackFileFailed, this,
            [this](const QString& text) { ShowMessage(text.toStdString()); });
    connect(&browser, &FileBrowser::PackFileDamaged, this,
            [this](const QString& text) { ShowMessage(text.toStdString()); });
    // Setting another model on the view would give it a new selection model, which this connection
    // would not follow.
    connect(browser.IconList()->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &WindowStatus::ShowSelection);
    // ShowCount reads the rows as they stand, so the model must have applied the new filter by
    // then; Qt calls slots in the order they were connected.
    connect(browser.FilterBox(), &QLineEdit::textChanged, this, [this] {
        ShowCount();
        ShowSelection();
    });
}

void WindowStatus::ShowMessage(const std::string& text)
{
    message->setText(QString::fromStdString(text));
}

void WindowStatus::ShowFolder(uint64_t bytes)
{
    // A folder shown anew makes the last command's message old.
    message->clear();
    folderBytes = bytes;
    ShowCount();
    ShowSelection();
}

// The bytes cover the whole folder, so a filtered count leaves them out. The plural follows the
// total: one row of 15 gives "1 of 15 items".
void WindowStatus::ShowCount()
{
    const FileListModel& model = *browser.ListModel();
    size_t items = model.ItemCount();
    std::string text;
    if (!model.Filtering())
        text = std::to_string(items) + (items == 1 ? " item, " : " items, ") + ByteText(folderBytes);
    else if (model.rowCount() == 0)
        text = "No matches";
    else
        text = std::to_string(model.rowCount()) + " of " + std::to_string(items) + (items == 1 ? " item" : " items");
    folder->setText(QString::fromStdString(text));
}

void WindowStatus::ShowSelection()
{
    std::vector<int> rows = browser.SelectedRows();
    if (rows.size() > 1) {
        selection->setText(QString::number(rows.size()) + QStringLiteral(" items selected"));
        return;
    }
    std::string name = browser.SelectedFileName();
    if (name.empty()) {
        selection->clear();
        return;
    }
    std::string text = name + ": " + ByteText(fileSystem.FileSize(browser.PathOfFile(name)));
    const FileType* type = fileTypes.Find(name);
    // An unknown type gives -1 as well, so the one test below keeps a missing registration from
    // being used as an index.
    int registration = type != nullptr ? type->FileRegistration() : -1;
    if (registration >= 0)
        text += ", " + type->registrations[registration].description;
    selection->setText(QString::fromStdString(text));
}
