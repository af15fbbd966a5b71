// A sound takes the drawing area's place in the View page, and a picture selected after it
// is drawn there again.
#include "app/file_browser.h"
#include "app/main_window.h"
#include "app/sound_panel.h"
#include "app/view_area.h"
#include "app/view_page.h"
#include "app/waveform_view.h"
#include "tests/app/view/view_fixture.h"
#include "tools/fixtures/sound_writer.h"

#include <QAudioDevice>
#include <QLabel>
#include <QMediaDevices>
#include <QPushButton>
#include <QTest>

namespace {

using ViewSoundTest = ViewTest;

} // namespace

TEST_F(ViewSoundTest, ASoundTakesTheDrawingAreasPlaceUntilAPictureIsSelected)
{
    // 2205 samples at 22050 Hz last 0.1 s, the length the status line below must give. The sound
    // is written into the folder of the picture before the start, so that both can be selected by
    // name alone.
    data.Write("sample/pictures/beep.wav", WriteWav(ToneWav(2205, 1, 22050)));
    StartShown(widePicture);
    ASSERT_TRUE(Browser().SelectFile("beep.wav"));
    SoundPanel& panel = *Page().Sounds();
    EXPECT_TRUE(panel.isVisible());
    EXPECT_FALSE(Area().isVisible());
    EXPECT_EQ(Page().StatusLine()->text().toStdString(), "WAV sound, 16-bit PCM, 1 channel, 22050 Hz, 0.1 s");
    EXPECT_GT(panel.Waveform()->width(), 100);
    // The waveform keeps one peak for each pixel column, so the count follows the widget's width.
    // The check above makes sure that the width is that of a laid-out widget and the sizes do not
    // agree merely at some tiny value.
    EXPECT_EQ(panel.Waveform()->Peaks().size(), static_cast<size_t>(panel.Waveform()->width()));
    Window().grab().save(QStringLiteral(VAULTPEEK_SCREENSHOT_FOLDER "/view_sound.png"));
    // Machines without an audio output take this branch too: the panel still appears and draws,
    // but says why it cannot play.
    if (QMediaDevices::audioOutputs().isEmpty()) {
        EXPECT_EQ(panel.NoteLine()->text().toStdString(),
                  "The sound cannot be played: there is no audio output device.");
        EXPECT_FALSE(panel.PlayButton()->isEnabled());
    }
    ASSERT_TRUE(Browser().SelectFile("wide.tga"));
    EXPECT_FALSE(panel.isVisible());
    // The drawing area may come back a little later than the selection, so its return is waited
    // for before a frame is taken.
    ASSERT_TRUE(QTest::qWaitFor([this] { return Area().isVisible(); }));
    EXPECT_FALSE(BoundsOfColour(Frame(), qRgb(255, 0, 0)).isEmpty()) << "the picture is drawn again";
}
