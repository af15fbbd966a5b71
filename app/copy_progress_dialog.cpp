/*
 * Turns the callbacks of a copy into moves of a progress window: Begin opens it, Step names the
 * item about to start and counts the one before, and End counts the last and closes.
 */
#include "app/copy_progress_dialog.h"

#include <QCoreApplication>

void CopyProgressDialog::Begin(const std::string& title, uint32_t total)
{
    dialog.Open(owner, title, false);
    dialog.SetRange(0, static_cast<int>(total));
    dialog.SetPosition(0);
    dialog.SetStep(1);
    first = true;
    QCoreApplication::processEvents();
}

void CopyProgressDialog::Step(const std::string& name)
{
    // Called before each item: the previous one is done.
    if (!first)
        dialog.Step();
    first = false;
    dialog.SetItemText(name);
    QCoreApplication::processEvents();
}

void CopyProgressDialog::End()
{
    dialog.Step();
    dialog.Close();
}
