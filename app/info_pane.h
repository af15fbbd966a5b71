#pragma once

#include <QPlainTextEdit>

#include <string>
#include <string_view>

// The "Info" page: read-only text in a fixed-pitch font.
class InfoPane : public QPlainTextEdit {
    Q_OBJECT

public:
    explicit InfoPane(QWidget* parent = nullptr);

    // Shows a file's bytes as text (UTF-8 when they are valid UTF-8, else Latin-1) from the top.
    void SetText(std::string_view bytes);
    // Shows the program's own UTF-8 text from the top.
    void SetPlainText(const std::string& text);
};
