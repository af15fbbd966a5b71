#pragma once

#include <QFileDialog>

#include <string>

class FileTypeTable;

// File > Open: the standard file dialog over pack files, in which Open takes the selected pack
// file or the selected folder (a double click goes into a folder).
class OpenDialog : public QFileDialog {
    Q_OBJECT

public:
    OpenDialog(QWidget* parent, const std::string& folder, const FileTypeTable& fileTypes);

    void accept() override;
    // What Open took; empty until then.
    const std::string& Chosen() const { return chosen; }

private:
    std::string chosen;
};

// Asks for a pack file or folder, starting in a folder; empty when the dialog is cancelled.
std::string AskOpenPath(QWidget* owner, const std::string& folder, const FileTypeTable& fileTypes);
