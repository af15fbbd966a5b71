#pragma once

#include <QSize>
#include <QStringList>
#include <QStyledItemDelegate>

class QFontMetrics;

// A name broken into at most lines lines of at most width pixels: at a space, '_' or '-'
// where the line has one, else between any two characters, the last line cut with "..." at
// its end; so "pack000.vpk" and "pack001.vpk" never read alike.
QStringList WrappedName(const QString& name, const QFontMetrics& metrics, int width, int lines);

// Draws the thumbnails mode's items: the picture, and under it the name on two lines, each
// item the same size so that the view never measures the names.
class ThumbnailNameDelegate : public QStyledItemDelegate {
public:
    ThumbnailNameDelegate(QSize iconSize, QSize cellSize, QObject* parent);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    QSize iconSize;
    QSize cellSize;
};
