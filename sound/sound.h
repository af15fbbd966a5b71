#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The sound file types, recognised by extension and confirmed by content; Doom's sound lumps
// without an extension are recognised by content alone, as WAD files store them so.
enum SoundType : int32_t {
    SOUND_NONE = 0,
    SOUND_WAV = 1,
    SOUND_OGG = 2,
    SOUND_FLAC = 3,
    SOUND_OPUS = 4,
    SOUND_MP3 = 5,
    SOUND_DMX = 6,
};

// What a sound file's header says of it.
struct SoundFormat {
    SoundType type = SOUND_NONE;
    std::string codec; // "16-bit PCM", "Vorbis", "FLAC"
    uint32_t channels = 0;
    uint32_t sampleRate = 0; // frames a second
    uint64_t frames = 0;     // one sample of every channel each
};

// A decoded sound: its format, with the frames that decoding gave, and its samples as signed
// 16-bit numbers, the channels of a frame side by side.
struct Sound {
    SoundFormat format;
    std::vector<int16_t> samples;
};

// "1.2": the length of that many frames at that rate in seconds, with one decimal.
std::string SoundLengthText(uint64_t frames, uint32_t sampleRate);

// The most samples a sound decodes to, of all its channels: 256 MiB of 16-bit samples, 25
// minutes of 44.1 kHz stereo.
constexpr uint64_t SOUND_SAMPLE_BUDGET = uint64_t{1} << 27;
