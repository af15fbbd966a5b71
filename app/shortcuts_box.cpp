/*
 * Shows the key commands in a dialog that blocks until it is closed. Its text is built from
 * KEY_COMMANDS on each call, so a row changed there shows up here with no other edit.
 */
#include "app/shortcuts_box.h"

#include "app/key_commands.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QVBoxLayout>

std::string ShortcutsText()
{
    std::string text;
    for (const KeyCommandRow& row : KEY_COMMANDS) {
        if (!text.empty())
            text += "\n\n";
        text.append("'").append(KeyText(row.keys)).append("' ").append(row.description);
    }
    return text;
}

void ShowShortcutsBox(QWidget* owner)
{
    // As their parent, the box deletes the label and buttons when it goes out of scope.
    QDialog box(owner);
    box.setWindowTitle(QStringLiteral("Keyboard Shortcuts"));
    auto* layout = new QVBoxLayout(&box);
    layout->addWidget(new QLabel(QString::fromStdString(ShortcutsText()), &box));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, &box);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &box, &QDialog::accept);
    layout->addWidget(buttons);
    box.exec();
}
