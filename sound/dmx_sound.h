#pragma once

#include "foundation/load_error.h"
#include "sound/sound.h"

#include <cstdint>

// Doom's sound lumps (the DMX sound library's format 3): a 16-bit format number (3), a 16-bit
// sample rate and a 32-bit count of the bytes that follow, which are 16 pad bytes, the
// samples as unsigned 8-bit numbers and 16 pad bytes again. The pads are no part of the sound.

constexpr uint32_t DMX_HEADER_SIZE = 8;

// Whether the bytes are such a lump; error says why not.
bool RecogniseDmxSound(const uint8_t* bytes, uint32_t size, LoadError& error);
// The lump's format from its header; false, with the reason, when it is no such lump.
bool ReadDmxSoundFormat(const uint8_t* bytes, uint32_t size, SoundFormat& format, LoadError& error);
// The lump's format from its header alone and the size of the whole lump.
bool ReadDmxSoundHeader(const uint8_t* header, uint64_t lumpSize, SoundFormat& format, LoadError& error);
// The lump's samples widened to 16 bits.
bool DecodeDmxSound(const uint8_t* bytes, uint32_t size, Sound& sound, LoadError& error);
