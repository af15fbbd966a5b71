#pragma once

#include "tests/app/program_fixture.h"

#include <QImage>
#include <QPoint>

#include <vector>

class RenderView;
class ViewArea;
class ViewPage;

// The colours of the pictures the view tests show.
constexpr std::array<uint8_t, 4> OPAQUE_RED = {0, 0, 255, 255};
constexpr std::array<uint8_t, 4> CLEAR_RED = {0, 0, 255, 0};

// A test of the view drawing on a real OpenGL context: the sample folder and two pictures of
// its own, the program shown, active, with the View page.
class ViewTest : public ProgramTest {
protected:
    void SetUp() override;

    // Starts on a path and shows the window at a size, with the drawing area ready to draw.
    void StartShown(const std::string& path, const QSize& size = QSize(1000, 800));
    // A frame drawn now and read back from the drawing area.
    QImage Frame();
    // Presses the left button at the area's centre with the keys, moves the mouse to each
    // offset from the centre in turn and releases it there.
    void Drag(Qt::KeyboardModifiers keys, const std::vector<QPoint>& offsets);
    // Hands the view's clock to the test: from now on it reads clockNow, which starts there.
    void DriveClock(uint32_t start);
    // Writes the main window into the build folder, for a person to look at.
    void SaveScreenshot(const char* name);

    ViewPage& Page() const;
    RenderView& View() const;
    ViewArea& Area() const;

    std::string sample;
    std::string widePicture; // 256 x 128, opaque red
    std::string clearPicture; // 64 x 64, red of alpha 0
    uint32_t clockNow = 0;
};

// Pixels of two pictures of one size that differ by more than 2 in a channel.
int DifferentPixels(const QImage& a, const QImage& b);
// The smallest rectangle that holds every pixel in which two pictures of one size differ by
// more than 2 in a channel.
QRect DifferenceBounds(const QImage& a, const QImage& b);
// The smallest rectangle that holds every pixel within 40 of the colour in each channel.
QRect BoundsOfColour(const QImage& image, QRgb colour);
// The share (0 to 1) of a picture's pixels whose blue is above their red and green by 40.
double BlueShare(const QImage& image);
