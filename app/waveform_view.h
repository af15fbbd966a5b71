#pragma once

#include <QWidget>

#include <cstdint>
#include <utility>
#include <vector>

struct Sound;

// A sound's waveform: for each column of pixels the lowest and highest sample of every
// channel in the frames it stands for, around a centre line, and a line at the frame being
// played.
class WaveformView : public QWidget {
    Q_OBJECT

public:
    explicit WaveformView(QWidget* parent = nullptr);

    // The sound drawn; it must stay while it is set. Null for none.
    void SetSound(const Sound* sound);
    // The frame the position line marks.
    void SetPosition(uint64_t frame);
    uint64_t Position() const { return position; }
    // The lowest and highest sample of each column at the widget's width, as drawn.
    const std::vector<std::pair<int16_t, int16_t>>& Peaks();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    const Sound* sound = nullptr;
    uint64_t position = 0;
    std::vector<std::pair<int16_t, int16_t>> peaks; // empty until asked for at this width
};
