#pragma once

#include <string>

class QWidget;

// The Keyboard Shortcuts text: one entry per key command, an empty line between entries.
std::string ShortcutsText();
void ShowShortcutsBox(QWidget* owner);
