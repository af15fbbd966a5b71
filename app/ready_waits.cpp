/*
 * Blocks the caller in a local event loop until a view has its context or a window is exposed,
 * with a time limit. Each wait hooks up its signal or event filter, checks whether the state is
 * already reached, and only then runs the loop.
 */
#include "app/ready_waits.h"

#include "app/view_area.h"

#include <QEvent>
#include <QEventLoop>
#include <QTimer>
#include <QWindow>

namespace {

// Quits the loop when the window it watches is exposed.
class ExposureWatch : public QObject {
public:
    ExposureWatch(QWindow& window, QEventLoop& loop) : window(window), loop(loop) { window.installEventFilter(this); }
    ~ExposureWatch() override { window.removeEventFilter(this); }
    ExposureWatch(const ExposureWatch&) = delete;
    ExposureWatch& operator=(const ExposureWatch&) = delete;

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == &window && event->type() == QEvent::Expose)
            loop.quit();
        // False passes the event on, so the window still handles its own exposure.
        return false;
    }

private:
    QWindow& window;
    QEventLoop& loop;
};

// The loop runs until it is quit or the time is up.
void RunUntilQuit(QEventLoop& loop, int milliseconds)
{
    // The loop is the timer's context object, so a timer still pending when the loop is destroyed
    // does nothing.
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

} // namespace

void WaitForContext(ViewArea& area, int milliseconds)
{
    QEventLoop loop;
    QObject::connect(&area, &ViewArea::ContextMade, &loop, &QEventLoop::quit);
    if (!area.isValid())
        RunUntilQuit(loop, milliseconds);
}

void WaitForExposure(QWindow& window, int milliseconds)
{
    QEventLoop loop;
    ExposureWatch watch(window, loop);
    // A window already exposed might send no further event, and the wait would last its full time.
    if (!window.isExposed())
        RunUntilQuit(loop, milliseconds);
}
