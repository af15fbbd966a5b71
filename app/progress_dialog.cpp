/*
 * Shows a modal window whose Cancel button, Escape and close button share one callback. That
 * callback only sets a flag and hides the window; the command has to poll the flag and let Qt
 * dispatch events, or no click arrives. Open builds the widgets and Close deletes them; while
 * there are none, the setters for the bar and labels do nothing.
 */
#include "app/progress_dialog.h"

#include <QDialog>
#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include <algorithm>
#include <functional>

namespace {

// Escape and the window's close button act as Cancel, when the command offers it.
class ProgressWindow : public QDialog {
public:
    ProgressWindow(QWidget* owner, std::function<void()> cancel) : QDialog(owner), cancel(std::move(cancel)) {}

    // QDialog's own reject is not called, so without a callback Escape and the close button leave
    // the window open.
    void reject() override
    {
        if (cancel)
            cancel();
    }

private:
    std::function<void()> cancel;
};

} // namespace

ProgressDialog::ProgressDialog() = default;

ProgressDialog::~ProgressDialog()
{
    Close();
}

bool ProgressDialog::Open(QWidget* owner, const std::string& title, bool allowCancel)
{
    Close();
    cancelled = false;
    std::function<void()> cancel;
    if (allowCancel) {
        cancel = [this] {
            cancelled = true;
            // Hidden, not deleted: this runs inside a handler of the window or its button, and the
            // command may still update the bar and labels until Close.
            window->hide();
        };
    }
    window = new ProgressWindow(owner, cancel);
    window->setWindowTitle(QString::fromStdString(title));
    window->setWindowModality(Qt::ApplicationModal);
    statusLine = new QLabel(window);
    statusLine->setAlignment(Qt::AlignCenter);
    itemLine = new QLabel(QStringLiteral("Static"), window);
    itemLine->setMinimumWidth(300);
    bar = new QProgressBar(window);
    auto* cancelButton = new QPushButton(QStringLiteral("Cancel"), window);
    cancelButton->setVisible(allowCancel);
    if (allowCancel)
        QObject::connect(cancelButton, &QPushButton::clicked, window, cancel);
    auto* layout = new QGridLayout(window);
    layout->addWidget(statusLine, 0, 0, 1, 2);
    layout->addWidget(new QLabel(QStringLiteral("File :-"), window), 1, 0);
    layout->addWidget(itemLine, 1, 1);
    layout->addWidget(bar, 2, 0, 1, 2);
    layout->addWidget(cancelButton, 3, 1, Qt::AlignRight);
    window->show();
    return true;
}

void ProgressDialog::SetRange(int low, int high)
{
    if (bar != nullptr)
        bar->setRange(low, high);
}

void ProgressDialog::SetPosition(int position)
{
    if (bar != nullptr)
        bar->setValue(position);
}

void ProgressDialog::SetStep(int value)
{
    step = value;
}

void ProgressDialog::Step()
{
    // QProgressBar ignores a value above its maximum, so an overshooting step is cut: 9 plus a
    // step of 2 with a maximum of 10 gives 10.
    if (bar != nullptr)
        bar->setValue(std::min(bar->value() + step, bar->maximum()));
}

void ProgressDialog::SetItemText(const std::string& text)
{
    if (itemLine != nullptr)
        itemLine->setText(QString::fromStdString(text));
}

void ProgressDialog::SetStatusText(const std::string& text)
{
    if (statusLine != nullptr)
        statusLine->setText(QString::fromStdString(text));
}

void ProgressDialog::Close()
{
    // The child widgets go with the window, so their pointers must be cleared too. The cancelled
    // flag stays for the command to read.
    delete window;
    window = nullptr;
    bar = nullptr;
    statusLine = nullptr;
    itemLine = nullptr;
}
