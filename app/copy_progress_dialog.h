#pragma once

#include "app/progress_dialog.h"
#include "vfs/clipboard.h"

class QWidget;

// Shows a copy in a ProgressDialog without Cancel. Between items the window keeps
// repainting; input waits, since the dialog is modal for the whole program.
class CopyProgressDialog : public CopyProgress {
public:
    explicit CopyProgressDialog(QWidget* owner) : owner(owner) {}

    void Begin(const std::string& title, uint32_t total) override;
    void Step(const std::string& name) override;
    void End() override;

    ProgressDialog dialog;

private:
    QWidget* owner;
    bool first = true;
};
