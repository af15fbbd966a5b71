/*
 * Brings the program up on a file with its View page ready to draw, works the mouse and the clock,
 * and measures the images read back. SetUp writes the files, then a test calls StartShown before
 * it uses the view, since Page, View and Area are reached through the main window on each call.
 * Frame supplies the images that the free functions compare or search pixel by pixel.
 */
#include "tests/app/view/view_fixture.h"

#include "app/main_window.h"
#include "app/view_area.h"
#include "app/view_page.h"

#include <QApplication>
#include <QCursor>
#include <QPainter>
#include <QPixmap>
#include <QTabWidget>
#include <QTest>

#include <algorithm>
#include <cstdlib>

namespace {

// The tolerance is inclusive and alpha is not compared.
bool Near(QRgb a, QRgb b, int tolerance)
{
    return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
           std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

} // namespace

void ViewTest::SetUp()
{
    ProgramTest::SetUp();
    sample = WriteSample();
    // Both pictures lie in one folder, so a test can go from one to the other by file name alone.
    widePicture = data.Write("sample/pictures/wide.tga", SolidTga(256, 128, OPAQUE_RED));
    clearPicture = data.Write("sample/pictures/clear.tga", SolidTga(64, 64, CLEAR_RED));
}

void ViewTest::StartShown(const std::string& path, const QSize& size)
{
    ASSERT_TRUE(Start(path));
    ShowActive(size);
    Window().ShowPage(PAGE_VIEW);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Area()));
    ASSERT_TRUE(QTest::qWaitFor([this] { return Area().isValid(); }));
    ASSERT_TRUE(Area().CanDraw());
}

QImage ViewTest::Frame()
{
    // Pending events, such as a resize after a change of layout, are handled first so that the
    // frame shows their effect.
    QApplication::processEvents();
    return Area().grabFramebuffer();
}

void ViewTest::Drag(Qt::KeyboardModifiers keys, const std::vector<QPoint>& offsets)
{
    // The real pointer waits at the centre, so that holding it there moves nothing and the
    // display sends no motion of its own.
    QPoint centre(Area().width() >> 1, Area().height() >> 1);
    QCursor::setPos(Area().screen(), Area().mapToGlobal(centre));
    QTest::qWait(20);
    QTest::mousePress(&Area(), Qt::LeftButton, keys, centre);
    QPoint at = centre;
    for (const QPoint& offset : offsets) {
        // Offsets count from the centre, not from the last point: (-10, 0) then (-20, 0) ends 20
        // pixels to the left, not 30.
        at = centre + offset;
        QTest::mouseMove(&Area(), at);
    }
    QTest::mouseRelease(&Area(), Qt::LeftButton, keys, at);
}

void ViewTest::DriveClock(uint32_t start)
{
    clockNow = start;
    // The clock reads clockNow at each call, so a test moves time by assigning to it. It holds the
    // fixture's address and must not be called after the fixture is gone.
    View().clock = [this] { return clockNow; };
}

void ViewTest::SaveScreenshot(const char* name)
{
    // The window's own picture blends the drawing area by the alpha it leaves; the screen
    // shows the area opaque, so its frame is painted over it.
    QPixmap picture = Window().grab();
    QPainter painter(&picture);
    painter.drawImage(QRect(Area().mapTo(&Window(), QPoint(0, 0)), Area().size()),
                      Frame().convertToFormat(QImage::Format_RGB32));
    painter.end();
    QString path = QStringLiteral(VAULTPEEK_SCREENSHOT_FOLDER "/") + QString::fromLatin1(name);
    EXPECT_TRUE(picture.save(path)) << name;
}

ViewPage& ViewTest::Page() const
{
    return *Window().View();
}

RenderView& ViewTest::View() const
{
    return Page().View();
}

ViewArea& ViewTest::Area() const
{
    return *Page().Area();
}

int DifferentPixels(const QImage& a, const QImage& b)
{
    // Images of different sizes count as different in every pixel of the first, so a test that
    // expects 0 fails on them.
    if (a.size() != b.size())
        return a.width() * a.height();
    int count = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x)
            count += Near(a.pixel(x, y), b.pixel(x, y), 2) ? 0 : 1;
    }
    return count;
}

QRect DifferenceBounds(const QImage& a, const QImage& b)
{
    // Starts empty and stays so if nothing differs. Only the area common to both images is
    // compared.
    QRect bounds;
    for (int y = 0; y < std::min(a.height(), b.height()); ++y) {
        for (int x = 0; x < std::min(a.width(), b.width()); ++x) {
            if (!Near(a.pixel(x, y), b.pixel(x, y), 2))
                bounds |= QRect(x, y, 1, 1);
        }
    }
    return bounds;
}

QRect BoundsOfColour(const QImage& image, QRgb colour)
{
    QRect bounds;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (Near(image.pixel(x, y), colour, 40))
                bounds |= QRect(x, y, 1, 1);
        }
    }
    return bounds;
}

double BlueShare(const QImage& image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            QRgb pixel = image.pixel(x, y);
            // The lead must be more than 40 over both: red 10, green 20, blue 61 counts, but with
            // green 21 it does not.
            count += qBlue(pixel) > qRed(pixel) + 40 && qBlue(pixel) > qGreen(pixel) + 40 ? 1 : 0;
        }
    }
    return static_cast<double>(count) / (image.width() * image.height());
}
