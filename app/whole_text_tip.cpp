#include "app/whole_text_tip.h"

#include <QEvent>
#include <QLabel>

namespace {

// The text is measured when the tooltip is asked for, since labels say nothing when their
// text changes.
class WholeTextTip : public QObject {
public:
    explicit WholeTextTip(QLabel* label) : QObject(label), label(label) {}

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == label && event->type() == QEvent::ToolTip) {
            bool cut = label->fontMetrics().horizontalAdvance(label->text()) > label->contentsRect().width();
            label->setToolTip(cut ? label->text() : QString());
        }
        return false;
    }

private:
    QLabel* label;
};

} // namespace

void ShowWholeInToolTip(QLabel* label)
{
    label->installEventFilter(new WholeTextTip(label));
}
