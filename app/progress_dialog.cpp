#include "app/progress_dialog.h"

#include <QDialog>
#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include <algorithm>

ProgressDialog::ProgressDialog() = default;

ProgressDialog::~ProgressDialog()
{
    Close();
}

bool ProgressDialog::Open(QWidget* owner, const std::string& title, bool allowCancel)
{
    Close();
    cancelled = false;
    window = new QDialog(owner);
    window->setWindowTitle(QString::fromStdString(title));
    window->setWindowModality(Qt::ApplicationModal);
    statusLine = new QLabel(window);
    statusLine->setAlignment(Qt::AlignCenter);
    itemLine = new QLabel(QStringLiteral("Static"), window);
    itemLine->setMinimumWidth(300);
    bar = new QProgressBar(window);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), window);
    cancel->setVisible(allowCancel);
    QObject::connect(cancel, &QPushButton::clicked, window, [this] {
        cancelled = true;
        window->hide();
    });
    auto* layout = new QGridLayout(window);
    layout->addWidget(statusLine, 0, 0, 1, 2);
    layout->addWidget(new QLabel(QStringLiteral("File :-"), window), 1, 0);
    layout->addWidget(itemLine, 1, 1);
    layout->addWidget(bar, 2, 0, 1, 2);
    layout->addWidget(cancel, 3, 1, Qt::AlignRight);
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
    delete window;
    window = nullptr;
    bar = nullptr;
    statusLine = nullptr;
    itemLine = nullptr;
}
