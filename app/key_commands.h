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
};

struct KeyCommandRow {
    KeyCommand command;
    QKeyCombination keys;
    const char* description;
};

// Every key command in the order the Keyboard Shortcuts box lists them; the window installs
// exactly these.
extern const std::array<KeyCommandRow, 13> KEY_COMMANDS;

// The keys as the box names them: "Ctrl D", "Alt Left", "F1".
std::string KeyText(QKeyCombination keys);
