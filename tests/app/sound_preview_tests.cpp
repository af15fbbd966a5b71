// Selecting a sound shows it in the View page: its status, its waveform, its position and the
// Play / Stop button, or why it cannot be shown or played. Nothing here draws with OpenGL, so
// the tests run on the offscreen platform.
#include "app/file_browser.h"
#include "app/file_list_model.h"
#include "app/info_pane.h"
#include "app/main_window.h"
#include "app/sound_panel.h"
#include "app/view_page.h"
#include "app/waveform_view.h"
#include "tests/app/program_fixture.h"
#include "tests/app/silent_audio_server.h"
#include "tools/fixtures/sound_writer.h"

#include <QAudioDevice>
#include <QLabel>
#include <QMediaDevices>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <algorithm>
#include <optional>
#include <string>

namespace {

constexpr char NO_DEVICE_TEXT[] = "The sound cannot be played: there is no audio output device.";

// Writes one folder of good, damaged and unrelated files before the program starts, so that each
// test only picks the file to start on. Tests that need playback go through StartPlayable; the
// others start directly and need no audio output.
class SoundPreviewTest : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        // 33075 frames at 22050 Hz last 1.5 s, the length the status and position lines must show.
        // The samples are kept to compare with what the panel holds.
        tone = ToneWav(33075, 2, 22050);
        data.Write("game/sound/tone.wav", WriteWav(tone));
        // 5512 / 11025 is a little under half a second and is shown as 0.5 s.
        data.Write("game/sound/DSPISTOL", WriteDmxSound(RampDmx(5512, 11025)));
        data.Write("game/sound/DSPLAIN", Bytes("no sound at all"));
        std::vector<uint8_t> cut = WriteWav(tone);
        // A plain PCM WAV header takes 44 bytes, so 20 bytes end inside the header and leave no
        // samples at all.
        cut.resize(20);
        data.Write("game/sound/cut.wav", cut);
        data.Write("game/sound/notes.txt", Bytes("notes"));
    }

    // These helpers reach through the main window, so the tests call them only once the program is
    // started.
    ViewPage& Page() const { return *Window().View(); }
    SoundPanel& Panel() const { return *Page().Sounds(); }
    std::string Status() const { return Page().StatusLine()->text().toStdString(); }
    std::string Sound(const char* name) const { return data / (std::string("game/sound/") + name); }

    // Starts on the sound with the silent server's output to play on; why it cannot, otherwise.
    std::string StartPlayable(const char* name)
    {
        // The server must run before the program starts, because the panel's button already shows
        // after Start whether there is a device. The result is the reason as text, empty on
        // success, and not a skip made here: GTEST_SKIP leaves only the function it stands in, so
        // the test itself has to use it.
        server.emplace();
        if (!server->Running())
            return server->Failure();
        if (!Start(Sound(name)))
            return "the program did not start";
        if (!Panel().PlayButton()->isEnabled())
            return "Qt Multimedia met no audio server earlier in this process; run the test alone";
        return {};
    }

    WavFixture tone;
    // Empty unless StartPlayable fills it, so the other tests bring no audio server into the
    // process. It lives as long as the fixture object and so is still there during TearDown.
    std::optional<SilentAudioServer> server;
};

} // namespace

TEST_F(SoundPreviewTest, ASoundShowsItsStatusWaveformAndPositionInPlaceOfTheView)
{
    ASSERT_TRUE(Start(Sound("tone.wav")));
    EXPECT_EQ(Window().Tabs()->currentIndex(), PAGE_VIEW);
    EXPECT_FALSE(Panel().isHidden());
    EXPECT_EQ(Status(), "WAV sound, 16-bit PCM, 2 channels, 22050 Hz, 1.5 s");
    EXPECT_EQ(Panel().PositionLine()->text().toStdString(), "0.0 s of 1.5 s");
    EXPECT_EQ(Panel().PlayButton()->text().toStdString(), "Play");
    EXPECT_EQ(Panel().Shown().samples, tone.samples);
    // Every column holds the range of its frames: together they reach the sound's extremes.
    Panel().Waveform()->resize(200, 80);
    // One pair for each pixel column: first is the lowest sample of the column's frames, second
    // the highest.
    const auto& peaks = Panel().Waveform()->Peaks();
    ASSERT_EQ(peaks.size(), 200u);
    auto [low, high] = std::minmax_element(tone.samples.begin(), tone.samples.end());
    EXPECT_EQ(std::min_element(peaks.begin(), peaks.end())->first, *low);
    // Pairs compare by first before second, which suits the search for the minimum above. The
    // maximum needs its own comparison by second, or it would return the top of the column with
    // the highest low.
    EXPECT_EQ(std::max_element(peaks.begin(), peaks.end(),
                               [](const auto& a, const auto& b) { return a.second < b.second; })
                  ->second,
              *high);
    std::vector<std::string> types = ListColumn(LIST_COLUMN_TYPE);
    EXPECT_NE(std::find(types.begin(), types.end(), "WAV Sound"), types.end());
}

TEST_F(SoundPreviewTest, ADoomSoundLumpWithoutAnExtensionIsShownAsASound)
{
    ASSERT_TRUE(Start(Sound("DSPISTOL")));
    Browser().SelectFile("DSPISTOL");
    EXPECT_FALSE(Panel().isHidden());
    EXPECT_EQ(Status(), "Doom sound, 8-bit unsigned PCM, 1 channel, 11025 Hz, 0.5 s");
    EXPECT_EQ(Panel().Shown().samples.size(), 5512u);
    // A file without an extension that is no sound lump is shown as bytes, as before.
    Browser().SelectFile("DSPLAIN");
    EXPECT_TRUE(Panel().isHidden());
    EXPECT_NE(Window().Info()->toPlainText().toStdString().find("DSPLAIN: 15 bytes"), std::string::npos);
}

TEST_F(SoundPreviewTest, ADamagedSoundSaysWhyInTheStatusLineAndTheInfoPage)
{
    ASSERT_TRUE(Start(Sound("cut.wav")));
    // Only the beginning is compared; the detail after the colon is left open. The Info page must
    // still repeat the whole status line, followed by a line break.
    const std::string status = "cut.wav cannot be shown: the sound cannot be decoded (libsndfile cannot read the sound: ";
    EXPECT_EQ(Status().substr(0, status.size()), status) << Status();
    EXPECT_TRUE(Panel().isHidden());
    EXPECT_EQ(Window().Info()->toPlainText().toStdString(), Status() + "\n");
}

TEST_F(SoundPreviewTest, SpacePlaysAndStopsTheSoundAndThePositionMovesMeanwhile)
{
    std::string unplayable = StartPlayable("tone.wav");
    if (!unplayable.empty())
        GTEST_SKIP() << unplayable;
    ShowActive(QSize(900, 600));
    EXPECT_TRUE(Panel().NoteLine()->text().isEmpty());
    // The key is sent to the main window, not to the button, so this also checks that Space works
    // as a shortcut. That is why the window was shown and made active first.
    QTest::keyClick(&Window(), Qt::Key_Space);
    ASSERT_TRUE(Panel().Playing());
    EXPECT_EQ(Panel().PlayButton()->text().toStdString(), "Stop");
    // A tenth of a second in, both the line and the waveform's marker have moved.
    ASSERT_TRUE(QTest::qWaitFor([this] { return Panel().Waveform()->Position() > 2205; }));
    // 2205 frames are 0.1 s, the smallest step the position line can show; at an earlier position
    // it could still read 0.0 s.
    EXPECT_NE(Panel().PositionLine()->text().toStdString(), "0.0 s of 1.5 s");
    // About 1.4 s of the sound are left here, so this press meets a playing sound and stops it.
    // With a much shorter sound it could come after the end and start it again.
    QTest::keyClick(&Window(), Qt::Key_Space);
    EXPECT_FALSE(Panel().Playing());
    EXPECT_EQ(Panel().PlayButton()->text().toStdString(), "Play");
    EXPECT_EQ(Panel().PositionLine()->text().toStdString(), "0.0 s of 1.5 s");
}

TEST_F(SoundPreviewTest, ASoundPlaysToItsEndAndStopsThere)
{
    // 2205 frames at 22050 Hz last 0.1 s, far less than the five seconds qWaitFor waits by
    // default. The file is written before the start so that the program can be started on it.
    data.Write("game/sound/blip.wav", WriteWav(ToneWav(2205, 1, 22050)));
    std::string unplayable = StartPlayable("blip.wav");
    if (!unplayable.empty())
        GTEST_SKIP() << unplayable;
    QTest::mouseClick(Panel().PlayButton(), Qt::LeftButton);
    ASSERT_TRUE(Panel().Playing());
    // Nothing presses Stop here: the panel has to notice the end of the sound by itself and turn
    // its button back to Play.
    EXPECT_TRUE(QTest::qWaitFor([this] { return !Panel().Playing(); }));
    EXPECT_EQ(Panel().PlayButton()->text().toStdString(), "Play");
    EXPECT_TRUE(Panel().NoteLine()->text().isEmpty());
}

TEST_F(SoundPreviewTest, SelectingAnotherFileStopsTheSoundAndGivesTheViewItsPlace)
{
    std::string unplayable = StartPlayable("tone.wav");
    if (!unplayable.empty())
        GTEST_SKIP() << unplayable;
    QTest::mouseClick(Panel().PlayButton(), Qt::LeftButton);
    ASSERT_TRUE(Panel().Playing());
    // Leaving the sound must stop it, hide the panel, drop the samples and clear the status line,
    // so that nothing of it remains beside the text file.
    Browser().SelectFile("notes.txt");
    EXPECT_FALSE(Panel().Playing());
    EXPECT_TRUE(Panel().isHidden());
    EXPECT_TRUE(Panel().Shown().samples.empty());
    EXPECT_TRUE(Page().StatusLine()->text().isEmpty());
}

// Without an audio output device the sound is still shown, and the page says it cannot play.
TEST_F(SoundPreviewTest, WithoutAnAudioDeviceTheSoundIsShownAndSaysItCannotPlay)
{
    ASSERT_TRUE(Start(Sound("tone.wav")));
    // This test needs the opposite of StartPlayable: no output device in the whole process. When
    // all tests share one process, the ones that ran earlier can decide which of the two kinds is
    // skipped.
    if (!QMediaDevices::audioOutputs().isEmpty())
        GTEST_SKIP() << "Qt Multimedia met an audio server earlier in this process; run the test alone";
    ShowActive(QSize(900, 600));
    EXPECT_FALSE(Panel().isHidden());
    EXPECT_EQ(Panel().NoteLine()->text().toStdString(), NO_DEVICE_TEXT);
    EXPECT_FALSE(Panel().PlayButton()->isEnabled());
    // The shortcut must respect the disabled button: Space starts nothing and the button keeps its
    // text.
    QTest::keyClick(&Window(), Qt::Key_Space);
    EXPECT_FALSE(Panel().Playing());
    EXPECT_EQ(Panel().PlayButton()->text().toStdString(), "Play");
    EXPECT_EQ(Panel().Shown().samples, tone.samples);
}
