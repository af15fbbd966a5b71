#pragma once

class QWindow;
class ViewArea;

// Each runs the program's events, the user's input aside, until what it waits for has happened
// or milliseconds have passed, whichever comes first; it returns at once when it already has.

// Until the drawing area has its OpenGL context.
void WaitForContext(ViewArea& area, int milliseconds);
// Until the window is on the screen.
void WaitForExposure(QWindow& window, int milliseconds);
