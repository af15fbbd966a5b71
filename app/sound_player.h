#pragma once

#include <QAudioDevice>
#include <QAudioFormat>
#include <QBuffer>
#include <QObject>

#include <cstdint>
#include <memory>

class QAudioSink;
class QMediaDevices;
class QTimer;
struct Sound;

// Plays a decoded sound on the default audio output through Qt Multimedia, and tells the
// frame it has come to while it plays. Without an output device nothing plays, and the
// player says so.
class SoundPlayer : public QObject {
    Q_OBJECT

public:
    explicit SoundPlayer(QObject* parent = nullptr);
    ~SoundPlayer() override;

    // The sound played from now on, from its start; it must stay while it is set. Null for none.
    void SetSound(const Sound* sound);
    // Whether there is an output device to play on.
    bool HasDevice() const { return !device.isNull(); }
    // Plays from the start; false when there is no device or it refuses the sound.
    bool Play();
    void Stop();
    bool Playing() const { return sink != nullptr; }
    // The frame reached: what has gone to the device.
    uint64_t Position() const;

Q_SIGNALS:
    // While it plays, every few milliseconds.
    void PositionChanged(uint64_t frame);
    // Playing ended: at the end of the sound, on Stop or when the device failed (failed set).
    void Stopped(bool failed);
    // An output device came or went.
    void DeviceChanged();

private:
    void OnState();
    void End(bool failed);

    QMediaDevices* devices;
    QAudioDevice device;
    QAudioFormat format;
    QByteArray samples;
    QBuffer buffer;
    std::unique_ptr<QAudioSink> sink;
    QTimer* positionTimer;
};
