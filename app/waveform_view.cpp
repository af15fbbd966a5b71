/*
 * Draws a sound as one vertical line per pixel column, with a marker at the current frame. The
 * extremes of each column are worked out by Peaks when first needed and kept until the sound or
 * the widget's size changes. Moving the marker keeps them, so playback repaints without reading
 * the samples again.
 */
#include "app/waveform_view.h"

#include "sound/sound.h"

#include <QPainter>

#include <algorithm>

namespace {

constexpr int MINIMUM_HEIGHT = 64;
// Full scale of 16-bit samples: -32768 maps to exactly -1, the lower edge.
constexpr double SAMPLE_RANGE = 32768.0;

} // namespace

WaveformView::WaveformView(QWidget* parent) : QWidget(parent)
{
    setMinimumHeight(MINIMUM_HEIGHT);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void WaveformView::SetSound(const Sound* shown)
{
    sound = shown;
    position = 0;
    // Without this Peaks would go on returning the columns of the sound set before.
    peaks.clear();
    update();
}

void WaveformView::SetPosition(uint64_t frame)
{
    position = frame;
    update();
}

const std::vector<std::pair<int16_t, int16_t>>& WaveformView::Peaks()
{
    if (!peaks.empty() || sound == nullptr || sound->format.channels == 0 || width() <= 0)
        return peaks;
    size_t channels = sound->format.channels;
    size_t frames = sound->samples.size() / channels;
    auto columns = static_cast<size_t>(width());
    peaks.assign(columns, {0, 0});
    for (size_t column = 0; column < columns && frames > 0; ++column) {
        // Whole-number division spreads the frames without gaps: 10 frames over 4 columns give
        // 0-2, 2-5, 5-7 and 7-10, each end excluded. With more columns than frames the range could
        // be empty, so it gets at least one frame, and neighbouring columns repeat it.
        size_t first = column * frames / columns;
        size_t end = std::max(first + 1, (column + 1) * frames / columns);
        // The samples of a frame's channels lie side by side, so frame numbers are multiplied by
        // the channel count.
        auto begin = sound->samples.begin() + static_cast<ptrdiff_t>(first * channels);
        auto finish = sound->samples.begin() + static_cast<ptrdiff_t>(std::min(end, frames) * channels);
        auto [low, high] = std::minmax_element(begin, finish);
        peaks[column] = {*low, *high};
    }
    return peaks;
}

void WaveformView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Base));
    double middle = height() / 2.0;
    painter.setPen(palette().color(QPalette::Mid));
    painter.drawLine(QPointF(0, middle), QPointF(width(), middle));
    const std::vector<std::pair<int16_t, int16_t>>& columns = Peaks();
    painter.setPen(palette().color(QPalette::Highlight));
    for (size_t column = 0; column < columns.size(); ++column) {
        double x = static_cast<double>(column) + 0.5;
        // y grows downwards, so the highest sample gives the upper end: at a height of 200, sample
        // 16384 is drawn at 100 - 0.5 * 100 = 50.
        painter.drawLine(QPointF(x, middle - columns[column].second / SAMPLE_RANGE * middle),
                         QPointF(x, middle - columns[column].first / SAMPLE_RANGE * middle));
    }
    if (sound == nullptr || sound->format.frames == 0)
        return;
    double x = static_cast<double>(position) / static_cast<double>(sound->format.frames) * width();
    painter.setPen(palette().color(QPalette::Text));
    painter.drawLine(QPointF(x, 0), QPointF(x, height()));
}

void WaveformView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The columns were made for the earlier width; the next paint works them out again.
    peaks.clear();
}
