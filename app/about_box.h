#pragma once

#include <array>
#include <string>

class QWidget;

// The four lines of the About box: the version, the authors, the source size and the
// build date and time.
std::array<std::string, 4> AboutLines();
void ShowAboutBox(QWidget* owner);
