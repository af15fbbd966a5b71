/*
 * Shows text in a read-only editor, decoding file bytes first; both setters replace the whole
 * content and scroll back to the top left.
 */
#include "app/info_pane.h"

#include <QFontDatabase>
#include <QScrollBar>
#include <QStringDecoder>

namespace {

// Tab stops every 400 twips (a twip is 1/1440 inch).
constexpr double INFO_TAB_TWIPS = 400.0;
constexpr double TWIPS_PER_INCH = 1440.0;

// A single invalid UTF-8 sequence makes the whole text Latin-1, which accepts any byte, so no
// input is refused. Only CR LF pairs are turned into newlines.
QString DecodeText(std::string_view bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
    if (utf8.hasError())
        text = QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    return text;
}

} // namespace

InfoPane::InfoPane(QWidget* parent) : QPlainTextEdit(parent)
{
    setReadOnly(true);
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setStyleHint(QFont::Monospace);
    font.setFixedPitch(true);
    setFont(font);
    // Converts twips to pixels at the screen's resolution: at 96 dpi, 400 * 96 / 1440 is about
    // 26.7 pixels.
    setTabStopDistance(INFO_TAB_TWIPS * logicalDpiX() / TWIPS_PER_INCH);
}

void InfoPane::SetText(std::string_view bytes)
{
    setPlainText(DecodeText(bytes));
    verticalScrollBar()->setValue(0);
    horizontalScrollBar()->setValue(0);
}

void InfoPane::SetPlainText(const std::string& text)
{
    setPlainText(QString::fromStdString(text));
    verticalScrollBar()->setValue(0);
    horizontalScrollBar()->setValue(0);
}
