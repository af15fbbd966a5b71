#include "app/shortcuts_box.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QVBoxLayout>

namespace {

constexpr const char* SHORTCUT_LINES[] = {
    "'Ctrl D' Delete thumbnail cache for current directory.",
    "'Ctrl G' Toggle file cloak on / off.",
    "'Ctrl R' Generate thumbnail images recursive.",
    "'Ctrl S' Toggle skeleton view on / off.",
    "'Ctrl T' Generate thumbnail images for current directory.",
    "'Ctrl W' Toggle wireframe mode on / off.",
};

} // namespace

std::string ShortcutsText()
{
    std::string text;
    for (const char* line : SHORTCUT_LINES) {
        if (!text.empty())
            text += "\n\n";
        text += line;
    }
    return text;
}

void ShowShortcutsBox(QWidget* owner)
{
    QDialog box(owner);
    box.setWindowTitle(QStringLiteral("Keyboard Shortcuts"));
    auto* layout = new QVBoxLayout(&box);
    layout->addWidget(new QLabel(QString::fromStdString(ShortcutsText()), &box));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, &box);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &box, &QDialog::accept);
    layout->addWidget(buttons);
    box.exec();
}
