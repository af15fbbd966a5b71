#include "app/open_dialog.h"

#include "config/file_type_table.h"

#include <QFileInfo>

namespace {

// "Pack files (*.vpk *.VPK ...)": the extensions whose files are shown as folders, in both
// cases, since game data copied from Windows has either.
QString PackFileFilter(const FileTypeTable& fileTypes)
{
    QStringList patterns;
    for (const FileType& type : fileTypes.types) {
        if (type.FolderRegistration() < 0)
            continue;
        QString extension = QString::fromStdString(type.extension);
        patterns << QStringLiteral("*.") + extension.toLower() << QStringLiteral("*.") + extension.toUpper();
    }
    patterns.removeDuplicates();
    return QStringLiteral("Pack files (%1)").arg(patterns.join(QLatin1Char(' ')));
}

} // namespace

OpenDialog::OpenDialog(QWidget* parent, const std::string& folder, const FileTypeTable& fileTypes)
    : QFileDialog(parent, QStringLiteral("Open"), QString::fromStdString(folder))
{
    // The platform's own dialog cannot take a folder and a file alike.
    setOption(QFileDialog::DontUseNativeDialog);
    setFileMode(QFileDialog::ExistingFile);
    setAcceptMode(QFileDialog::AcceptOpen);
    setNameFilters({PackFileFilter(fileTypes), QStringLiteral("All files (*)")});
}

void OpenDialog::accept()
{
    QStringList files = selectedFiles();
    if (!files.isEmpty() && QFileInfo(files.first()).isDir()) {
        chosen = QFileInfo(files.first()).absoluteFilePath().toStdString();
        done(QDialog::Accepted);
        return;
    }
    QFileDialog::accept();
    if (result() == QDialog::Accepted && !files.isEmpty())
        chosen = QFileInfo(files.first()).absoluteFilePath().toStdString();
}

std::string AskOpenPath(QWidget* owner, const std::string& folder, const FileTypeTable& fileTypes)
{
    OpenDialog dialog(owner, folder, fileTypes);
    return dialog.exec() == QDialog::Accepted ? dialog.Chosen() : std::string();
}
