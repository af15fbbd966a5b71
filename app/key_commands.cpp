/*
 * Defines the key command table that both the window's shortcut setup and the Keyboard Shortcuts
 * box rely on, and turns a key combination into the text shown to the user. A row ties a command
 * to its keys and its description.
 */
#include "app/key_commands.h"

#include <QKeySequence>

// The array size is fixed at 15 here and in the header: one row too many does not compile, and one
// too few leaves a zeroed row with a null description.
const std::array<KeyCommandRow, 15> KEY_COMMANDS = {{
    {KeyCommand::DeleteThumbnails, Qt::CTRL | Qt::Key_D, "Delete thumbnail cache for current directory."},
    {KeyCommand::Find, Qt::CTRL | Qt::Key_F, "Find files by name in and below the current directory."},
    {KeyCommand::ToggleCloak, Qt::CTRL | Qt::Key_G, "Toggle file cloak on / off."},
    {KeyCommand::Open, Qt::CTRL | Qt::Key_O, "Open a pack file or directory."},
    {KeyCommand::BuildThumbnailsBelow, Qt::CTRL | Qt::Key_R, "Generate thumbnail images recursive."},
    {KeyCommand::ToggleSkeleton, Qt::CTRL | Qt::Key_S, "Toggle skeleton view on / off."},
    {KeyCommand::BuildThumbnails, Qt::CTRL | Qt::Key_T, "Generate thumbnail images for current directory."},
    {KeyCommand::ToggleWireframe, Qt::CTRL | Qt::Key_W, "Toggle wireframe mode on / off."},
    {KeyCommand::ShowInfo, QKeyCombination(Qt::Key_F1), "Show the Info page."},
    {KeyCommand::Refresh, QKeyCombination(Qt::Key_F5), "Read the current directory and its tree branch again."},
    {KeyCommand::Back, Qt::ALT | Qt::Key_Left, "Back to the previous directory."},
    {KeyCommand::Forward, Qt::ALT | Qt::Key_Right, "Forward to the next directory."},
    {KeyCommand::Up, QKeyCombination(Qt::Key_Backspace), "Up to the parent directory."},
    {KeyCommand::Copy, Qt::CTRL | Qt::Key_C, "Copy the selected files and directories of the list."},
    {KeyCommand::Exit, Qt::CTRL | Qt::Key_Q, "Exit."},
}};

std::string KeyText(QKeyCombination keys)
{
    // PortableText keeps the key names untranslated, so Ctrl+D comes out as "Ctrl+D" and then
    // "Ctrl D". Each plus sign is replaced.
    return QKeySequence(keys).toString(QKeySequence::PortableText).replace(QLatin1Char('+'), QLatin1Char(' ')).toStdString();
}
