#pragma once

#include "foundation/load_error.h"
#include "sound/sound.h"

#include <cstdint>

// Sound files that libsndfile reads (WAV, Ogg Vorbis and Opus, FLAC, MP3), opened over their
// bytes in memory, so that members of pack files read as real files do. The caller names
// the type; the codec, channels, rate and frames are libsndfile's.

// The sound's format from its header.
bool ReadSndfileFormat(const uint8_t* bytes, uint32_t size, SoundFormat& format, LoadError& error);
// The whole sound decoded, refused when it holds more than SOUND_SAMPLE_BUDGET samples.
bool DecodeSndfileSound(const uint8_t* bytes, uint32_t size, Sound& sound, LoadError& error);
