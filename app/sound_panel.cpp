/*
 * Ties a sound player, a waveform and a few controls to one Sound that the panel owns. Player and
 * waveform get a pointer to that member, so they are detached before it is replaced or emptied.
 * The button and the Space key both go to TogglePlay, while the player's signals bring back the
 * position, the end of playing and device changes, from which the texts are set.
 */
#include "app/sound_panel.h"

#include "app/sound_player.h"
#include "app/waveform_view.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

#include <utility>

namespace {

constexpr const char* PLAY_TEXT = "Play";
constexpr const char* STOP_TEXT = "Stop";
constexpr const char* NO_DEVICE_TEXT = "The sound cannot be played: there is no audio output device.";
constexpr const char* REFUSED_TEXT = "The sound cannot be played: the audio output device refuses it.";

} // namespace

SoundPanel::SoundPanel(QWidget* parent)
    : QWidget(parent), player(new SoundPlayer(this)), waveform(new WaveformView(this)),
      playButton(new QPushButton(QString::fromLatin1(PLAY_TEXT), this)), positionLine(new QLabel(this)),
      noteLine(new QLabel(this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(waveform, 1);
    auto* controls = new QHBoxLayout;
    controls->addWidget(playButton);
    controls->addWidget(positionLine);
    noteLine->setWordWrap(true);
    controls->addWidget(noteLine, 1);
    layout->addLayout(controls);
    connect(playButton, &QPushButton::clicked, this, &SoundPanel::TogglePlay);
    // Space plays and stops wherever the focus is in the window while a sound is shown.
    auto* space = new QShortcut(QKeySequence(Qt::Key_Space), this);
    space->setContext(Qt::WindowShortcut);
    connect(space, &QShortcut::activated, this, &SoundPanel::TogglePlay);
    connect(player, &SoundPlayer::PositionChanged, this, &SoundPanel::ShowPosition);
    connect(player, &SoundPlayer::Stopped, this, &SoundPanel::OnStopped);
    connect(player, &SoundPlayer::DeviceChanged, this, &SoundPanel::ShowDevice);
    ShowDevice();
}

SoundPanel::~SoundPanel()
{
    // The player stops before the samples it plays go.
    delete player;
}

void SoundPanel::Show(Sound&& shown)
{
    // Both let go before the samples are overwritten, as the player reads them in place. A sound
    // still playing ends here, and its Stopped signal runs OnStopped while the old sound is still
    // whole.
    player->SetSound(nullptr);
    waveform->SetSound(nullptr);
    sound = std::move(shown);
    player->SetSound(&sound);
    waveform->SetSound(&sound);
    // Clears a refusal left by the sound before, since the note is rewritten from the device's
    // state alone.
    ShowDevice();
    ShowPosition(0);
}

void SoundPanel::Forget()
{
    player->SetSound(nullptr);
    waveform->SetSound(nullptr);
    sound = Sound{};
}

void SoundPanel::TogglePlay()
{
    if (player->Playing()) {
        player->Stop();
        return;
    }
    if (!player->Play()) {
        // Without a device the note from ShowDevice already gives the reason and is left as it is.
        if (player->HasDevice())
            noteLine->setText(QString::fromLatin1(REFUSED_TEXT));
        return;
    }
    // Reached only once playing has begun; OnStopped sets the text back, however the playing ends.
    playButton->setText(QString::fromLatin1(STOP_TEXT));
}

bool SoundPanel::Playing() const
{
    return player->Playing();
}

void SoundPanel::ShowPosition(uint64_t frame)
{
    waveform->SetPosition(frame);
    positionLine->setText(QString::fromStdString(SoundLengthText(frame, sound.format.sampleRate) + " s of " +
                                                 SoundLengthText(sound.format.frames, sound.format.sampleRate) +
                                                 " s"));
}

void SoundPanel::OnStopped(bool failed)
{
    playButton->setText(QString::fromLatin1(PLAY_TEXT));
    if (failed)
        noteLine->setText(QString::fromLatin1(REFUSED_TEXT));
    // The player sends no position after it has ended, so the line and the waveform are put back
    // to the start here.
    ShowPosition(0);
}

void SoundPanel::ShowDevice()
{
    playButton->setEnabled(player->HasDevice());
    noteLine->setText(player->HasDevice() ? QString() : QString::fromLatin1(NO_DEVICE_TEXT));
}
