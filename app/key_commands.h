#pragma once

#include <QKeyCombination>

#include <array>
#include <string>

// The commands the keyboard reaches.
enum class KeyCommand {
    DeleteThumbnails,
    Find,
    ToggleCloak,
    Open,
    BuildThumbnailsBelow,
    ToggleSkeleton,
    BuildThumbnails,
    ToggleWireframe,
    ShowInfo,
    Refresh,
    Back,
    Forward,
    Up,
    Copy,
    Exit,
};

struct KeyCommandRow {
    KeyCommand command;
    QKeyCombination keys;
    const char* description;
};

// Every key command in the order the Keyboard Shortcuts box lists them; the window installs
// exactly these (Copy in the list only).
extern const std::array<KeyCommandRow, 15> KEY_COMMANDS;

// The keys as the box names them: "Ctrl D", "Alt Left", "F1".
std::string KeyText(QKeyCombination keys);
