#pragma once

class QLabel;

// Gives a label whose text is cut short by its width that text whole as its tooltip, when
// the pointer rests on it; a label whose text fits has none.
void ShowWholeInToolTip(QLabel* label);
