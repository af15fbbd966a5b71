#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;

// The Find dialog: a search text and Find Next; it stays open until closed.
class FindDialog : public QDialog {
    Q_OBJECT

public:
    explicit FindDialog(QWidget* parent);

    QLineEdit* TextEdit() const { return text; }
    QPushButton* FindNextButton() const { return findNext; }

Q_SIGNALS:
    void FindNext(const QString& text);

private:
    QLineEdit* text;
    QPushButton* findNext;
};
