#pragma once

#include <QDialog>

#include <memory>
#include <string>
#include <vector>

class FileSystem;
class FileTypeTable;
class FolderSearch;
struct FoundFile;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTimer;

// The Find dialog: a search text, Find Next, and the files found, each of which can be
// clicked; it stays open until closed, which ends a search still running.
class FindDialog : public QDialog {
    Q_OBJECT

public:
    FindDialog(FileSystem& fileSystem, const FileTypeTable& fileTypes, QWidget* parent);
    ~FindDialog() override;

    // Searches a folder, its subfolders and the pack files below it for the text; the files
    // found are listed as the search goes on.
    void Search(const std::string& folder, const std::string& text);
    bool Searching() const;
    // The files the last search found so far.
    const std::vector<FoundFile>& Found() const;

    QLineEdit* TextEdit() const { return text; }
    QPushButton* FindNextButton() const { return findNext; }
    QListWidget* ResultList() const { return results; }
    QLabel* StatusLabel() const { return status; }

Q_SIGNALS:
    void FindNext(const QString& text);
    // The search ended: one line "FOLDER/NAME" per file found.
    void Finished(const QString& lines);
    // A file found was clicked.
    void FileChosen(const QString& folder, const QString& name);

private:
    void RunStep();

    FileSystem& fileSystem;
    const FileTypeTable& fileTypes;
    QLineEdit* text;
    QPushButton* findNext;
    QListWidget* results;
    QLabel* status;
    QTimer* nextStep;
    std::unique_ptr<FolderSearch> search;
};
