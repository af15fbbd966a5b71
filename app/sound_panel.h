#pragma once

#include "sound/sound.h"

#include <QWidget>

#include <cstdint>

class QLabel;
class QPushButton;
class SoundPlayer;
class WaveformView;

// What the View page shows of a sound in place of the drawing area: its waveform, a Play /
// Stop button that Space presses too, the position played ("0.4 s of 1.5 s"), and, when
// there is no audio output device or it refuses the sound, a line that says it cannot play.
class SoundPanel : public QWidget {
    Q_OBJECT

public:
    explicit SoundPanel(QWidget* parent = nullptr);
    ~SoundPanel() override;

    // Shows the sound from its start, the one playing stopped.
    void Show(Sound&& shown);
    // Stops and lets the sound go.
    void Forget();
    // Plays when stopped, stops when playing.
    void TogglePlay();
    bool Playing() const;

    const Sound& Shown() const { return sound; }
    WaveformView* Waveform() const { return waveform; }
    QPushButton* PlayButton() const { return playButton; }
    QLabel* PositionLine() const { return positionLine; }
    // Empty while the sound can be played.
    QLabel* NoteLine() const { return noteLine; }

private:
    void ShowPosition(uint64_t frame);
    void OnStopped(bool failed);
    void ShowDevice();

    Sound sound;
    SoundPlayer* player;
    WaveformView* waveform;
    QPushButton* playButton;
    QLabel* positionLine;
    QLabel* noteLine;
};
