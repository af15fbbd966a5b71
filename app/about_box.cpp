/*
 * Builds the texts of the About box and shows them in a modal window, one centred label per line
 * above an OK button.
 */
#include "app/about_box.h"

#include "version.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QVBoxLayout>

#include <cstdio>

namespace {

constexpr const char* ABOUT_AUTHORS = "Written by the Vaultpeek developers.";
constexpr const char* ABOUT_SOURCE_LINES = "Source 44,622 Lines.";

} // namespace

std::array<std::string, 4> AboutLines()
{
    char version[64];
    std::snprintf(version, sizeof(version), "Vaultpeek Version %d.%d", VAULTPEEK_VERSION_MAJOR, VAULTPEEK_VERSION_MINOR);
    // The date and time are those of compiling this source file, so a build that reuses its object
    // file keeps the older ones.
    return {version, ABOUT_AUTHORS, ABOUT_SOURCE_LINES, std::string("Compiled On ") + __DATE__ + " At " + __TIME__};
}

void ShowAboutBox(QWidget* owner)
{
    QDialog box(owner);
    box.setWindowTitle(QStringLiteral("About Vaultpeek"));
    // The layout, the labels and the buttons end up owned by box, which deletes them when it
    // leaves scope after exec.
    auto* layout = new QVBoxLayout(&box);
    for (const std::string& line : AboutLines()) {
        auto* label = new QLabel(QString::fromStdString(line), &box);
        label->setAlignment(Qt::AlignCenter);
        layout->addWidget(label);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, &box);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &box, &QDialog::accept);
    layout->addWidget(buttons);
    box.exec();
}
