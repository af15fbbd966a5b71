#include "app/find_dialog.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

FindDialog::FindDialog(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Find"));
    setAttribute(Qt::WA_DeleteOnClose);
    text = new QLineEdit(this);
    findNext = new QPushButton(QStringLiteral("&Find Next"), this);
    findNext->setDefault(true);
    findNext->setEnabled(false);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    auto* layout = new QGridLayout(this);
    auto* label = new QLabel(QStringLiteral("Fi&nd what:"), this);
    label->setBuddy(text);
    layout->addWidget(label, 0, 0);
    layout->addWidget(text, 0, 1);
    layout->addWidget(findNext, 0, 2);
    layout->addWidget(cancel, 1, 2);
    connect(text, &QLineEdit::textChanged, this, [this](const QString& value) { findNext->setEnabled(!value.isEmpty()); });
    connect(findNext, &QPushButton::clicked, this, [this] { Q_EMIT FindNext(text->text()); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::close);
}
