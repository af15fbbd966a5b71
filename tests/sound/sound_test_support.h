#pragma once

#include "tools/fixtures/sound_writer.h"

#include <cmath>
#include <cstdint>
#include <vector>

// A tone of two sines a channel, loud enough that every bit of a sample takes part.
inline WavFixture ToneWav(uint32_t frames, uint16_t channels, uint32_t sampleRate)
{
    WavFixture wav{channels, sampleRate, {}};
    for (uint32_t frame = 0; frame < frames; ++frame) {
        for (uint16_t channel = 0; channel < channels; ++channel) {
            double t = static_cast<double>(frame) / sampleRate;
            double value = 0.5 * std::sin(2 * M_PI * (440.0 + 110.0 * channel) * t) +
                           0.3 * std::sin(2 * M_PI * 3001.0 * t + channel);
            wav.samples.push_back(static_cast<int16_t>(std::lrint(value * 32767)));
        }
    }
    return wav;
}

// Samples of a Doom sound lump that cover the whole 8-bit range.
inline DmxSoundFixture RampDmx(uint32_t frames, uint16_t sampleRate)
{
    DmxSoundFixture lump{sampleRate, {}};
    for (uint32_t i = 0; i < frames; ++i)
        lump.samples.push_back(static_cast<uint8_t>(i * 7));
    return lump;
}
