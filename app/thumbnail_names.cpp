/*
 * Breaks long names over a fixed number of lines and draws them under the thumbnails. paint lets
 * the style draw the item without its text in the upper part of the cell, then draws the wrapped
 * name itself below. sizeHint reckons with the same margin and line count, so both must change
 * together.
 */
#include "app/thumbnail_names.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>

#include <algorithm>

namespace {

constexpr int NAME_LINES = 2;
// Between the picture and the name, and on each side of the name.
constexpr int NAME_MARGIN = 2;

bool IsBreak(QChar character)
{
    return character == QLatin1Char(' ') || character == QLatin1Char('_') || character == QLatin1Char('-');
}

} // namespace

QStringList WrappedName(const QString& name, const QFontMetrics& metrics, int width, int lines)
{
    QStringList wrapped;
    QString rest = name;
    // Stops one line short of the limit, as the last line is added after the loop. A name that
    // fits, or a limit of one line, skips the loop.
    while (!rest.isEmpty() && static_cast<int>(wrapped.size()) + 1 < lines &&
           metrics.horizontalAdvance(rest) > width) {
        // Starts at one character even if that is wider than the line, so that each round shortens
        // the rest and the loop ends.
        int fits = 1;
        while (fits < rest.size() && metrics.horizontalAdvance(rest.left(fits + 1)) <= width)
            ++fits;
        int cut = fits;
        // Looks back from the last character that fits for a break, which stays at the end of its
        // line. If 7 characters of "pack_file_01" fit, the cut is 5: "pack_" and "file_01". With
        // no break found the cut stays at 7.
        for (int i = fits; i > 1; --i) {
            if (IsBreak(rest[i - 1])) {
                cut = i;
                break;
            }
        }
        wrapped.push_back(rest.left(cut));
        rest = rest.mid(cut);
    }
    if (!rest.isEmpty())
        wrapped.push_back(metrics.elidedText(rest, Qt::ElideRight, width));
    return wrapped;
}

ThumbnailNameDelegate::ThumbnailNameDelegate(QSize iconSize, QSize cellSize, QObject* parent)
    : QStyledItemDelegate(parent), iconSize(iconSize), cellSize(cellSize)
{
}

void ThumbnailNameDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                  const QModelIndex& index) const
{
    // The picture is drawn as the style draws an item, in the picture's part of the cell.
    QStyleOptionViewItem item = option;
    initStyleOption(&item, index);
    QString name = item.text;
    // The name was copied above; with the text empty the style draws the picture without a label
    // of its own.
    item.text.clear();
    item.rect.setHeight(iconSize.height() + NAME_MARGIN);
    QStyle* style = item.widget != nullptr ? item.widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &item, painter, item.widget);

    // Starts where the shortened item rectangle ends, so picture and name do not overlap.
    QRect text = option.rect.adjusted(NAME_MARGIN, item.rect.height(), -NAME_MARGIN, 0);
    bool selected = (option.state & QStyle::State_Selected) != 0;
    painter->save();
    if (selected)
        painter->fillRect(text, option.palette.brush(QPalette::Highlight));
    painter->setFont(option.font);
    painter->setPen(option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
    int lineHeight = option.fontMetrics.lineSpacing();
    const QStringList lines = WrappedName(name, option.fontMetrics, text.width(), NAME_LINES);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QRect line(text.left(), text.top() + static_cast<int>(i) * lineHeight, text.width(), lineHeight);
        painter->drawText(line, Qt::AlignHCenter | Qt::AlignTop, lines[i]);
    }
    painter->restore();
}

QSize ThumbnailNameDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const
{
    // A 96 pixel icon with 16 pixel lines needs 96 + 2 + 2 * 16 = 130 pixels; the cell's height
    // caps it.
    int height = iconSize.height() + NAME_MARGIN + NAME_LINES * option.fontMetrics.lineSpacing();
    return {cellSize.width() - 2 * NAME_MARGIN, std::min(height, cellSize.height())};
}
