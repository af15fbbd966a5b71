/*
 * Runs a file search in small steps, so that its window keeps responding. The button only reports
 * the text through FindNext; a search begins when Search is called with a folder. Each step adds
 * its new finds to the list and, while folders remain, has a timer start the next one from the
 * event loop. Finished reports the end, and FileChosen a result picked from the list.
 */
#include "app/find_dialog.h"

#include "app/find_in_folder.h"
#include "app/join_path.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

namespace {

// Folder and name are kept apart on each item, as the joined path shown does not tell where one
// ends.
constexpr int FOLDER_ROLE = Qt::UserRole + 1;
constexpr int NAME_ROLE = Qt::UserRole + 2;
constexpr QSize FIND_DIALOG_SIZE(520, 360);

QString FoundText(size_t count)
{
    return QString::number(count) + (count == 1 ? QStringLiteral(" file found") : QStringLiteral(" files found"));
}

} // namespace

// The dialog deletes itself when closed, so it must be created with new, and pointers to it end
// there.
FindDialog::FindDialog(FileSystem& fileSystem, const FileTypeTable& fileTypes, QWidget* parent)
    : QDialog(parent), fileSystem(fileSystem), fileTypes(fileTypes)
{
    setWindowTitle(QStringLiteral("Find"));
    setAttribute(Qt::WA_DeleteOnClose);
    resize(FIND_DIALOG_SIZE);
    text = new QLineEdit(this);
    text->setPlaceholderText(QStringLiteral("part of a name, or a pattern with * and ?"));
    findNext = new QPushButton(QStringLiteral("&Find Next"), this);
    findNext->setDefault(true);
    findNext->setEnabled(false);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    results = new QListWidget(this);
    status = new QLabel(this);
    nextStep = new QTimer(this);
    nextStep->setSingleShot(true);
    auto* layout = new QGridLayout(this);
    auto* label = new QLabel(QStringLiteral("Fi&nd what:"), this);
    label->setBuddy(text);
    layout->addWidget(label, 0, 0);
    layout->addWidget(text, 0, 1);
    layout->addWidget(findNext, 0, 2);
    layout->addWidget(cancel, 1, 2);
    layout->addWidget(results, 2, 0, 1, 3);
    layout->addWidget(status, 3, 0, 1, 3);
    connect(text, &QLineEdit::textChanged, this, [this](const QString& value) { findNext->setEnabled(!value.isEmpty()); });
    connect(findNext, &QPushButton::clicked, this, [this] { Q_EMIT FindNext(text->text()); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::close);
    connect(nextStep, &QTimer::timeout, this, &FindDialog::RunStep);
    auto choose = [this](QListWidgetItem* item) {
        Q_EMIT FileChosen(item->data(FOLDER_ROLE).toString(), item->data(NAME_ROLE).toString());
    };
    connect(results, &QListWidget::itemClicked, this, choose);
    connect(results, &QListWidget::itemActivated, this, choose);
}

// Defined here, where FolderSearch is a complete type, which the unique_ptr needs to delete it.
FindDialog::~FindDialog() = default;

// A waiting step of the previous search is stopped, and the list emptied, because RunStep takes
// the row count as its place in the results.
void FindDialog::Search(const std::string& folder, const std::string& value)
{
    nextStep->stop();
    results->clear();
    search = std::make_unique<FolderSearch>(fileSystem, fileTypes, folder, value);
    status->setText(QStringLiteral("Searching ..."));
    RunStep();
}

bool FindDialog::Searching() const
{
    return search != nullptr && !search->Ended();
}

// The reference belongs to the current search; the next Search call ends it.
const std::vector<FoundFile>& FindDialog::Found() const
{
    static const std::vector<FoundFile> none;
    return search != nullptr ? search->Results() : none;
}

void FindDialog::RunStep()
{
    bool more = search->Step();
    const std::vector<FoundFile>& found = search->Results();
    // With 40 rows listed and 55 files found, this adds results 40 to 54.
    for (size_t i = static_cast<size_t>(results->count()); i < found.size(); ++i) {
        auto* item = new QListWidgetItem(QString::fromStdString(JoinPath(found[i].folder, found[i].name)), results);
        item->setData(FOLDER_ROLE, QString::fromStdString(found[i].folder));
        item->setData(NAME_ROLE, QString::fromStdString(found[i].name));
    }
    if (more) {
        status->setText(QStringLiteral("Searching ... ") + FoundText(found.size()));
        // A zero timeout lets waiting window events run before the next step.
        nextStep->start(0);
        return;
    }
    status->setText(search->Full() ? FoundText(found.size()) + QStringLiteral(", more than 1 MiB of names: the search stopped")
                                   : FoundText(found.size()));
    Q_EMIT Finished(QString::fromStdString(search->ResultText()));
}
