/*
 * Formats a frame count as seconds, giving "0.0" when the rate is 0.
 */
#include "sound/sound.h"

#include <cstdio>

std::string SoundLengthText(uint64_t frames, uint32_t sampleRate)
{
    double seconds = sampleRate == 0 ? 0.0 : static_cast<double>(frames) / sampleRate;
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", seconds);
    return text;
}
