/*
 * Plays 16-bit samples by letting a QAudioSink pull them from a QBuffer laid over the caller's
 * memory. A sink exists just while a sound plays, so the pointer doubles as the playing state.
 * Play makes it, and Stop, the end of the data and a device error all go through End, which takes
 * it down and emits Stopped.
 */
#include "app/sound_player.h"

#include "sound/sound.h"

#include <QAudioSink>
#include <QMediaDevices>
#include <QTimer>

namespace {

constexpr int POSITION_PERIOD = 30; // milliseconds
constexpr int64_t MICROSECONDS_A_SECOND = 1000000;

} // namespace

SoundPlayer::SoundPlayer(QObject* parent)
    : QObject(parent), devices(new QMediaDevices(this)), device(QMediaDevices::defaultAudioOutput()),
      positionTimer(new QTimer(this))
{
    positionTimer->setInterval(POSITION_PERIOD);
    connect(positionTimer, &QTimer::timeout, this, [this] { Q_EMIT PositionChanged(Position()); });
    // The sink was made for the old device, so it ends before the new default is taken; listeners
    // then ask HasDevice again.
    connect(devices, &QMediaDevices::audioOutputsChanged, this, [this] {
        Stop();
        device = QMediaDevices::defaultAudioOutput();
        Q_EMIT DeviceChanged();
    });
}

SoundPlayer::~SoundPlayer()
{
    // The sink stops before the buffer it reads goes.
    sink.reset();
}

void SoundPlayer::SetSound(const Sound* sound)
{
    // The sink must be gone before the buffer closes and the bytes it reads are dropped.
    Stop();
    buffer.close();
    samples.clear();
    if (sound == nullptr)
        return;
    format.setSampleRate(static_cast<int>(sound->format.sampleRate));
    format.setChannelCount(static_cast<int>(sound->format.channels));
    format.setSampleFormat(QAudioFormat::Int16);
    // fromRawData copies nothing: the array points into the sound's own vector, which must be
    // neither changed nor freed meanwhile.
    samples = QByteArray::fromRawData(reinterpret_cast<const char*>(sound->samples.data()),
                                      static_cast<qsizetype>(sound->samples.size() * sizeof(int16_t)));
    buffer.setBuffer(&samples);
}

bool SoundPlayer::Play()
{
    Stop();
    if (device.isNull() || samples.isEmpty() || !buffer.open(QIODevice::ReadOnly))
        return false;
    sink = std::make_unique<QAudioSink>(device, format);
    connect(sink.get(), &QAudioSink::stateChanged, this, &SoundPlayer::OnState);
    sink->start(&buffer);
    if (sink->error() != QAudio::NoError) {
        End(true);
        return false;
    }
    positionTimer->start();
    return true;
}

void SoundPlayer::Stop()
{
    if (sink != nullptr)
        End(false);
}

uint64_t SoundPlayer::Position() const
{
    if (sink == nullptr || format.sampleRate() <= 0)
        return 0;
    // Half a second, 500000 microseconds, at 22050 Hz gives frame 11025.
    return static_cast<uint64_t>(sink->processedUSecs() * format.sampleRate() / MICROSECONDS_A_SECOND);
}

void SoundPlayer::OnState()
{
    // Idle: every byte of the buffer went to the device.
    if (sink->state() == QAudio::IdleState)
        End(false);
    else if (sink->state() == QAudio::StoppedState && sink->error() != QAudio::NoError)
        End(true);
}

void SoundPlayer::End(bool failed)
{
    positionTimer->stop();
    // The sink goes after its signal has returned.
    std::unique_ptr<QAudioSink> ended = std::move(sink);
    // Disconnected first, or stop() could signal a state change into OnState, where sink is
    // already null.
    ended->disconnect(this);
    ended->stop();
    ended.release()->deleteLater();
    buffer.close();
    // Emitted last, so that a listener finds Playing() false and the buffer closed, ready for
    // another Play.
    Q_EMIT Stopped(failed);
}
