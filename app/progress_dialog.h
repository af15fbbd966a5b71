#pragma once

#include <cstdint>
#include <string>

class QDialog;
class QLabel;
class QProgressBar;
class QWidget;

// The progress window of a long command: a status line, the item being worked on, a bar
// and, when the command can stop early, Cancel, which Escape and closing the window also
// press. While it is open the rest of the program takes no input.
class ProgressDialog {
public:
    ProgressDialog();
    ~ProgressDialog();
    ProgressDialog(const ProgressDialog&) = delete;
    ProgressDialog& operator=(const ProgressDialog&) = delete;

    bool Open(QWidget* owner, const std::string& title, bool allowCancel);
    void SetRange(int low, int high);
    void SetPosition(int position);
    void SetStep(int step);
    void Step();
    void SetItemText(const std::string& text);
    void SetStatusText(const std::string& text);
    void Close();

    QDialog* Window() const { return window; }
    QProgressBar* Bar() const { return bar; }
    bool cancelled = false;

private:
    QDialog* window = nullptr;
    QProgressBar* bar = nullptr;
    QLabel* statusLine = nullptr;
    QLabel* itemLine = nullptr;
    int step = 1;
};
